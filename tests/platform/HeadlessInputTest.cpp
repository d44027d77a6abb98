// Input on the headless backend: key state, key and pointer messages and where they go,
// capture, wheel and scroll, drops, activation and the cursor.
#include <gtest/gtest.h>

#include <vector>

#include "platform/Input.h"
#include "platform/headless/HeadlessBackend.h"

namespace plat {
namespace {

// Shared base of the input tests. The framework builds a new one for each test, so key state,
// pointer, capture and queue start afresh; a test injects input, drains the queue and compares
// what arrived.
class HeadlessInput : public testing::Test {
 protected:
  // A shown window whose client area is the given rectangle.
  WindowId Window(Rect client) {
    // The window is made without a frame, so the rectangle passed in is its client area and client
    // points are screen points less its corner.
    WindowId w = b.CreateWindow({"t", client, false, true});
    // ASSERT cannot be used here, since it returns without a value and this method returns one.
    EXPECT_NE(w, 0u);
    b.ShowWindow(w, true);
    return w;
  }
  // Empties the queue without waiting, oldest message first. Tests also call it just to throw away
  // messages of the setup before the part they check.
  std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (b.Queue().TryTake(m)) out.push_back(m);
    return out;
  }
  // Reduces messages to their ids, so that one comparison checks both how many came and in which
  // order.
  std::vector<uint32_t> Ids(const std::vector<Message>& ms) {
    std::vector<uint32_t> ids;
    for (const Message& m : ms) ids.push_back(m.id);
    return ids;
  }

  HeadlessBackend b;
};

TEST_F(HeadlessInput, KeysGoToTheFocusedWindowAsTheSystemNamesThem) {
  // Without a focused window the state still changes but nothing is posted.
  b.InjectKey(vk::Shift, true);
  // The generic code stands for the left key as well, so one injected Shift shows under both
  // codes.
  EXPECT_TRUE(b.IsKeyDown(vk::Shift));
  EXPECT_TRUE(b.IsKeyDown(vk::LShift));
  EXPECT_TRUE(Drain().empty());
  // Shift is let go before the steps below, which expect no other key held.
  b.InjectKey(vk::Shift, false);

  const WindowId w = Window({0, 0, 100, 100});
  ASSERT_TRUE(b.FocusWindow(w));
  struct Step {
    uint32_t key;
    bool down;
    uint32_t id;
    uint64_t w;
    bool extended;
  };
  // A sided key arrives under its generic code in w, and the extended bit tells the right one from
  // the left: RControl gives Control with the bit set. Delete carries the bit too, though it has
  // no sides.
  const Step steps[] = {
      {vk::RControl, true, msg::KeyDown, vk::Control, true},
      {'A', true, msg::KeyDown, 'A', false},
      {'A', false, msg::KeyUp, 'A', false},
      {vk::RControl, false, msg::KeyUp, vk::Control, true},
      // Alt turns keys into system keys, its own release included.
      {vk::Menu, true, msg::SysKeyDown, vk::Menu, false},
      {vk::F4, true, msg::SysKeyDown, vk::F4, false},
      {vk::F4, false, msg::SysKeyUp, vk::F4, false},
      {vk::Menu, false, msg::SysKeyUp, vk::Menu, false},
      {vk::Delete, true, msg::KeyDown, vk::Delete, true},
  };
  for (const Step& s : steps) b.InjectKey(s.key, s.down);
  const std::vector<Message> got = Drain();
  // The loop reads steps by the index of the message, so the counts must match first. They also
  // show that making, showing and focusing the window posted nothing.
  ASSERT_EQ(got.size(), std::size(steps));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].window, w);
    EXPECT_EQ(got[i].id, steps[i].id);
    EXPECT_EQ(got[i].w, steps[i].w);
    EXPECT_EQ((got[i].l & kExtendedKeyBit) != 0, steps[i].extended);
    // Releases carry the previous-state and transition bits.
    EXPECT_EQ((got[i].l >> 30) & 3, steps[i].down ? 0 : 3);
  }
  // Delete was pressed in the last step and never released, so it is the key still down.
  EXPECT_TRUE(b.IsKeyDown(vk::Delete));
  EXPECT_FALSE(b.IsKeyDown(vk::Control));
  EXPECT_FALSE(b.IsKeyDown(vk::RControl));
  // Forgetting a key clears its state without posting a release, as the empty queue below
  // confirms.
  b.ForgetKey(vk::Delete);
  EXPECT_FALSE(b.IsKeyDown(vk::Delete));
  EXPECT_TRUE(Drain().empty());

  // Characters: with Alt down (and Ctrl up) they are system characters.
  b.InjectChar(u'x');
  // The second argument marks the character as coming from an extended key; its bit is checked in
  // chars[1] below.
  b.InjectChar(13, true);
  b.InjectKey(vk::Menu, true);
  b.InjectChar(u'y');
  const std::vector<Message> chars = Drain();
  ASSERT_EQ(Ids(chars),
            (std::vector<uint32_t>{msg::Char, msg::Char, msg::SysKeyDown, msg::SysChar}));
  EXPECT_EQ(chars[0].w, u'x');
  EXPECT_EQ(chars[1].l & kExtendedKeyBit, kExtendedKeyBit);
}

