// The watercolour's fast kernels against the plain forms they replaced: the head blur line by
// line, the pickup's colour mix cell by cell through the library, and the wet mask's rings
// pinned from the map look-up a cell they were first written with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "ToolStrokeScripts.h"
#include "WaterColourProbe.h"
#include "engine/cells/PaintMixing.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/WaterColour.h"
#include "engine/tools/brushes/WaterColourMix.h"
#include "engine/tools/brushes/WaterColourWide.h"
#include "engine/tools/brushes/WaterMaskBlur.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Blur.h"
#include "support/ScopedAllocFailure.h"

namespace wc52test {

// The head blur as first written: one line at a time, every cell from its neighbours as they
// were before the pass.
void ReferenceBlurLine(PaintCell* first, ptrdiff_t step, int32_t count, bool rows) {
  if (count < 3) return;
  std::vector<PaintCell> before(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) before[static_cast<size_t>(i)] = first[i * step];
  auto channel = [](uint32_t c, int s) { return (c >> s) & 255u; };
  for (int32_t i = 0; i < count; ++i) {
    PaintCell& cell = first[i * step];
    const PaintCell& c = before[static_cast<size_t>(i)];
    uint32_t colour = 0;
    if (i == 0 || i == count - 1) {
      const PaintCell& o = before[static_cast<size_t>(i == 0 ? 1 : count - 2)];
      for (int s = 0; s < 32; s += 8)
        colour |= ((channel(c.colour, s) + channel(o.colour, s)) >> 1) << s;
      cell.metallic = static_cast<uint8_t>((c.metallic + o.metallic) >> 1);
    } else {
      const PaintCell& l = before[static_cast<size_t>(i - 1)];
      const PaintCell& r = before[static_cast<size_t>(i + 1)];
      for (int s = 0; s < 32; s += 8)
        colour |=
            ((channel(l.colour, s) + 2 * channel(c.colour, s) + channel(r.colour, s) + 2) >> 2)
            << s;
      cell.metallic =
          static_cast<uint8_t>((l.metallic + 2u * c.metallic + r.metallic + (rows ? 1u : 2u)) >> 2);
    }
    cell.colour = colour;
    if (!rows) cell.surface = 0;
  }
}

// Random cells, with runs of the extremes every byte can take.
void FillHead(watertest::WaterColourProbe* tool, uint64_t seed) {
  for (int32_t y = 0; y < kWaterHeadSide; ++y)
    for (int32_t x = 0; x < kWaterHeadSide; ++x) {
      const uint32_t r = watertest::NextRandom(&seed), s = watertest::NextRandom(&seed);
      PaintCell cell{r, static_cast<uint16_t>(s), static_cast<uint8_t>(s >> 16),
                     static_cast<uint8_t>(s >> 24)};
      if ((x + 3 * y) % 7 == 0) cell = PaintCell{0xFFFFFFFFu, 0xFFFF, 0xFF, 0xFF};
      if ((2 * x + y) % 11 == 0) cell = PaintCell{};
      tool->HeadCell(x, y) = cell;
    }
}

}  // namespace wc52test

// Head rectangles of every width parity, from the shortest line blurred to the whole head, and
// bands that start and end inside them: the same head as the line-by-line blur.
TEST(WaterColourKernels, HeadBlurMatchesTheLineByLineBlur) {
  const struct {
    IRect head;
    int32_t first, count;  // the band of lines
  } cases[] = {
      {{10, 10, 13, 13}, 0, 3},  {{10, 10, 14, 15}, 0, 4}, {{10, 10, 15, 14}, 1, 2},
      {{34, 34, 46, 46}, 0, 12}, {{1, 1, 80, 80}, 0, 79},  {{0, 0, 80, 80}, 0, 80},
      {{0, 0, 80, 80}, 37, 9},   {{5, 7, 74, 72}, 3, 60},  {{40, 40, 42, 42}, 0, 2},
  };
  for (const auto& c : cases)
    for (const bool rows : {true, false})
      for (const bool wide : {false, true}) {
        watertest::WaterColourProbe tool, reference;
        if (!wide) tool.NarrowLanesOnly();
        wc52test::FillHead(&tool, 17u + static_cast<uint64_t>(c.head.right));
        wc52test::FillHead(&reference, 17u + static_cast<uint64_t>(c.head.right));
        if (rows) {
          ASSERT_EQ(tool.BlurHeadRows(c.head, c.first, c.count), kStatusOk);
          for (int32_t y = c.head.top + c.first; y < c.head.top + c.first + c.count; ++y)
            wc52test::ReferenceBlurLine(&reference.HeadCell(c.head.left, y), 1,
                                        c.head.right - c.head.left, true);
        } else {
          ASSERT_EQ(tool.BlurHeadColumns(c.head, c.first, c.count), kStatusOk);
          for (int32_t x = c.head.left + c.first; x < c.head.left + c.first + c.count; ++x)
            wc52test::ReferenceBlurLine(&reference.HeadCell(x, c.head.top), kWaterHeadSide,
                                        c.head.bottom - c.head.top, false);
        }
        for (int32_t y = 0; y < kWaterHeadSide; ++y)
          for (int32_t x = 0; x < kWaterHeadSide; ++x)
            ASSERT_EQ(tool.HeadCell(x, y), reference.HeadCell(x, y))
                << "rows " << rows << " wide " << wide << " head " << c.head.left << ","
                << c.head.top << " " << c.head.right << "," << c.head.bottom << " at " << x << ","
                << y;
      }
}

