// The outline's drawings visit only the runs of each row their band can reach: they must paint
// exactly what a test of every pixel of the view paints, pixel for pixel, whatever the shape's
// size, turn, sub-pixel centre or clip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineKept.h"
#include "app/cursor/detail/OutlineRows.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/SinCosTable.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace outlinerows {
namespace {

constexpr int32_t kSide = 360;

// A painting of many colours, so any pixel lit twice or not at all shows.
void FillPattern(CImNav& nav, int32_t width = kSide, int32_t height = kSide) {
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      nav.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) << 16 |
                      static_cast<uint32_t>((x * 5) & 0xFF) << 8 |
                      static_cast<uint32_t>((y * 11) & 0xFF);
}

struct Pair {
  explicit Pair(int32_t w = kSide, int32_t h = kSide)
      : width(w), height(h), drawn(w, h), scanned(w, h), drawnNav(&drawn), scannedNav(&scanned) {
    FillPattern(drawnNav, w, h);
    FillPattern(scannedNav, w, h);
    (void)lights.InstallDefaultLights();
    paint.image = &drawnNav;
    paint.area = IRect{0, 0, w, h};
    paint.renderer = &lights;
  }
  bool InClip(int32_t x, int32_t y) const {
    return x >= paint.area.left && x < paint.area.right && y >= paint.area.top &&
           y < paint.area.bottom;
  }
  // The scan's pixel, in the outline's style.
  void Scanned(int32_t x, int32_t y, float d, FPoint u) {
    uint32_t& px = scannedNav.Row(y)[x];
    px = OutlinePixel(px, d, u, &lights, nullptr);
  }
  // Where the two differ first; -1 when they agree, with `lit` the pixels either changed.
  int64_t FirstDifference(int32_t* lit) {
    CImage plain(width, height);
    CImNav plainNav(&plain);
    FillPattern(plainNav, width, height);
    *lit = 0;
    int64_t first = -1;
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        if (drawnNav.Row(y)[x] != plainNav.Row(y)[x]) ++*lit;
        if (first < 0 && drawnNav.Row(y)[x] != scannedNav.Row(y)[x])
          first = static_cast<int64_t>(y) * width + x;
      }
    return first;
  }
  int32_t width, height;
  CImage drawn, scanned;
  CImNav drawnNav, scannedNav;
  CKV3Renderer lights;
  OutlinePaint paint;
};

CursorOutlineRecord RecordAt(FPoint c, int32_t tool, float r, float r2, float angle, float tilt) {
  CursorOutlineRecord record;
  record.pen = PenState{c.x, c.y, 1.0f, tilt, 0.0f, 0u, 0.0f, 1.0f};
  record.toolId = tool;
  record.radius = r;
  record.radius2 = r2;
  record.angle = angle;
  return record;
}

void ExpectSame(Pair& pair, int32_t atLeast) {
  int32_t lit = 0;
  const int64_t at = pair.FirstDifference(&lit);
  EXPECT_EQ(at, -1) << "first at (" << at % pair.width << ", " << at / pair.width << ")";
  EXPECT_GE(lit, atLeast);
}

// Lights besides the standard two: some with no y in their direction (the same either side of
// a row), one of them without shine, and one from below.
void AddUnevenLights(CKV3Renderer& lights) {
  ASSERT_EQ(
      lights.AddLight(CKV3Renderer::Light(0xFFFFFFFFu, FVector3{0.6f, 0.0f, 0.8f}, 30u, 600u)),
      kStatusOk);
  ASSERT_EQ(lights.AddLight(CKV3Renderer::Light(0xC0FFFFFFu, FVector3{0.7f, 0.0f, -0.2f}, 10u, 0u)),
            kStatusOk);
  ASSERT_EQ(
      lights.AddLight(CKV3Renderer::Light(0x90FFFFFFu, FVector3{0.1f, -0.7f, 0.7f}, 80u, 400u)),
      kStatusOk);
}