// A tap whose press and release both come between two looks at the key leaves it up, but
// its press is counted: a long loop that looks now and then still sees it.
TEST_F(HeadlessInput, KeyPressesAreCountedBetweenLooks) {
  EXPECT_EQ(b.KeyPressCount(vk::Escape), 0u);
  b.InjectKey(vk::Escape, true);
  b.InjectKey(vk::Escape, false);
  EXPECT_FALSE(b.IsKeyDown(vk::Escape));
  // Reading the count does not reset it: the next look, after one more press, gives 2 and not 1. A
  // caller compares it with the value it saw before.
  EXPECT_EQ(b.KeyPressCount(vk::Escape), 1u);
  // A key held down repeating is one press; a sided key counts for its generic code too.
  b.InjectKey(vk::Escape, true);
  // The key is already down, so this second press is a repeat and adds nothing.
  b.InjectKey(vk::Escape, true);
  b.InjectKey(vk::Escape, false);
  EXPECT_EQ(b.KeyPressCount(vk::Escape), 2u);
  b.InjectKey(vk::LShift, true);
  b.InjectKey(vk::LShift, false);
  EXPECT_EQ(b.KeyPressCount(vk::LShift), 1u);
  EXPECT_EQ(b.KeyPressCount(vk::Shift), 1u);
  EXPECT_EQ(b.KeyPressCount(vk::RShift), 0u);
  // A release made up by the program is no press; codes past the table count nothing.
  b.SynthesizeKeyUp(vk::Escape, 1);
  EXPECT_EQ(b.KeyPressCount(vk::Escape), 2u);
  // The key codes run from 0 to 255, so 256 is the first one outside and has to be answered
  // without reading past the table.
  EXPECT_EQ(b.KeyPressCount(256), 0u);
}