// Every pick mixed together gives what the library gives it alone: random colours, every alpha
// the pickup can make, channel extremes, tint weights inside and outside 0-1 and NaN, odd
// counts for the tail, plain and real blending.
TEST(WaterColourKernels, PickupMixMatchesTheLibrary) {
  std::vector<uint32_t> under, over;
  uint64_t seed = 99;
  const uint32_t extremes[] = {0x00000000u, 0xFF000000u, 0xFFFFFFFFu, 0x00FFFFFFu, 0xFFFF0000u,
                               0xFF00FF00u, 0xFF0000FFu, 0x80808080u, 0xFF010101u, 0xFFFEFEFEu};
  for (const uint32_t a : extremes)
    for (const uint32_t b : extremes)
      for (const uint32_t alpha : {0u, 1u, 2u, 3u, 85u, 169u, 170u, 254u, 255u}) {
        under.push_back(a | 0xFF000000u);
        over.push_back((b & 0xFFFFFFu) | alpha << 24);
      }
  for (int32_t i = 0; i < 200000; ++i) {
    under.push_back(watertest::NextRandom(&seed) | 0xFF000000u);
    const uint32_t b = watertest::NextRandom(&seed);
    over.push_back((b & 0xFFFFFFu) | ((2u * (b >> 24)) / 3u) << 24);
  }
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float weights[] = {
      0.0f, 10.0f / 255.0f / 4.0f, 10.0f / 255.0f, 0.5f, 0.999f, 1.0f, 1.5f, -0.25f, nan};
  std::vector<uint32_t> mixed(under.size());
  for (const uint32_t real : {0u, 1u}) {
    SetRealBlending(real);
    for (const float w : weights) {
      const uint32_t target = 0xFF2659CCu;
      const watermix::Tint tint(target, w);
      // Counts 0 to 7 from every start, then the whole table at once.
      for (int32_t start = 0; start < 8 && real == 0; ++start)
        for (int32_t count = 0; count < 8; ++count) {
          watermix::MixOverThenTint(&under[static_cast<size_t>(start)],
                                    &over[static_cast<size_t>(start)], count, tint, false,
                                    mixed.data());
          for (int32_t k = 0; k < count; ++k) {
            const auto i = static_cast<size_t>(start + k);
            ASSERT_EQ(mixed[static_cast<size_t>(k)],
                      MixCompositeTowards(under[i], over[i], target, w))
                << std::hex << under[i] << " " << over[i] << " w " << w;
          }
        }
      const int32_t total = real != 0 ? 5000 : static_cast<int32_t>(under.size());
      watermix::MixOverThenTint(under.data(), over.data(), total, tint, real != 0, mixed.data());
      for (size_t i = 0; i < static_cast<size_t>(total); ++i)
        ASSERT_EQ(mixed[i], MixCompositeTowards(under[i], over[i], target, w))
            << std::hex << under[i] << " " << over[i] << std::dec << " w " << w << " real " << real;
    }
  }
  SetRealBlending(0);
}

// One dab each over a patchwork of wet and dry cells (or transit coverage in wash-buffer
// mode), at the canvas's middle, edges and corners, at sizes from the smallest to a scaled
// head: the mask and the layer, folded per size, pinned from the rings as first written
// (a map look-up a cell).
TEST(WaterColourKernels, MaskRingsKeepTheirReach) {
  const struct {
    float setting;
    uint64_t digest;
  } sizes[] = {{0.0f, 0xC8BFA7AE85A82E77ull},
               {27.0f / 117.0f, 0x8352F7D9137BBE9Aull},
               {73.0f / 117.0f, 0xFF80CAE898995DE8ull},
               {1.0f, 0xDACBB7E57AF3259Dull}};
  const float places[][2] = {{75.3f, 74.6f},  {2.2f, 70.0f}, {148.4f, 3.1f},
                             {70.0f, 149.0f}, {0.4f, 0.6f},  {149.6f, 120.2f}};
  toolbench::ThreadingScope threads(false, 1);
  for (const auto& size : sizes) {
    uint64_t digest = 14695981039346656037ull;
    for (const bool wash : {false, true})
      for (const auto& place : places) {
        tooltest::ToolFakes fakes;
        toolbench::ToolBench bench(150, 150);
        CPaintCellMap& map = bench.Cells();
        for (int32_t y = 0; y < 150; ++y)
          for (int32_t x = 0; x < 150; ++x) {
            const bool wet = (x / 3 + y / 5) % 4 != 0 && (x * 7 + y * 3) % 23 != 0;
            if (wash) {
              CTransitTile* tile = map.GetTransitTile(map.TileIndexOf(x, y), 0);
              ASSERT_NE(tile, nullptr);
              tile->coverage[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)] =
                  wet ? static_cast<uint16_t>(1000 + x) : uint16_t{0};
            } else if ((x + y) % 5 != 0) {
              bench.PutCell(x, y,
                            PaintCell{0xFF3070A0u + static_cast<uint32_t>(x), 0,
                                      static_cast<uint8_t>(wet ? kPaintCellWet : 0), 9});
            }
          }
        watertest::WaterColourProbe tool;
        tool.FixSize(size.setting);
        if (wash) (void)tool.SetProperty(kPropDryPaint, 1.0f);
        tool.Place(place[0], place[1], 3);
        tool.Refill(bench);
        ASSERT_EQ(tool.LayOne(bench), kStatusHandled);
        CImNav16 mask(&tool.WetMask());
        ASSERT_TRUE(mask.IsLocked());
        for (int32_t y = 0; y < kWaterHeadSide; ++y)
          for (int32_t x = 0; x < kWaterHeadSide; ++x)
            digest = (digest ^ mask.Row(y)[x]) * 1099511628211ull;
        digest = (digest ^ bench.Hash()) * 1099511628211ull;
      }
    EXPECT_EQ(digest, size.digest) << "size setting " << size.setting;
  }
}