TEST(OutlineRows, RingsPaintWhatAWholeViewScanPaints) {
  struct Row {
    float cx, cy, r;
    IRect clip;
    bool moreLights;
  };
  const IRect all{0, 0, kSide, kSide};
  // Centres on a whole or half row, where the rows either side mirror each other, with clips
  // and view edges that leave some rows without their mirror.
  const Row rows[] = {
      {180.0f, 180.0f, 100.0f, all, false},
      {180.5f, 179.25f, 37.3f, all, false},
      {10.0f, 15.5f, 60.0f, all, false},
      {180.2f, 180.7f, 8.0f, all, false},
      {180.0f, 180.0f, 1.5f, all, false},
      {200.75f, 150.1f, 170.0f, IRect{40, 30, 300, 200}, false},
      {-20.0f, 340.0f, 90.0f, all, false},
      {180.0f, 180.0f, 2.25f, all, false},
      {180.0f, 180.0f, 100.0f, IRect{0, 100, kSide, 230}, false},
      {150.5f, 200.5f, 63.0f, all, false},
      {180.25f, 20.0f, 60.0f, all, false},
      {173.6f, 300.0f, 90.0f, IRect{10, 250, 350, kSide}, false},
      {100.0f, 0.5f, 40.0f, all, false},
      {181.0f, 181.0f, 0.5f, all, false},
      {180.0f, 180.0f, 100.0f, IRect{0, 0, kSide, 180}, false},
      {180.0f, 180.0f, 100.0f, all, true},
      {163.3f, 171.5f, 77.0f, IRect{20, 150, 340, 210}, true},
      {163.3f, 171.7f, 77.0f, all, true},
      // The centre above the clip, below it, on a half row with the clip cutting either side
      // unevenly, and the clip holding the centre row alone.
      {180.0f, 60.0f, 100.0f, IRect{0, 120, kSide, 300}, false},
      {180.0f, 300.0f, 100.0f, IRect{0, 100, kSide, 250}, false},
      {170.0f, 190.5f, 110.0f, IRect{30, 120, 330, 300}, false},
      {180.0f, 180.0f, 100.0f, IRect{0, 180, kSide, 181}, false},
      {180.0f, 180.0f, 100.0f, IRect{70, 179, 300, 182}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.cx << "," << row.cy << " r " << row.r
                                    << (row.moreLights ? ", more lights" : ""));
    Pair pair;
    if (row.moreLights) AddUnevenLights(pair.lights);
    pair.paint.area = row.clip;
    DrawRing(pair.paint, FPoint{row.cx, row.cy}, row.r);
    const float lo = std::max(row.r - kOutlineHalfBand, 0.0f), hi = row.r + kOutlineHalfBand;
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        const float dx = static_cast<float>(x) - row.cx, dy = static_cast<float>(y) - row.cy;
        const float d2 = dx * dx + dy * dy;
        if (!pair.InClip(x, y) || d2 < lo * lo || d2 > hi * hi) continue;
        const float dist = std::sqrt(d2);
        if (dist > 0.0f) pair.Scanned(x, y, dist - row.r, FPoint{dx / dist, dy / dist});
      }
    const bool fewRows = row.clip.bottom - row.clip.top < 4;
    ExpectSame(pair, row.r >= 8.0f && !fewRows ? 40 : 1);
  }
}

// Rows of a ring so large that one row holds more columns than its batches of columns (the
// view wider than them), with one run or two, clipped or not, its centre off and on a row,
// drawn alone or through a kept band.
TEST(OutlineRows, RowsLongerThanTheirBatchesPaintWhatAWholeViewScanPaints) {
  struct Row {
    float cx, cy, r;
    int32_t width, height;
    IRect clip;
    bool kept;
  };
  const Row rows[] = {
      {700.4f, 12024.3f, 12000.0f, 1400, 48, IRect{0, 0, 1400, 48}, false},
      {700.0f, 12024.0f, 12000.0f, 1400, 48, IRect{0, 0, 1400, 48}, false},
      {700.4f, 12024.3f, 12000.0f, 1400, 48, IRect{0, 0, 1400, 48}, true},
      {700.4f, 12024.3f, 12000.0f, 1400, 48, IRect{130, 10, 1291, 40}, false},
      {650.2f, 10020.6f, 10000.0f, 1300, 40, IRect{0, 0, 1300, 40}, false},
      {650.2f, 10020.6f, 10000.0f, 1300, 40, IRect{0, 0, 1300, 40}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << row.cx << "," << row.cy << " r " << row.r << (row.kept ? ", kept" : ""));
    Pair pair(row.width, row.height);
    OutlineKept kept;
    if (row.kept) {
      // Asked for in an earlier repaint (drawn elsewhere), so this one makes the kept band.
      CImage elsewhere(row.width, row.height);
      CImNav elsewhereNav(&elsewhere);
      OutlinePaint earlier = pair.paint;
      earlier.image = &elsewhereNav;
      earlier.kept = &kept;
      earlier.frame = 1u;
      DrawRing(earlier, FPoint{row.cx, row.cy}, row.r);
      pair.paint.kept = &kept;
      pair.paint.frame = 2u;
    }
    pair.paint.area = row.clip;
    DrawRing(pair.paint, FPoint{row.cx, row.cy}, row.r);
    if (row.kept) {
      EXPECT_GT(kept.Count(), 0);
    }
    const float lo = row.r - kOutlineHalfBand, hi = row.r + kOutlineHalfBand;
    int32_t widest = 0;
    for (int32_t y = 0; y < row.height; ++y) {
      int32_t band = 0;
      for (int32_t x = 0; x < row.width; ++x) {
        const float dx = static_cast<float>(x) - row.cx, dy = static_cast<float>(y) - row.cy;
        const float d2 = dx * dx + dy * dy;
        if (!pair.InClip(x, y) || d2 < lo * lo || d2 > hi * hi) continue;
        const float dist = std::sqrt(d2);
        pair.Scanned(x, y, dist - row.r, FPoint{dx / dist, dy / dist});
        ++band;
      }
      widest = std::max(widest, band);
    }
    EXPECT_GT(widest, 520);
    ExpectSame(pair, 1000);
  }
}

