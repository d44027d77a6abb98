// The row drawing of the tracing image against the per-pixel walk it stands in for: every
// mode, flips, turns, zooms, image and view sides around the row pieces and the one-pixel
// images, partly transparent images, far-off starts, and bands drawn on 1, 3 and 8 workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "TracingTestSupport.h"
#include "engine/backbone/detail/TracingCompose.h"
#include "engine/backbone/detail/TracingDraw.h"
#include "engine/backbone/detail/TracingTurnedWide.h"
#include "engine/backbone/detail/TracingWideLanes.h"
#include "engine/backbone/detail/TracingWideRows.h"
#include "engine/layers/canvas/CCanvasDirtyRectUpdater.h"
#include "framework/core/WorkerJob.h"
#include "support/ImageFixtures.h"

namespace trace60ptest {
namespace {

using backbonetest::Ptr;
using tracingdraw::TurnedBand;
using tracingdraw::UnturnedBand;

// Opaque, or with a fading edge, fully clear pixels among them and alphas that differ between
// neighbours: the blends that take the per-pixel way.
std::unique_ptr<CImage> RowsImage(int32_t w, int32_t h, bool soft) {
  auto image = std::make_unique<CImage>(w, h);
  CImNav nav(image.get());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t p = trace60test::PatternPixel(x, y, w, h);
      // With soft, the pixels where x + 2y is a multiple of 5 get the alpha x * 37 % 256 and keep
      // their colour: (1, 2) gets 37, (5, 0) gets 185, and (7, 4) gets 3, since 259 wraps.
      if (soft && (x + 2 * y) % 5 == 0)
        p = (p & 0xFFFFFFu) | static_cast<uint32_t>(x * 37 % 256) << 24;
      // Comes after the alpha line so that the whole left column ends as 0, colour bytes included;
      // the line above alone would clear only the alpha there, and only in every fifth row.
      if (soft && x == 0) p = 0;
      nav.Row(y)[x] = p;
    }
  return image;
}

// A view to draw over: every colour and alpha byte varies.
std::unique_ptr<CImage> RowsView(int32_t w, int32_t h) {
  auto image = std::make_unique<CImage>(w, h);
  CImNav nav(image.get());
  // The seed depends on the size alone, so two views of the same size start out with the same
  // pixels. The comparisons of drawn bands use separate views for their two results and would fail
  // at blended pixels if the seed changed from call to call.
  std::mt19937 rng(static_cast<uint32_t>(w * 7919 + h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = static_cast<uint32_t>(rng());
  return image;
}

IPoint BandSize(const UnturnedBand& band) { return {band.width, band.rows}; }
IPoint BandSize(const TurnedBand& band) { return RectSize(band.rect); }

// One form drawn over a fresh view of the band's size.
template <typename Band>
std::vector<uint32_t> DrawBandForm(void (*form)(const TracingPixels&, uint32_t, const Band&,
                                                const CImNav&),
                                   const CImage& image, uint32_t strength, const Band& band) {
  const IPoint size = BandSize(band);
  std::unique_ptr<CImage> view = RowsView(size.x, size.y);
  form(TracingPixels(&image), strength, band, CImNav(view.get()));
  return fixtures::Read32(view.get());
}

// The row form with the widest loops the processor has, with the 256-bit loops at most, and
// with the 128-bit loops alone, each against the per-pixel walk; empty when all agree.
template <typename Band>
std::string Mismatch(void (*rows)(const TracingPixels&, uint32_t, const Band&, const CImNav&),
                     void (*perPixel)(const TracingPixels&, uint32_t, const Band&, const CImNav&),
                     const CImage& image, uint32_t strength, const Band& band) {
  const std::vector<uint32_t> reference = DrawBandForm(perPixel, image, strength, band);
  struct Lanes {
    bool widest, wide;
    const char* what;
  };
  std::string out;
  for (const Lanes& lanes :
       {Lanes{true, true, "the widest loops"}, Lanes{false, true, "the 256-bit loops"},
        Lanes{false, false, "the 128-bit loops"}}) {
    // Both switches are set on every pass, since they stay as the pass before left them; the
    // 256-bit pass needs the widest loops off but the wide ones on.
    tracingdraw::AllowWidestLanes(lanes.widest);
    tracingdraw::AllowWideLanes(lanes.wide);
    if (DrawBandForm(rows, image, strength, band) != reference)
      out += std::string("differs with ") + lanes.what + "; ";
  }
  // The switches outlive this call, so both are put back on for whatever draws next. The loop
  // above collects its findings rather than returning early, which keeps these lines from being
  // skipped.
  tracingdraw::AllowWidestLanes(true);
  tracingdraw::AllowWideLanes(true);
  return out;
}

std::string UnturnedMismatch(const CImage& image, uint32_t strength, const UnturnedBand& band) {
  return Mismatch(&tracingdraw::DrawUnturnedRows, &tracingdraw::DrawUnturnedPerPixel, image,
                  strength, band);
}

std::string TurnedMismatch(const CImage& image, uint32_t strength, const TurnedBand& band) {
  return Mismatch(&tracingdraw::DrawTurnedRows, &tracingdraw::DrawTurnedPerPixel, image, strength,
                  band);
}

struct RowsImageSize {
  int32_t w, h;
  bool soft;
};
// One pixel, one row, one column, odd sides, and wider than a row piece.
constexpr RowsImageSize kRowsImages[] = {{1, 1, false},  {2, 2, false},   {3, 5, false},
                                         {7, 1, false},  {1, 9, false},   {33, 21, false},
                                         {33, 21, true}, {300, 7, false}, {300, 7, true}};

struct RowsViewCase {
  const char* what;
  int32_t mode;
  float zoom;
  float scale;
  IPoint offset;
  bool flipH, flipV;
  int32_t VW, VH;
};
constexpr RowsViewCase kRowsViews[] = {
    {"stretched", 0, 1.0f, 1.0f, {0, 0}, false, false, 37, 23},
    {"inside fit, one pixel wide", 1, 1.0f, 1.0f, {0, 0}, false, false, 1, 9},
    {"inside fit, two row pieces and a tail", 1, 1.0f, 1.0f, {0, 0}, true, false, 517, 11},
    {"outside fit, flipped", 2, 1.0f, 1.0f, {0, 0}, true, true, 61, 40},
    {"plain, magnified", 3, 3.7f, 2.3f, {-3, 2}, false, false, 97, 31},
    {"plain, shrunk and pushed aside", 3, 0.4f, 0.1f, {40, -25}, false, true, 259, 17},
    {"plain, far off", 3, 1.0f, 1.0f, {5000, -7000}, true, false, 45, 12},
    {"tiles", 4, 1.0f, 1.3f, {0, 0}, false, false, 301, 19},
    {"tiles, flipped both ways", 4, 2.1f, 0.7f, {-11, 13}, true, true, 263, 21},
    {"tiles, tiny", 4, 0.05f, 0.1f, {1, 1}, false, false, 33, 9},
    {"tiles, huge", 4, 8.0f, 10.0f, {-100000, 3}, true, false, 129, 14},
};

TEST(TracingRowsTest, UnturnedRowsEqualThePerPixelWalkInEveryBand) {
  for (const RowsImageSize& size : kRowsImages) {
    const std::unique_ptr<CImage> image = RowsImage(size.w, size.h, size.soft);
    for (const RowsViewCase& c : kRowsViews) {
      SCOPED_TRACE(std::string(c.what) + ", image " + std::to_string(size.w) + " x " +
                   std::to_string(size.h) + (size.soft ? " soft" : ""));
      CTracingImageDef def;
      ASSERT_TRUE(def.SetScaleMode(c.mode));
      ASSERT_TRUE(def.SetScale(c.scale));
      def.offset = c.offset;
      const TracingMapping m = MapTracingToView(def, c.VW, c.VH, c.zoom, size.w, size.h);
      // The whole view in 1, 2, 3 and 8 row bands, and a piece off every edge.
      std::vector<IRect> rects;
      for (const int32_t n : {1, 2, 3, 8}) {
        // Rounded up, so at most n bands cover the view, and std::min cuts the last one short.
        // Nine rows with n = 8 give (9 + 7) / 8 = 2 rows a band: five bands, the last with one
        // row.
        const int32_t rows = (c.VH + n - 1) / n;
        for (int32_t top = 0; top < c.VH; top += rows)
          rects.push_back(IRect{0, top, c.VW, std::min(top + rows, c.VH)});
      }
      // The inset piece needs room for its borders: VW = 5 leaves only column 3 and VH = 3 leaves
      // only row 1, one pixel in all. Anything smaller would give an empty or reversed rect, as
      // with the view one pixel wide.
      if (c.VW > 4 && c.VH > 2) rects.push_back(IRect{3, 1, c.VW - 1, c.VH - 1});
      for (const IRect& r : rects) {
        UnturnedBand band;
        // The axes get the band's own start and end but the side of the whole view, which a flip
        // needs to mirror about the full width rather than about the band.
        band.ax = TracingBandAxis(m.x, r.left, r.right, c.VW, c.flipH, m.wrap, size.w);
        band.ay = TracingBandAxis(m.y, r.top, r.bottom, c.VH, c.flipV, m.wrap, size.h);
        band.wrap = m.wrap;
        band.width = r.right - r.left;
        band.rows = r.bottom - r.top;
        for (const uint32_t strength : {0u, 97u, 220u}) {
          ASSERT_EQ(UnturnedMismatch(*image, strength, band), "")
              << "band " << r.left << ", " << r.top << " - " << r.right << ", " << r.bottom
              << " strength " << strength;
        }
      }
    }
  }
}

TEST(TracingRowsTest, UnturnedRowsEqualThePerPixelWalkForExtremeSteps) {
  const std::unique_ptr<CImage> image = RowsImage(33, 21, false);
  // The wrapped cases keep their starts and steps from 0 to span - 1. Once positions wrap at the
  // span, a step of span - 1 amounts to one unit back: 0, span - 1, span - 2.
  const int64_t span = TracingSpan(33), spanY = TracingSpan(21);
  // The axes are given by hand, without a mapping: first the step per pixel, then the start, both
  // in units of 1/65536 image pixel. That reaches steps and starts that the mapped cases need not
  // produce.
  struct Case {
    const char* what;
    TracingAxis ax;
    TracingAxis ay;
    bool wrap;
  };
  // Leaping over the image starts 1000 pixels to the left and moves 40 pixels and 3 units a step,
  // so step 25 lands 75 units right of 0 and the next is already past the 33 columns. The large
  // steps of 2^33 from -2^40 reach 0 exactly at step 128, with their neighbours 131072 pixels
  // away. The row loops must find such single pixels in the middle of a row.
  const Case cases[] = {
      {"standing still inside", {0, 5 * 65536 + 77}, {0, 3 * 65536 + 200}, false},
      {"standing still on the border", {0, -65536 + 5}, {0, 20 * 65536 + 9}, false},
      {"creeping in from the left", {1, -65536 - 40}, {65535, -2 * 65536}, false},
      {"backwards across", {-70001, 40 * 65536}, {-65537, 22 * 65536 + 1}, false},
      {"one pixel a step", {65536, -3 * 65536}, {65536, 0}, false},
      {"leaping over the image", {40 * 65536 + 3, -1000 * 65536}, {7 * 65536, -65536}, false},
      {"far beyond, large steps", {int64_t{1} << 33, -(int64_t{1} << 40)}, {1, 0}, false},
      {"tiles standing still", {0, span - 1}, {0, spanY - 1}, true},
      {"tiles, the longest step", {span - 1, 0}, {spanY - 1, 5}, true},
      {"tiles, a step of one", {1, span - 300}, {1, spanY - 2}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Widths on both sides of 256 test the place where one row piece ends and the next begins; 600
    // gives two full runs of 256 and a tail of 88.
    for (const int32_t width : {1, 2, 5, 255, 256, 257, 600}) {
      UnturnedBand band{c.ax, c.ay, c.wrap, width, 5};
      ASSERT_EQ(UnturnedMismatch(*image, 150, band), "") << width;
    }
  }
}

struct RowsTurn {
  const char* what;
  double turns;
  double zoom;
  bool flipH, flipV;
  double shiftX, shiftY;  // of the view's centre from the canvas's, in canvas pixels
};
constexpr RowsTurn kRowsTurns[] = {
    {"slightly turned", 0.03, 1.0, false, false, 0.0, 0.0},
    {"quarter turn, magnified", 0.25, 3.1, false, false, 1.5, -2.0},
    {"turned and flipped", 0.37, 0.8, true, false, -4.0, 3.0},
    {"half turn, both flips", 0.5, 1.0, true, true, 0.0, 0.0},
    {"far out", 0.9, 0.004, false, true, 0.0, 0.0},
    {"beside the canvas", 0.1, 1.0, false, false, 500.0, -800.0},
};

// A walk back from the view onto the canvas, as a turned view gives it.
TurnedViewWalk RowsWalk(const RowsTurn& t, int32_t W, int32_t H, int32_t VW, int32_t VH) {
  // The angle is negative and the zoom divides because the walk runs from the view back to the
  // canvas. A quarter turn at zoom 3.1 gives c close to 0 and s = -0.3226, so a column to the
  // right moves v by -21141 units and a row down moves u by +21141.
  const double angle = -2.0 * 3.14159265358979323846 * t.turns;
  const double c = std::cos(angle) / t.zoom, s = std::sin(angle) / t.zoom;
  const double fx = t.flipH ? -1.0 : 1.0, fy = t.flipV ? -1.0 : 1.0;
  TurnedViewWalk walk;
  walk.ucol = std::llround(65536.0 * c * fx);
  walk.vcol = std::llround(65536.0 * s * fx);
  walk.urow = std::llround(-65536.0 * s * fy);
  walk.vrow = std::llround(65536.0 * c * fy);
  // Pixel centres lie on whole positions, hence the - 0.5: the middle of 37 columns is 18.0, of
  // 300 columns 149.5. The start goes back from there by VW / 2 columns and VH / 2 rows of the
  // rounded steps, so pixel (35, 21) of a 71 x 43 view lands exactly on the rounded centre.
  const double cu = (W / 2.0 - 0.5 + t.shiftX) * 65536.0, cv = (H / 2.0 - 0.5 + t.shiftY) * 65536.0;
  walk.u0 = std::llround(cu) - (VW / 2) * walk.ucol - (VH / 2) * walk.urow;
  walk.v0 = std::llround(cv) - (VW / 2) * walk.vcol - (VH / 2) * walk.vrow;
  return walk;
}

TEST(TracingRowsTest, TurnedRowsEqualThePerPixelWalk) {
  struct Canvas {
    int32_t W, H;
  };
  const Canvas canvases[] = {{1, 1}, {5, 3}, {37, 23}, {300, 40}};
  const int32_t VW = 71, VH = 43;
  for (const RowsImageSize& size : kRowsImages) {
    const std::unique_ptr<CImage> image = RowsImage(size.w, size.h, size.soft);
    for (const Canvas& canvas : canvases)
      for (const RowsTurn& t : kRowsTurns)
        for (int32_t mode = 0; mode <= kLastTracingScaleMode; ++mode) {
          SCOPED_TRACE(std::string(t.what) + ", mode " + std::to_string(mode) + ", canvas " +
                       std::to_string(canvas.W) + " x " + std::to_string(canvas.H) + ", image " +
                       std::to_string(size.w) + " x " + std::to_string(size.h) +
                       (size.soft ? " soft" : ""));
          CTracingImageDef def;
          ASSERT_TRUE(def.SetScaleMode(mode));
          ASSERT_TRUE(def.SetScale(mode == 4 ? 0.37f : 1.9f));
          def.offset = IPoint{-3, 4};
          TurnedBand band;
          band.mapping = MapTracingToCanvas(def, canvas.W, canvas.H, size.w, size.h);
          band.walk = RowsWalk(t, canvas.W, canvas.H, VW, VH);
          band.W = canvas.W;
          band.H = canvas.H;
          for (const IRect& r : {IRect{0, 0, VW, VH}, IRect{13, 7, 50, 30}, IRect{0, 20, VW, 21}}) {
            // Only the rect changes from band to band. The walk still starts at the view's pixel
            // (0, 0), so the drawing has to advance it to the rect's corner itself.
            band.rect = r;
            ASSERT_EQ(TurnedMismatch(*image, 220, band), "")
                << "band " << r.left << ", " << r.top << " - " << r.right << ", " << r.bottom;
          }
        }
  }
}

// Rows long enough to run on across several strips, the image crossed and left mid-group,
// tiles wrapping inside a group, and walks whose positions leave 31 bits.
TEST(TracingRowsTest, LongTurnedRowsEqualThePerPixelWalk) {
  struct Case {
    const char* what;
    int32_t mode;
    float scale;
    IPoint offset;
    RowsImageSize image;
    RowsTurn turn;
  };
  // An offset of 200000 pixels is about 1.3e10 in units of 1/65536, well beyond 2^31, while the
  // 7000 in kRowsViews still fits. The turns are picked by index, so reordering kRowsTurns changes
  // what these cases draw.
  const Case cases[] = {
      {"inside fit, slightly turned", 1, 1.0f, {0, 0}, {700, 500, false}, kRowsTurns[0]},
      {"inside fit, soft, quarter turn", 1, 1.0f, {0, 0}, {301, 203, true}, kRowsTurns[1]},
      {"outside fit, flipped", 2, 1.0f, {0, 0}, {97, 211, false}, kRowsTurns[2]},
      {"plain, half turn", 3, 0.37f, {-40, 17}, {300, 7, false}, kRowsTurns[3]},
      {"plain, far off", 3, 1.0f, {200000, -150000}, {33, 21, false}, kRowsTurns[0]},
      {"plain, shrunk far out", 3, 0.1f, {0, 0}, {33, 21, false}, kRowsTurns[4]},
      {"plain, soft, magnified over the whole view",
       3,
       2.3f,
       {-40, -25},
       {400, 150, true},
       kRowsTurns[3]},
      {"tiles, wrapping inside groups", 4, 1.9f, {5, -3}, {37, 29, false}, kRowsTurns[0]},
      {"tiles, soft, flipped", 4, 0.37f, {-11, 13}, {33, 21, true}, kRowsTurns[3]},
      {"tiles, one pixel", 4, 1.0f, {0, 0}, {1, 1, false}, kRowsTurns[2]},
      {"tiles, too wide for the lanes", 4, 0.5f, {0, 0}, {20000, 2, false}, kRowsTurns[0]},
      {"tiles, magnified far", 4, 10.0f, {-100000, 3}, {31, 17, false}, kRowsTurns[1]},
  };
  const int32_t W = 611, H = 283, VW = 533, VH = 37;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::unique_ptr<CImage> image = RowsImage(c.image.w, c.image.h, c.image.soft);
    CTracingImageDef def;
    ASSERT_TRUE(def.SetScaleMode(c.mode));
    ASSERT_TRUE(def.SetScale(c.scale));
    def.offset = c.offset;
    TurnedBand band;
    band.mapping = MapTracingToCanvas(def, W, H, c.image.w, c.image.h);
    band.walk = RowsWalk(c.turn, W, H, VW, VH);
    band.W = W;
    band.H = H;
    // The whole view, a band starting at an odd column, and one row.
    for (const IRect& r : {IRect{0, 0, VW, VH}, IRect{7, 3, 520, 30}, IRect{1, 18, VW, 19}}) {
      band.rect = r;
      ASSERT_EQ(TurnedMismatch(*image, 171, band), "")
          << "band " << r.left << ", " << r.top << " - " << r.right << ", " << r.bottom;
    }
  }
}

#if defined(__SSE2__)
TEST(TracingRowsTest, TheOneProductMixEqualsTheTwoProductMixForEveryChannelAndWeight) {
  // Eight weights a register, every pair of channels against them.
  for (int32_t f0 = 0; f0 <= 256; f0 += 8) {
    alignas(16) int16_t weights[8];
    // Weights run from 0 to 256 inclusive, 257 values, so the last pass starts at 256 and the
    // clamp fills all eight lanes with it.
    for (int32_t k = 0; k < 8; ++k) weights[k] = static_cast<int16_t>(std::min(f0 + k, 256));
    const __m128i f = _mm_load_si128(reinterpret_cast<const __m128i*>(weights));
    for (int32_t p = 0; p < 256; ++p) {
      const __m128i pl = _mm_set1_epi16(static_cast<int16_t>(p));
      for (int32_t q = 0; q < 256; ++q) {
        const __m128i ql = _mm_set1_epi16(static_cast<int16_t>(q));
        const __m128i a = tracingdraw::MixLanes(pl, ql, f);
        const __m128i b = tracingdraw::MixLanesOneProduct(pl, ql, f);
        // The mask has one bit per byte, so 0xFFFF means that all eight 16-bit lanes agree. The
        // message names the first weight of the register; the one that differs lies between f0 and
        // f0 + 7.
        ASSERT_EQ(_mm_movemask_epi8(_mm_cmpeq_epi16(a, b)), 0xFFFF) << p << ", " << q << ", " << f0;
      }
    }
  }
}
#endif

#if defined(KV_TRACING_WIDE)
// Every pair of channels and every weight (sixteen weights a register) through the
// high-product forms and through the integer sums they replace: the mix itself, and an
// opaque sample over white mixed into the view. Answers the first difference, or "".
KV_WIDE std::string HighProductMismatch() {
  for (int32_t f0 = 0; f0 <= 256; f0 += 16) {
    alignas(32) int16_t weights[16];
    for (int32_t k = 0; k < 16; ++k) weights[k] = static_cast<int16_t>(std::min(f0 + k, 256));
    // MixBy and OverOpaqueBy take the weights in the form NegativeWeight gives them, not as they
    // are; the plain ones stay in weights for the scalar check.
    const __m256i f = tracingdraw::wide::NegativeWeight(
        _mm256_load_si256(reinterpret_cast<const __m256i*>(weights)));
    for (uint32_t p = 0; p < 256; ++p) {
      const __m256i pl = _mm256_set1_epi16(static_cast<int16_t>(p));
      for (uint32_t q = 0; q < 256; ++q) {
        const __m256i ql = _mm256_set1_epi16(static_cast<int16_t>(q));
        alignas(32) uint16_t mixed[16], over[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(mixed), tracingdraw::wide::MixBy(pl, ql, f));
        // q as the blended sample, p as the view.
        _mm256_store_si256(reinterpret_cast<__m256i*>(over),
                           tracingdraw::wide::OverOpaqueBy(ql, pl, f));
        for (uint32_t k = 0; k < 16; ++k) {
          const auto w = static_cast<uint32_t>(weights[k]);
          // The opaque sample over white, worked out from its distance to 255; the 127 rounds to
          // the nearest, with halves going down. For q = 255 the product is 0 and 127 >> 8 is 0,
          // so white stays 255 whatever the opaque weight is.
          const uint32_t white = 255u - (((255u - q) * tracingdraw::kOpaqueWeight + 127u) >> 8);
          if (mixed[k] != tracingdraw::Mix(p, q, w) || over[k] != tracingdraw::Mix(p, white, w))
            return "channels " + std::to_string(p) + ", " + std::to_string(q) + ", weight " +
                   std::to_string(w);
        }
      }
    }
  }
  return "";
}

TEST(TracingRowsTest, TheHighProductMixEqualsTheMixForEveryChannelAndWeight) {
  __builtin_cpu_init();
  // Having the wide loops compiled in says nothing about the processor the test runs on. The skip
  // leaves the test at once, before an AVX2 instruction could stop the program.
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "the processor has no AVX2";
  EXPECT_EQ(HighProductMismatch(), "");
}
#endif

// Draws through the tracing manager instead of calling the row forms: Banded splits the view and
// draws on workers, while PerPixel builds one band from the canvas and the definition. Both read
// the live canvas and tracing, so neither may change between the two calls.
class TracingRowsStandTest : public trace60test::TracingStand {
 protected:
  // One band's work. The pointers are borrowed, so the image, and the job itself, must last until
  // the group's Wait returns.
  struct Job {
    const CTracingManager* tracing;
    CImage* target;
    IRect band;
    bool turned;
  };
  static uint32_t DrawJob(void* object, uint64_t) {
    auto* job = static_cast<Job*>(object);
    // The nav spans just this band, so workers that draw different bands into one image write to
    // separate pixels.
    const CImNav nav(job->target, &job->band);
    return job->turned ? job->tracing->DrawOverlayTransformed(job->band, nav)
                       : job->tracing->DrawOverlay(job->band, nav);
  }
  // The manager's drawing over the bands a repaint on n workers splits the view into, the
  // bands drawn side by side.
  std::vector<uint32_t> Banded(int32_t n, bool turned, int32_t VW, int32_t VH) {
    trace60test::WorkerScope workers(n);
    std::unique_ptr<CImage> drawn = RowsView(VW, VH);
    IRect bands[CCanvasDirtyRectUpdater::kMaxBandJobs];
    int32_t count = CCanvasDirtyRectUpdater::SplitBands(IRect{0, 0, VW, VH}, 1, n, bands);
    // A count of 0 means that the view was not split, which is answered by drawing it as one band.
    if (count == 0) {
      bands[0] = IRect{0, 0, VW, VH};
      count = 1;
    }
    Job jobs[CCanvasDirtyRectUpdater::kMaxBandJobs];
    WorkerJob group;
    group.Init();
    for (int32_t i = 0; i < count; ++i) {
      jobs[i] = Job{&Tracing(), drawn.get(), bands[i], turned};
      // A non-zero answer means that the job was not queued, so this thread draws the band;
      // otherwise its pixels would keep the starting view.
      if (group.Queue(&DrawJob, &jobs[i], 0) != 0) {
        EXPECT_EQ(DrawJob(&jobs[i], 0), 0u);
      }
    }
    // Reading the image or leaving the function before this returns would race with workers that
    // still hold pointers into jobs and drawn.
    group.Wait();
    group.Destroy();
    return fixtures::Read32(drawn.get());
  }
  // The per-pixel walk over the whole view in one piece.
  std::vector<uint32_t> PerPixel(bool turned, int32_t VW, int32_t VH) {
    std::unique_ptr<CImage> drawn = RowsView(VW, VH);
    const CImNav nav(drawn.get());
    const TracingPixels image(Tracing().GetImage());
    const CTracingImageDef& def = Tracing().GetDefinition();
    CCanvas* canvas = Canvas();
    // A turned view maps the image onto the canvas and walks back from each view pixel; an upright
    // one maps it straight onto the view, with the zoom and flips taken from the canvas.
    if (turned) {
      TurnedBand band;
      band.W = canvas->GetWidth();
      band.H = canvas->GetHeight();
      band.mapping = MapTracingToCanvas(def, band.W, band.H, image.width, image.height);
      band.walk = WalkTurnedView(*canvas);
      band.rect = IRect{0, 0, VW, VH};
      tracingdraw::DrawTurnedPerPixel(image, def.Strength(), band, nav);
    } else {
      const TracingMapping m =
          MapTracingToView(def, VW, VH, canvas->GetZoom(), image.width, image.height);
      UnturnedBand band;
      band.ax =
          TracingBandAxis(m.x, 0, VW, VW, canvas->GetFlipHorizontal() != 0, m.wrap, image.width);
      band.ay =
          TracingBandAxis(m.y, 0, VH, VH, canvas->GetFlipVertical() != 0, m.wrap, image.height);
      band.wrap = m.wrap;
      band.width = VW;
      band.rows = VH;
      tracingdraw::DrawUnturnedPerPixel(image, def.Strength(), band, nav);
    }
    return fixtures::Read32(drawn.get());
  }
};

TEST_F(TracingRowsStandTest, TheManagersBandsOnAnyWorkerCountEqualThePerPixelWalk) {
  MakePainting(150, 110, {10, 8}, {200, 150});
  struct Case {
    const char* what;
    float zoom;
    float turns;
    bool flipH, flipV;
  };
  const Case cases[] = {
      {"plain", 1.0f, 0.0f, false, false},
      {"zoomed, flipped across", 1.3f, 0.0f, true, false},
      {"shrunk, flipped both ways", 0.7f, 0.0f, true, true},
      {"turned", 0.9f, 0.1f, false, false},
      {"turned and flipped", 1.6f, 0.3f, true, true},
  };
  for (int32_t mode = 0; mode <= kLastTracingScaleMode; ++mode) {
    // Takes the last mode's image away before Show hands over a new one, whose ownership release()
    // gives up here.
    Tracing().SetImage(nullptr);
    Show(RowsImage(33, 21, mode == 2).release(), mode, 0.9f);
    float scale = 1.7f;
    ASSERT_EQ(Send(tracingmsg::kScale, Ptr(&scale)), 0);
    IPoint offset{-7, 5};
    ASSERT_EQ(Send(tracingmsg::kOffset, Ptr(&offset)), 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", mode " + std::to_string(mode));
      Place(c.zoom, c.turns, {10, 8}, c.flipH, c.flipV);
      const bool turned = c.turns != 0.0f;
      // Upright, the drawn area is as large as the canvas's view rect, which Place has just set;
      // turned, it is the whole view.
      const IRect shown = Canvas()->GetViewRect();
      const int32_t VW = turned ? view.GetWidth() : shown.right - shown.left;
      const int32_t VH = turned ? view.GetHeight() : shown.bottom - shown.top;
      const std::vector<uint32_t> reference = PerPixel(turned, VW, VH);
      for (const int32_t n : {1, 2, 3, 8}) EXPECT_EQ(Banded(n, turned, VW, VH), reference) << n;
    }
  }
}

}  // namespace
}  // namespace trace60ptest