// The head's bilinear colour against the library's: corners of one alpha and of mixed alphas,
// transparent corners, channel extremes, every fraction from 0 past 255.
TEST(WaterColourKernels, HeadBilinearMatchesTheLibrary) {
  uint64_t seed = 5;
  const uint32_t alphas[] = {0u, 1u, 2u, 127u, 128u, 254u, 255u};
  const uint32_t fractions[] = {0u, 1u, 2u, 77u, 127u, 128u, 200u, 254u, 255u, 256u, 1000u};
  auto check = [](const uint32_t c[4], uint32_t fx, uint32_t fy) {
    ASSERT_EQ(watermix::Bilerp(c[0], c[1], c[2], c[3], fx, fy),
              BilerpColour(c[0], c[1], c[2], c[3], fx, fy))
        << std::hex << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << std::dec << " fx " << fx
        << " fy " << fy;
  };
  for (int32_t n = 0; n < 4000; ++n) {
    uint32_t c[4];
    for (uint32_t& corner : c) {
      corner = watertest::NextRandom(&seed);
      const uint32_t pick = watertest::NextRandom(&seed);
      if (n % 3 == 0) corner = (corner & 0xFFFFFFu) | alphas[pick % 7] << 24;
      if (n % 5 == 0) corner = (corner & 0xFFFFFFu) | (c[0] & 0xFF000000u);  // one alpha
      if (n % 7 == 0) corner = (pick & 1) != 0 ? (corner | 0x00FFFFFFu) : (corner & 0xFF000000u);
    }
    for (const uint32_t fx : fractions)
      for (const uint32_t fy : fractions) check(c, fx, fy);
    check(c, watertest::NextRandom(&seed) & 255u, watertest::NextRandom(&seed) & 255u);
  }
}

// The mask's row pass, eight or sixteen rows at a time, and its column pass, eight or sixteen
// columns at a time, against the library's passes on the same plane: lines of one value to past
// the longest taken, line counts off the eight and the sixteen, random values, a disc at full
// strength and the extremes, radii from below one to longer than the line.
TEST(WaterColourKernels, MaskRowBlurMatchesTheLibrary) {
  uint64_t seed = 11;
  const int32_t widths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 68, 80, 127, 128, 129};
  const int32_t heights[] = {1, 2, 5, 8, 13, 16, 31, 68, 80, 127, 128, 129};
  const float radii[] = {0.3f, 1.0f, 1.7f, 2.0f, 3.4f, 9.56f, 21.0f, 60.0f, 400.0f};
  for (const bool wide : {false, true})
    for (const int32_t width : widths)
      for (const int32_t height : heights)
        for (int32_t fill = 0; fill < 3; ++fill) {
          CImage16 plane(width, height), reference(width, height);
          CImNav16 ours(&plane, nullptr), theirs(&reference, nullptr);
          ASSERT_TRUE(ours.IsLocked() && theirs.IsLocked());
          for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
              const int32_t dx = 2 * x - width, dy = 2 * y - height;
              const uint32_t r = watertest::NextRandom(&seed);
              const uint16_t v = fill == 0   ? static_cast<uint16_t>(r >> 16)
                                 : fill == 1 ? (dx * dx + dy * dy < width * height / 2 ? 65535 : 0)
                                             : ((r & 1) != 0 ? 65535 : 0);
              ours.Row(y)[x] = theirs.Row(y)[x] = v;
            }
          for (const float radius : radii) {
            BlurPasses passes;
            ASSERT_TRUE(BlurPassesForRadius(radius, &passes));
            // Rows, then columns over the rows' result, as the mask is blurred.
            const ptrdiff_t stride = ours.GetStride() / static_cast<ptrdiff_t>(sizeof(uint16_t));
            for (const uint32_t direction : {1u, 0u}) {
              if (direction == 1)
                watermask::BlurRows(ours.Row(0), stride, width, height, passes.p, wide);
              else
                watermask::BlurColumns(ours.Row(0), stride, width, height, passes.p, wide);
              BlurBandRecord band{&theirs, 0, direction == 1 ? height : width, passes.p, direction};
              (void)BlurBandJob16(&band, 0);  // band jobs always answer 0
              for (int32_t y = 0; y < height; ++y)
                ASSERT_TRUE(std::equal(ours.Row(y), ours.Row(y) + width, theirs.Row(y)))
                    << "width " << width << " height " << height << " fill " << fill << " radius "
                    << radius << " direction " << direction << " row " << y << " wide " << wide;
            }
          }
        }
}

// The pickup's alpha step against the shared one: every pair of bytes, weights from below 0
// through the shift's limit to past it.
TEST(WaterColourKernels, AlphaStepMatchesTheSharedStep) {
  const int32_t weights[] = {INT32_MIN, -70000,   -256,     -1,        0,        1,   2,
                             127,       128,      255,      256,       257,      181, 65536,
                             0x7FFFFE,  0x7FFFFF, 0x800000, 0x1000000, INT32_MAX};
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t b = 0; b < 256; ++b)
      for (const int32_t w : weights)
        ASSERT_EQ(watermix::LerpByte(a, b, w),
                  paint::Lerp8(static_cast<int32_t>(a), static_cast<int32_t>(b), w))
            << a << " " << b << " " << w;
}

