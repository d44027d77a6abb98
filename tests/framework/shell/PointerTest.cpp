// Pointer input through the window procedure and the application's pointer, button and cursor
// state: buttons, wheel routing, activation, drops, flushing queued input, cursors and modal
// sections.
#include "InputFixture.h"
#include "ManualClock.h"
#include "framework/shell/CTabletManager.h"

namespace shelltest {
namespace {

using plat::PackPoint;

class PointerTest : public InputTest {
 protected:
  struct Pair {
    CAppWindow* main = nullptr;
    InputRoot* mainRoot = nullptr;
    CAppWindow* palette = nullptr;
    InputRoot* paletteRoot = nullptr;
  };
  // A window for the main one and a small one beside it, both shown; the small one was shown
  // last and has the focus.
  Pair MainAndPalette(IPoint mainAt = {}, IPoint paletteAt = {400, 0}) {
    Pair p;
    p.main = Make(300, 200, &p.mainRoot, mainAt.x, mainAt.y);
    p.palette = Make(100, 100, &p.paletteRoot, paletteAt.x, paletteAt.y);
    return p;
  }
};

TEST_F(PointerTest, ButtonsAndMovesReachTheRootInClientPoints) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root, 100, 50);
  root->events.clear();
  Backend().InjectPointerMove(110, 70);
  for (uint32_t button : {plat::vk::LButton, plat::vk::RButton, plat::vk::MButton}) {
    Backend().InjectButton(button, true);
    Backend().InjectButton(button, false);
  }
  Pump();
  EXPECT_EQ(root->Take(),
            (std::vector<std::string>{"move 10,20", "ldown 10,20", "lup 10,20", "rdown 10,20",
                                      "rup 10,20", "mdown 10,20", "mup 10,20"}));
  // Points left of and above the client area stay negative.
  Send(window, plat::msg::MouseMove, 0, PackPoint(-5, -7));
  EXPECT_EQ(root->Take(), std::vector<std::string>{"move -5,-7"});
  // A root's failure is shown, not passed on.
  root->answer = 17;
  EXPECT_EQ(Send(window, plat::msg::LButtonUp, 0, PackPoint(1, 1)), 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
  window->Destroy();
}

TEST_F(PointerTest, ALeftPressRightAfterActivationSkipsGuardedWidgets) {
  ManualClockScope clock;
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root);
  SetMainWindow(window);
  root->guarded = true;
  Backend().InjectActivate(window->GetHandle());
  Pump();  // the activation restarts the application timer
  clock.AdvanceMs(99);
  Send(window, plat::msg::LButtonDown, 0, PackPoint(3, 4));
  EXPECT_EQ(root->Take(), std::vector<std::string>{});
  clock.AdvanceMs(1);
  Send(window, plat::msg::LButtonDown, 0, PackPoint(3, 4));
  EXPECT_EQ(root->Take(), std::vector<std::string>{"ldown 3,4"});
  // A closed menu restarts it as well; unguarded widgets are never skipped.
  Send(window, plat::msg::UninitMenuPopup);
  EXPECT_EQ(app.calls.back(), "OnPopupMenuClosed");
  Send(window, plat::msg::LButtonDown, 0, PackPoint(3, 4));
  root->guarded = false;
  Send(window, plat::msg::LButtonDown, 0, PackPoint(5, 6));
  EXPECT_EQ(root->Take(), std::vector<std::string>{"ldown 5,6"});
  window->Destroy();
}

TEST_F(PointerTest, ALeftPressTakesOneQueuedPenNotification) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root);
  for (int i = 0; i < 3; ++i)
    Backend().Queue().Post(plat::Message{0, plat::msg::PenDown, 0, 0, nullptr});
  Send(window, plat::msg::LButtonDown, 0, PackPoint(1, 1));
  Send(window, plat::msg::LButtonUp, 0, PackPoint(1, 1));
  EXPECT_EQ(Backend().Queue().Size(), 1u);
  window->Destroy();
}

