// The outline's geometry and its pixel style: what each shape invalidates against what it
// paints, the knife's and roller's tables, the unchanged record, and the pixel formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CursorTestWorld.h"
#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/layers/render/SurfaceLighting.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "framework/core/SinCosTable.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"

namespace cursortest {
namespace {

// Every rectangle an invalidation gives, as the view takes them (whole pixels).
class RectList final : public OutlineInvalidator {
 public:
  void InvalidateRectF(const FRect& r) override { rects.push_back(r); }
  // Both edges are floored and both are inclusive, so a rectangle from 10.2 to 12.7 covers columns
  // 10, 11 and 12, and one ending at exactly 12.0 still covers column 12. The checks below depend
  // on this reading of fractional rectangles.
  bool Covers(int32_t x, int32_t y) const {
    for (const FRect& r : rects)
      if (std::floor(r.left) <= x && x <= std::floor(r.right) && std::floor(r.top) <= y &&
          y <= std::floor(r.bottom))
        return true;
    return false;
  }
  std::vector<FRect> rects;
};

TEST(CursorOutlineGeometry, TheRingsRectanglesCoverItsBandAndLeaveItsMiddle) {
  // A centre off the pixel grid, so the rounding differs on the left, right, top and bottom of the
  // ring.
  const FPoint c{100.3f, 90.7f};
  for (float rr : {8.0f, 20.5f, 41.0f, 57.3f, 100.0f}) {
    SCOPED_TRACE(rr);
    RectList list;
    InvalidateRing(c, rr, list);
    ASSERT_EQ(list.rects.size(), 12u);
    int32_t band = 0;
    // The largest ring reaches from about 0 to 200 on both axes, so the scan holds every ring
    // whole with room to spare, negative coordinates included.
    for (int32_t y = -120; y <= 300; ++y) {
      for (int32_t x = -120; x <= 320; ++x) {
        const float d = std::hypot(static_cast<float>(x) - c.x, static_cast<float>(y) - c.y);
        if (std::fabs(d - rr) <= kOutlineHalfBand) {
          ++band;
          ASSERT_TRUE(list.Covers(x, y)) << x << "," << y;
        }
        // The inside of the ring stays: nothing nearer the centre than the corner pieces dip.
        if (d < 0.7f * (rr - 2.75f) - 1.0f) {
          // For rr = 8 the clear disc is d < 0.7 x 5.25 - 1 = 2.675, for rr = 100 it is d <
          // 67.075. Between that disc and the band a pixel may be covered or not; neither counts
          // as a failure.
          ASSERT_FALSE(list.Covers(x, y)) << x << "," << y;
        }
      }
    }
    // Without this a scan that met no band pixel would pass with nothing checked.
    EXPECT_GT(band, 0);
  }
}

TEST(CursorOutlineGeometry, TheEllipseScanCoversEveryBandPixelOfTheDrawing) {
  struct Row {
    float r, r2, angle;
  };
  for (const Row& row : {Row{60.0f, 30.0f, 0.0f}, Row{80.0f, 25.0f, 0.5235988f},
                         Row{40.0f, 38.0f, 2.0f}, Row{100.0f, 26.0f, 4.0f}}) {
    SCOPED_TRACE(::testing::Message() << row.r << " " << row.r2 << " " << row.angle);
    CursorOutlineRecord record;
    record.pen.x = 160.4f;
    record.pen.y = 140.2f;
    record.toolId = kToolOilPaint;
    record.radius = row.r;
    record.radius2 = row.r2;
    record.angle = row.angle;
    RectList list;
    FPoint shape[4];
    // The same four shape points are handed to EllipseBox below, together with the same record and
    // flag, so both calls describe one ellipse.
    InvalidateEllipseRing(record, true, shape, list);
    float a = 0, b = 0;
    // The axes are asked for rather than taken from the row, so that the ratio, the band test and
    // the invalidation all work from the same a and b.
    EllipseAxes(record, true, &a, &b);
    // Above 4:1 a single rectangle is expected in place of the pieces along the rim; the row
    // values themselves stay below that, 100 / 26 being about 3.85.
    const bool whole = a / b > 4.0f;
    EXPECT_EQ(list.rects.size() == 1, whole);
    int32_t band = 0;
    double covered = 0;
    for (int32_t y = 0; y < 320; ++y) {
      for (int32_t x = 0; x < 340; ++x) {
        const EllipseBand t =
            TestEllipse(static_cast<float>(x) - record.pen.x, static_cast<float>(y) - record.pen.y,
                        a, b, record.angle, kOutlineHalfBand);
        if (t.inBand) {
          ++band;
          ASSERT_TRUE(list.Covers(x, y)) << x << "," << y;
        }
        // Counted by pixel and not by summing rectangle areas, so overlapping pieces count once.
        if (list.Covers(x, y)) covered += 1;
      }
    }
    EXPECT_GT(band, 0);
    // Far less than the box: only the band's neighbourhood.
    const IRect box = EllipseBox(record, true, shape);
    const double boxArea = static_cast<double>(box.right - box.left) * (box.bottom - box.top);
    if (!whole) {
      // Left out for the single rectangle, which is the box itself and could not come in under 85%
      // of it.
      EXPECT_LT(covered, 0.85 * boxArea);
    }
  }
}

TEST(CursorOutlineGeometry, ThinEllipsesAreInvalidatedByTheirWholeBox) {
  CursorOutlineRecord record;
  record.pen = PenState{50.0f, 50.0f, 1.0f, 1.0f, 0.0f, 0u, 0.0f, 1.0f};
  record.radius = 40.0f;
  record.radius2 = 9.0f;  // a/b = 4.4
  RectList list;
  FPoint shape[4];
  InvalidateEllipseRing(record, false, shape, list);
  ASSERT_EQ(list.rects.size(), 1u);
  const IRect box = EllipseBox(record, false, shape);
  // Whole pixel coordinates of this size are exact in a float, so plain equality is enough.
  EXPECT_EQ(list.rects[0].left, static_cast<float>(box.left));
  EXPECT_EQ(list.rects[0].bottom, static_cast<float>(box.bottom));
}

TEST(CursorOutlineGeometry, ThePressureResponseCurves) {
  struct Row {
    float q;
    bool oil;
    float expected;
  };
  // The oil rows lie on 0.05 + 1.4q and the others on 0.05 + 1.9q, both held at 1: at q = 0.25
  // that is 0.4 against 0.525. At q = 0.5 the second curve has just reached 1 while oil is at
  // 0.75, and at q = 1 oil is held at 1 instead of 1.45.
  for (const Row& row : {Row{0.0f, true, 0.05f}, Row{0.25f, true, 0.4f}, Row{0.5f, true, 0.75f},
                         Row{1.0f, true, 1.0f}, Row{0.0f, false, 0.05f}, Row{0.25f, false, 0.525f},
                         Row{0.5f, false, 1.0f}, Row{1.0f, false, 1.0f}}) {
    EXPECT_NEAR(OutlineResponse(row.q, row.oil), row.expected, 1e-6f) << row.q << row.oil;
  }
  // At b = 0.5 the term 1/b - 2 is zero, the divisor is 1 and p comes back unchanged.
  EXPECT_FLOAT_EQ(OutlineBiased(0.3f, 0.5f), 0.3f);
  // p / ((1/b - 2)(1 - p) + 1) with b = 0.25: 0.5 / (2 x 0.5 + 1).
  EXPECT_FLOAT_EQ(OutlineBiased(0.5f, 0.25f), 0.25f);
  // With b = 0 the formula would divide by zero, so these two lines pin the results at its limit:
  // 1 stays 1 and anything below it becomes 0.
  EXPECT_FLOAT_EQ(OutlineBiased(1.0f, 0.0f), 1.0f);
  EXPECT_FLOAT_EQ(OutlineBiased(0.7f, 0.0f), 0.0f);
}

// ---- Pixel style ----

// The Part's formulas written out once more, pixel by pixel.
uint32_t ReferencePixel(uint32_t pixel, float d, FPoint u, const CKV3Renderer& lights) {
  const auto ch = [](uint32_t c, int s) { return static_cast<int32_t>((c >> s) & 255u); };
  int32_t r = ch(pixel, 16), g = ch(pixel, 8), b = ch(pixel, 0);
  if (!(r == 240 && g == 240 && b == 255)) {
    // Works on the size of the difference and applies the sign afterwards, so the shift never sees
    // a negative number and a channel rounds the same way from above and from below.
    const auto toward = [](int32_t v, int32_t t) {
      return v <= t ? v + (((t - v) * 129 + 127) >> 8) : v - (((v - t) * 129 + 127) >> 8);
    };
    r = toward(r, 240);
    g = toward(g, 240);
    b = toward(b, 255);
  }
  const uint32_t light = (pixel & 0xFF000000u) | static_cast<uint32_t>(r << 16 | g << 8 | b);
  // The factor is 40 degrees per pixel, which brings the angle to 90 degrees at d = 2.25, the edge
  // of the band. Negative distances are wrapped into one positive turn before the table lookup.
  float theta = d * 0.69813174f;
  if (theta < 0) theta += 6.2831855f;
  float s = 0, k = 1;
  SinCosTable::Get().Lookup(theta, s, k);
  // The normal models a rounded rim: at d = 0 it is (0, 0, -1), and towards either edge it leans
  // over until it lies along u or against it.
  const uint32_t shaded = ShadeColourWithLightMap(lights, FVector3{s * u.x, s * u.y, -k}, light,
                                                  nullptr, 128u, 1u, nullptr);
  // Full coverage holds up to |d| = 1.25 and then falls off over one pixel: d = 1.7 gives 0.55 x
  // 255 = 140, and d = 2.249 already rounds to 0.
  const int32_t coverage =
      std::min(static_cast<int32_t>(std::lround((2.25f - std::fabs(d)) * 255.0f)), 255);
  if (coverage <= 0) return pixel;
  if (coverage == 255) return (pixel & 0xFF000000u) | (shaded & 0xFFFFFFu);
  if ((shaded & 0xFFFFFFu) == (pixel & 0xFFFFFFu)) return pixel;
  // Stretches 0..255 to 0..256 so that the shift by 8 below can divide by 256: 140 becomes 141.
  const int32_t w = (coverage * 4227199) >> 22;
  uint32_t out = pixel & 0xFF000000u;
  for (int sft : {16, 8, 0}) {
    const int32_t from = ch(pixel, sft), to = ch(shaded, sft);
    const int32_t diff = to - from;
    // Rounded on the magnitude again, so blending down mirrors blending up.
    const int32_t step = (std::abs(diff) * w + 127) >> 8;
    out |= static_cast<uint32_t>(from + (diff >= 0 ? step : -step)) << sft;
  }
  return out;
}

TEST(CursorPixelStyle, TheOutlineColourIsOnlyShaded) {
  // Checked with two alphas, because the comparison concerns the colour alone and alpha must pass
  // through.
  EXPECT_EQ(LightenTowardOutline(0xFFF0F0FFu), 0xFFF0F0FFu);
  EXPECT_EQ(LightenTowardOutline(0x80F0F0FFu), 0x80F0F0FFu);
  // 0 moves 129/256 of the way: (240 x 129 + 127) >> 8 = 121, (255 x 129 + 127) >> 8 = 128.
  EXPECT_EQ(LightenTowardOutline(0xFF000000u), 0xFF797980u);
  // From above: 255 - ((15 x 129 + 127) >> 8) = 247 for red and green, blue stays 255.
  EXPECT_EQ(LightenTowardOutline(0x11FFFFFFu), 0x11F7F7FFu);
}

TEST(CursorPixelStyle, CoverageZeroFullAndBetweenAgainstTheFormulas) {
  CKV3Renderer lights;
  ASSERT_EQ(lights.InstallDefaultLights(), kStatusOk);
  // A unit vector, which keeps the normal built from it at length 1.
  const FPoint u{0.6f, 0.8f};
  for (uint32_t pixel : {0xFF102030u, 0xFFF0F0FFu, 0x7FC08040u, 0xFFFFFFFFu, 0xFF000000u}) {
    // The distances take in each branch: 2.25 and 2.249 give no coverage, -2.0 gives 64, 1.7 gives
    // 140, and those from -1.0 to 0.5 give 255. The signs matter too, since the normal leans the
    // other way across the rim.
    for (float d : {-2.25f, -2.0f, -1.0f, -0.3f, 0.0f, 0.5f, 1.7f, 2.249f, 2.25f}) {
      SCOPED_TRACE(::testing::Message() << std::hex << pixel << std::dec << " d " << d);
      const uint32_t got = OutlinePixel(pixel, d, u, &lights, nullptr);
      EXPECT_EQ(got, ReferencePixel(pixel, d, u, lights));
      EXPECT_EQ(got >> 24, pixel >> 24);  // alpha never changes
    }
  }
  // The band's edge leaves the pixel; its middle replaces the colour.
  EXPECT_EQ(OutlinePixel(0xFF102030u, 2.25f, u, &lights, nullptr), 0xFF102030u);
  // The colour comes from the second argument and the alpha from the first, so the 00 in
  // 0x00AABBCC has no effect.
  EXPECT_EQ(BlendOutlineCoverage(0xFF102030u, 0x00AABBCCu, 255), 0xFFAABBCCu);
  EXPECT_EQ(BlendOutlineCoverage(0xFF102030u, 0xFFAABBCCu, 0), 0xFF102030u);
  // w = (128 x 4227199) >> 22 = 129: (255 x 129 + 127) >> 8 = 128, (128 x 129 + 127) >> 8 = 64.
  EXPECT_EQ(BlendOutlineCoverage(0xFF000000u, 0xFFFF8000u, 128), 0xFF804000u);
}

// ---- Drawing against invalidation ----

// A view image of a flat colour, with a paint over its whole area.
struct Plate {
  explicit Plate(uint32_t colour, int32_t w = 320, int32_t h = 240) : image(w, h) {
    CImNav all(&image);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) all.Row(y)[x] = colour;
  }
  CImage image;
};

// The check runs one way: a painted pixel outside the invalidated area would be left behind on
// screen when the outline moves, while invalidating too much only costs a redraw.
TEST(CursorOutlineDrawing, EachShapePaintsOnlyInsideWhatItInvalidates) {
  CKV3Renderer lights;
  ASSERT_EQ(lights.InstallDefaultLights(), kStatusOk);
  struct Row {
    const char* what;
    int32_t tool;
    int32_t variant;
    float r, r2, angle, tilt;
  };
  const Row rows[] = {
      {"ellipse", kToolOilPaint, -1, 60.0f, 30.0f, 0.4f, 1.0f},
      {"rectangle", kToolOilPaint, 1, 50.0f, 20.0f, 0.7f, 1.0f},
      {"airbrush", kToolAirBrush, -1, 40.0f, 40.0f, 1.2f, 0.4f},
      {"airbrush upright", kToolAirBrush, -1, 40.0f, 40.0f, 0.0f, 1.0f},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CursorOutlineRecord record;
    record.pen = PenState{150.5f, 120.25f, 1.0f, row.tilt, 0.0f, 0u, 0.0f, 1.0f};
    record.toolId = row.tool;
    record.variant = row.variant;
    record.radius = row.r;
    record.radius2 = row.r2;
    record.angle = row.angle;
    RectList list;
    // Filled by the invalidation and then read by the drawing, so the invalidation has to run
    // first in each branch. DrawRectOutline gets nothing but these points.
    FPoint shape[4];
    Plate plate(0xFF808080u);
    CImNav nav(&plate.image);
    OutlinePaint paint;
    paint.image = &nav;
    paint.area = IRect{0, 0, 320, 240};
    paint.renderer = &lights;
    if (row.tool == kToolAirBrush) {
      InvalidateAirbrushOutline(record, shape, list);
      DrawAirbrushOutline(paint, record, shape);
    } else if (row.variant == 1) {
      InvalidateRectOutline(record, shape, list);
      DrawRectOutline(paint, shape);
    } else {
      InvalidateEllipseRing(record, true, shape, list);
      DrawEllipseRing(paint, record, true);
    }
    int32_t painted = 0;
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 320; ++x)
        if (nav.Row(y)[x] != 0xFF808080u) {
          ++painted;
          ASSERT_TRUE(list.Covers(x, y)) << x << "," << y;
        }
    // Guards against a shape that draws nothing and so passes the loop above.
    EXPECT_GT(painted, 50);
  }
}