TEST(OutlineRows, EllipsesPaintWhatAWholeViewScanPaints) {
  struct Row {
    float cx, cy, r, r2, angle;
    bool minimum;
  };
  const Row rows[] = {
      {180.0f, 180.0f, 150.0f / 0.9f, 30.0f / 0.9f, 0.5235988f, true},
      {180.5f, 170.25f, 120.0f, 80.0f, 0.0f, true},
      {181.0f, 182.0f, 90.0f, 90.0f, 2.0f, true},
      {175.3f, 186.9f, 140.0f, 14.5f, 4.4f, true},   // near the tenth: the minimum
      {180.0f, 180.0f, 100.0f, 3.0f, 1.1f, true},    // the minimum lifts it to a tenth
      {180.0f, 180.0f, 60.0f, 120.0f, 0.8f, false},  // second axis longer: no band at all
      {30.0f, 40.0f, 150.0f, 60.0f, -0.7f, false},   // clipped by the view
      {180.0f, 180.0f, 110.0f, 10.0f, 0.3f, false},  // thin: the dashed rim
      {180.0f, 180.0f, 150.0f, 4.0f, 5.9f, false},   // thinner still
      {180.0f, 180.0f, 9.0f, 5.0f, 1.0f, true},      // no room for a hole
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.r << " x " << row.r2 << " at " << row.angle);
    Pair pair;
    const CursorOutlineRecord record =
        RecordAt(FPoint{row.cx, row.cy}, kToolOilPaint, row.r, row.r2, row.angle, 1.0f);
    DrawEllipseRing(pair.paint, record, row.minimum);
    float a = 0.0f, b = 0.0f;
    EllipseAxes(record, row.minimum, &a, &b);
    const bool dashed = row.r / row.r2 > 10.0f;
    const auto test = [&](int32_t x, int32_t y) {
      return TestEllipse(static_cast<float>(x) - row.cx, static_cast<float>(y) - row.cy, a, b,
                         row.angle, kOutlineHalfBand);
    };
    const float reach2 = (a + kOutlineHalfBand) * (a + kOutlineHalfBand);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        const EllipseBand t = test(x, y);
        if (!dashed) {
          const float dist = std::sqrt(t.dist2);
          if (t.inBand && dist > 0.0f)
            pair.Scanned(x, y, t.d,
                         FPoint{(static_cast<float>(x) - row.cx) / dist,
                                (static_cast<float>(y) - row.cy) / dist});
          continue;
        }
        if (t.dist2 > reach2 || !(t.dist2 < t.rho2)) continue;
        bool rim = false;
        for (int32_t ny = -1; ny <= 1; ++ny)
          for (int32_t nx = -1; nx <= 1; ++nx) {
            const EllipseBand n = test(x + nx, y + ny);
            if ((nx != 0 || ny != 0) && !(n.dist2 < n.rho2)) rim = true;
          }
        if (!rim) continue;
        const int32_t step = RoundHalfAway(std::fmod(t.phi, 6.2831855f) * a);
        pair.scannedNav.Row(y)[x] = (step & 4) != 0 ? 0xFF202020u : 0xFFB0B0B0u;
      }
    ExpectSame(pair, row.r2 > row.r ? 0 : 40);
  }
}

TEST(OutlineRows, AirbrushOutlinesPaintWhatAWholeViewScanPaints) {
  struct Row {
    float cx, cy, r, angle, tilt;
  };
  const Row rows[] = {
      {180.0f, 180.0f, 80.0f, 0.7f, 0.5f}, {180.5f, 175.25f, 60.0f, 0.0f, 1.0f},
      {170.0f, 190.0f, 90.0f, 3.9f, 0.3f}, {180.0f, 180.0f, 100.0f, 5.5f, 0.0f},
      {20.0f, 330.0f, 120.0f, 2.2f, 0.6f}, {180.0f, 180.0f, 2.0f, 1.0f, 0.5f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.r << " at " << row.angle << " tilt " << row.tilt);
    Pair pair;
    const CursorOutlineRecord record =
        RecordAt(FPoint{row.cx, row.cy}, kToolAirBrush, row.r, row.r, row.angle, row.tilt);
    FPoint shape[4];
    class Nowhere final : public OutlineInvalidator {
     public:
      void InvalidateRectF(const FRect&) override {}
    } nowhere;
    InvalidateAirbrushOutline(record, shape, nowhere);
    DrawAirbrushOutline(pair.paint, record, shape);
    float l = shape[0].x, t = shape[0].y, r = l, b = t;
    for (const FPoint& p : shape) {
      l = std::min(l, p.x);
      t = std::min(t, p.y);
      r = std::max(r, p.x);
      b = std::max(b, p.y);
    }
    const float big = 0.9f * row.r;
    float s = 0.0f, k = 1.0f;
    SinCosTable::Get().Lookup(row.angle, s, k);
    const float offset = 1.2f * (1.0f - row.tilt) * big, squash = 1.5f - 0.5f * row.tilt;
    const float stretch = 0.0625f * row.tilt + 0.9375f;
    const float lo = std::max(big - kOutlineHalfBand, 0.0f), hi = big + kOutlineHalfBand;
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        // The shape's box, as the drawing's own bound.
        if (x < std::floor(l) || x > std::ceil(r) || y < std::floor(t) || y > std::ceil(b))
          continue;
        const float px = row.cx - static_cast<float>(x), py = row.cy - static_cast<float>(y);
        const float along = px * s + py * k - offset;
        const float across = (px * k - py * s) * squash;
        const float d2 = along * along * stretch + across * across;
        if (d2 < lo * lo || d2 > hi * hi) continue;
        const float reach = std::sqrt(px * px + py * py);
        if (reach > 0.0f) pair.Scanned(x, y, std::sqrt(d2) - big, FPoint{-px / reach, -py / reach});
      }
    ExpectSame(pair, row.r >= 8.0f ? 40 : 0);
  }
}