TEST_F(PointerTest, ReleasingOnAnotherWindowGivesTheActivationBackToTheMainWindow) {
  InputApp app;
  const auto [main, mainRoot, palette, paletteRoot] = MainAndPalette();
  SetMainWindow(main);
  EXPECT_EQ(Backend().FocusedWindow(), palette->GetHandle());
  Send(palette, plat::msg::LButtonUp, 0, PackPoint(1, 1));
  EXPECT_EQ(Backend().FocusedWindow(), main->GetHandle());
  palette->Destroy();
  main->Destroy();
}

// A click that puts a pane's field in typing leaves the keyboard with the pane's window, on a
// bare server too, where no window manager gives it on a click: the digits go into the field,
// and Tab and Return to it rather than to the shortcuts bound to them. When the field is done the
// keyboard goes back to the main window at the next key or click.
TEST_F(PointerTest, AWindowWhoseFieldTakesTypingKeepsTheKeyboardUntilTheTypingEnds) {
  InputApp app;
  const auto [main, mainRoot, palette, paletteRoot] = MainAndPalette();
  SetMainWindow(main);
  RecordingShortcuts shortcuts;
  shortcuts.answer = 2;
  app.SetShortcutManager(&shortcuts);
  ASSERT_TRUE(Backend().FocusWindow(main->GetHandle()));
  paletteRoot->typing = true;
  Send(palette, plat::msg::LButtonDown, 0, PackPoint(1, 1));
  Send(palette, plat::msg::LButtonUp, 0, PackPoint(1, 1));
  EXPECT_EQ(Backend().FocusedWindow(), palette->GetHandle());
  paletteRoot->Take();
  for (const uint32_t key : {uint32_t{'5'}, uint32_t{plat::vk::Tab}, uint32_t{plat::vk::Return}}) {
    SCOPED_TRACE(key);
    Backend().InjectKey(key, true);
    Backend().InjectChar(static_cast<char16_t>(key == plat::vk::Return ? 13 : key));
    Backend().InjectKey(key, false);
    Pump();
  }
  EXPECT_TRUE(shortcuts.offered.empty()) << "a shortcut took " << shortcuts.offered.front();
  EXPECT_EQ(paletteRoot->Take(), (std::vector<std::string>{"key 0x35", "up 0x35", "key 0x9",
                                                           "up 0x9", "key 0xd", "up 0xd"}));
  EXPECT_EQ(Backend().FocusedWindow(), palette->GetHandle());
  // The field is done: the next key is a shortcut's again, and the main window has the keyboard.
  paletteRoot->typing = false;
  Backend().InjectKey(plat::vk::Tab, true);
  Backend().InjectKey(plat::vk::Tab, false);
  Pump();
  EXPECT_EQ(shortcuts.offered, std::vector<std::string>{"9"});
  EXPECT_EQ(Backend().FocusedWindow(), main->GetHandle());
  // A click on the main window that ends the typing gives the keyboard back at once.
  paletteRoot->typing = true;
  Send(palette, plat::msg::LButtonUp, 0, PackPoint(1, 1));
  ASSERT_EQ(Backend().FocusedWindow(), palette->GetHandle());
  paletteRoot->typing = false;
  Send(main, plat::msg::LButtonDown, 0, PackPoint(5, 5));
  Send(main, plat::msg::LButtonUp, 0, PackPoint(5, 5));
  EXPECT_EQ(Backend().FocusedWindow(), main->GetHandle());
  app.SetShortcutManager(nullptr);
  palette->Destroy();
  main->Destroy();
}

TEST_F(PointerTest, QueuedWheelNotchesMakeOneCallWithTheFirstDelta) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root, 100, 50);
  SetMainWindow(window);
  Backend().InjectPointerMove(130, 90);
  Pump();
  root->Take();
  Backend().InjectWheel(120);
  Backend().InjectWheel(240);
  Backend().InjectWheel(-120);
  Pump();
  // One notch away from the user is -120, at the client point.
  EXPECT_EQ(root->Take(), std::vector<std::string>{"wheel -120 at 30,40"});
  EXPECT_EQ(Backend().Queue().Size(), 0u);
  window->Destroy();
}

