// What the selection tool draws over the document view, against reviewed pictures: a polygon's
// rubber band, an ellipse's outline while it is dragged, and the brush's tint mid-stroke.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SelectionToolTestSupport.h"
#include "content/stickers/StickersHooks.h"
#include "content/stickers/selection/SelectionOutline.h"
#include "content/stickers/selection/SelectionState.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvasDirtyRectUpdater.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/tools/base/ToolCanvas.h"
#include "support/GoldenImage.h"

namespace seltooltest {
namespace {

std::string GoldenPath(const char* name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

// A 40 x 30 canvas of a colour ramp with checks, in a 64 x 48 view.
struct ToolView {
  // Each picture starts from this state. The overlay host is installed first, the display image is
  // painted directly, and only then is the view placed and the updater told to rebuild.
  ToolView() : s(40, 30, 64, 48) {
    SetCanvasViewOverlayHost(TheSelectionViewOverlays());
    s.p.root.SetBackgroundColour(0xFF404850u);
    CImNav nav(s.p.canvas.GetDisplayImage());
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        // Dividing by the last index makes the ramp span the full range: column 0 gives 0, column
        // 39 gives 255, and row 29 does the same for green.
        const uint32_t r = static_cast<uint32_t>(x * 255 / 39),
                       g = static_cast<uint32_t>(y * 255 / 29);
        // Checks of 4 x 4 pixels: (5, 2) gives 1 + 0, odd, so 200; (5, 5) gives 1 + 1, even, so
        // 60.
        const uint32_t b = ((x / 4 + y / 4) & 1) ? 200u : 60u;
        nav.Row(y)[x] = 0xFF000000u | r << 16 | g << 8 | b;
      }
    nav.Release();
    // Unscaled and unturned, with equal margins: (64 - 40) / 2 = 12 and (48 - 30) / 2 = 9.
    s.p.Place(1.0f, 0.0f, IPoint{12, 9});
    s.p.canvas.GetUpdater().SetShadowRebuild();
    s.p.canvas.GetUpdater().OnViewChanged(0);
  }
  // The host is set globally, so it is cleared here or it would stay installed for later tests.
  ~ToolView() { SetCanvasViewOverlayHost(nullptr); }
  std::unique_ptr<CImage> Render() {
    auto image = std::make_unique<CImage>(64, 48);
    const uint32_t fill = 0xFF00FF00u;
    // Green goes in first so that a pixel RenderDirty leaves unwritten shows up in the comparison.
    CImNav(image.get()).Fill(&fill);
    EXPECT_EQ(s.p.canvas.GetUpdater().RenderDirty(IRect{0, 0, 64, 48}, image.get()), kStatusOk);
    return image;
  }
  ToolStand s;
};

TEST(SelectionToolGolden, PolygonRubberBand) {
  ToolView v;
  v.s.tool.SetMode(kSelectPolygon);
  SelectionOutlineHost* outline = GetSelectionOutlineHost();
  // Three corners placed; the band runs on to where the pen hovers.
  for (FPoint p : {FPoint{16, 12}, FPoint{46, 14}, FPoint{40, 34}, FPoint{24, 30}})
    outline->AppendOutlinePoint(p, 0);
  auto image = v.Render();
  EXPECT_TRUE(golden::MatchesGolden(*image, GoldenPath("tool_polygon_band")));
}

TEST(SelectionToolGolden, EllipseOutlineDuringADrag) {
  ToolView v;
  v.s.tool.SetMode(kSelectEllipse);
  // The two points span a 36 x 24 box centred on (32, 24), the middle of the view.
  GetSelectionOutlineHost()->SetOutlineEllipse(FPoint{14, 12}, FPoint{50, 36});
  auto image = v.Render();
  EXPECT_TRUE(golden::MatchesGolden(*image, GoldenPath("tool_ellipse_drag")));
  // Finishing empties the outline, so it has to come after the render.
  GetSelectionOutlineHost()->FinishOutlineEllipse();
  EXPECT_EQ(GetSelectionOutlineHost()->OutlinePointCount(), 0);
}

TEST(SelectionToolGolden, BrushTintMidStroke) {
  ToolView v;
  // A selected disc; the brush adds protection across it, the stroke not yet merged.
  v.s.p.FillUpper([](int32_t x, int32_t y) -> uint8_t {
    const int32_t dx = x - 20, dy = y - 15;
    // Radius 10 about the canvas centre, edge included: (30, 15) gives 100 and is selected, (28,
    // 22) gives 113 and is protected.
    return dx * dx + dy * dy <= 100 ? 0 : 255;
  });
  v.s.p.canvas.SetSelectionOn(1);
  v.s.tool.SetMode(kSelectBrush);
  v.s.tool.SetCombineMode(kCombineAdd);
  v.s.tool.SetSize(0.1f);
  v.s.p.canvas.SetCurrentTool(&v.s.tool);
  GetCanvasMessageValues().selectionTintOpacity = 0.5f;
  GetCanvasMessageValues().selectionTintColour = 0xFFFF0000u;
  CanvasToolView toolView(&v.s.p.canvas);
  CPaintCellNav cells(&v.s.p.Paint(0)->Cells(), nullptr);
  StrokeTarget target;
  target.layer = v.s.p.Paint(0);
  target.cells = &cells;
  v.s.tool.SetCanvas(&toolView);
  v.s.p.Paint(0)->Cells().Stroke().strokeOpacity = 1.0f;
  IRect dirty;
  const FPoint path[] = {{6, 8}, {12, 12}, {18, 15}, {24, 17}, {30, 18}, {35, 20}};
  for (size_t i = 0; i < std::size(path); ++i) {
    // The last head moves to the previous state before the new pen position overwrites it, so each
    // step runs from one path point to the next.
    v.s.tool.PreviousState().head = v.s.tool.CurrentState().head;
    v.s.tool.CurrentState().head.pen.x = path[i].x;
    v.s.tool.CurrentState().head.pen.y = path[i].y;
    v.s.tool.CurrentState().head.pen.pressure = 1.0f;
    if (i == 0) {
      // The first point has no predecessor; copying it over makes both ends of the start equal.
      v.s.tool.PreviousState().head = v.s.tool.CurrentState().head;
      ASSERT_EQ(v.s.tool.StepSegmentStart(&target, &dirty), kStatusOk);
    } else {
      ASSERT_EQ(v.s.tool.StepSegment(&target, &dirty), kStatusOk);
    }
  }
  // Transit tiles hold the unmerged stroke; without them the picture would not show a stroke in
  // progress.
  ASSERT_TRUE(v.s.p.Paint(0)->Cells().HasTransitTiles());
  auto image = v.Render();
  EXPECT_TRUE(golden::MatchesGolden(*image, GoldenPath("tool_brush_tint")));
  // Freed only after the render, which needs them.
  v.s.p.Paint(0)->Cells().FreeTransitTiles();
  v.s.p.canvas.SetCurrentTool(nullptr);
  GetSelectionDisplayState() = SelectionDisplayState{};
}

}  // namespace
}  // namespace seltooltest