TEST_F(HeadlessInput, TheKeyStateAtAMessageFollowsTheMessagesTaken) {
  const WindowId w = Window({0, 0, 100, 100});
  b.FocusWindow(w);
  b.InjectPointerMove(5, 5);
  b.InjectKey(vk::Control, true);
  b.InjectKey(vk::Menu, true);
  b.InjectButton(vk::LButton, true);
  b.InjectKey(vk::Control, false);
  b.InjectKey(vk::Menu, false);
  b.InjectButton(vk::LButton, false);
  // By now the live state has seen the releases, while the messages that tell of the presses are
  // still queued. The steps below show the other view, which moves on as each message is taken.
  EXPECT_FALSE(b.IsKeyDown(vk::Control));
  struct Step {
    uint32_t id;
    bool control, alt, button;
  };
  // Set-cursor, move, then each press and release in turn.
  const Step steps[] = {
      {msg::SetCursor, false, false, false}, {msg::MouseMove, false, false, false},
      {msg::KeyDown, true, false, false},    {msg::KeyDown, true, true, false},
      {msg::LButtonDown, true, true, true},  {msg::SysKeyUp, false, true, true},
      {msg::SysKeyUp, false, false, true},   {msg::LButtonUp, false, false, false},
  };
  for (const Step& s : steps) {
    Message m;
    ASSERT_TRUE(b.PeekMessage(m));
    SCOPED_TRACE(m.id);
    EXPECT_EQ(m.id, s.id);
    EXPECT_EQ(b.KeyDownAtMessage(vk::Control), s.control);
    EXPECT_EQ(b.KeyDownAtMessage(vk::Menu), s.alt);
    EXPECT_EQ(b.KeyDownAtMessage(vk::LButton), s.button);
  }
  // Removing without handling counts as taking.
  b.InjectKey(vk::Shift, true);
  Message m;
  // The last argument says whether to remove the message. A look that leaves it queued must not
  // advance the state, so Shift still reads as up.
  ASSERT_TRUE(b.PeekMessage(m, 0, msg::KeyFirst, msg::KeyLast, false));
  EXPECT_FALSE(b.KeyDownAtMessage(vk::Shift));
  ASSERT_TRUE(b.PeekMessage(m, 0, msg::KeyFirst, msg::KeyLast, true));
  EXPECT_TRUE(b.KeyDownAtMessage(vk::Shift));
}

TEST_F(HeadlessInput, APostedKeyReleaseReachesTheFocusedWindow) {
  const WindowId w = Window({0, 0, 50, 50});
  // No window has the focus yet, so this press changes the state and posts nothing.
  b.InjectKey(vk::Space, true);
  b.SynthesizeKeyUp(vk::Space, 0x39);
  EXPECT_FALSE(b.IsKeyDown(vk::Space));
  EXPECT_TRUE(Drain().empty());  // no focused window of ours
  b.FocusWindow(w);
  // The key is already up by now, yet the release is posted all the same; its second argument
  // travels in bits 16 to 23 of l.
  b.SynthesizeKeyUp(vk::Space, 0x29);
  const std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, msg::KeyUp);
  EXPECT_EQ(got[0].w, vk::Space);
  EXPECT_EQ((got[0].l >> 16) & 0xFF, 0x29);
}