TEST_F(PointerTest, AWheelTakenByAnotherWindowNeverReachesTheMainWindow) {
  InputApp app;
  Backend().SetFrameInsets({4, 24, 4, 4});
  const auto [main, mainRoot, palette, paletteRoot] =
      MainAndPalette(IPoint{100, 100}, IPoint{600, 100});
  const plat::Message notch{main->GetHandle(), plat::msg::MouseWheel, plat::PackWheel(120, 0),
                            PackPoint(650, 150), nullptr};
  // Without a main window the wheel goes nowhere.
  main->WindowProc(notch);
  EXPECT_TRUE(paletteRoot->Take().empty());
  SetMainWindow(main);
  // The other windows are asked first, at the point relative to their frame.
  main->WindowProc(notch);
  EXPECT_EQ(paletteRoot->Take(), std::vector<std::string>{"wheel -120 at 54,74"});
  EXPECT_EQ(mainRoot->Take(), std::vector<std::string>{"wheel -120 at 550,50"});
  paletteRoot->takesWheel = true;
  main->WindowProc(notch);
  EXPECT_EQ(paletteRoot->Take().size(), 1u);
  EXPECT_TRUE(mainRoot->Take().empty());
  palette->Destroy();
  main->Destroy();
}

TEST_F(PointerTest, ActivationKeepsTheFlagWhileItMovesBetweenOurWindows) {
  InputApp app;
  const auto [main, mainRoot, palette, paletteRoot] = MainAndPalette();
  SetMainWindow(main);
  Backend().InjectActivate(main->GetHandle());
  Pump();
  EXPECT_EQ(IsApplicationActive(), 1u);
  // Space held while switching is released: two key releases reach the active window.
  mainRoot->Take();
  Backend().InjectKey(plat::vk::Space, true);
  Backend().InjectActivate(palette->GetHandle());
  Pump();
  EXPECT_EQ(IsApplicationActive(), 1u);
  EXPECT_FALSE(app.IsKeyDown(plat::vk::Space));
  // Each of the two windows hears of the switch and releases it twice.
  EXPECT_EQ(paletteRoot->Take(), std::vector<std::string>(4, "up 0x20"));
  EXPECT_TRUE(mainRoot->Take().empty());
  // The frame message alone, as the window hears of it when it loses the activation.
  EXPECT_EQ(Send(main, plat::msg::NcActivate, 0, static_cast<int64_t>(palette->GetHandle())), 1);
  EXPECT_EQ(IsApplicationActive(), 1u);
  // Another program takes it.
  Backend().InjectActivate(0);
  Pump();
  EXPECT_EQ(IsApplicationActive(), 0u);
  palette->Destroy();
  main->Destroy();
}

TEST_F(PointerTest, DroppedFilesGoToTheApplicationWhole) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root);
  EXPECT_TRUE(Backend().AcceptsFileDrops(window->GetHandle()));
  const std::string longName = "/tmp/" + std::string(400, 'n') + ".png";
  ASSERT_TRUE(Backend().InjectDropFiles(window->GetHandle(),
                                        {"/tmp/a b.ptg", "", longName, "/tmp/\xff.png"}));
  Pump();
  ASSERT_EQ(app.opened.size(), 3u);
  EXPECT_EQ(app.opened[0], u"/tmp/a b.ptg");
  EXPECT_EQ(app.opened[1].size(), longName.size());
  // A name that is not UTF-8 keeps its byte.
  gCString back;
  EXPECT_EQ(kStatusOk,
            back.AssignN(app.opened[2].data(), static_cast<int64_t>(app.opened[2].size())));
  EXPECT_EQ(std::string(back.ToUtf8().CStr()), "/tmp/\xff.png");
  // Nothing to open: the application is not called.
  ASSERT_TRUE(Backend().InjectDropFiles(window->GetHandle(), {""}));
  Pump();
  EXPECT_EQ(app.opened.size(), 3u);
  window->Destroy();
}

TEST_F(PointerTest, FlushingRemovesAtMostAHundredMouseAndTwoHundredKeyMessages) {
  InputApp app;
  for (int i = 0; i < 150; ++i)
    Backend().Queue().Post(
        plat::Message{1, plat::msg::MouseMove + static_cast<uint32_t>(i % 15), 0, 0, nullptr});
  Backend().Queue().Post(plat::Message{1, plat::msg::Paint, 0, 0, nullptr});
  app.FlushMouseMessages();
  EXPECT_EQ(Backend().Queue().Size(), 51u);
  Backend().Queue().Clear();
  for (int i = 0; i < 250; ++i)
    Backend().Queue().Post(
        plat::Message{1, plat::msg::KeyFirst + static_cast<uint32_t>(i % 10), 0, 0, nullptr});
  Backend().Queue().Post(plat::Message{1, plat::msg::MouseMove, 0, 0, nullptr});
  app.FlushKeyMessages();
  EXPECT_EQ(Backend().Queue().Size(), 51u);
}

