/*
 * Drives palette windows on the headless backend: which window a press reaches, where keys go,
 * stepped and modal dragging, pinch gestures, failed creation, activation and touch. The main
 * fixture sets up a main window and a factory for half-transparent roots, then destroys the
 * palettes it collected. Input is either injected into the backend and read back from its queue,
 * or handed straight to a window as a message. Small recording classes keep the keys, drag
 * messages and gesture calls for comparison. The pop-up stack, command target and root factory are
 * reached through global functions, so teardown resets them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GestureRecorder.h"
#include "ShellFixture.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/PenState.h"

namespace {

using shelltest::FakeApp;

using RecordingPalette = shelltest::GestureRecorder<CPaletteWindow>;

// Keeps presses and releases in one vector so that their order can be checked. A release carries
// the extra bit 0x10000: 'A' is stored as 0x41 when pressed and as 0x10041 when released.
class KeyWindow : public CAppWindow {
 public:
  void OnKey(uint32_t key) override { keys.push_back(key); }
  void OnKeyUp(uint32_t key) override { keys.push_back(0x10000 | key); }
  std::vector<uint32_t> keys;
};

// A root whose left half is fully transparent.
class HalfClearRoot : public CPlainBackdrop {
 public:
  // Pixels left of the middle are 0, so their alpha is 0 too, and the rest have alpha 0xFF. On a
  // palette 200 pixels wide, columns 0 to 99 are clear and 100 to 199 opaque, which is why the
  // tests press at 20 and 180 from the left edge.
  void Render(uint32_t* pixels, int32_t width, int32_t height) override {
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) pixels[y * width + x] = x < width / 2 ? 0 : 0xFF3060A0u;
  }
};

// The user-interface target: records drag messages and answers as told.
class DragTarget : public gCCmdTarget {
 public:
  // The second argument carries the address of the window's rectangle as an integer. Its numbers
  // are copied into the log as text during the call, so the rectangle need not outlive it. An
  // entry is the low 12 bits of the message id in decimal, then left and top, as in "640 130,120".
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    const IRect& r = *reinterpret_cast<const IRect*>(static_cast<uintptr_t>(b));
    log.push_back(std::to_string(id & 0xFFF) + " " + std::to_string(r.left) + "," +
                  std::to_string(r.top));
    // Only the chosen message gets the set answer. The others get 0, which lets the drag go on, so
    // a test can refuse one stage and accept the rest.
    return id == answerAt ? answer : 0;
  }
  std::vector<std::string> log;
  uint32_t answerAt = 0;
  int64_t answer = 0;
};

class PaletteWindowTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // Tests write to these shared values, so each one starts from the defaults. This comes before
    // any window is made, because a window takes its touch setting at creation.
    PenValues() = PenProcessValues{};
    Backend().SetTouchScreenPresent(true);
    // A window created without a root of its own gets one from this factory, so it has to be in
    // place before the first palette is made.
    SetBackdropFactory([]() -> CBackdropSurface* { return new HalfClearRoot(); });
    main_ = new KeyWindow();
    ASSERT_EQ(main_->Create(800, 600, gCString(u"main"), -1), 1u);
    EXPECT_EQ(kStatusOk, main_->Show(1));
    SetMainWindow(main_);
  }
  // Goes from users to owners: the command target may be a local of the test, and the pop-up stack
  // refers to roots that go with their windows. The main window is unregistered before it is
  // destroyed, so the global pointer does not outlast it.
  void TearDown() override {
    SetUICommandTarget(nullptr);
    EXPECT_EQ(kStatusOk, PopupStack().RemoveAll());
    for (CPaletteWindow* p : palettes_) p->Destroy();
    SetMainWindow(nullptr);
    main_->Destroy();
    SetBackdropFactory(nullptr);
    ShellTest::TearDown();
  }
  template <class T = CPaletteWindow>
  T* MakePalette(IRect rect) {
    auto* palette = new T();
    // A palette that cannot be created deletes itself, so the pointer is dropped here without
    // being destroyed or listed for teardown.
    if (palette->CreatePaletteWindow(rect, 1) == 0) return nullptr;
    EXPECT_EQ(kStatusOk, palette->Show(1));
    palettes_.push_back(palette);
    return palette;
  }
  // A palette over the main window's client area, 100 pixels in.
  CPaletteWindow* MakePaletteOverMain() {
    // Works from the client area's place on the screen, not the window's, so a frame does not
    // shift the result. The palette is 200 by 100 pixels and lies wholly above the 800 by 600 main
    // window.
    IPoint o;
    main_->ClientToScreen(o);
    return MakePalette(IRect{o.x + 100, o.y + 100, o.x + 300, o.y + 200});
  }
  // The window a click at a screen point reaches; 0 when none does.
  plat::WindowId ClickAt(int x, int y) {
    // Older messages go first, so the press found below can only be the one injected here. The
    // pointer is moved before the button goes down, since the backend picks the window by the
    // pointer's position.
    Backend().Queue().Clear();
    Backend().InjectPointerMove(x, y);
    Backend().InjectButton(plat::vk::LButton, true);
    Backend().InjectButton(plat::vk::LButton, false);
    plat::Message m;
    const bool any =
        Backend().PeekMessage(m, 0, plat::msg::LButtonDown, plat::msg::LButtonDown, true);
    // Drops the move and the release as well, so they do not turn up in a later check.
    Backend().Queue().Clear();
    return any ? m.window : plat::WindowId{0};
  }
  // The contacts travel in the message's shared payload, so one message can report several fingers
  // at once, as the pinch tests need.
  static plat::Message TouchMessage(plat::WindowId w,
                                    std::vector<plat::TouchContacts::Contact> contacts) {
    auto payload = std::make_shared<plat::TouchContacts>();
    payload->contacts = std::move(contacts);
    return plat::Message{w, plat::msg::Touch, 0, 0, payload};
  }
  // Takes pixels and stores hundredths of a pixel, the unit the palette reads: 500 becomes 50000.
  // The pinch test confirms it by getting an anchor of 100 back for a contact put down at 100.
  static plat::TouchContacts::Contact C(uint32_t id, float x, float y, uint32_t kind) {
    return plat::TouchContacts::Contact{id, x * 100.0f, y * 100.0f, kind};
  }

  FakeApp app_;
  KeyWindow* main_ = nullptr;
  // Teardown destroys what is listed here, so a test whose palette goes away earlier has to empty
  // the list.
  std::vector<CPaletteWindow*> palettes_;
};

// Checks the same two points in two ways: through the backend, which picks the window for an
// injected press, and through the palette's own hit test. Both have to agree, or a press would be
// sent to a window that then disowns it.
TEST_F(PaletteWindowTest, AClickOnATransparentPixelReachesTheWindowBelow) {
  IPoint mainOrigin;
  main_->ClientToScreen(mainOrigin);
  const IRect rect{mainOrigin.x + 100, mainOrigin.y + 100, mainOrigin.x + 300, mainOrigin.y + 200};
  CPaletteWindow* palette = MakePalette(rect);
  ASSERT_NE(palette, nullptr);
  IRect client;
  palette->GetClientRect(client);
  EXPECT_EQ(client, rect);
  struct Case {
    int x;
    plat::WindowId expected;
  };
  for (const Case c : {Case{client.left + 20, main_->GetHandle()},
                       Case{client.left + 180, palette->GetHandle()}}) {
    Backend().InjectPointerMove(c.x, client.top + 50);
    Backend().InjectButton(plat::vk::LButton, true);
    Backend().InjectButton(plat::vk::LButton, false);
    plat::Message m;
    ASSERT_TRUE(Backend().PeekMessage(m, 0, plat::msg::LButtonDown, plat::msg::LButtonDown, true));
    EXPECT_EQ(m.window, c.expected) << "x " << c.x;
    Backend().Queue().Clear();
  }
  // The window's own hit test answers alike, and a pop-up of the main window makes the whole
  // palette transparent.
  const auto hit = [&](int x) {
    return palette->WindowProc(plat::Message{palette->GetHandle(), palettemsg::NcHitTest, 0,
                                             plat::PackPoint(x, client.top + 50), nullptr});
  };
  EXPECT_EQ(hit(client.left + 20), palettemsg::HitTransparent);
  EXPECT_NE(hit(client.left + 180), palettemsg::HitTransparent);
  SetApplicationActive(1);
  EXPECT_EQ(kStatusOk, PopupStack().Add(main_->GetRootWidget()));
  EXPECT_EQ(hit(client.left + 180), palettemsg::HitTransparent);
  EXPECT_EQ(kStatusOk, PopupStack().RemoveAll());
  // The same opaque point counts again once the open pop-up belongs to the palette itself. What
  // matters is whose root is on the stack, not that the stack has an entry.
  EXPECT_EQ(kStatusOk, PopupStack().Add(palette->GetRootWidget()));
  EXPECT_NE(hit(client.left + 180), palettemsg::HitTransparent);
  // While its own pop-up is open the palette keeps its place in the z-order.
  auto pos = std::make_shared<WindowPosFlags>();
  palette->WindowProc(
      plat::Message{palette->GetHandle(), palettemsg::WindowPosChanging, 0, 0, pos});
  // The handler changes the flags inside the payload. The test kept its own reference to it, so
  // the result can be read after the call.
  EXPECT_EQ(pos->flags & palettemsg::NoZOrder, palettemsg::NoZOrder);
}

// A tool tip's window shows beside the pointer but never takes a press: its visible pixels let
// it through too, also after it presents a new picture, until it takes presses again.
TEST_F(PaletteWindowTest, AClickThroughWindowLetsPressesOnItsVisiblePixelsThrough) {
  CPaletteWindow* palette = MakePaletteOverMain();
  ASSERT_NE(palette, nullptr);
  IRect client;
  palette->GetClientRect(client);
  const int x = client.left + 180, y = client.top + 50;
  const auto hit = [&] {
    return palette->WindowProc(plat::Message{palette->GetHandle(), palettemsg::NcHitTest, 0,
                                             plat::PackPoint(x, y), nullptr});
  };
  ASSERT_EQ(ClickAt(x, y), palette->GetHandle()) << "a visible pixel takes the press";
  struct Step {
    uint32_t through;
    bool present;
    plat::WindowId expected;
  };
  for (const Step step : {Step{1, false, main_->GetHandle()}, Step{1, true, main_->GetHandle()},
                          Step{0, false, palette->GetHandle()}}) {
    // Gives each step its own number in a failure report: 10, 11 and 0.
    SCOPED_TRACE(step.through * 10 + (step.present ? 1 : 0));
    palette->SetClickThrough(step.through);
    if (step.present) palette->PresentLayered();
    EXPECT_EQ(palette->IsClickThrough(), step.through);
    EXPECT_EQ(ClickAt(x, y), step.expected);
    EXPECT_EQ(hit() == palettemsg::HitTransparent, step.through != 0);
  }
}

TEST_F(PaletteWindowTest, KeysNoWidgetTakesReachTheMainWindow) {
  CPaletteWindow* palette = MakePalette(IRect{10, 10, 110, 110});
  ASSERT_NE(palette, nullptr);
  palette->OnKey('A');
  palette->OnKeyUp('A');
  // From here each key counts as taken by a widget, so 'B' stops at the palette. Only the press
  // and release of 'A', sent while no such function was set, reach the main window.
  SetKeyTakenFn([](CBackdropSurface*) { return true; });
  palette->OnKey('B');
  SetKeyTakenFn(nullptr);
  EXPECT_EQ(main_->keys, (std::vector<uint32_t>{'A', 0x10000 | 'A'}));
}

// A root whose key takes its own window down, as the key answering a question does, and
// reads itself afterwards: the window and its root stay until the key's handlers return.
class SelfClosingRoot : public HalfClearRoot {
 public:
  // Destroys the window first and uses its own members afterwards, which works only if the root
  // outlives the handler. The keys are copied out to the test's vector because the root itself is
  // gone by the time the test looks.
  gCStatus HandleKeyDown(uint32_t key) override {
    if (closes != nullptr) closes->Destroy();
    handled.push_back(key);
    *seen = handled;
    return 0;
  }
  CWindowBase* closes = nullptr;
  std::vector<uint32_t> handled;
  // Has to point to a live vector before a key arrives, since the handler writes through it
  // without a check.
  std::vector<uint32_t>* seen = nullptr;
};

TEST_F(PaletteWindowTest, AKeyThatClosesItsOwnPaletteFinishesBeforeThePaletteGoes) {
  SetBackdropFactory([]() -> CBackdropSurface* { return new SelfClosingRoot(); });
  CPaletteWindow* palette = MakePalette(IRect{10, 10, 110, 110});
  ASSERT_NE(palette, nullptr);
  palettes_.clear();  // it takes itself down
  auto* root = dynamic_cast<SelfClosingRoot*>(palette->GetRootWidget());
  ASSERT_NE(root, nullptr);
  std::vector<uint32_t> seen;
  root->seen = &seen;
  root->closes = palette;
  // The palette asks its root whether the key was taken after the root's handler returned.
  static bool askedLiveRoot = false;
  // The function below captures nothing, so the flag it sets is static. A static keeps its value
  // between runs of the test and is therefore cleared by hand.
  askedLiveRoot = false;
  SetKeyTakenFn([](CBackdropSurface* r) {
    // The cast reads the object's real type, so it gives the expected answer only while the root
    // has not been destroyed.
    askedLiveRoot = dynamic_cast<SelfClosingRoot*>(r) != nullptr;
    return true;
  });
  const int32_t windows = WindowCount();
  const plat::WindowId handle = palette->GetHandle();
  // Sent through the dispatcher by handle, as a queued message would be. The window may go only
  // when this call unwinds, so the checks after it expect one window fewer and a handle that no
  // longer leads to an object.
  CWinWindow::DispatchWindowMessage(plat::Message{handle, plat::msg::Char, u'n', 0, nullptr});
  SetKeyTakenFn(nullptr);
  EXPECT_EQ(seen, std::vector<uint32_t>{u'n'});
  EXPECT_TRUE(askedLiveRoot);
  EXPECT_EQ(WindowCount(), windows - 1);
  EXPECT_EQ(CWinWindow::FromHandle(handle), nullptr);
  EXPECT_TRUE(main_->keys.empty()) << "the taken key went on to the main window";
  // A message for the window that has gone reaches nothing.
  EXPECT_EQ(
      CWinWindow::DispatchWindowMessage(plat::Message{handle, plat::msg::Char, u'n', 0, nullptr}),
      0);
  EXPECT_EQ(seen.size(), 1u);
}

// The last argument is the stage: 0 begins, 1 moves, 2 ends. Points are relative to the palette,
// so going from (10, 10) to (40, 30) moves it by (30, 20), from 100,100 to 130,120. The target
// hears 641 at the start, 640 for the move and 642 at the end, and the output is set to the root
// only when the drag finishes.
TEST_F(PaletteWindowTest, SteppedDragMovesTheWindowUnlessTheTargetRefuses) {
  DragTarget target;
  SetUICommandTarget(&target);
  CPaletteWindow* palette = MakePalette(IRect{100, 100, 300, 200});
  ASSERT_NE(palette, nullptr);
  gCCmdTarget* root = palette->GetRootWidget();
  gCCmdTarget* out = nullptr;
  EXPECT_EQ(CPaletteWindow::DragStep(root, out, IPoint{10, 10}, 0), 0u);
  EXPECT_EQ(CPaletteWindow::DragStep(root, out, IPoint{40, 30}, 1), 0u);
  // The window followed, so the pointer is back at (10, 10) of it: no move, no message.
  EXPECT_EQ(CPaletteWindow::DragStep(root, out, IPoint{10, 10}, 1), 0u);
  EXPECT_EQ(CPaletteWindow::DragStep(root, out, IPoint{10, 10}, 2), 0u);
  EXPECT_EQ(out, root);
  EXPECT_EQ(target.log, (std::vector<std::string>{"641 100,100", "640 130,120", "642 130,120"}));

  target.log.clear();
  target.answerAt = palettemsg::DragBegins;
  target.answer = 9;
  out = nullptr;
  EXPECT_EQ(CPaletteWindow::DragStep(root, out, IPoint{0, 0}, 0), 9u);
  EXPECT_EQ(out, nullptr);
  // The modal drag stops at once too and never moves the window.
  EXPECT_EQ(CPaletteWindow::TrackDrag(root, out), 9u);
  // Still 130 from the first drag, so neither refused drag moved the window.
  IRect client;
  palette->GetClientRect(client);
  EXPECT_EQ(client.left, 130);
  // A refusal whose low 32 bits are zero is still a refusal, not a finished drag.
  target.answer = int64_t{1} << 32;
  // The answer has 64 bits and the status 32. Cutting 1 << 32 down would give 0, which reads as
  // success, so such an answer has to come back as the general failure instead.
  EXPECT_EQ(CPaletteWindow::DragStep(root, out, IPoint{0, 0}, 0), kStatusFailure);
  EXPECT_EQ(CPaletteWindow::TrackDrag(root, out), kStatusFailure);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(CPaletteWindow::DragStep(nullptr, out, IPoint{}, 0), 0u);
}

// At 1850,1000 a palette of 200 by 100 would reach 2050 by 1100. It is pushed back without being
// resized: 1920 - 200 gives left 1720, and 1040 - 100 gives top 940.
TEST_F(PaletteWindowTest, ADisplayChangeBringsThePaletteBackIntoTheWorkArea) {
  CPaletteWindow* palette = MakePalette(IRect{100, 100, 300, 200});
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(kStatusOk, palette->SetPosition(1850, 1000, 1));  // the work area ends at 1920 x 1040
  palette->WindowProc(plat::Message{palette->GetHandle(), plat::msg::DisplayChange, 0, 0, {}});
  IRect client;
  palette->GetClientRect(client);
  EXPECT_EQ(client, (IRect{1720, 940, 1920, 1040}));
}

// The fingers start 400 pixels apart and end 200 apart, so the scale is 200 / 400 = 0.5. Their
// midpoint goes from x 300 to x 200, which matches the shift of -100. The palette sits at the
// screen's origin, so screen and client coordinates are the same.
TEST_F(PaletteWindowTest, APinchGivesPhasesZeroOneAndTwoWithItsScale) {
  auto* palette = MakePalette<RecordingPalette>(IRect{0, 0, 600, 400});
  ASSERT_NE(palette, nullptr);
  ASSERT_NE(palette->GetProcessor(), nullptr);
  const plat::WindowId w = palette->GetHandle();
  using K = plat::TouchContacts;
  palette->WindowProc(TouchMessage(w, {C(1, 100, 100, K::Down), C(2, 500, 100, K::Down)}));
  for (float x : {450.0f, 400.0f, 350.0f, 300.0f})
    palette->WindowProc(TouchMessage(w, {C(1, 100, 100, K::Move), C(2, x, 100, K::Move)}));
  palette->WindowProc(TouchMessage(w, {C(1, 100, 100, K::Up), C(2, 300, 100, K::Up)}));
  const auto& calls = palette->calls;
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls.front().phase, 0u);
  // Skips the first and last call, which have phases of their own. Writing i + 1 < size avoids
  // subtracting from an unsigned size.
  for (size_t i = 1; i + 1 < calls.size(); ++i) EXPECT_EQ(calls[i].phase, 1u) << i;
  EXPECT_EQ(calls.back().phase, 2u);
  EXPECT_NEAR(calls.back().record.scale, 0.5f, 1e-5f);
  EXPECT_NEAR(calls.back().record.dx, -100.0f, 1e-3f);
  EXPECT_EQ(calls.front().anchor.x, 100);  // where the first contact went down
  EXPECT_EQ(palette->GetSink()->IsGestureUnderWay(), 0u);
}

TEST_F(PaletteWindowTest, OneFingerNoGestureAndLiftingOneOfTwoEndsIt) {
  auto* palette = MakePalette<RecordingPalette>(IRect{0, 0, 600, 400});
  ASSERT_NE(palette, nullptr);
  const plat::WindowId w = palette->GetHandle();
  using K = plat::TouchContacts;
  palette->WindowProc(TouchMessage(w, {C(1, 100, 100, K::Down)}));
  palette->WindowProc(TouchMessage(w, {C(1, 200, 150, K::Move)}));
  palette->WindowProc(TouchMessage(w, {C(1, 200, 150, K::Up)}));
  EXPECT_TRUE(palette->calls.empty());

  palette->WindowProc(TouchMessage(w, {C(1, 100, 100, K::Down), C(2, 500, 100, K::Down)}));
  palette->WindowProc(TouchMessage(w, {C(1, 100, 100, K::Move), C(2, 450, 100, K::Move)}));
  // Lifting one of the two fingers does not report the end yet. It comes with the next message
  // from the finger still down, as exactly one more call with phase 2.
  palette->WindowProc(TouchMessage(w, {C(1, 100, 100, K::Move), C(2, 450, 100, K::Up)}));
  const size_t before = palette->calls.size();
  ASSERT_GE(before, 2u);
  EXPECT_NE(palette->calls.back().phase, 2u);
  palette->WindowProc(TouchMessage(w, {C(1, 120, 100, K::Move)}));
  ASSERT_EQ(palette->calls.size(), before + 1);
  EXPECT_EQ(palette->calls.back().phase, 2u);
}

TEST_F(PaletteWindowTest, WhileAnotherWindowsPopupIsOpenClicksPassThroughThePalette) {
  CPaletteWindow* palette = MakePaletteOverMain();
  ASSERT_NE(palette, nullptr);
  IRect client;
  palette->GetClientRect(client);
  // Which window a press on the palette's opaque half reaches after a tick.
  const auto pressed = [&] {
    // The tick comes before the press because it is what brings the palette up to date with the
    // pop-up stack and the active state. Changing those alone is not what this test checks.
    EXPECT_EQ(kStatusOk, app_.TickOnce());
    return ClickAt(client.left + 180, client.top + 50);
  };
  SetApplicationActive(1);
  EXPECT_EQ(pressed(), palette->GetHandle());
  EXPECT_EQ(kStatusOk, PopupStack().Add(main_->GetRootWidget()));
  EXPECT_EQ(pressed(), main_->GetHandle()) << "the main window's pop-up is open";
  EXPECT_EQ(kStatusOk, PopupStack().RemoveAll());
  EXPECT_EQ(kStatusOk, PopupStack().Add(palette->GetRootWidget()));
  EXPECT_EQ(pressed(), palette->GetHandle()) << "its own pop-up keeps it";
  EXPECT_EQ(kStatusOk, PopupStack().RemoveAll());
  EXPECT_EQ(kStatusOk, PopupStack().Add(main_->GetRootWidget()));
  // The main window's pop-up stays on the stack here, so only the active state differs from the
  // check before. Making the program active again has to bring the pass-through back.
  SetApplicationActive(0);
  EXPECT_EQ(pressed(), palette->GetHandle()) << "another program is active";
  SetApplicationActive(1);
  EXPECT_EQ(pressed(), main_->GetHandle());
  EXPECT_EQ(kStatusOk, PopupStack().RemoveAll());
  EXPECT_EQ(pressed(), palette->GetHandle()) << "closing the pop-up gives the pointer back";
  // Getting the pointer back restores the rule for single pixels, not a palette that takes presses
  // everywhere.
  EXPECT_EQ(ClickAt(client.left + 20, client.top + 50), main_->GetHandle()) << "the clear half";
}

TEST_F(PaletteWindowTest, AFailedCreationDeletesThePaletteAndLeavesIdleWorkOff) {
  struct Case {
    IRect rect;
    bool rootMade;
  };
  // No room for a window, then no root for it.
  for (const Case c : {Case{IRect{10, 10, 10, 110}, true}, Case{IRect{10, 10, 110, 110}, false}}) {
    // The first case fails because left and right are both 10, which leaves no width. The second
    // has a good rectangle and fails because the factory gives no root. The working factory is put
    // back after each turn.
    if (!c.rootMade) SetBackdropFactory([]() -> CBackdropSurface* { return nullptr; });
    app_.EnableIdleWork();
    const int32_t windows = WindowCount();
    IRect rect = c.rect;
    // The pointer is not kept, since the object no longer exists once this returns 0. An unchanged
    // window count is the evidence for that.
    EXPECT_EQ((new CPaletteWindow())->CreatePaletteWindow(rect, 0), 0u);
    EXPECT_EQ(WindowCount(), windows) << "the object deleted itself";
    EXPECT_EQ(app_.IsIdleWorkEnabled(), 0u) << "the caller enables it again";
    SetBackdropFactory([]() -> CBackdropSurface* { return new HalfClearRoot(); });
  }
  // A palette made afterwards is whole and turns idle work back on.
  EXPECT_NE(MakePalette(IRect{10, 10, 110, 110}), nullptr);
  EXPECT_EQ(app_.IsIdleWorkEnabled(), 1u);
}

// Activation raises a palette only while its own pop-up is open and the palette takes input.
TEST_F(PaletteWindowTest, ActivationRaisesAnEnabledPaletteWithItsPopupOpen) {
  CPaletteWindow* palette = MakePaletteOverMain();
  ASSERT_NE(palette, nullptr);
  IRect client;
  palette->GetClientRect(client);
  // The window that takes a press on the palette's opaque half, after the main window was
  // raised over it and the program became active.
  const auto windowOnTop = [&] {
    main_->BringToTop();
    palette->WindowProc(plat::Message{palette->GetHandle(), plat::msg::ActivateApp, 1, 0, {}});
    return ClickAt(client.left + 180, client.top + 50);
  };
  EXPECT_EQ(windowOnTop(), main_->GetHandle()) << "no pop-up open";
  EXPECT_EQ(kStatusOk, PopupStack().Add(main_->GetRootWidget()));
  EXPECT_EQ(windowOnTop(), main_->GetHandle()) << "the open pop-up is the main window's";
  EXPECT_EQ(kStatusOk, PopupStack().RemoveAll());
  EXPECT_EQ(kStatusOk, PopupStack().Add(palette->GetRootWidget()));
  // The palette's own pop-up is already open here, so being disabled is the one thing that keeps
  // it down. Enabling it again, with nothing else changed, lets activation raise it.
  Backend().EnableWindow(palette->GetHandle(), false);
  EXPECT_EQ(windowOnTop(), main_->GetHandle()) << "disabled while a dialog is up";
  Backend().EnableWindow(palette->GetHandle(), true);
  EXPECT_EQ(windowOnTop(), palette->GetHandle());
}

// The modal drag: each tick the user's hand moves on, until the button comes up.
class DragApp : public FakeApp {
 public:
  // The modal drag does not return until it is over, so the user's hand has to move from inside
  // the tick it keeps calling. Each tick plays one step; a negative x stands for letting the
  // button go, and an empty script does nothing.
  gCStatus TickOnce() override {
    ++ticks;
    if (steps.empty()) return 0;
    const IPoint p = steps.front();
    steps.erase(steps.begin());
    auto& b = static_cast<plat::HeadlessBackend&>(*plat::ActiveBackend());
    if (p.x < 0) {
      b.InjectButton(plat::vk::LButton, false);
    } else {
      b.InjectPointerMove(p.x, p.y);
      // Leaves the new pointer position in force but removes the queued move, so the drag has to
      // follow the position itself.
      b.Queue().Clear();
    }
    return 0;
  }
  std::vector<IPoint> steps;
  int ticks = 0;
};

// Uses the scripted application in place of the plain one and has no main window, so the script
// alone decides what happens in each tick.
class PaletteDragTest : public shelltest::ShellTest {
 protected:
  DragApp app_;
  DragTarget target_;
};

TEST_F(PaletteDragTest, TheModalDragFollowsThePointerUntilTheButtonIsReleased) {
  SetUICommandTarget(&target_);
  auto* palette = new CPaletteWindow();
  IRect rect{100, 100, 300, 200};
  ASSERT_EQ(palette->CreatePaletteWindow(rect, 0), 1u);
  Backend().InjectPointerMove(150, 150);
  // The button has to be down before the drag starts, since its release is what ends it.
  Backend().InjectButton(plat::vk::LButton, true);
  Backend().Queue().Clear();
  // A still pointer moves nothing; the release ends the drag where the pointer left it.
  app_.steps = {IPoint{170, 160}, IPoint{170, 160}, IPoint{200, 190}, IPoint{-1, -1}};
  gCCmdTarget* out = nullptr;
  EXPECT_EQ(CPaletteWindow::TrackDrag(palette->GetRootWidget(), out), 0u);
  EXPECT_EQ(out, palette->GetRootWidget());
  EXPECT_EQ(app_.ticks, 4) << "the program ticks on while dragging";
  EXPECT_EQ(target_.log,
            (std::vector<std::string>{"641 100,100", "640 120,110", "640 150,140", "642 150,140"}));
  IRect client;
  palette->GetClientRect(client);
  EXPECT_EQ(client, (IRect{150, 140, 350, 240}));
  // A target that stops the drag midway leaves the window where that move put it.
  target_.log.clear();
  target_.answerAt = palettemsg::DragMoved;
  target_.answer = 4;
  Backend().InjectButton(plat::vk::LButton, true);
  Backend().Queue().Clear();
  // The pointer is still at 200,190, so going to 210,190 shifts the window by 10 to 160,140. The
  // target's 4 becomes the result, no end message follows and the output stays null.
  app_.steps = {IPoint{210, 190}, IPoint{-1, -1}};
  out = nullptr;
  EXPECT_EQ(CPaletteWindow::TrackDrag(palette->GetRootWidget(), out), 4u);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(target_.log, (std::vector<std::string>{"641 150,140", "640 160,140"}));
  SetUICommandTarget(nullptr);
  palette->Destroy();
}

// Makes a palette and an ordinary window under each setting, since both read the switch when they
// are created. The main window dates from the setup, before the switch was turned off, and so
// still accepts touch at the end.
TEST_F(PaletteWindowTest, WindowsTakeTouchOnlyWhileTheTouchSwitchIsOn) {
  for (const uint32_t touch : {1u, 0u}) {
    SCOPED_TRACE(touch);
    PenValues().touch = touch;
    CPaletteWindow* palette = MakePaletteOverMain();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(Backend().AcceptsTouch(palette->GetHandle()), touch != 0);
    auto* window = new KeyWindow();
    ASSERT_EQ(window->Create(200, 100, gCString(u"second"), -1), 1u);
    EXPECT_EQ(Backend().AcceptsTouch(window->GetHandle()), touch != 0);
    window->Destroy();
  }
  // A window made before the switch changed keeps what it was made with.
  EXPECT_TRUE(Backend().AcceptsTouch(main_->GetHandle()));
  PenValues().touch = 1;
}

}  // namespace
