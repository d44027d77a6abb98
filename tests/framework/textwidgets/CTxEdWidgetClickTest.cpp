// Clicks into the single-line edit on the manual clock: where a click puts the caret, double
// and triple clicks, and the drag that follows the pointer while the button is held.
#include <gtest/gtest.h>

#include <cmath>

#include "TxEdTestSupport.h"

namespace txedtest {
namespace {

using EditClicks = EditWorld;

constexpr int32_t kMiddleY = 12;

// The edit-frame x a fraction of the way into character i.
int32_t IntoChar(CTxEdWidget* edit, int32_t i, float fraction, bool roundUp) {
  const float width = static_cast<float>(edit->GetEdges()[i + 1] - edit->GetEdges()[i]);
  const float into = fraction * width;
  return FieldX(edit, i) + static_cast<int32_t>(roundUp ? std::ceil(into) : std::floor(into));
}

TEST_F(EditClicks, TheLeftSixtyPercentOfACharacterPutsTheCaretBeforeIt) {
  CTxEdWidget* edit = AddEdit(u"aWb");
  const float width = static_cast<float>(edit->GetEdges()[2] - edit->GetEdges()[1]);
  ASSERT_GE(width, 10.0f);
  const int32_t before = IntoChar(edit, 1, 0.59f, false);
  const int32_t after = IntoChar(edit, 1, 0.61f, true);
  ASSERT_LT(static_cast<float>(before - FieldX(edit, 1)) / width, 0.6f);
  ASSERT_GT(static_cast<float>(after - FieldX(edit, 1)) / width, 0.6f);
  ASSERT_EQ(Click(edit, {before, kMiddleY}), 0u);
  EXPECT_EQ(edit->GetCaret(), 1);
  plat::AdvanceManualClock(1'000'000);
  ASSERT_EQ(Click(edit, {after, kMiddleY}), 0u);
  EXPECT_EQ(edit->GetCaret(), 2);
  EXPECT_EQ(edit->GetAnchor(), 2);
  // Right of the text and left of its first pixel.
  plat::AdvanceManualClock(1'000'000);
  ASSERT_EQ(Click(edit, {150, kMiddleY}), 0u);
  EXPECT_EQ(edit->GetCaret(), 3);
  plat::AdvanceManualClock(1'000'000);
  ASSERT_EQ(Click(edit, {FieldX(edit, 0), kMiddleY}), 0u);
  EXPECT_EQ(edit->GetCaret(), 0);
}

TEST_F(EditClicks, DoubleTripleAndFourthClicks) {
  CTxEdWidget* edit = AddEdit(u"wet paint dries");
  // Just inside the space after "wet": the caret goes before it.
  const IPoint onSpace{IntoChar(edit, 3, 0.2f, false), kMiddleY};
  ASSERT_EQ(Click(edit, onSpace), 0u);
  EXPECT_EQ(edit->GetClickCount(), 0);
  EXPECT_EQ(edit->GetCaret(), 3);
  plat::AdvanceManualClock(150'000);
  ASSERT_EQ(Click(edit, onSpace), 0u);
  EXPECT_EQ(edit->GetClickCount(), 1);
  // The space alone: caret before it, anchor after it.
  EXPECT_EQ(edit->GetCaret(), 3);
  EXPECT_EQ(edit->GetAnchor(), 4);
  plat::AdvanceManualClock(199'000);
  ASSERT_EQ(Click(edit, onSpace), 0u);
  EXPECT_EQ(edit->GetCaret(), 15);
  EXPECT_EQ(edit->GetAnchor(), 0);
  // A fourth only places the caret, and starts no drag though the button is held.
  app_->heldTicks = 5;
  plat::AdvanceManualClock(100'000);
  ASSERT_EQ(Click(edit, onSpace), 0u);
  EXPECT_EQ(edit->GetCaret(), 3);
  EXPECT_EQ(edit->GetAnchor(), 3);
  EXPECT_EQ(app_->ticks, 0);
  // After the interval the count starts again.
  app_->heldTicks = 0;
  plat::AdvanceManualClock(200'000);
  ASSERT_EQ(Click(edit, {IntoChar(edit, 6, 0.2f, false), kMiddleY}), 0u);
  EXPECT_EQ(edit->GetClickCount(), 0);
  plat::AdvanceManualClock(10'000);
  ASSERT_EQ(Click(edit, {IntoChar(edit, 6, 0.2f, false), kMiddleY}), 0u);
  EXPECT_EQ(edit->GetCaret(), 9);
  EXPECT_EQ(edit->GetAnchor(), 4);
}

TEST_F(EditClicks, ADragSelectsFromTheAnchor) {
  CTxEdWidget* edit = AddEdit(u"wet paint dries");
  IPoint to{IntoChar(edit, 9, 0.2f, false), kMiddleY};
  edit->LocalToWindow(to);
  app_->heldTicks = 3;
  app_->onTick = [&](int tick) {
    if (tick == 2) app_->pointer = to;
  };
  ASSERT_EQ(Click(edit, {IntoChar(edit, 4, 0.2f, false), kMiddleY}), 0u);
  EXPECT_EQ(app_->ticks, 3);
  EXPECT_EQ(edit->GetAnchor(), 4);
  EXPECT_EQ(edit->GetCaret(), 9);
}

TEST_F(EditClicks, ATickThatDeletesTheEditEndsTheDrag) {
  CTxEdWidget* edit = AddEdit(u"wet paint");
  app_->heldTicks = 1000;
  app_->onTick = [&](int tick) {
    if (tick == 1) {
      ASSERT_EQ(root_->DeleteChild(edit, 0), 0u);
    }
    app_->pointer = {static_cast<int32_t>(tick), 0};
  };
  CWidget* handledBy = nullptr;
  EXPECT_EQ(edit->OnLeftButtonDown(handledBy, {20, kMiddleY}), 0u);
  EXPECT_EQ(app_->ticks, 1);
  EXPECT_EQ(root_->GetChildCount(), 0);
}

TEST_F(EditClicks, QuittingEndsTheDrag) {
  CTxEdWidget* edit = AddEdit(u"wet paint");
  app_->heldTicks = 1000;
  app_->onTick = [&](int tick) {
    if (tick == 2) app_->quitting = true;
  };
  ASSERT_EQ(Click(edit, {20, kMiddleY}), 0u);
  EXPECT_EQ(app_->ticks, 2);
}

TEST_F(EditClicks, WithoutAPictureAClickOnlyResets) {
  auto* edit = new CTxEdWidget();
  ASSERT_EQ(edit->SetText(gCString(u"abc"), 0, 0), 0u);
  CWidget* handledBy = nullptr;
  ASSERT_EQ(edit->OnLeftButtonDown(handledBy, {5, 5}), 0u);
  EXPECT_EQ(handledBy, edit);
  EXPECT_EQ(edit->GetCaret(), 0);
  EXPECT_EQ(edit->GetAnchor(), 0);
  EXPECT_EQ(edit->GetEdges().Count(), 0);
  delete edit;
}

}  // namespace
}  // namespace txedtest

namespace txedtest {
namespace {

// An edit given its backdrop's focus (as a click into a pane's value field gives it) holds the
// backdrop's typing, and with it its window's keyboard; the backdrop taking the focus back, as a
// field does when its entry ends, lets go of it.
TEST_F(EditClicks, TheFocusedEditHoldsItsBackdropsTyping) {
  CTxEdWidget* edit = AddEdit(u"198");
  EXPECT_EQ(root_->HoldsTyping(), 0u);
  Focus(edit);
  EXPECT_EQ(root_->HoldsTyping(), 1u);
  root_->TakeFocus(0);
  EXPECT_EQ(root_->HoldsTyping(), 0u);
  Focus(edit);
  EXPECT_EQ(root_->HoldsTyping(), 1u);
  ASSERT_EQ(root_->DeleteChild(edit, 1), 0u);
  EXPECT_EQ(root_->HoldsTyping(), 0u) << "a field that is gone takes nothing";
}

}  // namespace
}  // namespace txedtest