class PenTablet : public CTabletManager {
 public:
  gCStatus Open() override { return 0; }
  void Close() override {}
  void Update() override {}
  gCStatus ProcessPending() override { return 0; }
  uint32_t IsPenDown() override { return penDown; }
  void GetPenPosition(IPoint& out) override { out = IPoint{7, 8}; }
  static inline uint32_t penDown = 0;
};

// A root that notes, at each left press it is handed, the modifiers the application answers.
class ModifierRoot : public InputRoot {
 public:
  gCStatus HandleLeftButtonDown(IPoint p) override {
    CAppBase* app = GetApp();
    atPress.push_back({app->IsControlDownAtMessage() != 0, app->IsAltDownAtMessage() != 0,
                       app->IsShiftDownAtMessage() != 0,
                       app->IsKeyDownAtMessage(plat::vk::Space) != 0, app->IsControlDown() != 0});
    return InputRoot::HandleLeftButtonDown(p);
  }
  struct Seen {
    bool control, alt, shift, space, controlNow;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> atPress;
};

TEST_F(PointerTest, APressSeesTheModifiersHeldWhenItWasMadeNotThoseReportedSince) {
  InputApp app;
  auto* window = new CAppWindow();
  auto* root = new ModifierRoot();
  window->SetRootWidget(root, 0);
  ASSERT_EQ(window->Create(300, 200, gCString(u"t"), -1), 1u);
  ASSERT_EQ(kStatusOk, window->Show(1));
  ASSERT_EQ(window->SetBounds(5, 5, 300, 200, 0), 0u);
  SetMainWindow(window);
  Backend().InjectPointerMove(15, 15);
  Pump();
  using namespace plat::vk;
  struct Case {
    std::vector<uint32_t> before, after;  // keys pressed before and after the press
    ModifierRoot::Seen want;
    bool letGoAfter = false;  // the keys before are let go after the press, before it is taken
  } cases[] = {
      {{}, {}, {false, false, false, false, false}},
      // Pressed after the click but reported before the program took it.
      {{}, {Control}, {false, false, false, false, true}},
      {{}, {Menu}, {false, false, false, false, false}},
      {{}, {Shift}, {false, false, false, false, false}},
      {{}, {Space}, {false, false, false, false, false}},
      {{Control}, {}, {true, false, false, false, true}},
      {{Menu}, {}, {false, true, false, false, false}},
      {{Control, Menu}, {}, {true, true, false, false, true}},
      {{Shift}, {}, {false, false, true, false, false}},
      {{Space}, {}, {false, false, false, true, false}},
      {{Shift, Space}, {}, {false, false, true, true, false}},
      // Held with the click and let go before the program took it.
      {{Shift, Space, Control}, {}, {true, false, true, true, false}, true},
  };
  for (const Case& c : cases) {
    for (uint32_t k : c.before) Backend().InjectKey(k, true);
    Backend().InjectButton(LButton, true);
    for (uint32_t k : c.after) Backend().InjectKey(k, true);
    if (c.letGoAfter)
      for (uint32_t k : c.before) Backend().InjectKey(k, false);
    Pump();
    Backend().InjectButton(LButton, false);
    if (!c.letGoAfter)
      for (uint32_t k : c.before) Backend().InjectKey(k, false);
    for (uint32_t k : c.after) Backend().InjectKey(k, false);
    Pump();
  }
  ASSERT_EQ(root->atPress.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(root->atPress[i], cases[i].want) << i;
  window->Destroy();
}

TEST_F(PointerTest, ButtonStateFollowsSwappedButtonsAndQueuedPresses) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root, 5, 5);
  SetMainWindow(window);
  Backend().InjectPointerMove(15, 15);
  Pump();
  Backend().InjectButton(plat::vk::LButton, true);
  EXPECT_EQ(app.IsPrimaryButtonDown(), 1u);
  EXPECT_EQ(app.HasPendingButtonMessage(), 1u);
  // Still queued: not held yet, and without a tablet nothing else says so.
  EXPECT_EQ(app.IsPrimaryDown(), 0u);
  EXPECT_EQ(app.IsAnyButtonDown(), 0u);
  Pump();
  EXPECT_EQ(app.IsPrimaryDown(), 1u);
  EXPECT_EQ(app.IsAnyButtonDownSettled(), 1u);
  Backend().InjectButton(plat::vk::LButton, false);
  Pump();