// A clip's edge may cut a group of eight columns anywhere, and a clip narrower than a group
// leaves most of its lanes outside: rings and ellipses drawn tile by tile through uneven
// column tiles, and through single clips, paint what one test of every pixel paints, with and
// without a kept band being made.
TEST(OutlineRows, ColumnGroupsCutByClipsPaintAsTheWholeScan) {
  struct Shape {
    const char* name;
    bool ellipse;
    float cx, cy, r, r2, angle;
  };
  const Shape shapes[] = {
      {"ring", false, 180.0f, 180.0f, 100.0f, 0.0f, 0.0f},
      {"ring off the pixel grid", false, 171.37f, 188.61f, 63.2f, 0.0f, 0.0f},
      {"small ring", false, 180.5f, 180.5f, 8.0f, 0.0f, 0.0f},
      {"ring past the view's edges", false, 40.0f, 330.0f, 150.0f, 0.0f, 0.0f},
      {"ellipse 300 x 60 at 30 degrees", true, 180.0f, 180.0f, 150.0f / 0.9f, 30.0f / 0.9f,
       0.5235988f},
      {"ellipse turned back", true, 177.2f, 183.9f, 130.0f, 45.0f, -2.5f},
      {"ellipse near a circle", true, 180.0f, 180.0f, 100.0f, 96.0f, 1.2f},
      {"ellipse turned past two turns", true, 180.0f, 180.0f, 120.0f, 40.0f, 13.0f},
  };
  struct Clips {
    const char* name;
    std::vector<IRect> rects;
  };
  // Column tiles of uneven widths across the whole view, each a clip of its own.
  std::vector<IRect> tiles;
  const int32_t widths[] = {1, 2, 3, 5, 7, 8, 9, 13, 16, 4};
  for (int32_t x = 0, i = 0; x < kSide; x += widths[i % 10], ++i)
    tiles.push_back(IRect{x, 0, std::min(x + widths[i % 10], kSide), kSide});
  const Clips clipSets[] = {
      {"uneven column tiles", tiles},
      {"one column", {IRect{277, 0, 278, kSide}}},
      {"seven columns from an odd one", {IRect{83, 40, 90, 330}}},
      {"nine columns", {IRect{101, 0, 110, kSide}}},
      {"one row", {IRect{0, 95, kSide, 96}}},
      {"the whole view", {IRect{0, 0, kSide, kSide}}},
  };
  for (const Shape& shape : shapes)
    for (const Clips& clips : clipSets)
      for (const bool keeping : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << shape.name << ", " << clips.name << (keeping ? ", kept" : ""));
        Pair pair;
        const CursorOutlineRecord record = RecordAt(FPoint{shape.cx, shape.cy}, kToolOilPaint,
                                                    shape.r, shape.r2, shape.angle, 1.0f);
        OutlineKept kept;
        const auto draw = [&](OutlinePaint& paint, const IRect& clip, uint32_t frame) {
          paint.area = clip;
          paint.kept = keeping ? &kept : nullptr;
          paint.frame = frame;
          if (shape.ellipse)
            DrawEllipseRing(paint, record, true);
          else
            DrawRing(paint, FPoint{shape.cx, shape.cy}, shape.r);
        };
        if (keeping) {
          // Asked for in an earlier repaint (drawn elsewhere), so this one makes the kept band
          // and paints from it.
          CImage elsewhere(kSide, kSide);
          CImNav elsewhereNav(&elsewhere);
          OutlinePaint earlier = pair.paint;
          earlier.image = &elsewhereNav;
          draw(earlier, IRect{0, 0, kSide, kSide}, 1u);
          for (const IRect& clip : clips.rects) draw(pair.paint, clip, 2u);
        } else {
          for (const IRect& clip : clips.rects) draw(pair.paint, clip, 0u);
        }
        float a = 0.0f, b = 0.0f;
        EllipseAxes(record, true, &a, &b);
        const float lo = std::max(shape.r - kOutlineHalfBand, 0.0f);
        const float hi = shape.r + kOutlineHalfBand;
        int32_t band = 0;
        for (const IRect& clip : clips.rects)
          for (int32_t y = clip.top; y < clip.bottom; ++y)
            for (int32_t x = clip.left; x < clip.right; ++x) {
              const float dx = static_cast<float>(x) - shape.cx;
              const float dy = static_cast<float>(y) - shape.cy;
              float d = 0.0f, dist = 0.0f;
              if (shape.ellipse) {
                const EllipseBand t = TestEllipse(dx, dy, a, b, shape.angle, kOutlineHalfBand);
                if (!t.inBand) continue;
                d = t.d;
                dist = std::sqrt(t.dist2);
              } else {
                const float d2 = dx * dx + dy * dy;
                if (d2 < lo * lo || d2 > hi * hi) continue;
                dist = std::sqrt(d2);
                d = dist - shape.r;
              }
              if (!(dist > 0.0f)) continue;
              pair.Scanned(x, y, d, FPoint{dx / dist, dy / dist});
              ++band;
            }
        int32_t lit = 0;
        const int64_t at = pair.FirstDifference(&lit);
        EXPECT_EQ(at, -1) << "first at (" << at % kSide << ", " << at / kSide << ")";
        // The scan's band pixels that the blend leaves as they were are not counted as lit.
        EXPECT_LE(lit, band);
        if (clips.rects.size() > 1) {
          EXPECT_GT(band, 100);
        }
        // A clip that meets the band makes it kept.
        if (keeping && band > 0) {
          EXPECT_GT(kept.Count(), 0);
        }
      }
}

