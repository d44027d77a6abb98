#include "platform/Backend.h"

#include <cstdlib>
#include <cstring>

#include "platform/headless/HeadlessBackend.h"
#ifdef KOLVANE_HAVE_GTK
#include "platform/gtk/GtkBackend.h"
#endif

namespace plat {
namespace {
Backend* gActive = nullptr;
}

bool Backend::TakePaint(Message& out) {
  if (invalid_.empty()) return false;
  // Taking the request validates the window, so an unhandled one cannot come back forever.
  out = Message{*invalid_.begin(), msg::Paint, 0, 0, nullptr};
  invalid_.erase(invalid_.begin());
  return true;
}

bool Backend::GetMessage(Message& out) {
  for (;;) {
    PumpNative();
    if (queue_.TryTake(out) || TakePaint(out)) return true;
    if (queue_.QuitPosted()) return false;
    WaitNative();
  }
}

bool Backend::PeekMessage(Message& out) {
  PumpNative();
  return queue_.TryTake(out) || TakePaint(out);
}

bool DisplayPresent() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

BackendKind ChooseBackendKind() {
  const char* env = std::getenv("KOLVANE_PLATFORM");
  if (env && std::strcmp(env, "headless") == 0) return BackendKind::Headless;
  if (env && std::strcmp(env, "gtk") == 0) return BackendKind::Gtk;
  return DisplayPresent() ? BackendKind::Gtk : BackendKind::Headless;
}

std::unique_ptr<Backend> CreateBackend(BackendKind kind, std::string* error) {
  if (kind == BackendKind::Headless) return std::make_unique<HeadlessBackend>();
#ifdef KOLVANE_HAVE_GTK
  return GtkBackend::Create(error);
#else
  if (error) *error = "this build has no GTK backend";
  return nullptr;
#endif
}

Backend* ActiveBackend() { return gActive; }
void SetActiveBackend(Backend* backend) { gActive = backend; }

}  // namespace plat