  // Swapped: the physical right button is the primary one.
  Backend().SetButtonsSwapped(true);
  Backend().InjectButton(plat::vk::RButton, true);
  Backend().InjectButton(plat::vk::MButton, true);
  Pump();
  EXPECT_EQ(app.IsPrimaryButtonDown(), 1u);
  EXPECT_EQ(app.IsSecondaryButtonDown(), 0u);
  EXPECT_EQ(app.IsMiddleDown(), 1u);
  EXPECT_EQ(root->Take(), (std::vector<std::string>{"move 10,10", "ldown 10,10", "lup 10,10",
                                                    "ldown 10,10", "mdown 10,10"}));
  Backend().InjectButton(plat::vk::RButton, false);
  Backend().InjectButton(plat::vk::MButton, false);
  Pump();
  Backend().SetButtonsSwapped(false);

  // With a tablet, a queued press falls through to the pen's state, and the pointer is the pen.
  SetTabletManagerFactory([]() -> CTabletManager* { return new PenTablet(); });
  ASSERT_EQ(app.InitPlatform(), 0u);
  SetTabletManagerFactory(nullptr);
  Backend().InjectButton(plat::vk::LButton, true);
  PenTablet::penDown = 0;
  EXPECT_EQ(app.IsPrimaryDown(), 0u);
  PenTablet::penDown = 1;
  EXPECT_EQ(app.IsPrimaryDown(), 1u);
  IPoint at;
  app.GetPointerPosition(at);
  EXPECT_EQ(at, (IPoint{7, 8}));
  PenTablet::penDown = 0;
  Pump();
  window->Destroy();
}

TEST_F(PointerTest, ModifierKeysAndThePointerPosition) {
  InputApp app;
  Backend().InjectKey(plat::vk::RShift, true);
  Backend().InjectKey(plat::vk::Apps, true);
  EXPECT_EQ(app.IsShiftDown(), 1u);
  EXPECT_EQ(app.IsAppsKeyDown(), 1u);
  EXPECT_EQ(app.IsControlDown(), 0u);
  EXPECT_EQ(app.IsAltDown(), 0u);
  EXPECT_EQ(app.SetCursorPosition(IPoint{12, 34}), 0u);
  IPoint at;
  app.GetPointerPosition(at);
  EXPECT_EQ(at, (IPoint{12, 34}));
}

TEST_F(PointerTest, SystemCursorDisplayCountAndShapes) {
  InputApp app;
  plat::HeadlessBackend& b = Backend();
  for (int i = 0; i < 3; ++i) b.ShowCursor(true);
  app.HideCursor();
  EXPECT_EQ(b.CursorDisplayCount(), -1);
  EXPECT_EQ(app.IsCursorVisible(), 0u);
  for (int i = 0; i < 4; ++i) b.ShowCursor(false);
  app.HideCursor();
  EXPECT_EQ(b.CursorDisplayCount(), -1);

  app.SetCursorShape(3);
  EXPECT_EQ(b.CurrentCursorShape(), plat::CursorShape::Cross);
  app.SetCursorShape(7);
  EXPECT_EQ(app.GetCursorShape(), 7u);
  EXPECT_EQ(b.CurrentCursorShape(), plat::CursorShape::Cross);
  // Showing the cursor ends at count 0 and puts the arrow back.
  app.ShowCursor();
  EXPECT_EQ(b.CursorDisplayCount(), 0);
  EXPECT_EQ(app.IsCursorVisible(), 1u);
  EXPECT_EQ(app.GetCursorShape(), 0u);
  EXPECT_EQ(b.CurrentCursorShape(), plat::CursorShape::Arrow);
  b.ShowCursor(true);
  app.ShowCursor();
  EXPECT_EQ(b.CursorDisplayCount(), 0);
}