TEST_F(HeadlessInput, PointerInputGoesToTheWindowUnderItOrTheCapturingOne) {
  const WindowId back = Window({0, 0, 400, 300});
  // Made and shown after back, front lies on top where the two overlap.
  const WindowId front = Window({100, 100, 200, 100});
  b.InjectPointerMove(150, 120);
  EXPECT_EQ(b.WindowUnderPointer(), front);
  b.InjectPointerMove(152, 121);  // the set-cursor request is still queued: no second one
  b.InjectButton(vk::LButton, true);
  // Nothing has the focus, so no key message is posted, but the held Control still shows in the
  // flags of the next pointer message.
  b.InjectKey(vk::Control, true);
  b.InjectPointerMove(20, 30);
  std::vector<Message> got = Drain();
  // The move onto back asks for a cursor again, although the request from the first move is still
  // in the queue.
  ASSERT_EQ(Ids(got), (std::vector<uint32_t>{msg::SetCursor, msg::MouseMove, msg::MouseMove,
                                             msg::LButtonDown, msg::SetCursor, msg::MouseMove}));
  EXPECT_EQ(got[1].window, front);
  // Points are in the client area of the window addressed: 150 - 100 = 50 and 120 - 100 = 20.
  EXPECT_EQ(PointX(got[1].l), 50);
  EXPECT_EQ(PointY(got[1].l), 20);
  EXPECT_EQ(got[3].w, mk::LButton);
  EXPECT_EQ(got[5].window, back);
  EXPECT_EQ(got[5].w, mk::LButton | mk::Control);
  EXPECT_EQ(PointX(got[5].l), 20);

  // Captured: everything goes to the capturing window, in its client points, and the cursor
  // is not asked for.
  ASSERT_TRUE(b.CapturePointer(front));
  EXPECT_EQ(b.CapturedWindow(), front);
  b.InjectPointerMove(10, 10);
  b.InjectButton(vk::LButton, false);
  got = Drain();
  ASSERT_EQ(Ids(got), (std::vector<uint32_t>{msg::MouseMove, msg::LButtonUp}));
  EXPECT_EQ(got[0].window, front);
  // Under capture a point may lie outside the client area: 10 - 100 = -90. Coordinates therefore
  // have to be read as signed.
  EXPECT_EQ(PointX(got[0].l), -90);
  EXPECT_EQ(PointY(got[0].l), -90);
  // The flags show the state after the event, so a release no longer names its own button, just
  // the Control still held.
  EXPECT_EQ(got[1].w, mk::Control);
  b.ReleasePointer();
  b.InjectPointerMove(10, 10);
  EXPECT_EQ(Drain().back().window, back);
  // A destroyed window takes its capture with it.
  b.CapturePointer(front);
  b.DestroyWindow(front);
  EXPECT_EQ(b.CapturedWindow(), 0u);
  EXPECT_FALSE(b.CapturePointer(front));
  // Off every window nothing arrives.
  b.InjectPointerMove(1000, 1000);
  EXPECT_TRUE(Drain().empty());
  int x = 0, y = 0;
  ASSERT_TRUE(b.GetPointerPosition(x, y));
  EXPECT_EQ(x, 1000);
  EXPECT_TRUE(b.WarpPointer(5, 6));
  ASSERT_TRUE(b.GetPointerPosition(x, y));
  EXPECT_EQ(y, 6);
  EXPECT_EQ(b.WindowUnderPointer(), back);
  EXPECT_TRUE(Drain().empty());  // warping posts nothing
}

TEST_F(HeadlessInput, SwappedButtonsNameTheLogicalButtonAndKeepThePhysicalState) {
  const WindowId w = Window({0, 0, 100, 100});
  b.SetButtonsSwapped(true);
  b.InjectPointerMove(5, 5);
  // Discards the messages of the move, leaving the button message alone in the queue.
  Drain();
  b.InjectButton(vk::RButton, true);
  const std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].window, w);
  // The message and its flag name the logical left button, while the key state below keeps to the
  // physical right one.
  EXPECT_EQ(got[0].id, msg::LButtonDown);
  EXPECT_EQ(got[0].w, mk::LButton);
  EXPECT_TRUE(b.IsKeyDown(vk::RButton));
  EXPECT_FALSE(b.IsKeyDown(vk::LButton));
}

TEST_F(HeadlessInput, ThePrimaryReleaseKeepsItsPlaceUntilTheNextPress) {
  Window({0, 0, 400, 300});
  int x = -1, y = -1;
  EXPECT_FALSE(b.PrimaryReleasePosition(x, y)) << "no release yet";
  struct Case {
    bool swapped;
    // These are physical buttons: with the buttons swapped, the right one is the primary.
    uint32_t primary, secondary;
  };
  for (const Case c :
       {Case{false, vk::LButton, vk::RButton}, Case{true, vk::RButton, vk::LButton}}) {
    SCOPED_TRACE(c.swapped);
    b.SetButtonsSwapped(c.swapped);
    b.InjectPointerMove(10, 20);
    b.InjectButton(c.primary, true);
    EXPECT_FALSE(b.PrimaryReleasePosition(x, y)) << "held";
    b.InjectPointerMove(30, 40);
    // The release happens at 30, 40. The move to 90, 80 afterwards changes the event position
    // checked below but not this one.
    b.InjectButton(c.primary, false);
    b.InjectPointerMove(90, 80);
    // The other button goes down and up elsewhere: the primary's release stays.
    b.InjectButton(c.secondary, true);
    b.InjectButton(c.secondary, false);
    ASSERT_TRUE(b.PrimaryReleasePosition(x, y));
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, 40);
    ASSERT_TRUE(b.EventPointerPosition(x, y));
    EXPECT_EQ(x, 90);
    EXPECT_EQ(y, 80);
    b.InjectButton(c.primary, true);
    EXPECT_FALSE(b.PrimaryReleasePosition(x, y)) << "a new press forgets the old release";
    // Leaves the button up, so that the next round starts with a real press.
    b.InjectButton(c.primary, false);
    Drain();
  }
  b.SetButtonsSwapped(false);
}

