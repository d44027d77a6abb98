// Touch and pen messages as the platform hands them over: injected touches with the first
// finger's emulated mouse, and proximity messages naming their tool.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/PenDevice.h"
#include "platform/headless/HeadlessBackend.h"

namespace plat {
namespace {

using K = TouchContacts;

// Gives each test a fresh headless backend with one visible window whose corner is at screen point
// (100, 50). That offset makes screen and client coordinates differ, so mixing them up fails.
class TouchMessages : public testing::Test {
 protected:
  void SetUp() override {
    window_ = b_.CreateWindow({"t", Rect{100, 50, 400, 300}, false, true});
    ASSERT_NE(window_, 0u);
    b_.ShowWindow(window_, true);
  }
  // Empties the queue, so the counts after an injection cover that injection alone.
  std::vector<Message> Drain() {
    std::vector<Message> out;
    Message m;
    while (b_.Queue().TryTake(m)) out.push_back(m);
    return out;
  }
  // A contact at a screen point.
  static K::Contact At(uint32_t id, float x, float y, uint32_t kind) {
    // Contacts carry hundredths of a pixel: screen x 110 is stored as 11000.
    return K::Contact{id, x * 100.0f, y * 100.0f, kind};
  }

  HeadlessBackend b_;
  WindowId window_ = 0;
};

TEST_F(TouchMessages, TheFirstFingerAlsoDrivesTheLeftButton) {
  EXPECT_FALSE(b_.TouchScreenPresent()) << "no touch screen unless a test attaches one";
  struct Step {
    std::vector<K::Contact> contacts;
    uint32_t mouse;  // 0: no mouse message
    bool buttonDown;
  };
  const Step steps[] = {
      {{At(1, 110, 60, K::Down | K::Primary)}, msg::LButtonDown, true},
      {{At(1, 120, 70, K::Move | K::Primary), At(2, 300, 200, K::Down)}, msg::MouseMove, true},
      // The second finger alone moves no pointer.
      {{At(1, 120, 70, K::Move | K::Primary), At(2, 310, 200, K::Move)}, msg::MouseMove, true},
      {{At(1, 125, 75, K::Up | K::Primary), At(2, 310, 200, K::Move)}, msg::LButtonUp, false},
      {{At(2, 310, 200, K::Up)}, 0, false},
  };
  for (const Step& step : steps) {
    b_.InjectTouch(window_, step.contacts);
    const std::vector<Message> ms = Drain();
    // One injection gives one Touch message however many fingers it holds, plus one mouse message
    // if the primary finger is among them.
    ASSERT_EQ(ms.size(), step.mouse != 0 ? 2u : 1u);
    EXPECT_EQ(ms[0].window, window_);
    EXPECT_EQ(ms[0].id, msg::Touch);
    EXPECT_EQ(ms[0].w, step.contacts.size());
    const auto* touches = dynamic_cast<const TouchContacts*>(ms[0].payload.get());
    ASSERT_NE(touches, nullptr);
    ASSERT_EQ(touches->contacts.size(), step.contacts.size());
    // The last contact is compared because in two-finger steps it is the second finger, which the
    // mouse message does not show.
    EXPECT_EQ(touches->contacts.back().id, step.contacts.back().id);
    EXPECT_EQ(touches->contacts.back().kind, step.contacts.back().kind);
    if (step.mouse != 0) {
      EXPECT_EQ(ms[1].id, step.mouse);
      EXPECT_EQ(ms[1].window, window_);
      // Client points, and the pointer moved to the finger.
      const K::Contact& first = step.contacts[0];
      // Worked for the first step: 11000 / 100 is 110, less the window's left edge 100 gives
      // client x 10; y is 60 - 50 = 10.
      EXPECT_EQ(PointX(ms[1].l), static_cast<int>(first.x / 100) - 100);
      EXPECT_EQ(PointY(ms[1].l), static_cast<int>(first.y / 100) - 50);
      int x = 0, y = 0;
      ASSERT_TRUE(b_.GetPointerPosition(x, y));
      // The pointer position stays in screen coordinates, 110 in the first step, with no window
      // offset taken off.
      EXPECT_EQ(x, static_cast<int>(first.x / 100));
    }
    // The button follows the primary finger only: it is released in the fourth step while the
    // second finger still touches.
    EXPECT_EQ(b_.IsKeyDown(vk::LButton), step.buttonDown);
  }
}

TEST_F(TouchMessages, AContactWithoutAPlaceMovesNoPointerAndAnUnknownWindowGetsNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN and 1e30 have no int value, and converting them would be undefined behaviour in C++. The
  // contact is still delivered as touch, but gives no mouse message and presses no button.
  b_.InjectTouch(window_, {K::Contact{1, nan, 100.0f, K::Down | K::Primary}});
  b_.InjectTouch(window_, {K::Contact{1, 1e30f, 100.0f, K::Move | K::Primary}});
  const std::vector<Message> ms = Drain();
  ASSERT_EQ(ms.size(), 2u) << "the touch messages only";
  EXPECT_EQ(ms[0].id, msg::Touch);
  EXPECT_EQ(ms[1].id, msg::Touch);
  EXPECT_FALSE(b_.IsKeyDown(vk::LButton));
  // The point itself is valid here, so only the unknown window id can be why nothing is queued.
  b_.InjectTouch(window_ + 99, {At(1, 10, 10, K::Down | K::Primary)});
  EXPECT_TRUE(Drain().empty());
}

TEST(PenMessages, ProximityNamesItsToolAndItsDirection) {
  struct Case {
    bool entering;
    uint32_t cursor;
  };
  // A cursor of 0xFFFFFFFF fills all 32 bits, which shows that the direction flag is packed
  // outside them.
  for (const Case c : {Case{true, 1}, Case{false, 1}, Case{true, 0xFFFFFFFFu}, Case{false, 0}}) {
    const int64_t l = PackProximity(c.entering, c.cursor);
    EXPECT_EQ(ProximityEntering(l), c.entering);
    EXPECT_EQ(ProximityCursor(l), c.cursor);
  }
  MessageQueue queue;
  QueuedPenDevice pen(&queue);
  pen.InjectProximity(true, 3);
  Message m;
  EXPECT_FALSE(queue.TryTake(m)) << "no context, no message";
  // The window passed here, 7, is where the messages go, and the returned context comes back in
  // `w`.
  const uint64_t context = pen.OpenContext(7);
  ASSERT_NE(context, 0u);
  pen.InjectProximity(true, 3);
  pen.InjectProximity(false, 3);
  ASSERT_TRUE(queue.TryTake(m));
  EXPECT_EQ(m.window, 7u);
  EXPECT_EQ(m.id, msg::TabletProximity);
  EXPECT_EQ(m.w, context);
  EXPECT_TRUE(ProximityEntering(m.l));
  EXPECT_EQ(ProximityCursor(m.l), 3u);
  // Messages leave in injection order, so this second one is the tool going away.
  ASSERT_TRUE(queue.TryTake(m));
  EXPECT_FALSE(ProximityEntering(m.l));
}

}  // namespace
}  // namespace plat