// The pickup eight cells at a time against the pick as first written, cell by cell through the
// library: random canvas and head cells with clear, single-unit and opaque alphas, dry cells and
// head cells already picked into, masks from 0 to full, the remaining paint from none to full,
// flat mode, strengths from none to the largest the lanes take, tints from none to whole, and
// every current metallic extreme.
TEST(WaterColourKernels, PickupLanesMatchTheCellByCellPick) {
  if (!waterwide::Available()) GTEST_SKIP() << "no 256-bit lanes on this processor";
  constexpr int32_t kCount = 61;  // the last five past a multiple of eight
  uint64_t seed = 5;
  auto randomCell = [&](int32_t k) { return watertest::RandomLaneCell(&seed, k); };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float ar, tw;
    int32_t u0, metal;
    bool flat;
  } cases[] = {
      {20.0f / 65535.0f, 10.0f / 255.0f, 65536, 0, false},
      {180.0f / 65535.0f, 0.0f, 64536, 255, false},
      {100.0f / 65535.0f, 5.0f / 255.0f, 1, 128, false},
      {0.0f, 0.5f, 30000, 77, false},
      {127.9f, 0.999f, 65536, 3, false},
      {60.0f / 65535.0f, 1.0f, 65536, 200, false},
      {60.0f / 65535.0f, nan, 40000, 12, false},
      {60.0f / 65535.0f, -0.5f, 0, 12, false},
      {40.0f / 65535.0f, 2.0f / 255.0f, 0, 255, true},
      {3.0f, 0.25f, 100, 0, true},
  };
  for (const auto& c : cases)
    for (int32_t round = 0; round < 20; ++round) {
      std::vector<PaintCell> canvas(kCount), head(kCount);
      std::vector<uint16_t> mask(kCount);
      for (int32_t k = 0; k < kCount; ++k) {
        canvas[static_cast<size_t>(k)] = randomCell(k + round);
        PaintCell h = randomCell(k + 3 * round);
        h.surface = static_cast<uint8_t>(k % 6 == 5 ? 1u : 0u);
        head[static_cast<size_t>(k)] = h;
        const uint32_t r = watertest::NextRandom(&seed);
        mask[static_cast<size_t>(k)] = static_cast<uint16_t>(k % 4 == 0   ? 0u
                                                             : k % 4 == 1 ? 65535u
                                                                          : r >> 16);
      }
      const watermix::Tint tint(0xFF000000u | watertest::NextRandom(&seed), c.tw);
      const waterwide::PickShared shared{tint.target, tint.w256, tint.whole, c.flat,
                                         c.ar,        c.u0,      c.metal};
      std::vector<PaintCell> ours = head;
      waterwide::PickUpRun(ours.data(), canvas.data(), mask.data(), kCount, shared);
      for (int32_t k = 0; k < kCount; ++k) {
        const PaintCell& p = canvas[static_cast<size_t>(k)];
        PaintCell h = head[static_cast<size_t>(k)];
        const uint32_t a = p.colour >> 24;
        const int64_t u = c.flat ? 65536 : (int64_t{mask[static_cast<size_t>(k)]} * c.u0) >> 16;
        if (a != 0 && (p.surface & kPaintCellWet) != 0 && h.surface == 0 && u != 0) {
          const uint32_t under = h.colour | 0xFF000000u;
          const uint32_t over = (p.colour & 0xFFFFFFu) | ((2u * a) / 3u) << 24;
          const auto strength = static_cast<int32_t>(static_cast<float>(u) * c.ar + 0.5f);
          const uint32_t ha = h.colour >> 24;
          const auto moved = static_cast<uint32_t>(
              paint::Lerp8(static_cast<int32_t>(ha), static_cast<int32_t>(a), strength));
          h.colour = (MixCompositeTowards(under, over, tint.target, c.tw) & 0xFFFFFFu) |
                     std::min(moved, 255u) << 24;
          const auto m7 = static_cast<int32_t>((h.metallic * ha + p.metallic * a) / (ha + a));
          h.metallic = static_cast<uint8_t>(m7 + ((c.metal - m7) >> 5));
          h.surface = 1;
        }
        ASSERT_EQ(ours[static_cast<size_t>(k)], h)
            << "cell " << k << " round " << round << " ar " << c.ar << " tw " << c.tw << " u0 "
            << c.u0 << " flat " << c.flat;
      }
    }
}