TEST_F(HeadlessInput, WheelAndScrollGestures) {
  const WindowId w = Window({10, 10, 100, 100});
  b.InjectPointerMove(50, 60);
  Drain();
  b.InjectKey(vk::Shift, true);
  b.InjectWheel(-240);
  // Dropped and not kept for later: turning scroll messages on below does not bring it back, and
  // just the two later scrolls arrive.
  b.InjectScroll(true, 2);  // the window takes no scroll messages yet
  ASSERT_TRUE(b.SetScrollMessages(w, true));
  b.InjectScroll(true, -1);
  b.InjectScroll(false, 1);
  const std::vector<Message> got = Drain();
  ASSERT_EQ(Ids(got), (std::vector<uint32_t>{msg::MouseWheel, msg::HScroll, msg::VScroll}));
  // The wheel carries a screen point and its delta in the high word.
  EXPECT_EQ(WheelDelta(got[0].w), -240);
  EXPECT_EQ(got[0].w & 0xFFFF, mk::Shift);
  // In client points this would be 40, 50, as the window's corner is at 10, 10; the wheel keeps
  // the screen's 50, 60.
  EXPECT_EQ(PointX(got[0].l), 50);
  EXPECT_EQ(PointY(got[0].l), 60);
  // The direction is in w: the step of -1 gives 0, the step of 1 gives 1, and the id tells
  // horizontal from vertical.
  EXPECT_EQ(got[1].w, 0u);
  EXPECT_EQ(got[2].w, 1u);
}

TEST_F(HeadlessInput, DropsReachOnlyWindowsThatAcceptThem) {
  const WindowId w = Window({0, 0, 100, 100});
  // A refused drop queues nothing either, as the single message below shows.
  EXPECT_FALSE(b.InjectDropFiles(w, {"/tmp/a.png"}));
  ASSERT_TRUE(b.AcceptFileDrops(w, true));
  EXPECT_TRUE(b.AcceptsFileDrops(w));
  // The byte \xff is not valid UTF-8, so this path shows that names pass through as raw bytes,
  // unconverted.
  ASSERT_TRUE(b.InjectDropFiles(w, {"/tmp/a.png", "/tmp/b\xff.ptg"}));
  const std::vector<Message> got = Drain();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, msg::DropFiles);
  // The pointer is borrowed from the payload, which the message in got keeps alive.
  const auto* files = dynamic_cast<const DroppedFiles*>(got[0].payload.get());
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->paths, (std::vector<std::string>{"/tmp/a.png", "/tmp/b\xff.ptg"}));
}

TEST_F(HeadlessInput, ActivationTellsTheProgramThenEachFrame) {
  const WindowId a = Window({0, 0, 100, 100});
  const WindowId p = Window({200, 0, 100, 100});
  b.InjectActivate(a);
  b.InjectActivate(p);
  b.InjectKey(vk::Shift, true);
  b.InjectActivate(0);
  const std::vector<Message> got = Drain();
  struct Expect {
    WindowId window;
    uint32_t id;
    uint64_t w;
    int64_t l;
  };
  // ActivateApp comes just on entering or leaving the program, not when activation passes from a
  // to p. In that change l names the other window, and the one losing activation is told first.
  // The KeyDown reaching p shows that activation brings the focus with it.
  const Expect want[] = {
      {a, msg::ActivateApp, 1, 0},
      {a, msg::NcActivate, 1, 0},
      {a, msg::NcActivate, 0, static_cast<int64_t>(p)},
      {p, msg::NcActivate, 1, static_cast<int64_t>(a)},
      {p, msg::KeyDown, vk::Shift, 1},
      {p, msg::ActivateApp, 0, 0},
      {p, msg::NcActivate, 0, 0},
  };
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].window, want[i].window);
    EXPECT_EQ(got[i].id, want[i].id);
    EXPECT_EQ(got[i].w, want[i].w);
    EXPECT_EQ(got[i].l, want[i].l);
  }
  EXPECT_EQ(b.FocusedWindow(), 0u);
  // Keys released while another program is active are never seen.
  EXPECT_FALSE(b.IsKeyDown(vk::Shift));
}