TEST(CursorOutlineDrawing, ThinEllipsesAreADashedRimOfTwoGreys) {
  CursorOutlineRecord record;
  record.pen = PenState{150.0f, 120.0f, 1.0f, 1.0f, 0.0f, 0u, 0.0f, 1.0f};
  record.toolId = kOutlineEllipse;
  record.radius = 110.0f;
  // Well past the 4:1 limit, so the drawing takes the thin path.
  record.radius2 = 10.0f;  // 11:1
  Plate plate(0xFF4060A0u);
  CImNav nav(&plate.image);
  OutlinePaint paint;
  paint.image = &nav;
  paint.area = IRect{0, 0, 320, 240};
  // No renderer is set on this paint: the thin rim uses fixed greys and needs no lights.
  DrawEllipseRing(paint, record, false);
  int32_t dark = 0, light = 0, other = 0;
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 320; ++x) {
      const uint32_t p = nav.Row(y)[x];
      if (p == 0xFF202020u)
        ++dark;
      else if (p == 0xFFB0B0B0u)
        ++light;
      else if (p != 0xFF4060A0u)
        ++other;
    }
  EXPECT_GT(dark, 20);
  EXPECT_GT(light, 20);
  // Every touched pixel is exactly one of the two greys, so the thin rim is written without any
  // blending into the plate.
  EXPECT_EQ(other, 0);
}