TEST_F(PointerTest, TheWindowSetsTheCursorOfTheShape) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root);
  plat::HeadlessBackend& b = Backend();
  app.SetCursorShape(5);
  b.SetCursorShape(plat::CursorShape::Arrow);  // someone else changed it meanwhile
  EXPECT_EQ(Send(window, plat::msg::SetCursor), 1);
  EXPECT_EQ(b.CurrentCursorShape(), plat::CursorShape::TextBeam);
  app.SetCursorShape(6);
  EXPECT_EQ(Send(window, plat::msg::SetCursor), 1);
  EXPECT_EQ(app.customCursors, 1);
  app.SetCursorShape(9);
  EXPECT_EQ(Send(window, plat::msg::SetCursor), 1);
  EXPECT_EQ(b.CurrentCursorShape(), plat::CursorShape::TextBeam);
  // Shape 0 is the system's: the class cursor.
  app.SetCursorShape(0);
  const uint32_t px[1] = {0xFFFFFFFFu};
  ASSERT_TRUE(b.SetCursorImage({px, 1, 1, 1}, 0, 0));
  EXPECT_EQ(Send(window, plat::msg::SetCursor), 0);
  EXPECT_FALSE(b.CursorIsImage());
  EXPECT_EQ(b.CurrentCursorShape(), plat::CursorShape::Arrow);
  window->Destroy();
}

TEST_F(PointerTest, DrawnCursorAndModalSections) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(300, 200, &root);
  // Without a main window the drawn cursor is left alone.
  app.ShowDrawnCursor();
  EXPECT_FALSE(root->drawnVisible);
  EXPECT_EQ(app.IsCursorVisible(), 1u);
  SetMainWindow(window);
  app.ShowDrawnCursor();
  EXPECT_TRUE(root->drawnVisible);
  EXPECT_EQ(app.IsCursorVisible(), 0u);
  EXPECT_EQ(app.IsDrawnCursorVisible(), 1u);

  // The state at the first entry is what leaving restores; a second entry changes nothing.
  app.EnterModal();
  EXPECT_EQ(app.IsModal(), 1u);
  EXPECT_EQ(app.IsCursorVisible(), 1u);  // the system cursor shows for the box
  EXPECT_FALSE(root->drawnVisible);
  app.EnterModal();
  app.LeaveModal();
  EXPECT_EQ(app.IsModal(), 0u);
  EXPECT_TRUE(root->drawnVisible);
  EXPECT_EQ(app.IsCursorVisible(), 0u);
  app.LeaveModal();  // not modal: nothing
  EXPECT_TRUE(root->drawnVisible);

  app.HideAllCursors();
  EXPECT_FALSE(root->drawnVisible);
  EXPECT_EQ(app.IsDrawnCursorVisible(), 0u);
  // Both hidden before: both hidden after.
  app.EnterModal();
  EXPECT_EQ(Backend().CursorDisplayCount(), 0);
  app.LeaveModal();
  EXPECT_EQ(Backend().CursorDisplayCount(), -1);
  // Visible before: shown after.
  app.ShowCursor();
  app.EnterModal();
  app.HideCursor();
  app.LeaveModal();
  EXPECT_EQ(app.IsCursorVisible(), 1u);
  window->Destroy();
}

TEST_F(PointerTest, ScreenColourUnderThePointer) {
  InputApp app;
  InputRoot* root = nullptr;
  CAppWindow* window = Make(40, 30, &root, 100, 100);
  root->SetColour(0xFF123456u);
  ASSERT_EQ(root->SetSize(40, 30, 1), 0u);
  Send(window, plat::msg::Paint);
  ASSERT_EQ(app.SetCursorPosition(IPoint{110, 110}), 0u);
  uint32_t colour = 0;
  app.GetColourUnderPointer(colour);
  EXPECT_EQ(colour, 0xFF123456u);
  app.GetScreenColour(colour, 5, 5);
  EXPECT_EQ(colour, 0xFF000000u);
  window->Destroy();
}

}  // namespace
}  // namespace shelltest
