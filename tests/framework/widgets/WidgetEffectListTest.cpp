// The three effect lists of a widget: attaching, replacing and deleting effects, the outer
// bounds their extents make, the search by kind and the area-changed pass.
#include <gtest/gtest.h>

#include "WidgetTestSupport.h"
#include "support/ScopedAllocFailure.h"

namespace widgettest {
namespace {

using Strings = std::vector<std::string>;

// Records its area-changed calls into a shared list, under its own name.
class NotedEffect : public MarginEffect {
 public:
  // The margins are all zero, so the effect never widens the widget it is set on. The log is
  // borrowed: OnAreaChanged is the one place that writes to it, so it must live as long as such
  // calls can come.
  NotedEffect(std::string name, Strings* log)
      : MarginEffect({0, 0, 0, 0}), name_(name), log_(log) {}
  // Each call adds one entry, the name followed by the rectangle exactly as it was handed over.
  // Returning 0 lets the pass go on to the next effect.
  gCStatus OnAreaChanged(CWidget*, const IRect& rect) override {
    log_->push_back(name_ + " " + Text(rect));
    return 0;
  }

 private:
  std::string name_;
  Strings* log_;
};

TEST(WidgetEffectList, ExtentsWidenTheOuterBounds) {
  RecordingRoot root;
  Box* box = Add<Box>(&root, 30, 20, 50, 40);
  auto* left = new MarginEffect({10, 0, 0, 0});
  // From here the widget owns the effect, so the test keeps plain pointers and frees nothing
  // itself.
  ASSERT_EQ(box->SetEffect(left, 0, 0), 0u);
  // Effect bounds are local to the widget: the content is 0,0,50,40 and the left margin of 10
  // moves the left edge to -10.
  EXPECT_EQ(left->GetBounds(), (IRect{-10, 0, 50, 40}));
  // Outer bounds are in the parent's coordinates. With the box at 30,20 the local -10,0,50,40
  // becomes 20,20,80,60.
  EXPECT_EQ(box->GetOuterBounds(), (IRect{20, 20, 80, 60}));
  EXPECT_EQ(left->GetOwner(), box);
  // An effect knows which list holds it: 1 after SetEffect, and 2 after SetEffectFront below.
  EXPECT_EQ(left->GetList(), 1u);
  // Extents of the other lists join the union.
  auto* below = new MarginEffect({0, 0, 0, 7});
  ASSERT_EQ(box->SetEffectFront(below, 3, 0), 0u);
  EXPECT_EQ(below->GetList(), 2u);
  // The lower margin of 7 takes the bottom from 60 to 67, while the left edge of 20 still comes
  // from the first effect.
  EXPECT_EQ(box->GetOuterBounds(), (IRect{20, 20, 80, 67}));
  // Moving keeps the extents around the content.
  ASSERT_EQ(box->SetPosition(0, 0, 0), 0u);
  // Local bounds do not change in a move; only the offset does. At 0,0 the union is simply
  // -10,0,50,47.
  EXPECT_EQ(box->GetOuterBounds(), (IRect{-10, 0, 50, 47}));
  ASSERT_EQ(box->DeleteEffectFront(3), 0u);
  ASSERT_EQ(box->DeleteEffect(0), 0u);
  // The bounds are read only after this explicit recompute, so the test does not settle what the
  // deletes alone do to them.
  box->UpdateEffectBounds();
  EXPECT_EQ(box->GetOuterBounds(), box->GetContentBounds());
  EXPECT_FALSE(box->HasEffects());
}

TEST(WidgetEffectList, AnEffectNotYetBuiltAddsNothing) {
  RecordingRoot root;
  Box* empty = Add<Box>(&root, 5, 5, 0, 0);
  auto* unbuilt = new MarginEffect({3, 3, 3, 3});
  ASSERT_EQ(empty->SetEffectBehind(unbuilt, 0, 0), 0u);
  // Setting succeeds on a 0 by 0 widget, but the bounds stay empty instead of becoming -3,-3,3,3.
  EXPECT_EQ(unbuilt->GetBounds(), IRect{});
  EXPECT_EQ(empty->GetOuterBounds(), empty->GetContentBounds());
  // A widget that shrinks to nothing leaves the extent of the last rebuild.
  Box* box = Add<Box>(&root, 100, 100, 10, 10);
  auto* built = new MarginEffect({1, 1, 1, 1});
  ASSERT_EQ(box->SetEffect(built, 0, 0), 0u);
  ASSERT_EQ(box->SetSize(0, 0, 0), 0u);
  // These are still the bounds built for the 10 by 10 content: 0-1 and 10+1. With the box at
  // 100,100 the outer bounds therefore run from 99 to 111.
  EXPECT_EQ(built->GetBounds(), (IRect{-1, -1, 11, 11}));
  EXPECT_EQ(box->GetOuterBounds(), (IRect{99, 99, 111, 111}));
}

TEST(WidgetEffectList, ReplacingDeletesTheOldEffect) {
  RecordingRoot root;
  Box* box = Add<Box>(&root, 0, 0, 20, 20);
  int deleted = 0;
  // The effect raises the counter through this pointer when it is deleted, which makes deletions
  // visible after the object has gone.
  auto* first = new MarginEffect({1, 1, 1, 1}, 0x80FF0000u, &deleted);
  ASSERT_EQ(box->SetEffectBehind(first, 2, 0), 0u);
  // The same effect again is rebuilt, not deleted.
  ASSERT_EQ(box->SetEffectBehind(first, 2, 0), 0u);
  EXPECT_EQ(deleted, 0);
  // One rebuild came from attaching and one from setting the same pointer again. Treating the
  // second call as a replacement would have deleted the very effect being set.
  EXPECT_EQ(first->rebuilds, 2);
  auto* second = new MarginEffect({2, 2, 2, 2}, 0x80FF0000u, &deleted);
  ASSERT_EQ(box->SetEffectBehind(second, 2, 0), 0u);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(box->GetEffectBehind(2), second);
  // The margins of 2 on a 20 by 20 box give -2 and 22, so the bounds already follow the new effect
  // when the setter returns.
  EXPECT_EQ(box->GetOuterBounds(), (IRect{-2, -2, 22, 22}));
  // A null effect empties the slot.
  ASSERT_EQ(box->SetEffectBehind(nullptr, 2, 0), 0u);
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(box->GetOuterBounds(), box->GetContentBounds());
}

TEST(WidgetEffectList, IndexesPastTheFourSlotsAreRefused) {
  RecordingRoot root;
  Box* box = Add<Box>(&root, 0, 0, 20, 20);
  int deleted = 0;
  using Setter = gCStatus (CWidget::*)(CWidgetEffectBase*, uint32_t, uint32_t);
  // All three setters share one signature, so a member pointer runs the same check on each. Every
  // round needs a fresh effect, because the refused one is deleted by the call.
  for (Setter set : {&CWidget::SetEffectBehind, &CWidget::SetEffect, &CWidget::SetEffectFront}) {
    EXPECT_EQ((box->*set)(new MarginEffect({1, 1, 1, 1}, 0, &deleted), 4, 0), 6u);
  }
  // The widget was given them and cannot keep them: they are gone, nothing was written.
  EXPECT_EQ(deleted, 3);
  EXPECT_FALSE(box->HasEffects());
  EXPECT_EQ(box->GetOuterBounds(), box->GetContentBounds());
  EXPECT_EQ(box->GetEffect(4), nullptr);
  // This is -1 as an unsigned index; a check made on signed values would take it for less than
  // four.
  EXPECT_EQ(box->GetEffectBehind(0xFFFFFFFFu), nullptr);
  EXPECT_EQ(box->DeleteEffect(4), 6u);
  EXPECT_EQ(box->DeleteEffectFront(9), 6u);
  // An empty slot within range is not an error: deleting it gives 0, while an index past the slots
  // gives 6.
  EXPECT_EQ(box->DeleteEffectBehind(0), 0u);
}

TEST(WidgetEffectList, AnEffectHeldElsewhereIsRefused) {
  RecordingRoot root;
  Box* a = Add<Box>(&root, 0, 0, 20, 20);
  Box* b = Add<Box>(&root, 30, 0, 20, 20);
  int deleted = 0;
  auto* effect = new MarginEffect({1, 1, 1, 1}, 0, &deleted);
  ASSERT_EQ(a->SetEffect(effect, 0, 0), 0u);
  // Another widget, another slot or past the slots: it stays where it is, and is deleted once.
  EXPECT_EQ(b->SetEffect(effect, 0, 0), 6u);
  EXPECT_EQ(a->SetEffectFront(effect, 1, 0), 6u);
  // A new effect at a bad index is deleted, as the test above shows. This one already has an
  // owner, so deleting it here would leave slot 0 pointing at freed memory.
  EXPECT_EQ(a->SetEffect(effect, 7, 0), 6u);
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(a->GetEffect(0), effect);
  EXPECT_EQ(b->GetEffect(0), nullptr);
  EXPECT_EQ(a->GetEffectFront(1), nullptr);
  // Deleting the widget is what finally deletes the effect, and the count of 1 shows that slot 0
  // was its sole owner.
  ASSERT_EQ(root.DeleteChild(a, 0), 0u);
  EXPECT_EQ(deleted, 1);
}

TEST(WidgetEffectList, FindByTypeLooksInOrderThenUpTheTree) {
  RecordingRoot root;
  Box* parent = Add<Box>(&root, 0, 0, 100, 100);
  Box* child = Add<Box>(parent, 10, 10, 20, 20);
  const WidgetEffectTypeTag glow = WidgetTag("glfx"), shadow = WidgetTag("shfx");
  // The last argument is the kind that FindEffectByType compares; the other tests leave it out.
  auto* parentGlow = new MarginEffect({0, 0, 0, 0}, 0, nullptr, glow);
  ASSERT_EQ(parent->SetEffectFront(parentGlow, 0, 0), 0u);
  // The child has no effects yet, so the search climbs and finds the match in the parent's front
  // list.
  EXPECT_EQ(child->FindEffectByType(glow), parentGlow);
  EXPECT_EQ(child->FindEffectByType(shadow), nullptr);
  // Behind before content before front, whatever the index.
  auto* front = new MarginEffect({0, 0, 0, 0}, 0, nullptr, shadow);
  auto* content = new MarginEffect({0, 0, 0, 0}, 0, nullptr, shadow);
  auto* behind = new MarginEffect({0, 0, 0, 0}, 0, nullptr, shadow);
  ASSERT_EQ(child->SetEffectFront(front, 0, 0), 0u);
  EXPECT_EQ(child->FindEffectByType(shadow), front);
  ASSERT_EQ(child->SetEffect(content, 3, 0), 0u);
  EXPECT_EQ(child->FindEffectByType(shadow), content);
  ASSERT_EQ(child->SetEffectBehind(behind, 3, 0), 0u);
  EXPECT_EQ(child->FindEffectByType(shadow), behind);
  // The child now has an effect in each list, but none of this kind, so the search still has to go
  // on to the parent.
  EXPECT_EQ(child->FindEffectByType(glow), parentGlow);
}

TEST(WidgetEffectList, AFailedRebuildKeepsTheEffect) {
  RecordingRoot root;
  Box* box = Add<Box>(&root, 0, 0, 20, 20);
  auto* failing = new MarginEffect({5, 5, 5, 5});
  // The effect's rebuild returns this value, and SetEffect passes it on.
  failing->failWith = 5;
  // Unlike the refusal with 6, a 5 here means the effect is in its slot and belongs to the widget.
  // A caller that deleted it on any nonzero status would free it twice.
  EXPECT_EQ(box->SetEffect(failing, 1, 0), 5u);
  EXPECT_EQ(box->GetEffect(1), failing);
  auto* good = new MarginEffect({1, 1, 1, 1});
  // Index 0 goes first: its rebuild runs before the failing one stops the pass.
  ASSERT_EQ(box->SetEffectFront(good, 0, 0), 0u);
  // Attaching has already rebuilt both, so the counts are reset to measure the next pass alone.
  good->rebuilds = failing->rebuilds = 0;
  EXPECT_EQ(box->RebuildEffects(), 5u);
  // The pass goes by index across the lists: front slot 0 comes before content slot 1. Had it
  // finished the content list first, the failure would have left this count at 0.
  EXPECT_EQ(good->rebuilds, 1);
  EXPECT_EQ(failing->rebuilds, 1);
  failing->failWith = 0;
  EXPECT_EQ(box->RebuildEffects(), 0u);
  // The margins of 5 now count and cover the margins of 1 of the other effect: 0-5 and 20+5.
  EXPECT_EQ(box->GetOuterBounds(), (IRect{-5, -5, 25, 25}));
}

TEST(WidgetEffectList, ResizingRebuildsAndSettingInvalidates) {
  RecordingRoot root;
  Box* box = Add<Box>(&root, 10, 10, 20, 20);
  auto* effect = new MarginEffect({4, 0, 0, 0});
  // Adding the box may itself have been recorded, so the record is emptied to show what SetEffect
  // causes.
  root.Clear();
  ASSERT_EQ(box->SetEffect(effect, 0, 1), 0u);
  // The new extent is drawn again, and the update follows.
  EXPECT_EQ(root.invalid.back(), "6,10,30,30");
  EXPECT_EQ(root.updates, 1);
  ASSERT_EQ(box->SetSize(30, 5, 0), 0u);
  EXPECT_EQ(effect->GetBounds(), (IRect{-4, 0, 30, 5}));
  // The box stays at 10,10 and is now 30 by 5, so the edges are 10-4, 10, 10+30 and 10+5.
  EXPECT_EQ(box->GetOuterBounds(), (IRect{6, 10, 40, 15}));
  // The effect's own setters invalidate through the owner; opacity stays within 8 bits.
  root.Clear();
  ASSERT_EQ(effect->SetOpacity(400, 1), 0u);
  // The value is clamped, not cut to its low byte, which would have turned 400 into 144.
  EXPECT_EQ(effect->GetOpacity(), 255u);
  EXPECT_EQ(root.invalid, (Strings{"6,10,40,15"}));
  EXPECT_EQ(root.updates, 1);
  root.Clear();
  // The rectangle is local to the widget. Moved by 10,10 it is 0,10,10,110, and cut to the outer
  // bounds 6,10,40,15 it leaves 6,10,10,15 to redraw.
  ASSERT_EQ(effect->ExcludeRect({-10, 0, 0, 100}, 0), 0u);
  EXPECT_EQ(root.invalid, (Strings{"6,10,10,15"}));
  root.Clear();
  // Only the part given back is redrawn: -2,0,0,100 becomes 8,10,10,110 and is then cut to
  // 8,10,10,15.
  ASSERT_EQ(effect->IncludeRect({-2, 0, 0, 100}, 1), 0u);
  EXPECT_EQ(root.invalid, (Strings{"8,10,10,15"}));
  EXPECT_EQ(root.updates, 1);
  // The region keeps the rectangles as they were given, uncut, so the bottom is still 100 on a
  // widget 5 high.
  EXPECT_EQ(effect->ExcludedRegion().Bounds(), (IRect{-10, 0, -2, 100}));
  effect->ClearExclusions(0);
  EXPECT_TRUE(effect->ExcludedRegion().IsEmpty());
}

TEST(WidgetEffectList, ARegionFailureLeavesTheOwnerAlone) {
  RecordingRoot root;
  Box* box = Add<Box>(&root, 0, 0, 20, 20);
  auto* effect = new MarginEffect({2, 2, 2, 2});
  ASSERT_EQ(box->SetEffect(effect, 0, 0), 0u);
  // A region with one known rectangle makes a half-applied change show up in the count or the
  // bounds.
  ASSERT_EQ(effect->ExcludeRect({0, 0, 5, 5}, 0), 0u);
  root.Clear();
  {
    // Both calls below must fail under this one guard, so it has to keep failing after the first
    // allocation.
    ScopedAllocFailure fail(1, true);
    EXPECT_EQ(effect->ExcludeRect({10, 10, 15, 15}, 1), 5u);
    EXPECT_EQ(effect->IncludeRect({1, 1, 2, 2}, 1), 5u);
  }
  // Both calls asked for an update, yet neither drew nor updated anything: the region has to
  // change before the owner is told.
  EXPECT_TRUE(root.invalid.empty());
  EXPECT_EQ(root.updates, 0);
  EXPECT_EQ(effect->ExcludedRegion().Count(), 1);
  EXPECT_EQ(effect->ExcludedRegion().Bounds(), (IRect{0, 0, 5, 5}));
  // Drawing the list needs a region too: the failure comes back and the origin is restored.
  CImage canvas(30, 30);
  // An origin other than zero tells restoring the old value apart from resetting it.
  canvas.SetOrigin({1, 1});
  BlendContext blend;
  gCStatus status = 0;
  {
    // The status is carried out of this scope so that the checks on it run once allocation works
    // again.
    ScopedAllocFailure fail(1, true);
    status = root.RenderFull({0, 0, 30, 30}, &canvas, 255, blend);
  }
  EXPECT_EQ(status, 5u);
  EXPECT_EQ(canvas.GetOrigin(), (IPoint{1, 1}));
  EXPECT_TRUE(effect->drawn.empty());
}

TEST(WidgetEffectList, AreaChangesPassThroughTheSubtreeInOrder) {
  RecordingRoot root;
  Box* parent = Add<Box>(&root, 10, 20, 100, 100);
  Box* child = Add<Box>(parent, 5, 5, 10, 10);
  Strings log;
  // The effects are attached in nearly the reverse of the expected order, so the log cannot come
  // out right by following the order of attachment.
  ASSERT_EQ(parent->SetEffectFront(new NotedEffect("front0", &log), 0, 0), 0u);
  ASSERT_EQ(parent->SetEffect(new NotedEffect("content1", &log), 1, 0), 0u);
  ASSERT_EQ(parent->SetEffectBehind(new NotedEffect("behind1", &log), 1, 0), 0u);
  ASSERT_EQ(parent->SetEffectBehind(new NotedEffect("behind0", &log), 0, 0), 0u);
  ASSERT_EQ(child->SetEffect(new NotedEffect("child", &log), 0, 0), 0u);
  // The rectangle is in the coordinates of the parent's own parent. For the child the parent's
  // position is taken off: 10-10, 20-20, 30-10, 40-20. It is not cut to the child's bounds, and
  // the child comes after the parent's content effects and before its front ones.
  ASSERT_EQ(parent->NotifyAreaChanged(parent, {10, 20, 30, 40}), 0u);
  EXPECT_EQ(log, (Strings{"behind0 10,20,30,40", "behind1 10,20,30,40", "content1 10,20,30,40",
                          "child 0,0,20,20", "front0 10,20,30,40"}));
  // Hiding the widget tells its effects; a hidden widget passes nothing on.
  log.clear();
  child->SetVisible(0, 0);
  // The rectangle is the child's own place in its parent, 5,5 with a size of 10 by 10.
  EXPECT_EQ(log, (Strings{"child 5,5,15,15"}));
  log.clear();
  ASSERT_EQ(child->NotifyAreaChanged(child, {0, 0, 1, 1}), 0u);
  EXPECT_TRUE(log.empty());
}

TEST(WidgetEffectList, EffectsGoWithTheirWidget) {
  int deleted = 0;
  {
    // The counter is declared outside this scope because the effects still write to it while the
    // tree is torn down.
    RecordingRoot root;
    Box* box = Add<Box>(&root, 0, 0, 20, 20);
    Box* child = Add<Box>(box, 0, 0, 5, 5);
    ASSERT_EQ(child->SetEffect(new MarginEffect({0, 0, 0, 0}, 0, &deleted), 0, 0), 0u);
    for (uint32_t i = 0; i < 4; ++i) {
      ASSERT_EQ(box->SetEffectBehind(new MarginEffect({0, 0, 0, 0}, 0, &deleted), i, 0), 0u);
      ASSERT_EQ(box->SetEffect(new MarginEffect({0, 0, 0, 0}, 0, &deleted), i, 0), 0u);
      ASSERT_EQ(box->SetEffectFront(new MarginEffect({0, 0, 0, 0}, 0, &deleted), i, 0), 0u);
    }
  }
  // Three lists of four slots on the box make 12, and the child's one effect makes 13.
  EXPECT_EQ(deleted, 13);
}

}  // namespace
}  // namespace widgettest