TEST(CursorOutlineDrawing, TheClipLimitsThePaint) {
  Plate plate(0xFF808080u);
  CImNav nav(&plate.image);
  OutlinePaint paint;
  paint.image = &nav;
  paint.area = IRect{100, 0, 160, 240};
  // The ring spans x from 90 to 210, so the left and the right edge of the clip both cut through
  // it.
  DrawRing(paint, FPoint{150.0f, 120.0f}, 60.0f);
  int32_t inside = 0;
  for (int32_t y = 0; y < 240; ++y)
    for (int32_t x = 0; x < 320; ++x)
      if (nav.Row(y)[x] != 0xFF808080u) {
        // The right edge of the area is exclusive: column 159 may be painted, column 160 may not.
        ASSERT_TRUE(x >= 100 && x < 160) << x;
        ++inside;
      }
  EXPECT_GT(inside, 0);
}

// ---- The refresh in the real view ----

using CursorRefresh = CursorWorld;

TEST_F(CursorRefresh, AnUnchangedRecordInvalidatesNothing) {
  PointerAtView(FPoint{200.0f, 150.0f});
  UseTool(kToolCrayon)->SetSize(0.5f);
  manager->SetCursorStyle(1);
  ASSERT_EQ(manager->RefreshOutline(nullptr, 0), 0);
  EXPECT_FALSE(backdrop->InvalidRegion().IsEmpty());
  // The region accumulates, so it is emptied here to show what the second refresh adds on its own.
  backdrop->ClearInvalidRegion();
  ASSERT_EQ(manager->RefreshOutline(nullptr, 0), 0);
  EXPECT_TRUE(backdrop->InvalidRegion().IsEmpty());
  // A move invalidates again.
  PointerAtView(FPoint{210.0f, 150.0f});
  ASSERT_EQ(manager->RefreshOutline(nullptr, 0), 0);
  EXPECT_FALSE(backdrop->InvalidRegion().IsEmpty());
}

