// Real input on a real display: the X test extension presses keys and buttons and moves the
// pointer, and the window's root sees them arrive as the framework names them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "XTestInput.h"
#include "framework/shell/InputFixture.h"
#include "platform/Clock.h"
#include "platform/gtk/GtkBackend.h"

namespace shelltest {
namespace {

class InputGui : public testing::Test {
 protected:
  void SetUp() override {
    // The plain input method: what a key gives does not depend on the machine's.
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    std::string error;
    backend_ = plat::CreateBackend(plat::BackendKind::Gtk, &error);
    if (!backend_) GTEST_SKIP() << "no display: " << error;
    if (!x_.Open()) GTEST_SKIP() << "no X test extension";
    plat::SetActiveBackend(backend_.get());
  }
  void TearDown() override { plat::SetActiveBackend(nullptr); }

  plat::GtkBackend& Gtk() { return static_cast<plat::GtkBackend&>(*backend_); }

  // Dispatches messages until `done` holds; false after five seconds.
  template <class F>
  bool PumpUntil(F done) {
    const uint64_t start = plat::MicroClock();
    plat::Message m;
    while (!done()) {
      if (backend_->PeekMessage(m)) {
        CWinWindow::DispatchWindowMessage(m);
        continue;
      }
      if (plat::MicroClock() - start > 5'000'000) return false;
      plat::SleepMs(2);
    }
    return true;
  }
  // Waits for the root to have been handed `event`; the events before it are dropped.
  bool Saw(InputRoot* root, const std::string& event) {
    return PumpUntil([&] {
      auto it = std::find(root->events.begin(), root->events.end(), event);
      if (it == root->events.end()) return false;
      root->events.erase(root->events.begin(), it + 1);
      return true;
    });
  }
  void Tap(std::initializer_list<const char*> held, const char* key) {
    for (const char* h : held) x_.Key(h, true);
    x_.Key(key, true);
    x_.Key(key, false);
    for (const char* h : held) x_.Key(h, false);
  }

  // The main window, shown with its root's colour; its client origin on the screen.
  void ShowWindow(CAppWindow*& window, InputRoot*& root, IPoint& origin) {
    window = new CAppWindow();
    root = new InputRoot();
    root->SetColour(0xFF3060A0u);
    window->SetRootWidget(root, 0);
    ASSERT_EQ(window->Create(240, 160, gCString(u"Kolvane input test"), -1), 1u);
    SetMainWindow(window);
    EXPECT_EQ(kStatusOk, window->Show(1));
    const plat::WindowId h = window->GetHandle();
    ASSERT_TRUE(PumpUntil([&] {
      std::vector<uint32_t> shot;
      int w = 0, hh = 0;
      return Gtk().CaptureClient(h, shot, w, hh) && w >= 240 && shot[5] == 0xFF3060A0u;
    })) << "the window never showed";
    window->ClientToScreen(origin);
  }

