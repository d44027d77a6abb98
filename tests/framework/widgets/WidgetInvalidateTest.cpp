// Invalidation through a recording root, opaque and see-through regions, and scrolling.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "support/ScopedAllocFailure.h"

namespace widgettest {
namespace {

using Strings = std::vector<std::string>;

TEST(WidgetInvalidate, ClippedAtEveryLevel) {
  RecordingRoot root;
  CWidget* parent = Add(&root, 0, 0, 40, 40);
  Box* child = Add<Box>(parent, 10, 10, 50, 50);
  root.Clear();
  child->Invalidate(0);
  EXPECT_EQ(root.invalid, (Strings{"10,10,40,40"}));
  root.Clear();
  // Elsewhere in the root the same cut holds, moved.
  ASSERT_EQ(parent->SetPosition(100, 50, 0), 0u);
  root.Clear();
  child->InvalidateLocalRect({-5, -5, 100, 3}, 1);
  EXPECT_EQ(root.invalid, (Strings{"110,60,140,63"}));
  EXPECT_EQ(root.updates, 1);
  root.Clear();
  child->InvalidateParentRect({35, 0, 80, 80}, 0);
  EXPECT_EQ(root.invalid, (Strings{"135,50,140,90"}));
}

TEST(WidgetInvalidate, AnInvisibleWidgetStillUpdates) {
  RecordingRoot root;
  Box* box = Add<Box>(&root, 0, 0, 10, 10);
  box->SetVisible(0, 0);
  root.Clear();
  box->Invalidate(1);
  EXPECT_TRUE(root.invalid.empty());
  EXPECT_EQ(root.updates, 1);
  // Nothing outside it either.
  box->SetVisible(1, 0);
  root.Clear();
  box->InvalidateRect({20, 20, 30, 30}, 1);
  EXPECT_TRUE(root.invalid.empty());
  EXPECT_EQ(root.updates, 1);
}

TEST(WidgetInvalidate, APlainContainerInvalidatesOnlyWhatItShows) {
  RecordingRoot root;
  CWidget* container = Add(&root, 0, 0, 100, 100);
  Add<Box>(container, 0, 0, 50, 100);
  CWidget* inner = Add(container, 60, 0, 40, 40);
  Add<Box>(inner, 5, 5, 10, 10);
  Box* hidden = Add<Box>(container, 70, 70, 10, 10);
  hidden->SetVisible(0, 0);
  root.Clear();
  container->InvalidateSelf(1);
  EXPECT_EQ(root.invalid, (Strings{"65,5,75,15", "0,0,50,100"}));
  EXPECT_EQ(root.updates, 1);
  // Opaque, it is drawn whole.
  root.Clear();
  container->SetOpaqueBlit(1);
  container->InvalidateSelf(0);
  EXPECT_EQ(root.invalid, (Strings{"0,0,100,100"}));
}

TEST(WidgetInvalidate, OpaqueRectangles) {
  RecordingRoot root;
  CWidget* w = Add(&root, 0, 0, 100, 100);
  Add<Box>(w, 0, 50, 100, 50);
  ASSERT_EQ(w->AddOpaqueRect({0, 0, 10, 10}), 0u);
  EXPECT_LE(w->SeeThroughRegion().Count(), 2);
  int64_t area = 0;
  for (const IRect& r : w->SeeThroughRegion()) {
    area += int64_t{r.right - r.left} * (r.bottom - r.top);
    EXPECT_FALSE(RectsOverlap(r, {0, 0, 10, 10}));
  }
  EXPECT_EQ(area, 100 * 100 - 10 * 10);
  root.Clear();
  w->InvalidateSelf(0);
  // The opaque square, then the child through the see-through parts.
  ASSERT_FALSE(root.invalid.empty());
  EXPECT_EQ(root.invalid[0], "0,0,10,10");
  int64_t childArea = 0;
  for (size_t i = 1; i < root.invalid.size(); ++i) {
    int l, t, r, b;
    ASSERT_EQ(sscanf(root.invalid[i].c_str(), "%d,%d,%d,%d", &l, &t, &r, &b), 4);
    EXPECT_GE(t, 50);
    childArea += int64_t{r - l} * (b - t);
  }
  EXPECT_EQ(childArea, 100 * 50);
  ASSERT_EQ(w->RemoveOpaqueRect({0, 0, 10, 10}), 0u);
  EXPECT_TRUE(w->OpaqueRegion().IsEmpty());
  w->ClearRegions();
  EXPECT_TRUE(w->SeeThroughRegion().IsEmpty());
}

TEST(WidgetInvalidate, MoveByBlitCopiesAndRedrawsTheExposedStrip) {
  RecordingRoot root(800, 600);
  Box* box = Add<Box>(&root, 0, 0, 100, 100);
  box->SetMoveByBlit(1);
  root.Clear();
  ASSERT_EQ(box->MoveBy(0, 20, 0), 0u);
  EXPECT_EQ(root.copies, (Strings{"0,0,100,100 by 0,20"}));
  EXPECT_EQ(root.invalid, (Strings{"0,0,100,20"}));
  // Without the flag both places are drawn again.
  box->SetMoveByBlit(0);
  root.Clear();
  ASSERT_EQ(box->MoveBy(0, 20, 0), 0u);
  EXPECT_TRUE(root.copies.empty());
  EXPECT_EQ(root.invalid, (Strings{"0,20,100,120", "0,40,100,140"}));
}

TEST(WidgetInvalidate, ScrollingAContentArea) {
  RecordingRoot root;
  CWidget* panel = Add(&root, 50, 50, 100, 100);
  Box* content = Add<Box>(panel, 0, 0, 100, 100);
  root.Clear();
  CRegion area;
  ASSERT_EQ(area.AddRect({0, 0, 100, 100}), 0u);
  ASSERT_EQ(content->ScrollArea(area, {0, 20}), 0u);
  EXPECT_EQ(root.copies, (Strings{"50,50,150,130 by 0,20"}));
  EXPECT_EQ(root.invalid, (Strings{"50,50,150,70"}));
}

TEST(WidgetInvalidate, AFailedScrollLeavesNoCopyWithoutItsRedraw) {
  RecordingRoot root;
  CWidget* panel = Add(&root, 50, 50, 100, 100);
  Box* content = Add<Box>(panel, 0, 0, 100, 100);
  CRegion area;
  ASSERT_EQ(area.AddRect({0, 0, 100, 100}), 0u);
  // No room for the work regions: nothing copied, nothing invalidated.
  for (uint64_t nth = 1; nth <= 3; ++nth) {
    root.Clear();
    gCStatus status;
    {
      ScopedAllocFailure fail(nth, true);
      status = content->ScrollArea(area, {0, 20});
    }
    SCOPED_TRACE(nth);
    EXPECT_EQ(status, kStatusNoMemory);
    EXPECT_TRUE(root.copies.empty());
    EXPECT_TRUE(root.invalid.empty());
  }
  // The screen refuses a copy: the whole area is drawn again.
  root.Clear();
  root.copyAnswer = kStatusFailure;
  EXPECT_EQ(content->ScrollArea(area, {0, 20}), kStatusFailure);
  EXPECT_EQ(root.invalid, (Strings{"50,50,150,150", "50,70,150,150"}));
}

TEST(WidgetInvalidate, WidgetsInFrontAreNeitherCopiedNorCopiedOver) {
  RecordingRoot root;
  CWidget* panel = Add(&root, 50, 50, 100, 100);
  Box* content = Add<Box>(panel, 0, 0, 100, 100);
  // A sibling of the panel, in front of it, covering its left 10 columns.
  Add<Box>(&root, 0, 0, 60, 300);
  root.Clear();
  ASSERT_EQ(content->ScrollRect({0, 0, 100, 100}, {0, 20}), 0u);
  EXPECT_EQ(root.copies, (Strings{"60,50,150,130 by 0,20"}));
  // A plain sibling in front covers with its children only.
  CWidget* group = Add(panel, 0, 0, 100, 100);
  Add<Box>(group, 80, 0, 20, 100);
  root.Clear();
  ASSERT_EQ(content->ScrollRect({0, 0, 100, 100}, {0, 20}), 0u);
  EXPECT_EQ(root.copies, (Strings{"60,50,130,130 by 0,20"}));
}

TEST(WidgetInvalidate, BlitOrderAndOverlappingRegions) {
  RecordingRoot root;
  Box* box = Add<Box>(&root, 0, 0, 10, 10);
  CRegion pair;
  ASSERT_EQ(pair.AddRect({0, 0, 10, 10}), 0u);
  ASSERT_EQ(pair.AddRect({10, 0, 20, 10}), 0u);
  root.Clear();
  ASSERT_EQ(box->BlitRegion(pair, {10, 0}), 0u);
  // The right one first: the left one's copy lands on it.
  EXPECT_EQ(root.copies, (Strings{"10,0,20,10 by 10,0", "0,0,10,10 by 10,0"}));

  CRegion overlapping;
  ASSERT_EQ(overlapping.AppendRect({0, 0, 10, 10}), 0u);
  ASSERT_EQ(overlapping.AppendRect({2, 0, 12, 10}), 0u);
  root.Clear();
  // Each one's copy lands on the other: neither can go first, so both are drawn again.
  ASSERT_EQ(box->BlitRegion(overlapping, {1, 0}), 0u);
  EXPECT_TRUE(root.copies.empty());
  EXPECT_EQ(root.invalid, (Strings{"1,0,11,10", "3,0,13,10"}));

  // Without a backdrop nothing is copied.
  CWidget loose;
  auto* inner = new Box();
  ASSERT_EQ(loose.AddChild(inner, 0), 0u);
  EXPECT_EQ(inner->BlitRegion(pair, {10, 0}), 0u);
}

}  // namespace
}  // namespace widgettest
