// The selection's outlines through the cursor manager: the polyline's points and what each
// change invalidates, the ellipse of a box, and their drawing in the view's repaint.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CursorTestWorld.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"

namespace cursortest {
namespace {

class CursorOutlineOps : public CursorWorld {
 protected:
  // Whether the view point is inside the backdrop's invalid region.
  bool Invalid(FPoint p) {
    IPoint origin{0, 0};
    view->LocalToRoot(origin);
    const int32_t x = static_cast<int32_t>(std::lround(p.x)) + origin.x;
    const int32_t y = static_cast<int32_t>(std::lround(p.y)) + origin.y;
    for (const IRect& r : backdrop->InvalidRegion())
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  }
  // The backdrop's invalid rectangles, for a failure's message.
  std::string InvalidRects() const {
    std::string text;
    for (const IRect& r : backdrop->InvalidRegion())
      text += " [" + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
              std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    return text;
  }
  // A point of the painting, from its top-left in the view.
  FPoint At(float x, float y) const {
    const IRect r = canvas->GetViewRect();
    return FPoint{static_cast<float>(r.left) + x, static_cast<float>(r.top) + y};
  }
  // The window's pixel at a view point once what is invalid has been drawn.
  uint32_t Shown(FPoint p) {
    EXPECT_EQ(backdrop->RenderInvalidArea(), kStatusOk);
    backdrop->ClearInvalidRegion();
    IPoint at{static_cast<int32_t>(std::lround(p.x)), static_cast<int32_t>(std::lround(p.y))};
    view->LocalToRoot(at);
    return backdrop->GetPixel(at);
  }
  // Draws the outline over a grey view image; the number of pixels it changed.
  int32_t DrawnPixels() {
    CImage image(view->GetWidth(), view->GetHeight());
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(y)[x] = 0xFF808080u;
    (void)manager->DrawCursorOverlay(IRect{0, 0, nav.GetWidth(), nav.GetHeight()}, &image);
    int32_t n = 0;
    for (int32_t y = 0; y < nav.GetHeight(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x) n += nav.Row(y)[x] != 0xFF808080u ? 1 : 0;
    return n;
  }
};

TEST_F(CursorOutlineOps, APolylineOfOnePointDrawsNothingButCounts) {
  manager->AddOutlinePoint(FPoint{50.0f, 50.0f}, 0);
  EXPECT_EQ(manager->GetOutlinePoints().Count(), 1);
  // One point does not make an "lpxy" record yet.
  EXPECT_NE(manager->GetRecord().toolId, kOutlinePolyline);
  manager->Record().toolId = kOutlinePolyline;
  EXPECT_EQ(DrawnPixels(), 0);
  EXPECT_EQ(manager->GetOutlineDrawn(), 1u);
}

TEST_F(CursorOutlineOps, PointsMakeSegmentsThatAreInvalidatedAndDrawn) {
  // The painting's own pixels where the segments will lie.
  const uint32_t plainA = Shown(At(140.0f, 110.0f)), plainB = Shown(At(100.0f, 110.0f));
  backdrop->ClearInvalidRegion();
  manager->AddOutlinePoint(At(40.0f, 40.0f), 0);
  manager->AddOutlinePoint(At(140.0f, 60.0f), 0);
  EXPECT_EQ(manager->GetRecord().toolId, kOutlinePolyline);
  EXPECT_TRUE(Invalid(At(90.0f, 50.0f)));
  EXPECT_FALSE(Invalid(At(90.0f, 120.0f)));
  manager->AddOutlinePoint(At(140.0f, 160.0f), 0);
  const int32_t two = DrawnPixels();
  EXPECT_GT(two, 200);
  // Drawn in the precise style too: the selection's outlines are not the brush's.
  manager->SetCursorStyle(0);
  EXPECT_EQ(DrawnPixels(), two);
  // The rubber band: the last point moves, the old segment goes from the window.
  ASSERT_NE(Shown(At(140.0f, 110.0f)), plainA);
  ASSERT_EQ(Shown(At(100.0f, 110.0f)), plainB);
  manager->MoveOutlineEnd(At(60.0f, 160.0f));
  EXPECT_EQ(Shown(At(140.0f, 110.0f)), plainA);
  EXPECT_NE(Shown(At(100.0f, 110.0f)), plainB);
  EXPECT_EQ(manager->GetOutlinePoints()[2].x, At(60.0f, 0.0f).x);
}

TEST_F(CursorOutlineOps, MovingAVertexInvalidatesItsOldAndNewSegments) {
  const FPoint probes[4] = {At(90.0f, 40.0f), At(190.0f, 40.0f), At(90.0f, 90.0f),
                            At(190.0f, 90.0f)};
  uint32_t plain[4];
  for (int i = 0; i < 4; ++i) plain[i] = Shown(probes[i]);
  manager->AddOutlinePoint(At(40.0f, 40.0f), 0);
  manager->AddOutlinePoint(At(140.0f, 40.0f), 0);
  manager->AddOutlinePoint(At(240.0f, 40.0f), 0);
  ASSERT_NE(Shown(probes[0]), plain[0]);
  manager->MoveOutlinePoint(1, At(140.0f, 140.0f));
  EXPECT_EQ(Shown(probes[0]), plain[0]);  // the old segment before it goes
  EXPECT_EQ(Shown(probes[1]), plain[1]);  // and the one after it
  EXPECT_NE(Shown(probes[2]), plain[2]);  // the new ones come
  EXPECT_NE(Shown(probes[3]), plain[3]);
  // An index outside the list changes nothing.
  manager->MoveOutlinePoint(3, FPoint{0.0f, 0.0f});
  manager->MoveOutlinePoint(-1, FPoint{0.0f, 0.0f});
  EXPECT_EQ(manager->GetOutlinePoints().Count(), 3);
  EXPECT_EQ(manager->GetOutlinePoints()[1].y, At(0.0f, 140.0f).y);
}

TEST_F(CursorOutlineOps, MovingTheVertexOfAOnePointOutlineOnlyStoresIt) {
  manager->AddOutlinePoint(FPoint{40.0f, 40.0f}, 0);
  backdrop->ClearInvalidRegion();
  manager->MoveOutlinePoint(0, FPoint{80.0f, 90.0f});
  EXPECT_EQ(manager->GetOutlinePoints()[0].x, 80.0f);
  EXPECT_TRUE(backdrop->InvalidRegion().IsEmpty()) << "invalid:" << InvalidRects();
}

TEST_F(CursorOutlineOps, ClearingRemovesThePointsAndTheirSegments) {
  manager->AddOutlinePoint(FPoint{40.0f, 40.0f}, 0);
  manager->AddOutlinePoint(FPoint{140.0f, 40.0f}, 0);
  backdrop->ClearInvalidRegion();
  manager->ClearOutline(0);
  EXPECT_EQ(manager->GetOutlinePoints().Count(), 0);
  EXPECT_TRUE(Invalid(FPoint{90.0f, 40.0f}));
  EXPECT_EQ(DrawnPixels(), 0);
}

TEST_F(CursorOutlineOps, TheEllipseOfABoxAndItsNarrowest) {
  manager->UpdateEllipseOutline(FPoint{40.0f, 50.0f}, FPoint{160.0f, 110.0f});
  const CursorOutlineRecord& r = manager->GetRecord();
  EXPECT_EQ(r.toolId, kOutlineEllipse);
  EXPECT_FLOAT_EQ(r.pen.x, 100.0f);
  EXPECT_FLOAT_EQ(r.pen.y, 80.0f);
  EXPECT_FLOAT_EQ(r.radius * 0.9f, 60.0f);
  EXPECT_FLOAT_EQ(r.radius2 * 0.9f, 30.0f);
  EXPECT_FLOAT_EQ(r.angle, 0.0f);
  EXPECT_EQ(r.zoom, 1.0f);
  EXPECT_EQ(manager->GetOutlinePoints().Count(), 2);
  EXPECT_GT(DrawnPixels(), 200);
  // A tall box turns the ellipse a quarter.
  manager->UpdateEllipseOutline(FPoint{40.0f, 20.0f}, FPoint{80.0f, 180.0f});
  EXPECT_FLOAT_EQ(manager->GetRecord().radius * 0.9f, 80.0f);
  EXPECT_NEAR(manager->GetRecord().angle, 1.5707964f, 1e-6f);
  // Narrower than 4 pixels: the semi-axis stays 2.
  manager->UpdateEllipseOutline(FPoint{40.0f, 20.0f}, FPoint{41.0f, 180.0f});
  float a = 0, b = 0;
  EllipseAxes(manager->GetRecord(), false, &a, &b);
  EXPECT_FLOAT_EQ(b, 2.0f);
  EXPECT_FLOAT_EQ(a, 80.0f);
  // The end: the ellipse leaves the window and the repaint.
  const FPoint c1 = At(40.0f, 20.0f), c2 = At(160.0f, 80.0f);
  const FPoint rim = At(100.0f, 20.0f);
  manager->ClearOutline(0);
  const uint32_t plain = Shown(rim);
  manager->UpdateEllipseOutline(c1, c2);
  ASSERT_NE(Shown(rim), plain);
  manager->ClearEllipseOutline(c1, c2);
  EXPECT_EQ(manager->GetOutlinePoints().Count(), 0);
  EXPECT_EQ(Shown(rim), plain);
  EXPECT_EQ(DrawnPixels(), 0);
}

TEST_F(CursorOutlineOps, WithoutTheViewEveryOperationDoesNothing) {
  manager->SetCanvas(nullptr);
  manager->AddOutlinePoint(FPoint{1.0f, 1.0f}, 1);
  manager->UpdateEllipseOutline(FPoint{1.0f, 1.0f}, FPoint{9.0f, 9.0f});
  EXPECT_EQ(manager->GetOutlinePoints().Count(), 0);
  EXPECT_EQ(manager->RefreshOutline(nullptr, 1), 2);
}

TEST_F(CursorOutlineOps, WhileTheViewMovesNoOutlineIsDrawn) {
  manager->UpdateEllipseOutline(FPoint{40.0f, 50.0f}, FPoint{160.0f, 110.0f});
  canvas->SetViewDragging(1);
  EXPECT_EQ(DrawnPixels(), 0);
  EXPECT_EQ(manager->GetOutlineDrawn(), 0u);
  canvas->SetViewDragging(0);
  EXPECT_GT(DrawnPixels(), 0);
  EXPECT_EQ(manager->GetOutlineDrawn(), 1u);
}

}  // namespace
}  // namespace cursortest
