// The blur of a layer's look into flat paint: radius 0, transparent areas, preserve
// transparency, the two passes of a commit, and tiles of a preview against a whole preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "AdjustTestSupport.h"
#include "engine/cells/PaintCellMap.h"
#include "framework/core/WorkerJob.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Blur.h"
#include "ui/panes/AdjustBlur.h"

namespace adjb {

// Unequal sides let a mix-up of x and y show, and the width puts (140, 5) in a different tile from
// (5, 5), which the missing-tile check relies on.
constexpr int32_t kW = 150, kH = 90;

using adjtest::At;
using adjtest::Put;

// A render with stripes of colour; `alpha` of every painted pixel, a clear band when translucent.
void Paint(CImage& render, CPaintCellMap& cells, uint32_t alpha) {
  // A failed ASSERT here leaves only this helper, not the test that called it.
  ASSERT_EQ(render.Create(kW, kH), kStatusOk);
  CImNav nav(&render);
  ASSERT_TRUE(nav.IsLocked());
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      uint32_t a = alpha;
      // Columns 100 to 149 turn clear but keep their colour bits in the render, so a blur that
      // took colour from clear pixels would give itself away.
      if (alpha < 255 && x >= 100) a = 0;
      const uint32_t r = (x * 7) & 0xFF, g = (y * 11) & 0xFF, b = ((x + y) & 16) ? 230 : 20;
      nav.Row(y)[x] = (a << 24) | (r << 16) | (g << 8) | b;
      if (a != 0) {
        PaintCell cell{};
        cell.colour = nav.Row(y)[x];
        // Nonzero amount, surface and metallic give the flatness checks something to catch if the
        // blur carried them over.
        cell.amount = 500;
        cell.surface = 3;
        cell.metallic = 9;
        Put(cells, x, y, cell);
      }
    }
  }
}

TEST(AdjustBlur, MarginsPassesAndScratch) {
  // The expected margins fit 2.7 times the radius: 50 gives 135 and 100 gives 270.
  EXPECT_EQ(BlurMargin(50.0f), 135);
  EXPECT_EQ(BlurMargin(100.0f), 270);
  EXPECT_EQ(BlurMargin(0.0f), 0);
  EXPECT_EQ(BlurPassCount({4.0f, 0, 0}), 2u);
  EXPECT_EQ(BlurPassCount({3.9f, 0, 0}), 1u);
  EXPECT_EQ(BlurPassCount({64.0f, 1, 0}), 1u) << "a preview runs one pass";
  // Successive blurs add the squares of their widths, so two passes of 16/√2 (about 11.3) spread
  // like one of 16: 128 + 128 = 256.
  EXPECT_FLOAT_EQ(BlurKernelRadius({16.0f, 0, 0}), 16.0f / std::sqrt(2.0f));
  EXPECT_FLOAT_EQ(BlurKernelRadius({16.0f, 1, 0}), 16.0f);
  // The side fits the larger of 200 and the longer edge, plus a margin at both ends: 200 + 2 * 27
  // = 254 here, and 500 + 0 below.
  EXPECT_EQ(BlurScratchSide({0, 0, 50, 20}, 10.0f), 200 + 54);
  EXPECT_EQ(BlurScratchSide({0, 0, 500, 20}, 0.0f), 500);
}

TEST(AdjustBlur, RadiusZeroTurnsPaintFlat) {
  for (uint32_t alpha : {255u, 128u}) {
    SCOPED_TRACE(alpha);
    CImage render, work;
    CPaintCellMap layer(kW, kH), out(kW, kH);
    Paint(render, layer, alpha);
    // Starting from a copy means the zeros checked below must have been written by the blur.
    ASSERT_EQ(out.CopyFrom(&layer), kStatusOk);
    ASSERT_EQ(work.Create(kW, kH), kStatusOk);
    ASSERT_EQ(ApplyBlurToCells(&out, &layer, &render, &work, {0, 0, kW, kH}, {0.0f, 0, 0}),
              kStatusOk);
    CImNav nav(&render);
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t x = 0; x < kW; ++x) {
        const PaintCell c = At(out, x, y);
        const uint32_t want = nav.Row(y)[x];
        ASSERT_EQ(c.amount, 0);
        ASSERT_EQ(c.surface, 0);
        ASSERT_EQ(c.metallic, 0);
        if ((want >> 24) == 0) {
          // The whole colour must be 0, not just its alpha, although the render still holds red,
          // green and blue there.
          ASSERT_EQ(c.colour, 0u) << x << "," << y;
          continue;
        }
        ASSERT_EQ(c.colour >> 24, want >> 24);
        for (int shift : {16, 8, 0}) {
          // Opaque colour must come back exactly; at alpha 128, multiplying by alpha and dividing
          // again may round a channel off by one.
          ASSERT_NEAR(int((c.colour >> shift) & 0xFF), int((want >> shift) & 0xFF),
                      alpha == 255 ? 0 : 1)
              << x << "," << y << " shift " << shift;
        }
      }
    }
  }
}