TEST_F(CursorRefresh, AnOutlineTakenAwayComesBackWhereItWas) {
  PointerAtView(FPoint{200.0f, 150.0f});
  UseTool(kToolCrayon)->SetSize(0.5f);
  manager->SetCursorStyle(1);
  manager->UpdateCursor(view, nullptr, 0);
  ASSERT_EQ(manager->GetCurrentCursor(), cursor_id::kOutline);
  // The pointer leaves the window's widgets and comes back to the same place.
  manager->UpdateCursor(nullptr, nullptr, 0);
  // With the tool id reset, the record differs from the one made on return, so the same position
  // counts as a change and is invalidated.
  EXPECT_EQ(manager->GetRecord().toolId, -1);  // nothing left to draw
  backdrop->ClearInvalidRegion();
  manager->UpdateCursor(view, nullptr, 0);
  EXPECT_EQ(manager->GetRecord().toolId, static_cast<int32_t>(kToolCrayon));
  EXPECT_FALSE(backdrop->InvalidRegion().IsEmpty()) << "the outline is drawn again";
}

TEST_F(CursorRefresh, AfterAnErasingRefreshTheNextInvalidatesEvenUnchanged) {
  PointerAtView(FPoint{200.0f, 150.0f});
  UseTool(kToolCrayon)->SetSize(0.5f);
  manager->SetCursorStyle(1);
  ASSERT_EQ(manager->RefreshOutline(nullptr, 0), 0);
  // Set directly in the manager's record, which the next refresh then takes as an erasing one.
  manager->Record().erase = 1;
  ASSERT_EQ(manager->RefreshOutline(nullptr, 0), 0);
  // Drops whatever has been invalidated so far, so the result below belongs to the following
  // refresh alone.
  backdrop->ClearInvalidRegion();
  ASSERT_EQ(manager->RefreshOutline(nullptr, 0), 0);
  EXPECT_FALSE(backdrop->InvalidRegion().IsEmpty());
  // Once only.
  backdrop->ClearInvalidRegion();
  ASSERT_EQ(manager->RefreshOutline(nullptr, 0), 0);
  EXPECT_TRUE(backdrop->InvalidRegion().IsEmpty());
}