// The deposit eight cells at a time against the cell-by-cell level, ramp and deposit: random
// canvas and head cells with clear and opaque alphas, distances from the middle to past the
// radius, masks and grain around the threshold and at the extremes, the remaining paint from
// none to full, flat mode, and a second pass over the first's cells, where cells that already
// hold what would be laid are left and not counted (all of them where a settled first pass laid
// whole paint of odd metallic, which comes out as it went in).
TEST(WaterColourKernels, DepositLanesMatchTheCellByCellLevels) {
  if (!waterwide::Available()) GTEST_SKIP() << "no 256-bit lanes on this processor";
  constexpr int32_t kCount = 45;  // the last five past a multiple of eight
  uint64_t seed = 41;
  const struct {
    float radius, dy, we, de;
    int32_t u0;
    bool flat, grain;
    int32_t g0, gR;
    bool settled;  // every cell at the centre under a head of odd metallic
  } cases[] = {
      {16.0f, 0.0f, 0.35f, 0.5f, 65536, false, false, 0, 0, false},
      {16.0f, 3.5f, 0.5f, 0.0f, 65536, false, true, 100, 20000, false},
      {33.0f, 20.0f, 0.4f, 0.25f, 40000, false, true, -5000, 60000, false},
      {33.0f, 31.0f, 0.35f, 0.5f, 65536, false, true, INT32_MIN + 5, 70000, false},
      {5.5f, 1.0f, 0.45f, 0.1f, 0, false, true, 0, 1, false},
      {24.0f, 6.0f, 0.35f, 0.5f, 65536, true, false, 0, 0, false},
      {39.0f, 0.5f, 0.35f, 0.3f, 65536, false, true, INT32_MAX - 100000, 99000, false},
      {20.0f, 0.0f, 0.35f, 0.5f, 65536, true, false, 0, 0, true},
  };
  auto randomCell = [&](int32_t k) {
    const uint32_t r = watertest::NextRandom(&seed), s = watertest::NextRandom(&seed);
    const uint32_t alpha = k % 6 == 0 ? 0u : k % 6 == 1 ? 255u : r >> 24;
    return PaintCell{(r & 0xFFFFFFu) | alpha << 24, static_cast<uint16_t>(s),
                     static_cast<uint8_t>(s >> 16), static_cast<uint8_t>(s >> 24)};
  };
  for (const auto& c : cases)
    for (int32_t round = 0; round < 12; ++round) {
      std::vector<PaintCell> canvas(kCount), head(kCount);
      std::vector<uint16_t> mask(kCount);
      std::vector<int32_t> grain(kCount);
      std::vector<float> dx2(kCount);
      for (int32_t k = 0; k < kCount; ++k) {
        const auto at = static_cast<size_t>(k);
        canvas[at] = randomCell(k + round);
        head[at] = randomCell(k + 2 * round + 1);
        const uint32_t r = watertest::NextRandom(&seed);
        mask[at] = static_cast<uint16_t>(k % 5 == 0   ? 65535u
                                         : k % 5 == 1 ? 32768u + (r & 3u)
                                                      : r >> 16);
        const int32_t picks[] = {INT32_MIN,
                                 INT32_MAX,
                                 c.g0,
                                 c.g0 + c.gR,
                                 c.g0 - 1,
                                 c.g0 + 1,
                                 c.g0 + static_cast<int32_t>(r % 40000u)};
        grain[at] = picks[(r >> 8) % 7];
        const float dx = c.radius * 1.2f * (static_cast<float>(k) / kCount - 0.5f) * 2.0f;
        dx2[at] = c.settled ? 0.0f : dx * dx;
        if (c.settled) head[at].metallic |= 1u;
      }
      const float r2 = c.radius * c.radius;
      const waterwide::DepositShared shared{c.dy * c.dy, c.radius, r2 / 4.0f, c.we, c.de,
                                            c.u0,        c.flat,   c.grain,   c.g0, c.gR};
      const watermix::Ramp ramp{c.radius, r2 / 4.0f, c.we, c.de};
      // The head from its cells, and as a colour and metallic a cell.
      std::vector<uint32_t> colours(kCount);
      std::vector<uint8_t> metals(kCount);
      for (size_t k = 0; k < head.size(); ++k) {
        colours[k] = head[k].colour;
        metals[k] = head[k].metallic;
      }
      std::vector<PaintCell> ours = canvas, theirs = canvas, ofArrays = canvas;
      for (int32_t pass = 0; pass < 2; ++pass) {
        int32_t lo = 0, hi = -1, arraysLo = 0, arraysHi = -1;
        waterwide::DepositRun(ours.data(), head.data(), mask.data(), grain.data(), dx2.data(),
                              kCount, shared, &lo, &hi);
        waterwide::DepositRunOf(ofArrays.data(), colours.data(), metals.data(), mask.data(),
                                grain.data(), dx2.data(), kCount, shared, &arraysLo, &arraysHi);
        ASSERT_TRUE(ofArrays == ours) << "pass " << pass << " round " << round;
        EXPECT_EQ(arraysHi, hi);
        EXPECT_EQ(arraysLo, lo);
        int32_t wantLo = 0, wantHi = -1;
        for (int32_t k = 0; k < kCount; ++k) {
          const auto at = static_cast<size_t>(k);
          float level = 65535.0f;
          if (!c.flat) {
            const int64_t u = (int64_t{mask[at]} * c.u0) >> 16;
            if (u < 32768) continue;
            const int64_t g = c.grain ? std::clamp<int64_t>(int64_t{grain[at]} - c.g0, 0, c.gR) : 0;
            if (u - g < 32768) continue;
            level = static_cast<float>(u - g);
          }
          level /= 65535.0f;
          const watermix::RampCell cell = watermix::RampAt(ramp, level, dx2[at] + c.dy * c.dy);
          if (!watermix::DepositCell(&theirs[at], head[at].colour, head[at].metallic, cell, false))
            continue;
          if (wantHi < 0) wantLo = k;
          wantHi = k;
        }
        for (int32_t k = 0; k < kCount; ++k)
          ASSERT_EQ(ours[static_cast<size_t>(k)], theirs[static_cast<size_t>(k)])
              << "cell " << k << " pass " << pass << " round " << round << " radius " << c.radius
              << " dy " << c.dy << " flat " << c.flat << " grain " << c.grain;
        EXPECT_EQ(hi, wantHi) << "pass " << pass << " round " << round;
        if (wantHi >= 0) {
          EXPECT_EQ(lo, wantLo) << "pass " << pass << " round " << round;
        }
      }
    }
}