TEST(AdjustBlur, AllTransparentEmptiesExistingCells) {
  CImage render, work;
  ASSERT_EQ(render.Create(kW, kH), kStatusOk);
  ASSERT_EQ(work.Create(kW, kH), kStatusOk);
  {
    CImNav nav(&render);
    // White with zero alpha: none of it may reach the cells.
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) nav.Row(y)[x] = 0x00FFFFFFu;
  }
  CPaintCellMap layer(kW, kH), out(kW, kH);
  // Alpha is already 0, so only the leftover colour bits and the other fields can tell whether the
  // cell was emptied.
  PaintCell wet{0x00123456u, 40, 1, 2};
  Put(out, 5, 5, wet);
  ASSERT_EQ(ApplyBlurToCells(&out, &layer, &render, &work, {0, 0, kW, kH}, {8.0f, 0, 0}),
            kStatusOk);
  EXPECT_EQ(At(out, 5, 5), PaintCell{});
  EXPECT_FALSE(out.HasTile(out.TileIndexOf(140, 5))) << "missing tiles stay missing";
}

TEST(AdjustBlur, PreserveTransparencyKeepsEveryAlpha) {
  CImage render, work;
  CPaintCellMap layer(kW, kH), out(kW, kH);
  Paint(render, layer, 128);
  ASSERT_EQ(work.Create(kW, kH), kStatusOk);
  ASSERT_EQ(out.CopyFrom(&layer), kStatusOk);
  ASSERT_EQ(ApplyBlurToCells(&out, &layer, &render, &work, {0, 0, kW, kH}, {12.0f, 0, 1}),
            kStatusOk);
  int spreadWithout = 0;
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      ASSERT_EQ(At(out, x, y).colour >> 24, At(layer, x, y).colour >> 24) << x << "," << y;
    }
  }
  // Without it colour spreads into the clear band.
  CPaintCellMap free(kW, kH);
  ASSERT_EQ(free.CopyFrom(&layer), kStatusOk);
  ASSERT_EQ(ApplyBlurToCells(&free, &layer, &render, &work, {0, 0, kW, kH}, {12.0f, 0, 0}),
            kStatusOk);
  // Column 104 is five pixels past the last painted column, 99, well within reach of radius 12, so
  // each of the 90 rows should count.
  for (int32_t y = 0; y < kH; ++y) spreadWithout += (At(free, 104, y).colour >> 24) != 0;
  EXPECT_EQ(spreadWithout, kH);
}

TEST(AdjustBlur, CommitRunsTwoPassesOfRadiusOverRootTwo) {
  CImage render, work, manual;
  CPaintCellMap layer(kW, kH), out(kW, kH);
  Paint(render, layer, 255);
  ASSERT_EQ(work.Create(kW, kH), kStatusOk);
  ASSERT_EQ(ApplyBlurToCells(&out, &layer, &render, &work, {0, 0, kW, kH}, {8.0f, 0, 0}),
            kStatusOk);
  // Red of an opaque layer by hand: premultiplied red in the low half, two framework passes.
  ASSERT_EQ(manual.Create(kW, kH), kStatusOk);
  CImNav in(&render), m(&manual);
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      const uint32_t r = (in.Row(y)[x] >> 16) & 0xFF;
      // Widens red to 16 bits so that the high byte is red again: 255 becomes 0xFFFE and 1 becomes
      // 0x0100. The largest product, 65025 * 0x10202, still fits in 32 bits.
      m.Row(y)[x] = 0xFFFF0000u | ((r * 255u * 0x10202u) >> 16);
    }
  }
  // About 5.657, the per-pass radius for 8. The comparison below is exact, so even a small
  // difference in this value could matter.
  const float k = std::sqrt(8.0f * 8.0f * 0.5f);
  ASSERT_EQ(BlurPixels32(&m, k, 0), 1u);
  ASSERT_EQ(BlurPixels32(&m, k, 0), 1u);
  for (int32_t y = 0; y < kH; ++y) {
    for (int32_t x = 0; x < kW; ++x) {
      // The high byte of the 16-bit result is taken by truncation, without rounding.
      ASSERT_EQ((At(out, x, y).colour >> 16) & 0xFF, (m.Row(y)[x] >> 8) & 0xFF) << x << "," << y;
    }
  }
}