// Bright paint under strong lights spills over-lit channels into the others, transparent
// pixels shade to nothing, and every pixel of a batch is lit four at a time: all as the
// one-pixel style gives them.
TEST(OutlineRows, OverLitAndTransparentPixelsAsOneAtATime) {
  Pair pair;
  ASSERT_EQ(pair.lights.AddLight(
                CKV3Renderer::Light(0xFF000000u, FVector3{-0.3f, 0.2f, 1.0f}, 4u, 255u * 4u)),
            kStatusOk);
  ASSERT_EQ(pair.lights.AddLight(
                CKV3Renderer::Light(0xE0000000u, FVector3{0.5f, -0.4f, 0.8f}, 60u, 200u * 4u)),
            kStatusOk);
  uint32_t state = 99u;
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      state = state * 1664525u + 1013904223u;
      const uint32_t pick = state >> 29;
      const uint32_t colour = pick == 0   ? 0xFFFFFFFFu
                              : pick == 1 ? (state & 0x00FFFFFFu)
                              : pick == 2 ? 0xFFF0F0FFu
                                          : (0xFF000000u | (state >> 4));
      pair.drawnNav.Row(y)[x] = pair.scannedNav.Row(y)[x] = colour;
    }
  std::vector<uint32_t> painting(static_cast<size_t>(kSide) * kSide);
  for (int32_t y = 0; y < kSide; ++y)
    std::memcpy(painting.data() + static_cast<size_t>(y) * kSide, pair.drawnNav.Row(y),
                kSide * sizeof(uint32_t));
  // Off the pixel grid, and on a whole row where the rows either side are lit as mirrors.
  for (const FPoint c : {FPoint{180.3f, 179.6f}, FPoint{180.3f, 180.0f}}) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    for (int32_t y = 0; y < kSide; ++y) {
      std::memcpy(pair.drawnNav.Row(y), painting.data() + static_cast<size_t>(y) * kSide,
                  kSide * sizeof(uint32_t));
      std::memcpy(pair.scannedNav.Row(y), painting.data() + static_cast<size_t>(y) * kSide,
                  kSide * sizeof(uint32_t));
    }
    const float rr = 120.0f;
    DrawRing(pair.paint, c, rr);
    const float lo = rr - kOutlineHalfBand, hi = rr + kOutlineHalfBand;
    int32_t band = 0;
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x) {
        const float dx = static_cast<float>(x) - c.x, dy = static_cast<float>(y) - c.y;
        const float d2 = dx * dx + dy * dy;
        if (d2 < lo * lo || d2 > hi * hi) continue;
        const float dist = std::sqrt(d2);
        pair.Scanned(x, y, dist - rr, FPoint{dx / dist, dy / dist});
        ++band;
      }
    ASSERT_GT(band, 1000);
    for (int32_t y = 0; y < kSide; ++y)
      for (int32_t x = 0; x < kSide; ++x)
        ASSERT_EQ(pair.drawnNav.Row(y)[x], pair.scannedNav.Row(y)[x]) << x << "," << y;
  }
}

// The spans themselves: a circle's row runs against its own columns counted one by one.
TEST(OutlineRows, TheRunsHoldEveryColumnOfTheBandAndSkipTheHole) {
  struct Row {
    double dy, outer, inner;
    int32_t left, right;
  };
  const Row rows[] = {
      {0.0, 100.0, 64.0, -20, 20},  {9.0, 100.0, 64.0, -20, 20}, {9.9, 100.0, 64.0, -20, 20},
      {12.0, 100.0, 64.0, -20, 20}, {0.0, 100.0, 0.0, -20, 20},  {0.0, 100.0, 64.0, 3, 20},
      {5.0, 1e6, 9e5, -1200, 1200},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message()
                 << "dy " << row.dy << " band " << row.inner << ".." << row.outer);
    OutlineRowSpans spans;
    const OutlineRowQuadratic q = CircleRow(row.dy);
    OutlineBandColumns(q, row.outer, q, row.inner, 0.0, 0.0, row.left, row.right, &spans);
    ASSERT_LE(spans.count, 2);
    int32_t held = 0;
    for (int32_t x = row.left; x < row.right; ++x) {
      const double v = static_cast<double>(x) * x + row.dy * row.dy;
      bool in = false;
      for (int32_t k = 0; k < spans.count; ++k) {
        EXPECT_GE(spans.from[k], row.left);
        EXPECT_LE(spans.to[k], row.right);
        in = in || (x >= spans.from[k] && x < spans.to[k]);
      }
      if (v >= row.inner && v <= row.outer) {
        EXPECT_TRUE(in) << x;
      }
      held += in ? 1 : 0;
      // Deep in the hole or far outside, nothing is visited.
      if (v < row.inner * 0.5 || v > row.outer * 2.0 + 50.0) {
        EXPECT_FALSE(in) << x;
      }
    }
    if (row.dy * row.dy > row.outer + 4.0) {
      EXPECT_EQ(held, 0);
    }
  }
}

