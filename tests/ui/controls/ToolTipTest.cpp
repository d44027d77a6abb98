// The tool-tip tracker every control's heartbeat runs: the pointer must rest on the widget
// for the UI host's delay, small movements keep the wait, and a tip shows once per visit.
#include <gtest/gtest.h>

#include <memory>

#include "ControlTestSupport.h"
#include "ui/controls/CKV2Button.h"

namespace controltest {
namespace {

class ToolTips : public ControlWorld {
 protected:
  std::unique_ptr<CKV2Button> MakeAt(int32_t x, uint32_t id) {
    auto* widget = AddWidget(root_, id, x, 20, 40, 20);
    widget->SetEventMask(widget_event::kLeftButton, 0);
    auto button = std::make_unique<CKV2Button>();
    button->SetWidget(widget);
    button->SetOwner(&owner_);
    button->SetControlId(id);
    EXPECT_EQ(button->Attach(0), 0u);
    return button;
  }
  void Beat() { ASSERT_EQ(root_->Heartbeat(), 0u); }
};

TEST_F(ToolTips, SmallMovesKeepTheWaitAndLargerOnesRestartIt) {
  auto button = MakeAt(20, 601);
  button->SetLabel(gCString(u"Brush size"));
  struct Step {
    int32_t x, y;
    uint32_t advance;
    size_t tips;
  };
  // The wait starts at the first beat over the widget; 500 ms must pass after that.
  const Step steps[] = {
      {30, 25, 0, 0},    // watched from here
      {34, 25, 300, 0},  // 4 pixels: the wait goes on
      {34, 29, 201, 1},  // 4 more down, 501 ms since the start: shown
  };
  for (const Step& s : steps) {
    Advance(s.advance);
    PointAt(s.x, s.y);
    Beat();
    EXPECT_EQ(host_.tips.size(), s.tips) << s.x << "," << s.y;
  }
  EXPECT_EQ(host_.tips[0], u"Brush size");
  EXPECT_EQ(GetToolTipShownControl(), button.get());

  ResetToolTipTracker();
  host_.tips.clear();
  const Step restart[] = {
      {30, 25, 0, 0},
      {35, 25, 300, 0},  // 5 pixels: the wait starts again here
      {35, 25, 300, 0},  // 300 since the restart
      {35, 25, 201, 1},
  };
  for (const Step& s : restart) {
    Advance(s.advance);
    PointAt(s.x, s.y);
    Beat();
    EXPECT_EQ(host_.tips.size(), s.tips) << s.x;
  }
}

TEST_F(ToolTips, TheDelayIsTheHostsAndATipShowsOncePerVisit) {
  host_.delay = 100;
  UseStrings("7001 \"SoftTip\" \"Soft round brush\"\n");
  auto first = MakeAt(20, 602);
  first->SetTextID(7001);
  auto second = MakeAt(100, 603);
  second->SetLabel(gCString(u"Second"));
  PointAt(30, 25);
  Beat();
  Advance(101);
  Beat();
  ASSERT_EQ(host_.tips, (std::vector<std::u16string>{u"Soft round brush"}));
  Advance(1000);
  Beat();
  EXPECT_EQ(host_.tips.size(), 1u);
  // Away and back: still the last shown, so nothing.
  PointAt(200, 150);
  Beat();
  PointAt(30, 25);
  Beat();
  Advance(500);
  Beat();
  EXPECT_EQ(host_.tips.size(), 1u);
  // Another control's tip, then this one's again.
  PointAt(110, 25);
  Beat();
  Advance(101);
  Beat();
  PointAt(30, 25);
  Beat();
  Advance(101);
  Beat();
  EXPECT_EQ(host_.tips,
            (std::vector<std::u16string>{u"Soft round brush", u"Second", u"Soft round brush"}));
}

TEST_F(ToolTips, NoIdAndNoTextOrAHeldPressShowNothing) {
  UseStrings("7002 \"Missing\" \"\"\n");
  auto none = MakeAt(20, 604);
  PointAt(30, 25);
  Beat();
  Advance(1000);
  Beat();
  EXPECT_TRUE(host_.tips.empty());
  EXPECT_EQ(GetToolTipWatchedControl(), nullptr);
  // An id whose text is empty counts as shown but shows nothing.
  none->SetTextID(7002);
  Beat();
  Advance(600);
  Beat();
  EXPECT_TRUE(host_.tips.empty());
  // While the widget holds its own press, the tracker leaves it.
  auto held = MakeAt(100, 605);
  held->SetLabel(gCString(u"Held"));
  ASSERT_EQ(CBackdrop::PushCapture(held->GetWidget()), 0u);
  PointAt(110, 25);
  Beat();
  Advance(600);
  Beat();
  EXPECT_TRUE(host_.tips.empty());
  CBackdrop::PopCapture();
}

TEST_F(ToolTips, ADeletedControlLeavesTheTracker) {
  auto button = MakeAt(20, 606);
  button->SetLabel(gCString(u"Gone"));
  PointAt(30, 25);
  Beat();
  Advance(501);
  Beat();
  ASSERT_EQ(GetToolTipShownControl(), button.get());
  ASSERT_EQ(GetToolTipWatchedControl(), button.get());
  button.reset();
  EXPECT_EQ(GetToolTipShownControl(), nullptr);
  EXPECT_EQ(GetToolTipWatchedControl(), nullptr);
}

}  // namespace
}  // namespace controltest
