/*
 * Composes single canvas rows into paint cells and checks colour, surface, metallic, amount and
 * the wet bit against worked values or a second composition. Every case goes through one helper,
 * which supplies the output cells and the working rows. Expected amounts come from heights of
 * amount times alpha, shifted down by 8, so even opaque paint loses a little. The last case runs
 * several bands of one renderer at once and needs a separate band number for each thread.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "RenderTestSupport.h"
#include "engine/layers/project/PaperSettings.h"

namespace {

// One row composed into cells with the renderer's row compositor.
std::vector<PaintCell> RowCells(CKV3Renderer& renderer, TestPainting& p, int32_t row,
                                uint32_t withPaper, int32_t skip, int32_t band = 0,
                                gCStatus* status = nullptr) {
  const int32_t w = p.canvas.GetWidth();
  // The output and working rows start with junk and not zeros, so a cell left unwritten, or a sum
  // that relied on cleared rows, shows up in the results.
  std::vector<PaintCell> cells(static_cast<size_t>(w), Cell(0xDEADBEEFu, 7, 7, 7));
  std::vector<uint32_t> colour(static_cast<size_t>(w), 1), surface(static_cast<size_t>(w), 1);
  std::vector<int32_t> height(static_cast<size_t>(w), 1);
  const gCStatus s =
      renderer.RenderRowCells(&p.canvas, row, cells.data(), 0, w - 1, withPaper, skip,
                              colour.data(), height.data(), surface.data(), band);
  if (status) *status = s;
  return cells;
}

TEST(RowCells, NothingVisibleWithoutPaperGivesEmptyCells) {
  CKV3Renderer renderer;
  TestPainting p(20, 4, "pp");
  p.Fill(0, {0, 0, 20, 4}, Cell(0xFF102030u, 500, 40, 9));
  p.Paint(0)->SetVisible(0);
  p.Layers().UpdateGroups();
  // Starts as a failure, so the check below passes only if the compositor's own status was stored.
  gCStatus status = kStatusFailure;
  for (const PaintCell& c : RowCells(renderer, p, 1, 0, -1, 0, &status))
    EXPECT_EQ(PaintCellBits(c), 0u);
  EXPECT_EQ(status, kStatusOk);
}

TEST(RowCells, PaperGivesItsColourAndShineWithoutTheWetBit) {
  CKV3Renderer renderer;
  TestPainting p(8, 2);
  PaperSettings paper;
  paper.colour = 0xFF406080u;
  paper.opacity = 255;
  paper.shine = 0.2f;  // round(0.2 x 255) = 51: odd, stored as 50
  paper.reflect = 0.1f;
  ASSERT_EQ(p.Layers().AccessPaperSettings(&paper, 1), kStatusOk);
  for (const PaintCell& c : RowCells(renderer, p, 0, 1, -1)) {
    EXPECT_EQ(c.colour, 0xFF406080u);
    EXPECT_EQ(c.surface, 50);
    // 0.1 x 255 = 25.5, which rounds up to 26.
    EXPECT_EQ(c.metallic, 26);
    EXPECT_EQ(c.amount, 0);
  }
}

TEST(RowCells, ASkippedLayerAddsNeitherColourNorHeightNorSurface) {
  CKV3Renderer renderer;
  TestPainting p(16, 3, "pp");
  p.Fill(0, {0, 0, 16, 3}, Cell(0xFF0000FFu, 1000, 100, 10));
  p.Fill(1, {4, 0, 12, 3}, Cell(0xFFFF0000u, 9000, 200, 250));
  // The last argument is the index of the layer to leave out; -1 leaves out none. Layer 1 is still
  // visible here, and the result must equal the row composed after hiding it.
  const std::vector<PaintCell> skipped = RowCells(renderer, p, 1, 0, 1);
  p.Paint(1)->SetVisible(0);
  p.Layers().UpdateGroups();
  const std::vector<PaintCell> hidden = RowCells(renderer, p, 1, 0, -1);
  ASSERT_EQ(skipped.size(), hidden.size());
  for (size_t i = 0; i < skipped.size(); ++i)
    EXPECT_EQ(PaintCellBits(skipped[i]), PaintCellBits(hidden[i])) << i;
  // Column 5 lies inside the skipped layer's rectangle (4 to 11), so the bottom layer's values
  // here prove that nothing of the upper one came through.
  EXPECT_EQ(skipped[5].colour, 0xFF0000FFu);
  // The shift applies last: 1000 x 255 x 256 / 256 = 255000, and >> 8 gives 996.
  EXPECT_EQ(skipped[5].amount, 1000 * 255 * 256 / 256 >> 8);
}

TEST(RowCells, TheWetBitFollowsTheTopmostLayerCoveringMoreThanHalf) {
  struct Case {
    uint32_t topAlpha;
    uint8_t expectWet;
  };
  // a = (alpha x 257 + alpha / 2) / 256; more than half when a x 256 > 0x7FFF.
  const Case cases[] = {{200, 0}, {128, 0}, {127, 1}, {100, 1}, {0, 1}};
  // The cases straddle the limit. Alpha 128 gives a = 128 and 32768, just over 0x7FFF, so the dry
  // top decides; 127 gives 32512, so the wet bottom still does.
  for (const Case& c : cases) {
    CKV3Renderer renderer;
    TestPainting p(4, 1, "pp");
    p.Fill(0, {0, 0, 4, 1}, Cell(0xFF00FF00u, 100, 150 | kPaintCellWet, 0));
    p.Fill(1, {0, 0, 4, 1}, Cell(c.topAlpha << 24 | 0x0000FFu, 100, 150, 0));
    const std::vector<PaintCell> cells = RowCells(renderer, p, 0, 0, -1);
    EXPECT_EQ(cells[2].surface & kPaintCellWet, c.expectWet) << "top alpha " << c.topAlpha;
    // Both layers have surface 150, so blending can't move it at any alpha and only the wet bit
    // varies.
    EXPECT_EQ(cells[2].surface & kPaintSurfaceMask, 150) << c.topAlpha;
  }
}

TEST(RowCells, HeightsCombineByEachLayersBumpBlend) {
  struct Case {
    uint32_t bump;
    uint16_t amount;
  };
  // Bottom 4000 under a top of 1000, both opaque: heights are amount x 255.
  const Case cases[] = {{kLayerBumpMax, 4000 * 255 >> 8},
                        {kLayerBumpLerp, 1000 * 255 >> 8},
                        {kLayerBumpAdd, 5000 * 255 >> 8}};
  // The expected amounts are 3984, 996 and 4980. With an opaque top, the lerp replaces the height
  // below entirely.
  for (const Case& c : cases) {
    CKV3Renderer renderer;
    TestPainting p(4, 1, "pp");
    p.Fill(0, {0, 0, 4, 1}, Cell(0xFF808080u, 4000));
    p.Fill(1, {0, 0, 4, 1}, Cell(0xFF808080u, 1000));
    p.Paint(1)->SetBumpBlend(c.bump);
    EXPECT_EQ(RowCells(renderer, p, 0, 0, -1)[1].amount, c.amount) << "bump " << c.bump;
  }
}

TEST(RowCells, SummedHeightsSaturateTheAmount) {
  CKV3Renderer renderer;
  TestPainting p(2, 1, "ppp");
  // One such layer alone gives 65535 x 255 >> 8 = 65279. Three summed give 195837, which would
  // wrap to 64765 in 16 bits, so 65535 can come only from clamping.
  for (int32_t i = 0; i < 3; ++i) {
    p.Fill(i, {0, 0, 2, 1}, Cell(0xFF808080u, 65535));
    p.Paint(i)->SetBumpBlend(kLayerBumpAdd);
  }
  EXPECT_EQ(RowCells(renderer, p, 0, 0, -1)[0].amount, 65535);
}

TEST(RowCells, FourBandsComposingAtOnceEqualOne) {
  // An isolated multiply group at half opacity uses its band rows: bands at once must not
  // share them.
  TestPainting p(96, 16, "pepppo");
  p.Fill(0, {0, 0, 96, 16}, Cell(0xFFE0C080u, 300, 120, 0));
  for (int32_t i = 2; i <= 4; ++i)
    p.Fill(i, {i * 10, 0, i * 10 + 40, 16}, Cell(0xA0000000u | (0x3070B0u * i & 0xFFFFFFu), 2000));
  // Layers count from the bottom, so the group's end is at 1, its members at 2 to 4 and its
  // opening layer at 5, which carries the blend and opacity for the whole group.
  p.Layer(5)->SetBlendMode(kLayerBlendMultiply);
  p.Layer(5)->SetOpacity(0.5f);
  p.Layers().UpdateGroups();
  CKV3Renderer renderer;
  std::vector<std::vector<PaintCell>> one;
  // The reference rows are composed on one thread, in band 0, before any other thread starts.
  for (int32_t row = 0; row < 16; ++row) one.push_back(RowCells(renderer, p, row, 1, -1));
  // Sized before the threads start: each writes only rows band, band + 4 and so on, so no two
  // touch the same element and no lock is needed.
  std::vector<std::vector<PaintCell>> banded(16);
  std::vector<std::thread> threads;
  for (int32_t band = 0; band < 4; ++band)
    threads.emplace_back([&, band] {
      // Repeating the rows gives the bands more chances to overlap in time; only the last round's
      // cells are compared.
      for (int round = 0; round < 20; ++round)
        for (int32_t row = band; row < 16; row += 4)
          banded[static_cast<size_t>(row)] = RowCells(renderer, p, row, 1, -1, band);
    });
  for (std::thread& t : threads) t.join();
  for (int32_t row = 0; row < 16; ++row)
    for (size_t x = 0; x < 96; ++x)
      ASSERT_EQ(PaintCellBits(banded[static_cast<size_t>(row)][x]),
                PaintCellBits(one[static_cast<size_t>(row)][x]))
          << row << ", " << x;
  // The group really did multiply: over the cream paper the dark paint shows darker.
  EXPECT_NE(one[3][45].colour, 0xFFE0C080u);
}

}  // namespace