// The circle's own runs hold every column of the band at a sub-pixel centre, skip the hole,
// and visit no column beyond the one past each root (a wider margin costs the side runs a
// second group of lanes).
TEST(OutlineRows, TheCircleRunsHoldTheBandAndNoMoreThanItsRoots) {
  struct Row {
    double dy, outer, inner, centre;
    int32_t left, right;
  };
  const Row rows[] = {
      {0.0, 100.0, 64.0, 0.0, -20, 20},    {9.0, 100.0, 64.0, 0.25, -20, 20},
      {9.9, 100.0, 64.0, -0.5, -20, 20},   {12.0, 100.0, 64.0, 0.0, -20, 20},
      {0.0, 100.0, 0.0, 0.7, -20, 20},     {0.0, 100.0, 64.0, 0.0, 3, 20},
      {0.0, 100.0, 64.0, 0.0, -20, -9},    {8.0, 100.0, 64.0, 0.0, -20, 20},
      {5.0, 1e6, 9e5, 0.375, -1200, 1200}, {50.5, 10404.0, 9604.0, 100.4, -20, 240},
      {0.0, 1.0, 0.0, 0.0, -3, 3},         {0.0, 0.0, 0.0, 0.5, -3, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "dy " << row.dy << " band " << row.inner << ".." << row.outer
                                    << " centre " << row.centre);
    OutlineRowSpans spans;
    OutlineCircleColumns(row.dy, row.outer, row.inner, 0.0, row.centre, row.left, row.right,
                         &spans);
    ASSERT_LE(spans.count, 2);
    const double outerRoot = std::sqrt(std::max(row.outer - row.dy * row.dy, 0.0));
    const double innerRoot = std::sqrt(std::max(row.inner - row.dy * row.dy, 0.0));
    for (int32_t x = row.left; x < row.right; ++x) {
      const double X = static_cast<double>(x) - row.centre;
      const double v = X * X + row.dy * row.dy;
      bool in = false;
      for (int32_t k = 0; k < spans.count; ++k) {
        EXPECT_GE(spans.from[k], row.left);
        EXPECT_LE(spans.to[k], row.right);
        EXPECT_LT(spans.from[k], spans.to[k]);
        in = in || (x >= spans.from[k] && x < spans.to[k]);
      }
      if (v >= row.inner && v <= row.outer) {
        EXPECT_TRUE(in) << x;
      }
      // A visited column lies within a column of the band's roots either way.
      const double a = std::fabs(X);
      if (in) {
        EXPECT_LT(a, outerRoot + 1.0) << x;
        EXPECT_GT(a, innerRoot - 1.0) << x;
      }
    }
    if (row.dy * row.dy > row.outer) {
      EXPECT_EQ(spans.count, 0);
    }
  }
}