TEST_F(CursorRefresh, TheRingsBandIsInvalidatedInTheViewAndItsMiddleIsNot) {
  PointerAtView(FPoint{200.0f, 150.0f});
  UseTool(kToolCrayon)->SetSize(0.6f);
  manager->SetCursorStyle(1);
  backdrop->ClearInvalidRegion();
  ASSERT_EQ(manager->RefreshOutline(nullptr, 0), 0);
  const CursorOutlineRecord& r = manager->GetRecord();
  ASSERT_EQ(r.toolId, static_cast<int32_t>(kToolCrayon));
  const float rr = RingRadiusOf(r);
  // Makes sure the ring is wide enough to have a middle: at 12 the clear disc from the geometry
  // test above has a radius of 0.7 x 9.25 - 1, about 5.5 pixels.
  ASSERT_GT(rr, 12.0f);
  IPoint origin{0, 0};
  // The backdrop keeps its region in root coordinates while the record's pen is in the view's, so
  // each point is shifted by the view's origin before the lookup.
  view->LocalToRoot(origin);
  const auto invalid = [&](int32_t x, int32_t y) {
    for (const IRect& q : backdrop->InvalidRegion())
      if (x + origin.x >= q.left && x + origin.x < q.right && y + origin.y >= q.top &&
          y + origin.y < q.bottom)
        return true;
    return false;
  };
  for (int32_t i = 0; i < 64; ++i) {
    const float a = static_cast<float>(i) * 6.2831855f / 64.0f;
    // Both sides of the rim and its middle line, just inside the half band of 2.25.
    for (float d : {-2.0f, 0.0f, 2.0f}) {
      const int32_t x = static_cast<int32_t>(std::lround(r.pen.x + (rr + d) * std::cos(a)));
      const int32_t y = static_cast<int32_t>(std::lround(r.pen.y + (rr + d) * std::sin(a)));
      EXPECT_TRUE(invalid(x, y)) << x << "," << y;
    }
  }
  EXPECT_FALSE(invalid(static_cast<int32_t>(r.pen.x), static_cast<int32_t>(r.pen.y)));
}