// The row's levels divided four at a time against one by one: every numerator the deposit can
// make, odd counts for the tail, and values it never makes (negative, tiny, huge, NaN).
TEST(WaterColourKernels, LevelDivisionMatchesOneByOne) {
  std::vector<float> values;
  for (int32_t n = 0; n <= 65536; ++n) values.push_back(static_cast<float>(n));
  for (const float odd : {-1.0f, -65535.0f, 1e-40f, 3.4e38f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()})
    values.push_back(odd);
  for (const float d : {65535.0f, 3.0f, 0.1f})
    for (const size_t count : {values.size(), size_t{1}, size_t{3}, size_t{6}}) {
      std::vector<float> lanes(values.begin(), values.begin() + static_cast<ptrdiff_t>(count));
      watermix::DivideAll(lanes.data(), static_cast<int32_t>(count), d);
      for (size_t k = 0; k < count; ++k) {
        const float one = values[k] / d;
        ASSERT_EQ(std::memcmp(&one, &lanes[k], sizeof(one)), 0) << values[k] << " / " << d;
      }
    }
}

// The deposit's ramp, four cells at a time, against the cell-by-cell form: levels just over
// the threshold, at the edge steps and up to 1, distances inside the inner half, at it and out
// to the rim, for dilutions that give every edge width and darkness, radii small and large.
TEST(WaterColourKernels, RampLanesMatchTheCellByCellRamp) {
  uint64_t seed = 8;
  for (const float radius : {1.5f, 5.0f, 16.0f, 64.0f, 240.0f})
    for (const float dilution : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f, 1.7f, -0.3f}) {
      const float b = dilution;
      const float we = b < 0.5f ? 0.35f + 0.15f * (1.0f - 2.0f * b) : 0.35f;
      const float de = b < 0.5f ? 0.5f : 0.5f * (2.0f - 2.0f * b);
      const float r2 = radius * radius;
      const watermix::Ramp ramp{radius, r2 / 4.0f, we, de};
      std::vector<float> level, d2;
      for (int32_t k = 0; k < 4099; ++k) {
        const uint32_t r = watertest::NextRandom(&seed);
        level.push_back(static_cast<float>(32768 + (r % 32768u)) / 65535.0f);
        d2.push_back(r2 * static_cast<float>(watertest::NextRandom(&seed) >> 8) / 16777216.0f);
      }
      for (const float edge : {0.56f, 0.75f, 0.5000153f, 1.0f}) {
        level.push_back(edge);
        d2.push_back(r2 / 4.0f);
      }
      std::vector<watermix::RampCell> lanes(level.size());
      watermix::RampCells(ramp, level.data(), d2.data(), static_cast<int32_t>(level.size()),
                          lanes.data());
      for (size_t k = 0; k < level.size(); ++k) {
        const watermix::RampCell one = watermix::RampAt(ramp, level[k], d2[k]);
        ASSERT_EQ(std::memcmp(&one, &lanes[k], sizeof(one)), 0)
            << "radius " << radius << " dilution " << dilution << " level " << level[k] << " d2 "
            << d2[k];
      }
    }
}

