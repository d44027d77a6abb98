/*
 * Calls each stencil tool hook on an object that has no manager and checks that the call and its
 * result go through to the next hooks. The recorder notes a number for each call and answers with
 * a value of its own, so both order and results can be compared. With the next hooks taken away,
 * the default answers are checked.
 */
#include <gtest/gtest.h>

#include <vector>

#include "content/stencils/StencilToolHooks.h"
#include "framework/core/PointRect.h"

namespace stencil_hooks_test {

// Notes every call that reaches it, so the chain can be seen passing them on.
class RecordingHooks final : public ToolContentHooks {
 public:
  uint32_t StencilSnappingOn(CCanvas*) override {
    calls.push_back(1);
    return 7;
  }
  void SnapToRuler(CCanvas*, PenState* sample, uint32_t) override {
    calls.push_back(2);
    // Written through the pointer, so the caller's own pen shows that the sample itself was passed
    // on.
    sample->x = 99.0f;
  }
  gCStatus SnapToStencilEdge(CCanvas*, const PenState&, uint32_t, gCArray<FPoint>*) override {
    calls.push_back(3);
    return 42;
  }
  gCStatus EraseStickersAt(CLayerBase*, const FPoint&, float, float, IRect*) override {
    calls.push_back(4);
    return 43;
  }
  IRect SelectionMaskBounds(CCanvas*) override {
    calls.push_back(5);
    return {1, 2, 3, 4};
  }
  int32_t ReferenceKind(const void*) override {
    calls.push_back(6);
    return 2;
  }
  std::vector<int> calls;
};

TEST(StencilToolHooksTest, WithoutAManagerEveryCallGoesOnToTheHooksBefore) {
  StencilToolHooks hooks;
  RecordingHooks before;
  hooks.SetNext(&before);
  PenState pen;
  gCArray<FPoint> points;
  EXPECT_EQ(hooks.StencilSnappingOn(nullptr), 7u);
  hooks.SnapToRuler(nullptr, &pen, 0);
  EXPECT_EQ(pen.x, 99.0f);
  EXPECT_EQ(hooks.SnapToStencilEdge(nullptr, pen, 0, &points), 42);
  EXPECT_EQ(hooks.EraseStickersAt(nullptr, {}, 1, 1, nullptr), 43);
  EXPECT_EQ(hooks.SelectionMaskBounds(nullptr), (IRect{1, 2, 3, 4}));
  EXPECT_EQ(hooks.ReferenceKind(nullptr), 2);
  EXPECT_EQ(before.calls, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // Without hooks before it, the default answers: nothing snaps.
  hooks.SetNext(nullptr);
  EXPECT_EQ(hooks.StencilSnappingOn(nullptr), 0u);
  EXPECT_EQ(hooks.SnapToStencilEdge(nullptr, pen, 0, &points), kStatusOk);
  // The recorder left the list empty, so this one point is the default's: the pen's position, with
  // x still 99 from the snap above.
  ASSERT_EQ(points.Count(), 1);
  EXPECT_EQ(points[0], (FPoint{pen.x, pen.y}));
}

}  // namespace stencil_hooks_test