TEST_F(CursorRefresh, StylePreciseRefreshesNothingUnlessShiftOrErasing) {
  UseTool(kToolCrayon)->SetSize(0.5f);
  manager->SetCursorStyle(0);
  // The result 2 marks a refresh that was skipped, as opposed to 0 for one that was carried out.
  EXPECT_EQ(manager->RefreshOutline(nullptr, 0), 2);
  Key(plat::vk::Shift, true);
  EXPECT_EQ(manager->RefreshOutline(nullptr, 0), 0);
  // Releases the key so that the pressed state does not outlast the check.
  Key(plat::vk::Shift, false);
}

TEST_F(CursorRefresh, TheKnifeAndRollerMarksByPenStates) {
  // Which marks each pass leaves in the shape points: the knife's blade length by the states.
  struct Row {
    uint32_t tool;
    bool last, now;
    float factor;  // the length of the last mark, 0 for none
  };
  // The knife's factor follows the present state alone, 1 with the pen down and 0.6 with it up,
  // whatever the state before. Both roller rows have the pen up now and expect 0.6.
  const Row rows[] = {
      {kToolPaletteKnife, true, true, 1.0f},  {kToolPaletteKnife, true, false, 0.6f},
      {kToolPaletteKnife, false, true, 1.0f}, {kToolPaletteKnife, false, false, 0.6f},
      {kToolPaintRoller, false, false, 0.6f}, {kToolPaintRoller, true, false, 0.6f},
  };
  PointerAtView(FPoint{200.0f, 150.0f});
  manager->SetCursorStyle(1);
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.tool << " " << row.last << row.now);
    UseTool(row.tool)->SetSize(0.5f);
    // The first refresh stores this state as the last one, which the assertion on
    // GetPenDownAtLastUpdate confirms before the second state is set.
    app->pen.down = row.last ? 1u : 0u;
    ASSERT_EQ(manager->RefreshOutline(nullptr, 0), 0);
    ASSERT_EQ(manager->GetPenDownAtLastUpdate(), row.last ? 1u : 0u);
    app->pen.down = row.now ? 1u : 0u;
    // One pixel of movement keeps the second refresh from meeting an unchanged record, which
    // matters in the rows where both pen states are equal.
    PointerAtView(FPoint{201.0f, 150.0f});
    ASSERT_EQ(manager->RefreshOutline(nullptr, 0), 0);
    const CursorOutlineRecord& r = manager->GetRecord();
    const FPoint* s = manager->GetShapePoints();
    const float length = std::hypot(s[1].x - s[0].x, s[1].y - s[0].y);
    // The mark runs to both sides of the pen, hence twice the radius: with a radius of 20 and a
    // factor of 0.6 it is 24 long, give or take 1.
    EXPECT_NEAR(length, 2.0f * row.factor * r.radius, 0.05f * r.radius);
    PointerAtView(FPoint{200.0f, 150.0f});
  }
  app->pen.down = 0;
}

TEST_F(CursorRefresh, TheKnifeInItsEdgeModesIsARingWithoutABlade) {
  CToolBase* knife = UseTool(kToolPaletteKnife);
  // The mode has to be set before the refresh, since the record's variant is filled in there.
  ASSERT_EQ(knife->SetProperty(kPropKnifeMode, 3.0f), kStatusOk);
  knife->SetSize(0.5f);
  manager->SetCursorStyle(1);
  PointerAtView(FPoint{200.0f, 150.0f});
  ASSERT_EQ(manager->RefreshOutline(nullptr, 0), 0);
  EXPECT_EQ(manager->GetRecord().variant, 1);
  // The ring takes the record's radius as it is, with none of the pen state factors of the blade.
  EXPECT_FLOAT_EQ(RingRadiusOf(manager->GetRecord()), manager->GetRecord().radius);
}

}  // namespace
}  // namespace cursortest