#if defined(__SSE2__)
// The deposit four cells at a time against one by one: cells and head colours empty, opaque
// and in between, ramps whole, at nothing, NaN and anywhere between, and cells that already
// hold the deposit, which send all four back to the caller untouched.
TEST(WaterColourKernels, DepositLanesMatchTheCellByCellDeposit) {
  uint64_t seed = 52;
  auto alphaOf = [&seed](uint32_t r) -> uint32_t {
    switch (r % 5u) {
      case 0:
        return 0u;
      case 1:
        return 255u;
      default:
        return watertest::NextRandom(&seed) >> 24;
    }
  };
  auto unit = [&seed]() {
    return static_cast<float>(watertest::NextRandom(&seed) >> 8) / 16777216.0f;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  int32_t quads = 0, refused = 0;
  for (int32_t round = 0; round < 60000; ++round) {
    PaintCell lanes[4], ones[4];
    PaintCell* cells[4];
    uint32_t head[4];
    uint8_t metal[4];
    watermix::RampCell ramp[4];
    for (int32_t k = 0; k < 4; ++k) {
      const uint32_t r = watertest::NextRandom(&seed), s = watertest::NextRandom(&seed);
      lanes[k] = PaintCell{(r & 0xFFFFFFu) | alphaOf(s) << 24, static_cast<uint16_t>(s),
                           static_cast<uint8_t>(s >> 16), static_cast<uint8_t>(s >> 24)};
      if ((s & 0x300u) == 0) lanes[k].amount = 0;
      head[k] = (watertest::NextRandom(&seed) & 0xFFFFFFu) | alphaOf(r >> 8) << 24;
      metal[k] = static_cast<uint8_t>(r >> 24);
      const uint32_t kind = watertest::NextRandom(&seed) % 9u;
      ramp[k] = {kind == 0   ? 1.0f
                 : kind == 1 ? 0.0f
                             : unit(),
                 kind == 2   ? 1.0f
                 : kind == 3 ? nan
                             : unit() * 1.3f,
                 unit() * 0.5f};
      if (kind == 4) ramp[k] = {1.0f, 1.0f, 0.0f};
      if (kind == 5) ramp[k].edge = 0.0f;
      cells[k] = &lanes[k];
    }
    // Now and then a cell that already holds what the plain form would lay.
    if (round % 97 == 0) {
      PaintCell probe = lanes[1];
      if (watermix::DepositCell(&probe, head[1], metal[1], ramp[1], false))
        lanes[1] =
            PaintCell{(head[1] & 0xFFFFFFu) | std::max(probe.colour >> 24, head[1] >> 24) << 24, 0,
                      metal[1], metal[1]};
    }
    std::copy_n(lanes, 4, ones);
    bool changed[4];
    for (int32_t k = 0; k < 4; ++k)
      changed[k] = watermix::DepositCell(&ones[k], head[k], metal[k], ramp[k], false);
    const PaintCell before[4] = {lanes[0], lanes[1], lanes[2], lanes[3]};
    if (watermix::DepositQuad(cells, head, metal, ramp)) {
      ++quads;
      for (int32_t k = 0; k < 4; ++k) {
        ASSERT_TRUE(changed[k]) << "round " << round << " cell " << k;
        ASSERT_EQ(lanes[k], ones[k])
            << "round " << round << " cell " << k << " from " << std::hex << before[k].colour
            << " head " << head[k] << " ramp " << ramp[k].falloff << "," << ramp[k].cover << ","
            << ramp[k].edge;
      }
    } else {
      ++refused;
      for (int32_t k = 0; k < 4; ++k) ASSERT_EQ(lanes[k], before[k]) << "round " << round;
      ASSERT_FALSE(changed[0] && changed[1] && changed[2] && changed[3]) << "round " << round;
    }
  }
  EXPECT_GT(quads, 50000);
  EXPECT_GT(refused, 0);
}

// Dabs over dry paper, a wet stripe and translucent paint, unscaled and scaled, at three
// dilutions: the layer is the same with the deposit four cells at a time or one by one.
TEST(WaterColourKernels, DepositLanesKeepTheDabs) {
  for (const float setting : {27.0f / 117.0f, 1.0f})
    for (const float dilution : {0.0f, 0.5f, 1.0f}) {
      uint64_t hashes[2] = {};
      for (const bool quads : {true, false}) {
        tooltest::ToolFakes fakes;
        toolbench::ToolBench bench(200, 200);
        bench.SetGrain(64, 11, 250);
        for (int32_t y = 0; y < 200; ++y)
          for (int32_t x = 60; x < 110; ++x)
            bench.PutCell(x, y,
                          PaintCell{(x < 85 ? 0xFF000000u : 0x7F000000u) | (0xC83018u - y), 0,
                                    static_cast<uint8_t>(x < 100 ? kPaintCellWet : 0),
                                    static_cast<uint8_t>(x)});
        watertest::WaterColourProbe tool;
        tool.FixSize(setting);
        (void)tool.SetProperty(kPropThinning, dilution);
        if (!quads) tool.DepositOneByOne();
        ASSERT_EQ(tool.LayStroke(bench, 9, 51.3f, 77.6f, 9.7f, 6.1f), kStatusHandled);
        hashes[quads ? 0 : 1] = bench.Hash();
      }
      EXPECT_EQ(hashes[0], hashes[1]) << "size setting " << setting << " dilution " << dilution;
    }
}
#endif

// A pair of head rows' colours eight positions at a time against one at a time: random heads
// with clear, opaque and equal-alpha runs, every width the head takes, positions from outside
// one side to past the other, every fraction across at some position, and fractions down from
// 0 to 255.
TEST(WaterColourKernels, PairColoursMatchOneByOne) {
  if (!waterwide::Available()) GTEST_SKIP() << "no 256-bit lanes on this processor";
  std::vector<PaintCell> head(static_cast<size_t>(kWaterHeadSide) * kWaterHeadSide);
  uint64_t seed = 123;
  for (size_t k = 0; k < head.size(); ++k) {
    const uint32_t r = watertest::NextRandom(&seed);
    const uint32_t alpha = k % 13 < 5 ? 153u : k % 13 == 5 ? 0u : k % 13 == 6 ? 255u : r >> 24;
    head[k].colour = (r & 0xFFFFFFu) | alpha << 24;
  }
  std::vector<int64_t> positions;
  for (int32_t k = -5 * 256; k < 82 * 256; k += 37) positions.push_back(int64_t{k} << 8);
  for (int32_t k = 0; k < 300; ++k)
    positions.push_back(static_cast<int64_t>(watertest::NextRandom(&seed) % (90u << 16)) -
                        (5 << 16));
  for (const IRect rect : {IRect{1, 1, 79, 79}, IRect{30, 30, 40, 40}, IRect{5, 9, 12, 70}})
    for (const int32_t fy : {0, 1, 128, 254, 255})
      for (int32_t row = -2; row < rect.bottom - rect.top + 1; row += 3) {
        watermix::HeadRowPair pair;
        pair.Set(head.data(), kWaterHeadSide, rect, (int64_t{row} << 16) | (fy << 8));
        std::vector<uint32_t> ours(positions.size());
        for (const size_t count : {positions.size(), size_t{13}, size_t{3}}) {
          waterwide::PairColours(pair.Top(), pair.Bottom(), pair.Width(), pair.FractionDown(),
                                 positions.data(), static_cast<int32_t>(count), ours.data());
          for (size_t k = 0; k < count; ++k)
            ASSERT_EQ(ours[k], pair.At(positions[k]))
                << std::hex << "position " << positions[k] << std::dec << " row " << row << " fy "
                << fy << " width " << pair.Width();
        }
      }
}

// Strokes across wet and dry patches, clear and single-unit paint, tile edges and the canvas's
// edge, with the 256-bit lanes and without: the same layer, at one-to-one and scaled heads, in
// plain and flat mode, at full pickup, none and the default.
TEST(WaterColourKernels, WideLanesKeepTheDabs) {
  for (const float setting : {27.0f / 117.0f, 70.0f / 117.0f, 1.0f})
    for (const bool flat : {false, true})
      for (const float resist : {0.0f, 0.5f, 1.0f}) {
        uint64_t hashes[2] = {};
        for (const bool wide : {true, false}) {
          tooltest::ToolFakes fakes;
          toolbench::ToolBench bench(300, 200);
          bench.SetGrain(64, 7, 200);
          watertest::PaintPatchyLayer(bench, 100, 300, 200, 3, 5, true);
          watertest::WaterColourProbe tool;
          tool.FixSize(setting);
          (void)tool.SetProperty(kPropFlatWash, flat ? 1.0f : 0.0f);
          (void)tool.SetProperty(kPropPickupResist, resist);
          if (!wide) tool.NarrowLanesOnly();
          ASSERT_EQ(tool.LayStroke(bench, 12, 96.7f, 5.2f, 17.3f, 16.9f), kStatusHandled);
          hashes[wide ? 0 : 1] = bench.Hash();
        }
        EXPECT_EQ(hashes[0], hashes[1])
            << "size setting " << setting << " flat " << flat << " resist " << resist;
      }
}

// The scaled head's colour from a row pair copied once against the corner-by-corner read:
// random heads with clear, opaque and equal-alpha runs, rectangles of several widths placed
// anywhere in the head, heights and positions from outside one side to past the other, and
// heights visited again after others so a kept pair is reused.
TEST(WaterColourKernels, HeadRowPairMatchesTheCornerReads) {
  std::vector<PaintCell> head(static_cast<size_t>(kWaterHeadSide) * kWaterHeadSide);
  uint64_t seed = 77;
  for (size_t k = 0; k < head.size(); ++k) {
    const uint32_t r = watertest::NextRandom(&seed);
    const uint32_t alpha = k % 5 == 0 ? 0u : k % 5 == 1 ? 255u : k % 5 == 2 ? 153u : r >> 24;
    head[k] = PaintCell{(r & 0xFFFFFFu) | alpha << 24, 0, 0, static_cast<uint8_t>(r)};
  }
  const IRect rects[] = {
      {0, 0, 80, 80}, {1, 1, 79, 79}, {30, 30, 50, 50}, {39, 39, 41, 41}, {7, 20, 68, 22}};
  for (const IRect& rect : rects) {
    watermix::HeadRowPair pair;
    ASSERT_TRUE(pair.Fits(rect));
    const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
    for (int32_t pass = 0; pass < 2; ++pass)
      for (int64_t y = -(int64_t{3} << 16); y <= int64_t{h + 2} << 16;
           y += 0x9C3B + pass * 0x1111) {
        pair.Set(head.data(), kWaterHeadSide, rect, y);
        for (int64_t x = -(int64_t{4} << 16); x <= int64_t{w + 3} << 16; x += 0x3A51)
          ASSERT_EQ(pair.At(x),
                    watermix::HeadColourBilinear(head.data(), kWaterHeadSide, rect, x, y))
              << "rect " << rect.left << "," << rect.top << " at " << x << "," << y;
      }
  }
}

// A pooled dab whose first allocation fails is abandoned before it paints: the layer, the
// stroke length and both grain ranges stay as they were, though the ranges move on before the
// grain is measured beside the mask.
TEST(WaterColourKernels, AbandonedDabKeepsTheGrainRanges) {
  for (const int32_t workers : {2, 3, 8}) {
    tooltest::ToolFakes fakes;
    toolbench::ThreadingScope threads(true, workers);
    toolbench::ToolBench bench(96, 96);
    bench.SetGrain(64, 5, 300);
    watertest::WaterColourProbe tool;
    tool.PoolEveryDab();
    tool.FixSize(0.3f);
    tool.Place(48.0f, 48.0f, 2);
    tool.Refill(bench);
    const int32_t current[2] = {5, 9}, previous[2] = {3, 7};
    std::copy_n(current, 2, tool.GrainRange());
    std::copy_n(previous, 2, tool.PreviousGrainRange());
    const uint64_t before = bench.Hash();
    gCStatus status;
    {
      ScopedAllocFailure failure(1, true);
      status = tool.LayOne(bench);
    }
    EXPECT_EQ(status, kStatusNoMemory) << workers;
    EXPECT_EQ(bench.Hash(), before) << workers;
    EXPECT_EQ(tool.GetStrokeLength(), 0.0f) << workers;
    EXPECT_TRUE(std::equal(current, current + 2, tool.GrainRange())) << workers;
    EXPECT_TRUE(std::equal(previous, previous + 2, tool.PreviousGrainRange())) << workers;
    // The next dab finds room and paints.
    EXPECT_EQ(tool.LayOne(bench), kStatusHandled) << workers;
    EXPECT_NE(bench.Hash(), before) << workers;
  }
}
