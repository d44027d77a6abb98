/*
 * Checks where a clone brush gets its paint: rows read from an image or another canvas, and the
 * renderer's preview of a stroke not yet in the cells. A fake brush names the source and the two
 * points, and the renderer asks it through the clone source interface. A painting cell reads the
 * source at its own position minus the destination point plus the source point. The preview test
 * also needs the brush set as the canvas's current tool.
 */
#include <gtest/gtest.h>

#include <vector>

#include "LayerTestSupport.h"
#include "RenderTestSupport.h"
#include "engine/cells/CloneSource.h"
#include "engine/layers/hosts/CanvasCloneSource.h"
#include "engine/layers/hosts/CanvasTool.h"

namespace {

// A clone brush as far as the canvas and the renderer see it.
class FakeCloneBrush final : public IdTool, public CanvasCloneSource {
 public:
  // The tool id marks this as a clone brush; the tests then set the public fields to choose the
  // source.
  FakeCloneBrush() : IdTool(kCloneBrushToolId) {}
  CCanvas* GetCloneCanvas() override { return canvas; }
  CImage* GetCloneImage() override { return image; }
  uint32_t GetCurrentLayerOnly() override { return currentOnly; }
  uint32_t GetKeepOwnLayer() override { return keepOwn; }
  uint32_t GetIncludePaper() override { return paper; }
  IPoint GetDestinationPoint() override { return destination; }
  IPoint GetSourcePoint() override { return source; }

  CCanvas* canvas = nullptr;
  CImage* image = nullptr;
  uint32_t currentOnly = 0, keepOwn = 1, paper = 0;
  // With these defaults, painting cell (x, y) reads source (x - 5, y - 2).
  IPoint destination{5, 2}, source{0, 0};
};

// Reads count cells from column 0 and checks the status here, so callers compare cells only.
std::vector<PaintCell> SourceRow(CKV3Renderer& renderer, FakeCloneBrush& brush,
                                 TestPainting& painting, int32_t y, int32_t count) {
  std::vector<PaintCell> cells(static_cast<size_t>(count));
  EXPECT_EQ(renderer.ReadCloneSourceRow(&brush, &painting.canvas, 0, y, count, cells.data()),
            kStatusOk);
  return cells;
}

TEST(CloneSourceRows, AnImageGivesItsPixelsShiftedWithEmptyCellsOutside) {
  CImage image(6, 4);
  CImNav nav(&image);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 6; ++x) nav.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(y << 8 | x);
  FakeCloneBrush brush;
  brush.image = &image;
  TestPainting painting(16, 8);
  CKV3Renderer renderer;
  // Painting row 3 reads source row 1 from column -5: five empty cells, six pixels, empty.
  const std::vector<PaintCell> cells = SourceRow(renderer, brush, painting, 3, 14);
  for (int32_t x = 0; x < 14; ++x) {
    const PaintCell expect = x >= 5 && x < 11
                                 ? PaintCell{0xFF000100u | static_cast<uint32_t>(x - 5), 0, 0, 0}
                                 : PaintCell{};
    EXPECT_EQ(PaintCellBits(cells[static_cast<size_t>(x)]), PaintCellBits(expect)) << x;
  }
  // Painting row 7 maps to source row 5, past the image's 4 rows. Column 6 maps to source column
  // 1, within its width, so the row alone makes the cell empty.
  EXPECT_EQ(PaintCellBits(SourceRow(renderer, brush, painting, 7, 14)[6]), 0u) << "row 5: none";
}

// Three readings of a two-layer source: the current layer's cell unchanged, amounts included; the
// cell composed from both layers; and the composition without the brush's own layer.
TEST(CloneSourceRows, ACanvasGivesItsCurrentLayerOrItsComposedCells) {
  TestPainting source(12, 6, "pp");
  source.Fill(0, {0, 0, 12, 6}, Cell(0xFF0000FFu, 800, 100, 0));
  source.Fill(1, {0, 0, 12, 6}, Cell(0x80FF0000u, 400, 120, 9));
  source.Layers().SetCurrentIndex(1);
  FakeCloneBrush brush;
  brush.canvas = &source.canvas;
  // Equal points line both canvases up, so column 4 of row 2 is the same place in each.
  brush.destination = {0, 0};
  CKV3Renderer renderer;
  TestPainting painting(12, 6);
  brush.currentOnly = 1;
  EXPECT_EQ(PaintCellBits(SourceRow(renderer, brush, painting, 2, 12)[4]),
            PaintCellBits(Cell(0x80FF0000u, 400, 120, 9)));
  brush.currentOnly = 0;
  std::vector<PaintCell> composed(12);
  std::vector<uint32_t> colour(12), surface(12);
  std::vector<int32_t> height(12);
  // The expected composition comes from the renderer itself, over columns 0 to 11, so the test
  // holds the two paths equal without fixing blended values.
  ASSERT_EQ(renderer.RenderRowCells(&source.canvas, 2, composed.data(), 0, 11, 0, -1, colour.data(),
                                    height.data(), surface.data(), 0),
            kStatusOk);
  EXPECT_EQ(PaintCellBits(SourceRow(renderer, brush, painting, 2, 12)[4]),
            PaintCellBits(composed[4]));
  // Cloning from the painting itself without keeping its own layer leaves that layer out.
  brush.keepOwn = 0;
  // The source is now also the painting being worked on. Its current layer, the red one, drops out
  // and the opaque blue of layer 0 remains.
  const PaintCell own = SourceRow(renderer, brush, source, 2, 12)[4];
  EXPECT_EQ(own.colour, 0xFF0000FFu);
}

TEST(CloneSourceRows, TheRendererPreviewsTransitPaintFromTheSource) {
  CImage image(40, 30);
  CImNav nav(&image);
  const uint32_t green = 0xFF20C040u;
  nav.Fill(&green);
  FakeCloneBrush brush;
  brush.image = &image;
  TestPainting painting(32, 24);
  painting.canvas.SetCurrentTool(&brush);
  CPaintCellMap& map = painting.Paint(0)->Cells();
  map.Stroke().strokeOpacity = 1.0f;
  CTransitTile* tile = map.GetTransitTile(0, 0);
  ASSERT_NE(tile, nullptr);
  // Tile cells lie row by row, so this is column 12 of row 10. 65535 is the highest 16-bit
  // coverage, and with a stroke opacity of 1 the source colour shows undiluted.
  tile->coverage[10 * kPaintTileSide + 12] = 65535;
  CKV3Renderer renderer;
  // Lighting is off because it could alter the colour, and the test needs exactly the source's
  // green.
  renderer.SetLighting(0);
  CImage display;
  ASSERT_EQ(renderer.RenderTiles(&display, &painting.canvas, 1, 0, -1, nullptr, 0), kStatusOk);
  const std::vector<uint32_t> pixels = PixelsOf(display);
  EXPECT_EQ(pixels[10 * 32 + 12], green);
  EXPECT_NE(pixels[10 * 32 + 13], green);
  painting.canvas.SetCurrentTool(nullptr);
}

}  // namespace
