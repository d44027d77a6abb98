// Each backend kind is one factory: the services a program gets follow the backend it runs on.
#include <gtest/gtest.h>

#include "platform/Audio.h"
#include "platform/BackendServices.h"
#include "platform/Clipboard.h"
#include "platform/Dialogs.h"
#include "platform/PenDevice.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/headless/HeadlessDialogs.h"
#include "platform/headless/MemoryClipboard.h"

namespace plat {
namespace {

// Compares addresses, not just kinds: the services, clipboard and dialogs are shared objects that
// must be the same on every request, while the backend and audio device are made anew and owned by
// the caller.
TEST(BackendServices, EachKindMakesItsOwnServices) {
  BackendServices* headless = ServicesFor(BackendKind::Headless);
  ASSERT_EQ(headless, &HeadlessServices());
  EXPECT_EQ(headless->Kind(), BackendKind::Headless);
  std::string error;
  std::unique_ptr<Backend> backend = headless->CreateBackend(&error);
  ASSERT_NE(backend, nullptr);
  EXPECT_EQ(backend->Kind(), BackendKind::Headless);
  EXPECT_NE(dynamic_cast<MemoryClipboard*>(headless->TheClipboard()), nullptr);
  EXPECT_EQ(headless->TheClipboard(), headless->TheClipboard()) << "one per kind";
  EXPECT_EQ(headless->TheDialogs(), &HeadlessFileDialogs());
  // Headless has no pen, so callers must accept a null device here, unlike the audio device.
  EXPECT_EQ(headless->CreatePenDevice(*backend), nullptr);
  EXPECT_NE(headless->CreateAudioDevice(), nullptr);

  // Null when GTK is not built in, so both outcomes pass; where it is present only its kind is
  // asked and no backend is created.
  BackendServices* gtk = ServicesFor(BackendKind::Gtk);
  if (gtk != nullptr) {
    EXPECT_EQ(gtk->Kind(), BackendKind::Gtk);
  } else {
    // A build without GTK says so rather than starting something else.
    EXPECT_EQ(CreateBackend(BackendKind::Gtk, &error), nullptr);
    EXPECT_EQ(error, "this build has no GTK backend");
  }
}

TEST(BackendServices, TheActiveBackendsKindAnswers) {
  EXPECT_EQ(&ActiveServices(), &HeadlessServices()) << "no backend yet";
  HeadlessBackend backend;
  SetActiveBackend(&backend);
  EXPECT_EQ(&ActiveServices(), &HeadlessServices());
  EXPECT_EQ(&ActiveClipboard(), HeadlessServices().TheClipboard());
  EXPECT_EQ(&ActiveDialogs(), HeadlessServices().TheDialogs());
  EXPECT_EQ(CreatePenDevice(backend), nullptr);
  // The backend is a local, so it is deregistered before it goes out of scope; later tests then
  // start with no active backend.
  SetActiveBackend(nullptr);
}

}  // namespace
}  // namespace plat