TEST_F(HeadlessInput, APressHeldUnderCaptureOutlastsTheDeactivation) {
  const WindowId w = Window({0, 0, 100, 100});
  for (const bool captured : {true, false}) {
    SCOPED_TRACE(captured);
    b.InjectActivate(w);
    b.InjectKey(vk::Shift, true);
    b.InjectButton(vk::LButton, true);
    b.InjectButton(vk::RButton, true);
    if (captured) {
      ASSERT_TRUE(b.CapturePointer(w));
    }
    b.InjectActivate(0);
    // The grab still brings the releases; keys go with the focus.
    EXPECT_EQ(b.IsKeyDown(vk::LButton), captured);
    EXPECT_EQ(b.IsKeyDown(vk::RButton), captured);
    // This button was never pressed; keeping held buttons through the change must not make others
    // appear down.
    EXPECT_FALSE(b.IsKeyDown(vk::MButton));
    EXPECT_FALSE(b.IsKeyDown(vk::Shift));
    b.InjectButton(vk::LButton, false);
    b.InjectButton(vk::RButton, false);
    EXPECT_FALSE(b.IsKeyDown(vk::LButton));
    // Without this the second round would begin with the pointer still captured and would not test
    // the case it names.
    b.ReleasePointer();
    (void)Drain();
  }
}

TEST_F(HeadlessInput, CursorDisplayCountShapeAndImage) {
  EXPECT_EQ(b.CursorDisplayCount(), 0);
  // Each call returns the new count: hiding takes one off, showing adds one. After two hides a
  // single show still leaves it at -1.
  EXPECT_EQ(b.ShowCursor(false), -1);
  EXPECT_EQ(b.ShowCursor(false), -2);
  EXPECT_EQ(b.ShowCursor(true), -1);
  EXPECT_EQ(b.CursorDisplayCount(), -1);
  b.SetCursorShape(CursorShape::Cross);
  EXPECT_EQ(b.CurrentCursorShape(), CursorShape::Cross);
  EXPECT_FALSE(b.CursorIsImage());

  const uint32_t px[6] = {1, 2, 3, 4, 5, 6};            // 3 x 2 inside a stride of 3
  EXPECT_FALSE(b.SetCursorImage({px, 3, 2, 3}, 3, 0));  // hotspot outside
  EXPECT_FALSE(b.SetCursorImage({px, 3, 2, 2}, 0, 0));  // stride too short
  // A refused image leaves the earlier shape in force.
  EXPECT_FALSE(b.CursorIsImage());
  ASSERT_TRUE(b.SetCursorImage({px, 2, 2, 3}, 1, 1));
  int w = 0, h = 0, hx = 0, hy = 0;
  // Width 2 in a stride of 3 takes 1, 2 from the first row and 4, 5 from the second; the pixels 3
  // and 6 are skipped, and the copy comes back packed.
  EXPECT_EQ(b.CursorImage(w, h, hx, hy), (std::vector<uint32_t>{1, 2, 4, 5}));
  EXPECT_EQ(w, 2);
  EXPECT_EQ(hx, 1);
  b.SetCursorShape(CursorShape::Cross);  // the same shape again still replaces the image
  EXPECT_FALSE(b.CursorIsImage());
  EXPECT_TRUE(b.CursorImage(w, h, hx, hy).empty());
}