// The runs of four rows at a time are the one-row function's, run for run, over every row of
// rings of many sizes at sub-pixel centres, under clips that cut them, and for rows no ring has
// (beyond its reach, infinite or no number).
TEST(OutlineRows, FourRowsAtATimeGiveTheRunsOfOneRow) {
  struct Ring {
    double r, cy, centre;
    int32_t left, right;
  };
  const Ring rings[] = {
      {100.0, 384.0, 512.3, 0, 1024},  {100.0, 384.5, 512.0, 450, 600},
      {37.3, 17.25, 3.7, 0, 360},      {8.0, 180.7, 180.2, 0, 360},
      {2.25, 10.0, 10.0, 0, 40},       {1.5, 5.5, 5.5, 6, 7},
      {170.0, 150.1, 200.75, 40, 300}, {5000.0, 100.0, -4000.0, 0, 2000},
      {90.0, 340.0, -20.0, 0, 360},    {60.0, 30.0, 30.0, 30, 30},
  };
  for (const Ring& ring : rings) {
    SCOPED_TRACE(testing::Message() << "r " << ring.r << " at " << ring.centre << "," << ring.cy
                                    << " clip " << ring.left << ".." << ring.right);
    const double lo = std::max(ring.r - kOutlineHalfBand, 0.0), hi = ring.r + kOutlineHalfBand;
    const double outer = static_cast<double>(static_cast<float>(hi * hi));
    const double inner = static_cast<double>(static_cast<float>(lo * lo));
    const double slack = 4.0 + 1e-5 * outer;
    std::vector<double> dys;
    for (double y = std::floor(ring.cy - hi) - 3.0; y <= ring.cy + hi + 3.0; y += 1.0)
      dys.push_back(static_cast<double>(static_cast<float>(y) - static_cast<float>(ring.cy)));
    const double big = std::numeric_limits<double>::infinity();
    for (const double odd : {std::nan(""), big, -big, 1e300, -0.0}) dys.push_back(odd);
    const auto n = static_cast<int32_t>(dys.size());
    std::vector<OutlineRowBounds> bounds(dys.size());
    std::vector<OutlineRowSpans> one(dys.size());
    if (!OutlineCircleBoundsWide(dys.data(), n, outer, inner, slack, ring.centre, ring.left,
                                 ring.right, bounds.data()))
      GTEST_SKIP() << "this processor takes the rows one at a time";
    int32_t runs = 0;
    for (int32_t i = 0; i < n; ++i) {
      OutlineCircleColumns(dys[static_cast<size_t>(i)], outer, inner, slack, ring.centre, ring.left,
                           ring.right, &one[static_cast<size_t>(i)]);
      const OutlineRowBounds& four = bounds[static_cast<size_t>(i)];
      // The runs the bounds give, and the bounds' own order: a row's two runs lie apart.
      EXPECT_LE(four.from, four.holeFrom);
      EXPECT_LE(four.holeFrom, four.holeTo);
      EXPECT_LE(four.holeTo, four.to);
      OutlineRowSpans a;
      OutlineRowRuns(four.from, four.to, four.holeFrom, four.holeTo, &a);
      const OutlineRowSpans& b = one[static_cast<size_t>(i)];
      ASSERT_EQ(a.count, b.count) << "dy " << dys[static_cast<size_t>(i)];
      for (int32_t k = 0; k < a.count; ++k) {
        EXPECT_EQ(a.from[k], b.from[k]) << "dy " << dys[static_cast<size_t>(i)] << " run " << k;
        EXPECT_EQ(a.to[k], b.to[k]) << "dy " << dys[static_cast<size_t>(i)] << " run " << k;
      }
      runs += b.count;
    }
    if (ring.left < ring.right && ring.r > 3.0) {
      EXPECT_GT(runs, 8);
    }
  }
}

