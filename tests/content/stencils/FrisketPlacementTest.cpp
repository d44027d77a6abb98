/*
 * Checks where UpdatePlacement puts a stencil widget in the view and what it leaves behind. The
 * fake host supplies zoom, origin and view rotation; the widget turns them, with its own kind,
 * location and rotation, into the rectangle read through GetContentBounds. The tests also cover
 * the clamp for far placements, the dirty flag that tells whether the placement is settled, and
 * the ruler's end zones, which are measured inside that rectangle.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeStencilHost.h"
#include "content/stencils/CFrisketWidget.h"

namespace {

class FrisketPlacementTest : public ::testing::Test {
 protected:
  // A bitmap gets its content from a solid 200 x 100 mask; the other kinds need no image and are
  // only switched over.
  std::unique_ptr<CFrisketWidget> Make(FrisketKind kind) {
    auto w = std::make_unique<CFrisketWidget>();
    w->SetManager(&host);
    if (kind == FrisketKind::kBitmap) {
      EXPECT_EQ(w->SetStencilImage(*MakeMask(200, 100, [](int, int) { return 255; })), 0);
    } else {
      w->SetKind(kind);
    }
    return w;
  }

  FakeStencilHost host;  // canvas 800 x 600, view 1000 x 800
};

TEST_F(FrisketPlacementTest, WidgetRectangleForEachKindZoomAndTurn) {
  struct Row {
    std::string name;
    FrisketKind kind;
    float zoom;
    FPoint origin;
    float rotation;
    IRect rect;
  };
  // At zoom 1 the bitmap spans 300..500 x 250..350 around (400, 300) and its rectangle is 4 larger
  // on each side. At zoom 4, 300 x 4 - 1200 = 0 and 500 x 4 - 1200 = 800, here with a margin of
  // 10. Turned by an eighth, the half extent is (100 + 50) x 0.7071 = 106.07; with the margin of
  // 4, 289.93..510.07 is rounded outward to 289..511.
  const Row rows[] = {
      {"bitmap zoom 1", FrisketKind::kBitmap, 1.0f, {0, 0}, 0.0f, {296, 246, 504, 354}},
      {"bitmap zoom 0.25", FrisketKind::kBitmap, 0.25f, {0, 0}, 0.0f, {73, 60, 128, 90}},
      {"bitmap zoom 4", FrisketKind::kBitmap, 4.0f, {-1200, -900}, 0.0f, {-10, 90, 810, 510}},
      {"bitmap turned", FrisketKind::kBitmap, 1.0f, {0, 0}, 0.125f, {289, 189, 511, 411}},
      {"ruler zoom 1", FrisketKind::kRuler, 1.0f, {0, 0}, 0.0f, {221, 264, 579, 337}},
      // On screen a ruler is never thinner than 2 or shorter than 10 view pixels.
      {"ruler zoom 0.01", FrisketKind::kRuler, 0.01f, {396, 297}, 0.0f, {393, 297, 407, 303}},
      {"circle zoom 1", FrisketKind::kCircle, 1.0f, {0, 0}, 0.0f, {246, 146, 554, 454}},
      {"circle zoom 0.25", FrisketKind::kCircle, 0.25f, {0, 0}, 0.0f, {60, 35, 140, 115}},
  };
  for (const Row& row : rows) {
    host.zoom = row.zoom;
    host.origin = row.origin;
    auto w = Make(row.kind);
    ASSERT_EQ(w->SetRotation(row.rotation, 0, 0), 0);
    ASSERT_EQ(w->UpdatePlacement(0), 0) << row.name;
    EXPECT_EQ(w->GetContentBounds(), row.rect) << row.name;
    EXPECT_EQ(w->IsDirty(), 0u) << row.name;
  }
}

TEST_F(FrisketPlacementTest, FarPlacementsAreClampedToTheGrownView) {
  auto w = Make(FrisketKind::kBitmap);
  // Half in the margin: the side beyond it is clamped to the view grown by 200.
  w->SetLocation({-500.0f, 0.0f});
  ASSERT_EQ(w->UpdatePlacement(0), 0);
  // The centre is at x 400 - 500 = -100, so the rectangle would be -204..4; the view of 1000 x 800
  // grown by 200 starts at -200.
  EXPECT_EQ(w->GetContentBounds(), (IRect{-200, 246, 4, 354}));
  // Wholly outside: a 2 x 2 widget at the clamp rectangle's corner.
  w->SetLocation({5000.0f, 0.0f});
  // Marked again because the first placement may have settled it; the new location has to be
  // worked out afresh.
  w->MarkDirty();
  ASSERT_EQ(w->UpdatePlacement(0), 0);
  EXPECT_EQ(w->GetContentBounds(), (IRect{-200, -200, -198, -198}));
}

TEST_F(FrisketPlacementTest, AnEngineThatClaimsTheDrawingKeepsThePlacementDirty) {
  host.drawnAnswer = 1;
  auto w = Make(FrisketKind::kBitmap);
  ASSERT_EQ(w->UpdatePlacement(0), 0);
  // The placement stays unsettled when the host claims the drawing, so a later update does the
  // work again.
  EXPECT_EQ(w->IsDirty(), 1u);
  EXPECT_EQ(host.messages.back(), kMsgFrisketDrawn);
  // A quick drawing is not announced.
  host.messages.clear();
  // The host would still answer 1, but an interactive drawing does not ask it, so the placement
  // settles and is marked as quick.
  w->SetInteractive(1);
  ASSERT_EQ(w->UpdatePlacement(0), 0);
  EXPECT_EQ(w->IsDirty(), 0u);
  EXPECT_EQ(w->GetDrawnQuickly(), 1u);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(FrisketPlacementTest, RulerEndZones) {
  auto w = Make(FrisketKind::kRuler);
  ASSERT_EQ(w->UpdatePlacement(0), 0);
  ASSERT_EQ(w->GetContentBounds(), (IRect{221, 264, 579, 337}));
  // The centre (400, 300) is (179, 36) in the widget.
  struct Row {
    int32_t dx, dy;
    int32_t end;
  };
  // The rows sit on the zone's limits: 163 along the ruler hits and 162 misses, 19 across hits and
  // 20 misses. The right end is 1, the left end 0, and -1 means neither.
  const Row rows[] = {{163, 0, 1},  {175, 0, 1},   {170, 19, 1}, {-163, 0, 0},  {-175, -19, 0},
                      {162, 0, -1}, {-162, 0, -1}, {0, 0, -1},   {170, 20, -1}, {-170, -20, -1}};
  for (const Row& row : rows) {
    EXPECT_EQ(w->HitTestRulerEnd({179 + row.dx, 36 + row.dy}), row.end) << row.dx << "," << row.dy;
  }
  // Turned with the view by a quarter: the zones run up and down.
  host.viewRotation = 0.25f;
  // Chosen so that the quarter turn leaves the canvas centre at (400, 300): it becomes (-300,
  // 400), and the origin brings it back.
  host.origin = {700.0f, -100.0f};
  // The view changed in the host without the widget being told, so it is marked by hand.
  w->MarkDirty();
  ASSERT_EQ(w->UpdatePlacement(0), 0);
  const IRect r = w->GetContentBounds();
  const int32_t cx = 400 - r.left;
  const int32_t cy = 300 - r.top;
  EXPECT_EQ(w->HitTestRulerEnd({cx, cy + 170}), 1);
  EXPECT_EQ(w->HitTestRulerEnd({cx, cy - 170}), 0);
  EXPECT_EQ(w->HitTestRulerEnd({cx + 170, cy}), -1);
  // Other kinds have no ends.
  auto b = Make(FrisketKind::kBitmap);
  EXPECT_EQ(b->HitTestRulerEnd({10, 10}), -1);
}

}  // namespace