TEST_F(HeadlessInput, FilteredPeekTakesOnlyTheRange) {
  const WindowId a = Window({0, 0, 10, 10});
  const WindowId c = Window({0, 0, 10, 10});
  b.Queue().Post(Message{a, msg::MouseMove, 0, 0, nullptr});
  b.Queue().Post(Message{c, msg::LButtonDown, 0, 0, nullptr});
  b.Queue().Post(Message{a, msg::KeyDown, 0, 0, nullptr});
  Message m;
  // The queued button message belongs to c, so the filter on a finds none; window 0 in the next
  // call matches either window.
  EXPECT_FALSE(b.PeekMessage(m, a, msg::ButtonFirst, msg::ButtonLast, false));
  EXPECT_TRUE(b.PeekMessage(m, 0, msg::ButtonFirst, msg::ButtonLast, false));
  // The key message is taken from behind two others, which stay queued in their places and make up
  // the 2 below.
  EXPECT_TRUE(b.PeekMessage(m, a, msg::KeyFirst, msg::KeyLast, true));
  EXPECT_EQ(b.Queue().Size(), 2u);
}

TEST_F(HeadlessInput, WindowServices) {
  // Set before the window is made: of its 108 x 128 frame the insets leave a client area starting
  // at 4, 24.
  b.SetFrameInsets({4, 24, 4, 4});
  const WindowId w = b.CreateWindow({"Title", {0, 0, 108, 128}, true, true});
  Rect frame;
  ASSERT_TRUE(b.GetFrameRect(w, frame));
  EXPECT_EQ(frame.x, 0);
  EXPECT_EQ(frame.height, 128);
  EXPECT_EQ(b.GetTitle(w), "Title");
  EXPECT_TRUE(b.FlashWindow(w));
  EXPECT_EQ(b.FlashCount(w), 1);
  const uint32_t icon[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
  const PixelView view{icon, 2, 2, 2};
  EXPECT_TRUE(b.SetIcon(w, &view));
  EXPECT_EQ(b.IconWidth(w), 2);
  // A null view removes the icon, after which its width reads 0.
  EXPECT_TRUE(b.SetIcon(w, nullptr));
  EXPECT_EQ(b.IconWidth(w), 0);
  // The screen shows the topmost window's pixels, black elsewhere.
  const uint32_t red[4] = {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};
  // Presented while the window is hidden, the pixels are kept and appear once it is shown, with no
  // second Present.
  b.Present(w, {red, 2, 2, 2}, {0, 0, 2, 2});
  uint32_t argb = 0;
  // Screen point 5, 25 less the client corner 4, 24 is client point 1, 1, inside the 2 x 2 red
  // pixels.
  ASSERT_TRUE(b.ScreenPixel(5, 25, argb));
  EXPECT_EQ(argb, 0xFF000000u);  // not shown yet
  b.ShowWindow(w, true);
  ASSERT_TRUE(b.ScreenPixel(5, 25, argb));
  EXPECT_EQ(argb, 0xFFFF0000u);
  EXPECT_FALSE(b.SlateMode());
}

TEST(UsKeyCharacters, LettersUpperDigitsAndPunctuation) {
  EXPECT_EQ(UsCharacterForKey('Q'), u'Q');
  EXPECT_EQ(UsCharacterForKey('7'), u'7');
  EXPECT_EQ(UsCharacterForKey(vk::Numpad0 + 3), u'3');
  // Punctuation is given as typed without Shift, so OemPlus yields '=' and not '+', whereas
  // letters come in upper case. Keys that type nothing give 0.
  EXPECT_EQ(UsCharacterForKey(vk::OemPlus), u'=');
  EXPECT_EQ(UsCharacterForKey(vk::Oem3), u'`');
  EXPECT_EQ(UsCharacterForKey(vk::F1 + 4), 0);
  EXPECT_EQ(UsCharacterForKey(vk::Shift), 0);
}

}  // namespace
}  // namespace plat