  std::unique_ptr<plat::Backend> backend_;
  XTestInput x_;
};

// A key held past the server's repeat delay (a loaded machine stalling the test between press
// and release) arrives once; the server repeats keys again once the input is closed.
TEST_F(InputGui, AKeyHeldPastTheRepeatDelayArrivesOnce) {
  EXPECT_FALSE(XTestInput::ServerRepeatsKeys());
  InputApp app;
  CAppWindow* window = nullptr;
  InputRoot* root = nullptr;
  IPoint origin;
  ASSERT_NO_FATAL_FAILURE(ShowWindow(window, root, origin));
  const plat::WindowId h = window->GetHandle();
  x_.MoveTo(origin.x + 30, origin.y + 40);
  ASSERT_TRUE(Saw(root, "move 30,40"));
  backend_->FocusWindow(h);
  x_.Key("b", true);
  ASSERT_TRUE(Saw(root, "key 0x62"));
  const uint64_t held = plat::MicroClock();
  (void)PumpUntil([&] { return plat::MicroClock() - held > 1'500'000; });
  x_.Key("b", false);
  const auto& events = root->events;
  ASSERT_TRUE(PumpUntil([&] { return std::count(events.begin(), events.end(), "up 0x42") > 0; }));
  EXPECT_EQ(std::count(events.begin(), events.end(), "key 0x62"), 0) << "the held key repeated";
  window->Destroy();
  plat::Message m;
  while (backend_->PeekMessage(m)) {
  }
}

TEST(XTestInputRepeat, TheServerRepeatsKeysAgainOnceTheInputCloses) {
  {
    XTestInput probe;
    if (!probe.Open()) GTEST_SKIP() << "no display or X test extension";
  }
  const bool before = XTestInput::ServerRepeatsKeys();
  {
    XTestInput input;
    ASSERT_TRUE(input.Open());
    EXPECT_FALSE(XTestInput::ServerRepeatsKeys());
  }
  EXPECT_EQ(XTestInput::ServerRepeatsKeys(), before);
}

TEST_F(InputGui, KeysButtonsWheelAndThePointerArrive) {
  InputApp app;
  CAppWindow* window = nullptr;
  InputRoot* root = nullptr;
  IPoint origin;
  ASSERT_NO_FATAL_FAILURE(ShowWindow(window, root, origin));
  const plat::WindowId h = window->GetHandle();

  // The pointer, its buttons and the wheel, in client points.
  x_.MoveTo(origin.x + 30, origin.y + 40);
  ASSERT_TRUE(Saw(root, "move 30,40"));
  x_.Button(1, true);
  ASSERT_TRUE(Saw(root, "ldown 30,40"));
  EXPECT_EQ(app.IsPrimaryButtonDown(), 1u);
  x_.Button(1, false);
  ASSERT_TRUE(Saw(root, "lup 30,40"));
  EXPECT_EQ(app.IsPrimaryButtonDown(), 0u);
  x_.Button(3, true);
  x_.Button(3, false);
  ASSERT_TRUE(Saw(root, "rup 30,40"));
  x_.Button(4, true);  // the wheel turned away from the user
  x_.Button(4, false);
  ASSERT_TRUE(Saw(root, "wheel -120 at 30,40"));
  x_.Button(5, true);
  x_.Button(5, false);
  ASSERT_TRUE(Saw(root, "wheel 120 at 30,40"));

  // Keys take the focus of the window under the pointer, or the one given it.
  backend_->FocusWindow(h);
  Tap({}, "F5");
  ASSERT_TRUE(Saw(root, "key 0xffffff0c"));
  ASSERT_TRUE(Saw(root, "up 0x74"));
  Tap({}, "Delete");
  ASSERT_TRUE(Saw(root, "key 0x7f"));
  Tap({}, "Escape");  // a character of its own
  ASSERT_TRUE(Saw(root, "key 0x1b"));
  Tap({"Shift_L"}, "a");
  ASSERT_TRUE(Saw(root, "key 0x41"));
  Tap({}, "a");
  ASSERT_TRUE(Saw(root, "key 0x61"));
  // The translation reads Ctrl as it is now, so it stays down until the key is handled, as a
  // user's finger does.
  auto chord = [&](std::initializer_list<const char*> held, const char* key, const char* want) {
    for (const char* k : held) x_.Key(k, true);
    x_.Key(key, true);
    const bool seen = Saw(root, want);
    x_.Key(key, false);
    for (const char* k : held) x_.Key(k, false);
    return seen;
  };
  ASSERT_TRUE(chord({"Control_L"}, "equal", "key 0x3d"));
  ASSERT_TRUE(chord({"Control_L", "Shift_L"}, "equal", "key 0x2b"));
  ASSERT_TRUE(chord({"Control_L"}, "KP_Add", "key 0x2b"));
  // Held keys are tracked from the events.
  x_.Key("Shift_L", true);
  ASSERT_TRUE(PumpUntil([&] { return app.IsShiftDown() != 0; }));
  x_.Key("Shift_L", false);
  ASSERT_TRUE(PumpUntil([&] { return app.IsShiftDown() == 0; }));

  // A shortcut manager hears of keys first, by their key code, with the modifiers held when
  // the key was pressed: here all of it is over before the program looks.
  RecordingShortcuts shortcuts;
  shortcuts.answer = 2;
  app.SetShortcutManager(&shortcuts);
  Tap({"Shift_L"}, "b");
  ASSERT_TRUE(PumpUntil([&] {
    return std::find(shortcuts.offered.begin(), shortcuts.offered.end(), "66 shift") !=
           shortcuts.offered.end();
  }));
  app.SetShortcutManager(nullptr);

  // The system cursor hides and shows; the pointer warps.
  app.HideCursor();
  EXPECT_EQ(Gtk().CursorTypeOf(h), -2);
  app.ShowCursor();
  EXPECT_NE(Gtk().CursorTypeOf(h), -2);
  ASSERT_EQ(app.SetCursorPosition(IPoint{origin.x + 50, origin.y + 60}), 0u);
  ASSERT_TRUE(Saw(root, "move 50,60"));
  IPoint at;
  app.GetPointerPosition(at);
  EXPECT_EQ(at, (IPoint{origin.x + 50, origin.y + 60}));
  uint32_t colour = 0;
  app.GetColourUnderPointer(colour);
  EXPECT_EQ(colour, 0xFF3060A0u);

  window->Destroy();
  plat::Message m;
  while (backend_->PeekMessage(m)) {
  }
}

}  // namespace
}  // namespace shelltest