TEST(AdjustBlur, TilePreviewEqualsThatRegionOfAWholePreview) {
  for (uint32_t alpha : {255u, 128u}) {
    SCOPED_TRACE(alpha);
    CImage render, work, tileWork;
    CPaintCellMap layer(kW, kH), whole(kW, kH), tile(kW, kH);
    Paint(render, layer, alpha);
    const BlurRequest request{6.0f, 1, 0};
    const IRect all{0, 0, kW, kH};
    ASSERT_EQ(work.Create(BlurScratchSide(all, 6.0f), BlurScratchSide(all, 6.0f)), kStatusOk);
    ASSERT_EQ(ApplyBlurToCells(&whole, &layer, &render, &work, all, request), kStatusOk);
    // The margin of about 16 pixels stays inside the canvas on all four sides, and on the right it
    // crosses column 100, so the translucent run also reads clear pixels.
    const IRect part{40, 20, 90, 60};
    const int32_t side = BlurScratchSide(part, 6.0f);
    // This scratch image is smaller than the one for the whole preview; the cells must not depend
    // on its size.
    ASSERT_EQ(tileWork.Create(side, side), kStatusOk);
    ASSERT_EQ(ApplyBlurToCells(&tile, &layer, &render, &tileWork, part, request), kStatusOk);
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t x = 0; x < kW; ++x) {
        const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
        if (!inside) {
          ASSERT_EQ(At(tile, x, y), PaintCell{}) << "the margin is read, never written";
          continue;
        }
        ASSERT_EQ(At(tile, x, y), At(whole, x, y)) << x << "," << y;
      }
    }
  }
}

TEST(AdjustBlur, RefusesWrongSizes) {
  CImage render, work;
  CPaintCellMap layer(kW, kH), out(kW, kH), small(10, 10);
  Paint(render, layer, 255);
  ASSERT_EQ(work.Create(20, 20), kStatusOk);
  // A 20 by 20 scratch image cannot hold the 150 by 90 region.
  EXPECT_EQ(ApplyBlurToCells(&out, &layer, &render, &work, {0, 0, kW, kH}, {1.0f, 0, 0}),
            kStatusBadParameter);
  EXPECT_EQ(ApplyBlurToCells(&small, &layer, &render, &work, {0, 0, 5, 5}, {1.0f, 0, 0}),
            kStatusBadParameter);
  EXPECT_EQ(ApplyBlurToCells(&layer, &layer, &render, &work, {0, 0, 5, 5}, {1.0f, 0, 0}),
            kStatusBadParameter);
  // A region wholly outside the canvas leaves nothing to do and counts as success.
  EXPECT_EQ(ApplyBlurToCells(&out, &layer, &render, &work, {500, 0, 600, 5}, {1.0f, 0, 0}),
            kStatusOk);
}

}  // namespace adjb

namespace adjb {

// The same cells with threading off, 2 workers and 8: the blur's bands never change a result.
TEST(AdjustBlur, SameCellsWithAnyNumberOfWorkers) {
  // Threading and worker count are shared by the whole process, so they are saved here and put
  // back at the end.
  const uint32_t threading = WorkerJob::Threading();
  const int32_t workers = WorkerJob::WorkerCount();
  std::vector<uint64_t> first;
  for (int32_t n : {0, 2, 8}) {
    SCOPED_TRACE(n);
    WorkerJob::SetThreading(n > 0 ? 1 : 0);
    WorkerJob::SetWorkerCount(n > 0 ? n : 1);
    for (uint32_t alpha : {255u, 128u}) {
      CImage render, work;
      CPaintCellMap layer(kW, kH), out(kW, kH);
      Paint(render, layer, alpha);
      ASSERT_EQ(work.Create(kW, kH), kStatusOk);
      ASSERT_EQ(ApplyBlurToCells(&out, &layer, &render, &work, {0, 0, kW, kH}, {20.0f, 0, 0}),
                kStatusOk);
      std::vector<uint64_t> bits;
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x) bits.push_back(PaintCellBits(At(out, x, y)));
      // The first round, with threading off, stores 13500 cells for alpha 255 and then 13500 for
      // 128; later rounds find 27000 and compare instead.
      if (first.size() < 2 * size_t(kW * kH)) {
        first.insert(first.end(), bits.begin(), bits.end());
      } else {
        // The offset follows the order of the alpha loop: opaque cells start at 0, translucent
        // ones at 13500.
        const size_t at = alpha == 255u ? 0 : size_t(kW * kH);
        ASSERT_TRUE(
            std::equal(bits.begin(), bits.end(), first.begin() + static_cast<ptrdiff_t>(at)));
      }
    }
  }
  WorkerJob::SetThreading(threading);
  WorkerJob::SetWorkerCount(workers);
}

}  // namespace adjb