// The ring's directions from one division for both components are the two divisions' bits:
// every column and row offset of rings at many sub-pixel centres, and quotients of any size
// and sign.
TEST(OutlineRows, TheDirectionsFromOneDivisionAreTheDivisionsBitForBit) {
  std::vector<float> a1, a2, b;
  const float centres[] = {0.0f, 0.5f, 0.25f, 0.1f, 0.333f, 0.7071f, 0.9999f, 0.015625f};
  for (const float cx : centres)
    for (int32_t y = -420; y <= 420; y += 7)
      for (int32_t x = -420; x <= 420; ++x) {
        const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cx * 0.5f;
        const float root = std::sqrt(dx * dx + dy * dy);
        if (!(root > 0.0f)) continue;
        a1.push_back(dx);
        a2.push_back(dy);
        b.push_back(root);
      }
  uint32_t seed = 12345u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (int32_t i = 0; i < 200000; ++i) {
    const float root = std::ldexp(1.0f + next(), static_cast<int>(next() * 40.0f) - 20);
    a1.push_back(root * (2.0f * next() - 1.0f));
    a2.push_back(std::ldexp(1.0f + next(), static_cast<int>(next() * 40.0f) - 20) *
                 (next() < 0.5f ? -1.0f : 1.0f));
    b.push_back(root);
  }
  const int32_t n = static_cast<int32_t>(b.size());
  std::vector<float> q1(b.size()), q2(b.size());
  if (!OutlineQuotientsWide(a1.data(), a2.data(), b.data(), q1.data(), q2.data(), n))
    GTEST_SKIP() << "this processor takes the divisions";
  int32_t wrong = 0;
  for (int32_t i = 0; i < n; ++i) {
    const float e1 = a1[i] / b[i], e2 = a2[i] / b[i];
    if (std::memcmp(&q1[i], &e1, sizeof e1) != 0 || std::memcmp(&q2[i], &e2, sizeof e2) != 0) {
      if (++wrong <= 5)
        ADD_FAILURE() << a1[i] << " " << a2[i] << " / " << b[i] << ": " << q1[i] << " " << q2[i];
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The angle's fast lookup agrees with the table's own to the bit, within a turn either way
// and beyond.
TEST(OutlineRows, TheSineLookupIsTheTablesBitForBit) {
  const SinCosTable& table = SinCosTable::Get();
  const float edges[] = {0.0f,     -0.0f,      6.2831855f, -6.2831855f, 12.566371f,
                         -1e-30f,  6.2831850f, 12.56637f,  -12.56637f,  1e9f,
                         INFINITY, -INFINITY,  NAN,        3.1415927f,  -3.1415927f};
  const auto same = [&](float angle) {
    float s0 = 0.0f, k0 = 0.0f, s1 = 0.0f, k1 = 0.0f;
    table.Lookup(angle, s0, k0);
    OutlineSinCos(angle, s1, k1);
    return std::memcmp(&s0, &s1, sizeof s0) == 0 && std::memcmp(&k0, &k1, sizeof k0) == 0;
  };
  for (float angle : edges) EXPECT_TRUE(same(angle)) << angle;
  for (int32_t i = -200000; i <= 200000; ++i) {
    const float angle = static_cast<float>(i) * 9.4e-5f;
    ASSERT_TRUE(same(angle)) << angle;
  }
}

// The eight-lane way against the one-pixel style on random band pixels: what it takes is lit
// as one pixel at a time lights it, what it leaves is untouched, and a group its lanes cannot
// hold (sums past their range, more lights than the lanes count) is left to the narrow way,
// after which the whole flush still gives every pixel the one-pixel style.
TEST(OutlineRows, TheEightLaneWayLightsAsTheOnePixelStyle) {
  struct Case {
    const char* name;
    int32_t pixels;
    int32_t strongLights;  // facing the viewer, at full diffuse and specular strength
    bool allGroups;        // every whole group of eight taken (where the processor has lanes)
    uint32_t shineTimes4 = 255u * 4u;  // the strong lights' specular strength
  };
  const Case cases[] = {
      {"a full batch", OutlinePaint::kBatch, 0, true},
      {"a batch with a tail", 61, 0, true},
      {"one group", 8, 0, true},
      {"under a group", 7, 0, true},
      {"two strong lights", 64, 2, true},
      {"sums past the lanes", 64, 40, false},
      {"more lights than the lanes", 64, 70, false},
      {"a shine whose terms pass the lanes", 64, 1, false, 0xFFFFFFFCu},
      {"a shine whose sums the style still takes", 64, 1, true, 4000u * 4u},
  };
#if defined(__x86_64__)
  const bool lanes = __builtin_cpu_supports("avx2");
#else
  const bool lanes = false;
#endif
  uint32_t state = 2024u;
  const auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return state;
  };
  const auto unit = [&next] { return static_cast<float>(next() >> 8) / 16777216.0f; };
  static_assert(5 + 2 * (OutlinePaint::kBatch - 1) < kSide, "a full batch's rows in the view");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair;
    for (int32_t i = 0; i < c.strongLights; ++i)
      ASSERT_EQ(pair.lights.AddLight(CKV3Renderer::Light(0xFF000000u, FVector3{0.0f, 0.01f, 1.0f},
                                                         8u, c.shineTimes4)),
                kStatusOk);
    // Random band pixels with the edges among them: the rim's middle, both edges' last
    // coverage, a negative zero, a direction of no length.
    const float edges[] = {0.0f, -0.0f, 2.2475f, -2.2475f, 1.0f, -1.7f};
    uint32_t before[OutlinePaint::kBatch];
    for (int32_t i = 0; i < c.pixels; ++i) {
      const float d = i < 6 ? edges[i] : (unit() * 2.0f - 1.0f) * 2.2475f;
      const float turn = unit() * 6.2831855f;
      const FPoint u = i == 7 ? FPoint{0.0f, 0.0f} : FPoint{std::cos(turn), std::sin(turn)};
      const int32_t x = 3 + (i * 37) % 300, y = 5 + i * 2;
      const uint32_t pick = next() >> 29;
      const uint32_t colour = pick == 0   ? 0xFFFFFFFFu
                              : pick == 1 ? (next() & 0x00FFFFFFu)
                              : pick == 2 ? 0xFFF0F0FFu
                                          : next();
      pair.drawnNav.Row(y)[x] = pair.scannedNav.Row(y)[x] = colour;
      before[i] = colour;
      // As QueueOutlinePixel keeps it, short of its flush at a full batch.
      const int32_t at = pair.paint.pendingCount++;
      pair.paint.pendingX[at] = x;
      pair.paint.pendingY[at] = y;
      pair.paint.pendingCoverage[at] =
          std::min(OutlineRound((kOutlineHalfBand - std::fabs(d)) * 255.0f), 255);
      pair.paint.pendingD[at] = d;
      pair.paint.pendingUx[at] = u.x;
      pair.paint.pendingUy[at] = u.y;
      pair.Scanned(x, y, d, u);
    }
    ASSERT_EQ(pair.paint.pendingCount, c.pixels);
    const int32_t taken = FlushOutlinePixelsWide(pair.paint, c.pixels, pair.lights);
    EXPECT_EQ(taken % 8, 0);
    if (!lanes) {
      EXPECT_EQ(taken, 0);
    }
    if (lanes && c.allGroups) {
      EXPECT_EQ(taken, c.pixels / 8 * 8);
    }
    if (!c.allGroups) {
      EXPECT_LT(taken, c.pixels);
    }
    for (int32_t i = 0; i < c.pixels; ++i) {
      const int32_t x = pair.paint.pendingX[i], y = pair.paint.pendingY[i];
      const uint32_t want = i < taken ? pair.scannedNav.Row(y)[x] : before[i];
      ASSERT_EQ(pair.drawnNav.Row(y)[x], want) << "pixel " << i << " of " << taken;
    }
    // The whole flush over the same pixels, from their first colours.
    for (int32_t i = 0; i < c.pixels; ++i)
      pair.drawnNav.Row(pair.paint.pendingY[i])[pair.paint.pendingX[i]] = before[i];
    FlushOutlinePixels(pair.paint);
    EXPECT_EQ(pair.paint.pendingCount, 0);
    int32_t lit = 0;
    EXPECT_EQ(pair.FirstDifference(&lit), -1);
  }
}

}  // namespace
}  // namespace outlinerows
