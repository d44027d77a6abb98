// Layout rules: the record turned into content bounds against the parent, and the setters.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "WidgetTestSupport.h"

namespace widgettest {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Positions and sizes saturate here, at 16777216. An edge is a position plus a size and can reach
// twice that, which still fits an int32_t.
constexpr int32_t kCap = 1 << 24;

// One case of the table: a rule set on a child, the width of its parent, and the bounds expected
// once the child is added. The what text names the case in a failure.
struct Row {
  const char* what;
  int32_t parentWidth;
  WidgetLayout layout;
  uint32_t keepInside;
  IRect want;
};

// Sets only the horizontal values and a height of 10, which is why the expected rectangles in the
// table all run from 0 to 10 vertically.
WidgetLayout L(float x, float w) {
  WidgetLayout l;
  l.x = x;
  l.width = w;
  l.height = 10.0f;
  return l;
}
// Edits its own copy of the record and returns it, so a row can switch on flags inside the
// initializer.
template <typename Edit>
WidgetLayout With(WidgetLayout l, Edit edit) {
  edit(l);
  return l;
}

TEST(WidgetLayout, RecordsGiveTheseBounds) {
  // Half of 201 is 100.5 and rounds to 101; centring that gives (201 - 101) / 2 = 50 and ignores
  // x. An inset of 20 in 300 leaves 280; measured 10 from the right it starts at 290, or ends
  // there when it grows left. An inset of 300 in 200 gives -100, and centring uses that value,
  // (200 + 100) / 2 = 150, before the width is cut to 0. Keeping 150 inside 100 from x 10 moves it
  // left to -50, where the right edges meet.
  const Row rows[] = {
      {"half of 201 rounds up",
       201,
       With(L(0, 0.5f), [](auto& l) { l.relativeWidth = 1; }),
       0,
       {0, 0, 101, 10}},
      {"and centred starts at 50",
       201,
       With(L(7, 0.5f), [](auto& l) { l.relativeWidth = l.centreX = 1; }),
       0,
       {50, 0, 151, 10}},
      {"relative x", 200, With(L(0.25f, 10), [](auto& l) { l.relativeX = 1; }), 0, {50, 0, 60, 10}},
      {"inset 20 of 300",
       300,
       With(L(0, 20), [](auto& l) { l.insetWidth = 1; }),
       0,
       {0, 0, 280, 10}},
      {"inset from the right",
       300,
       With(L(10, 20), [](auto& l) { l.insetWidth = l.xFromRight = 1; }),
       0,
       {290, 0, 570, 10}},
      {"inset from the right growing left",
       300,
       With(L(10, 20), [](auto& l) { l.insetWidth = l.xFromRight = l.growLeft = 1; }),
       0,
       {10, 0, 290, 10}},
      {"inset 300 of 200 is empty",
       200,
       With(L(0, 300), [](auto& l) { l.insetWidth = 1; }),
       0,
       {0, 0, 0, 10}},
      {"centred from the unclamped width",
       200,
       With(L(0, 300), [](auto& l) { l.insetWidth = l.centreX = 1; }),
       0,
       {150, 0, 150, 10}},
      {"negative width", 100, L(5, -8), 0, {5, 0, 5, 10}},
      {"halves away from zero", 100, L(-2.5f, 2.5f), 0, {-3, 0, 0, 10}},
      {"kept inside from the left", 100, L(-20, 50), 1, {0, 0, 50, 10}},
      {"kept inside from the right", 100, L(80, 50), 1, {50, 0, 100, 10}},
      {"wider than the parent", 100, L(10, 150), 1, {-50, 0, 100, 10}},
      {"wider, starting before 0", 100, L(-20, 150), 1, {0, 0, 150, 10}},
      {"centred is not kept inside",
       100,
       With(L(0, 150), [](auto& l) { l.centreX = 1; }),
       1,
       {-25, 0, 125, 10}},
      {"not a number counts as 0", 100, L(kNaN, kNaN), 0, {0, 0, 0, 10}},
      {"huge position saturates", 100, L(1e30f, 10), 0, {kCap, 0, kCap + 10, 10}},
      {"huge negative position", 100, L(-1e30f, 10), 0, {-kCap, 0, -kCap + 10, 10}},
      {"infinite size counts as 0",
       100,
       L(3, std::numeric_limits<float>::infinity()),
       0,
       {3, 0, 3, 10}},
      {"huge relative size",
       100,
       With(L(0, 1e30f), [](auto& l) { l.relativeWidth = 1; }),
       0,
       {0, 0, kCap, 10}},
      {"huge inset from the right growing left",
       100,
       With(L(1e30f, -1e30f), [](auto& l) { l.insetWidth = l.xFromRight = l.growLeft = 1; }),
       0,
       {-2 * kCap, 0, -kCap + 100, 10}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CWidget parent;
    ASSERT_EQ(parent.SetSize(row.parentWidth, 40, 0), 0u);
    // The record and the keep-inside flag are set before AddChild, since the bounds are read
    // straight after it without a separate layout call.
    auto* child = new CWidget();
    *child->GetLayout() = row.layout;
    child->SetSipr(row.keepInside);
    ASSERT_EQ(parent.AddChild(child, 0), 0u);
    EXPECT_EQ(child->GetContentBounds(), row.want);
    // The child has no effects, so nothing extends the outer bounds past the content.
    EXPECT_EQ(child->GetOuterBounds(), row.want);
  }
}

// A relative y of 0.1 in a height of 200 is 20, measured from the bottom it is 180, and growing up
// by 30 gives 150 to 180.
TEST(WidgetLayout, VerticalRulesMirrorTheHorizontalOnes) {
  CWidget parent;
  ASSERT_EQ(parent.SetSize(50, 200, 0), 0u);
  auto* child = new CWidget();
  WidgetLayout& l = *child->GetLayout();
  l.y = 0.1f;
  l.height = 30.0f;
  l.width = 5.0f;
  l.relativeY = l.yFromBottom = l.growUp = 1;
  ASSERT_EQ(parent.AddChild(child, 0), 0u);
  EXPECT_EQ(child->GetContentBounds(), (IRect{0, 150, 5, 180}));
}

// The integer setters saturate like the record does. The top stops at -kCap and the height at
// kCap, so the bottom comes out as 0 instead of overflowing.
TEST(WidgetLayout, SetPositionAndSizeClampAtTheSaturation) {
  CWidget parent;
  ASSERT_EQ(parent.SetSize(100, 100, 0), 0u);
  auto* child = new CWidget();
  ASSERT_EQ(parent.AddChild(child, 0), 0u);
  ASSERT_EQ(child->SetPosition(INT_MAX, INT_MIN, 0), 0u);
  ASSERT_EQ(child->SetSize(INT_MAX, INT_MAX, 0), 0u);
  EXPECT_EQ(child->GetContentBounds(), (IRect{kCap, -kCap, 2 * kCap, 0}));
}

// Counts how often the layout changed.
class Counted : public Box {
 public:
  gCStatus OnLayoutChanged() override {
    ++layouts;
    return 0;
  }
  // Lets a test choose the status this hook returns, to see how a failure travels back through
  // AddChild.
  gCStatus PrepareImage() override { return prepareAnswer; }
  int layouts = 0;
  gCStatus prepareAnswer = 0;
};

TEST(WidgetLayout, SameSizeTwiceLaysOutOnceButInvalidatesTwice) {
  RecordingRoot root;
  Counted* box = Add<Counted>(&root, 10, 10, 20, 20);
  // Adding the box may already have counted layouts and recorded rectangles, so both are reset to
  // leave only what SetSize causes.
  box->layouts = 0;
  root.Clear();
  ASSERT_EQ(box->SetSize(30, 30, 1), 0u);
  EXPECT_EQ(box->layouts, 1);
  // The old place is invalidated first, then the new one twice, and all of it is followed by a
  // single update.
  EXPECT_EQ(root.invalid, (std::vector<std::string>{"10,10,30,30", "10,10,40,40", "10,10,40,40"}));
  EXPECT_EQ(root.updates, 1);
  root.Clear();
  ASSERT_EQ(box->SetSize(30, 30, 1), 0u);
  // The size is unchanged, so the layout hook is not called again, but the current bounds are
  // still invalidated once.
  EXPECT_EQ(box->layouts, 1);
  EXPECT_EQ(root.invalid, (std::vector<std::string>{"10,10,40,40"}));
}

// Moving by an amount fixes the result as an absolute position: half of 200 is 100, plus 5 is 105,
// and relativeX is cleared. Had the flag stayed, the parent's width of 400 would have moved the
// child again.
TEST(WidgetLayout, MoveByEndsARelativeRule) {
  CWidget parent;
  ASSERT_EQ(parent.SetSize(200, 100, 0), 0u);
  auto* child = new CWidget();
  child->GetLayout()->x = 0.5f;
  child->GetLayout()->relativeX = 1;
  child->GetLayout()->width = 10.0f;
  ASSERT_EQ(parent.AddChild(child, 0), 0u);
  EXPECT_EQ(child->GetContentBounds().left, 100);
  ASSERT_EQ(child->MoveBy(5, 0, 0), 0u);
  EXPECT_EQ(child->GetContentBounds().left, 105);
  EXPECT_EQ(child->GetLayout()->relativeX, 0u);
  // The parent's new size no longer moves it.
  ASSERT_EQ(parent.SetSize(400, 100, 0), 0u);
  EXPECT_EQ(child->GetContentBounds().left, 105);
  ASSERT_EQ(child->SetX(7, 0), 0u);
  ASSERT_EQ(child->SetY(9, 0), 0u);
  EXPECT_EQ(child->GetPosition(), (IPoint{7, 9}));
}

// The middle widget takes half the root and the inner one takes the middle less 10, so 100 gives
// 50 and 40. Setting only the root's width to 300 must carry through both levels, to 150 and 140.
TEST(WidgetLayout, ParentSizeRipplesDown) {
  CWidget root;
  ASSERT_EQ(root.SetSize(100, 100, 0), 0u);
  auto* middle = new CWidget();
  middle->GetLayout()->width = 0.5f;
  middle->GetLayout()->relativeWidth = 1;
  middle->GetLayout()->height = 10.0f;
  auto* inner = new CWidget();
  inner->GetLayout()->width = 10.0f;
  inner->GetLayout()->insetWidth = 1;
  ASSERT_EQ(root.AddChild(middle, 0), 0u);
  ASSERT_EQ(middle->AddChild(inner, 0), 0u);
  EXPECT_EQ(inner->GetWidth(), 40);
  ASSERT_EQ(root.SetWidth(300, 0), 0u);
  EXPECT_EQ(middle->GetWidth(), 150);
  EXPECT_EQ(inner->GetWidth(), 140);
}

// Centring needs a parent to measure against. Without one, UpdateLayout succeeds and leaves the
// bounds at 80 by 60, even though the record now says width 10.
TEST(WidgetLayout, AParentlessRootWithRelativeRulesKeepsItsBounds) {
  CWidget root;
  ASSERT_EQ(root.SetSize(80, 60, 0), 0u);
  root.GetLayout()->centreX = 1;
  root.GetLayout()->width = 10.0f;
  EXPECT_EQ(root.UpdateLayout(0), 0u);
  EXPECT_EQ(root.GetContentBounds(), (IRect{0, 0, 80, 60}));
}

// An error from AddChild does not mean the child was left out: it has its parent and its bounds,
// 10 wide and 0 high as no height was set. A caller must not treat it as still unattached.
TEST(WidgetLayout, AFailingHookIsReturnedWithTheChildLinked) {
  CWidget parent;
  ASSERT_EQ(parent.SetSize(100, 100, 0), 0u);
  auto* child = new Counted();
  child->prepareAnswer = kStatusNoMemory;
  child->GetLayout()->width = 10.0f;
  EXPECT_EQ(parent.AddChild(child, 0), kStatusNoMemory);
  EXPECT_EQ(child->GetParent(), &parent);
  EXPECT_EQ(child->GetContentBounds(), (IRect{0, 0, 10, 0}));
}

}  // namespace
}  // namespace widgettest
