// The selection drawn over the document view, compared with reviewed pictures: the ants at two
// phases on a turned, zoomed view, and the brush tint with and without a stroke under way.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SelectionTestSupport.h"
#include "content/stickers/StickersHooks.h"
#include "content/stickers/selection/SelectionOutline.h"
#include "content/stickers/selection/SelectionState.h"
#include "engine/cells/TransitTile.h"
#include "engine/layers/canvas/CCanvasDirtyRectUpdater.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/image/CImNav.h"
#include "support/GoldenImage.h"

namespace seltest {
namespace {

std::string Golden(const char* name) {
  return std::string(testpaths::kGoldenDir) + "/" + name + ".png";
}

// A disc fully selected with a half-selected ring around it and a bar out to the right along
// the checks of the pattern (four canvas pixels each), so a turn the wrong way shows; the rest
// protected.
uint8_t Disc(int32_t x, int32_t y) {
  if (x >= 28 && x < 36 && y >= 12 && y < 16) return 0;
  const int32_t dx = x - 18, dy = y - 15, d2 = dx * dx + dy * dy;
  if (d2 <= 64) return 0;
  if (d2 <= 121) return 120;
  return 255;
}

struct OverlayView {
  OverlayView() : p(40, 30, 64, 48) {
    SetCanvasViewOverlayHost(TheSelectionViewOverlays());
    p.root.SetBackgroundColour(0xFF404850u);
    CImNav nav(p.canvas.GetDisplayImage());
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) {
        const uint32_t r = static_cast<uint32_t>(x * 255 / 39),
                       g = static_cast<uint32_t>(y * 255 / 29);
        const uint32_t b = ((x / 4 + y / 4) & 1) ? 230u : 30u;
        nav.Row(y)[x] = 0xFF000000u | r << 16 | g << 8 | b;
      }
    nav.Release();
    p.FillUpper(Disc);
    p.canvas.SetSelectionOn(1);
  }
  ~OverlayView() {
    SetCanvasViewOverlayHost(nullptr);
    p.canvas.SetCurrentTool(nullptr);
  }
  void Place(float zoom, float turns, IPoint corner) {
    p.Place(zoom, turns, corner);
    p.canvas.GetUpdater().SetShadowRebuild();
    p.canvas.GetUpdater().OnViewChanged(0);
    EXPECT_EQ(RedrawSelectionOutline(&p.canvas), kStatusOk);
  }
  std::unique_ptr<CImage> Render() {
    auto image = std::make_unique<CImage>(64, 48);
    const uint32_t fill = 0xFF00FF00u;
    CImNav(image.get()).Fill(&fill);
    EXPECT_EQ(p.canvas.GetUpdater().RenderDirty(IRect{0, 0, 64, 48}, image.get()), kStatusOk);
    return image;
  }
  Painting p;
};

TEST(SelectionGolden, MarchingAntsAtTwoPhasesOnATurnedView) {
  OverlayView v;
  v.Place(1.5f, 0.1f, IPoint{2, 2});
  GetSelectionDisplayState().antsPhase = 0;
  auto first = v.Render();
  EXPECT_TRUE(golden::MatchesGolden(*first, Golden("ants_phase0")));
  GetSelectionDisplayState().antsPhase = 40;
  auto second = v.Render();
  EXPECT_TRUE(golden::MatchesGolden(*second, Golden("ants_phase40")));
  // While a stroke is under way the ants are not drawn.
  v.p.canvas.SetStrokeActive(1);
  auto stroking = v.Render();
  v.p.canvas.SetStrokeActive(0);
  GetSelectionOutlineState().outlineValid = 0;
  auto none = v.Render();
  CImNav a(stroking.get()), b(none.get());
  for (int32_t y = 0; y < 48; ++y)
    for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(a.Row(y)[x], b.Row(y)[x]) << x << "," << y;
}

TEST(SelectionGolden, BrushTintAtHalfOpacityWithAndWithoutAStroke) {
  OverlayView v;
  IdTool brush(4922);
  v.p.canvas.SetCurrentTool(&brush);
  GetSelectionDisplayState().brushMode = 1;
  GetCanvasMessageValues().selectionTintOpacity = 0.5f;
  GetCanvasMessageValues().selectionTintColour = 0xFFFF0000u;
  v.Place(1.0f, 0.0f, IPoint{12, 9});
  auto tint = v.Render();
  EXPECT_TRUE(golden::MatchesGolden(*tint, Golden("tint_half")));
  EXPECT_EQ(GetSelectionDisplayState().tintDrawn, 1u);

  // A stroke adding protection over a band across the disc: coverage full at its middle.
  CPaintCellMap& cells = v.p.Paint(0)->Cells();
  CTransitTile* tile = cells.GetTransitTile(0, 0);
  ASSERT_NE(tile, nullptr);
  for (int32_t y = 12; y < 19; ++y)
    for (int32_t x = 4; x < 36; ++x)
      tile->coverage[(y << kPaintTileShift) + x] = static_cast<uint16_t>(y == 15 ? 65535 : 32768);
  cells.Stroke().strokeOpacity = 1.0f;
  GetSelectionDisplayState().brushCombineMode = 1;
  auto stroke = v.Render();
  EXPECT_TRUE(golden::MatchesGolden(*stroke, Golden("tint_stroke")));
  cells.FreeTransitTiles();
  GetSelectionDisplayState().brushCombineMode = 0;
}

}  // namespace
}  // namespace seltest
