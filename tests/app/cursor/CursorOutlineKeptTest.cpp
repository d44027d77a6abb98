// The ring's and the ellipse's band lit once and kept: every repaint styled from the kept band
// must paint what the drawing paints on its own, pixel for pixel, however the clips cut it, and
// a changed shape or changed lights must not reuse the band of before.
#include <gtest/gtest.h>

#include <vector>

#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineKept.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace outlinekept {
namespace {

constexpr int32_t kW = 360, kH = 300;

// A painting of many colours, some of them clear, so any pixel lit twice or not at all shows.
struct Painting {
  Painting() : image(kW, kH), nav(&image) {
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x)
        nav.Row(y)[x] = ((x / 37 + y / 41) % 5 == 0 ? 0u : 0xFF000000u) |
                        static_cast<uint32_t>((x * 7 + y * 3) & 0xFF) << 16 |
                        static_cast<uint32_t>((x * 5) & 0xFF) << 8 |
                        static_cast<uint32_t>((y * 11) & 0xFF);
  }
  int32_t Differing(const Painting& other) const {
    int32_t n = 0;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) n += nav.Row(y)[x] != other.nav.Row(y)[x] ? 1 : 0;
    return n;
  }
  CImage image;
  CImNav nav;
};

struct Shape {
  bool ring;
  float cx, cy, r, r2, angle;
  bool minimum;
};

CursorOutlineRecord RecordOf(const Shape& s) {
  CursorOutlineRecord record;
  record.pen = PenState{s.cx, s.cy, 1.0f, 1.0f, 0.0f, 0u, 0.0f, 1.0f};
  record.toolId = kToolOilPaint;
  record.radius = s.r;
  record.radius2 = s.r2;
  record.angle = s.angle;
  return record;
}

void Draw(OutlinePaint& paint, const Shape& s) {
  if (s.ring)
    DrawRing(paint, FPoint{s.cx, s.cy}, s.r);
  else
    DrawEllipseRing(paint, RecordOf(s), s.minimum);
}

OutlinePaint PaintOver(Painting& p, const CKV3Renderer& lights, const IRect& area) {
  OutlinePaint paint;
  paint.image = &p.nav;
  paint.area = area;
  paint.renderer = &lights;
  return paint;
}

// The clips of one update: uneven tiles over the whole image, each repainted once.
std::vector<IRect> Tiles() {
  std::vector<IRect> tiles;
  const int32_t xs[] = {0, 13, 100, 101, 177, 250, 333, kW};
  const int32_t ys[] = {0, 57, 58, 140, 211, 299, kH};
  for (size_t j = 0; j + 1 < std::size(ys); ++j)
    for (size_t i = 0; i + 1 < std::size(xs); ++i)
      tiles.push_back(IRect{xs[i], ys[j], xs[i + 1], ys[j + 1]});
  return tiles;
}

const Shape kShapes[] = {
    {true, 180.0f, 150.0f, 100.0f, 0.0f, 0.0f, false},
    {true, 180.5f, 149.25f, 37.3f, 0.0f, 0.0f, false},
    {true, 10.0f, 15.5f, 60.0f, 0.0f, 0.0f, false},  // cut by the image's edges
    {true, 200.2f, 140.7f, 8.0f, 0.0f, 0.0f, false},
    {true, 180.0f, 150.0f, 1.5f, 0.0f, 0.0f, false},  // no hole
    {false, 180.0f, 150.0f, 150.0f / 0.9f, 30.0f / 0.9f, 0.5235988f, true},
    {false, 180.5f, 140.25f, 120.0f, 80.0f, 0.0f, true},
    {false, 175.3f, 156.9f, 140.0f, 14.5f, 4.4f, true},
    {false, 30.0f, 40.0f, 150.0f, 60.0f, -0.7f, false},
    {false, 180.0f, 150.0f, 110.0f, 10.0f, 0.3f, false},  // the dashed rim, never kept
    {false, 180.0f, 150.0f, 9.0f, 5.0f, 1.0f, true},
};

TEST(OutlineKept, EachClipStyledFromTheKeptBandAsTheDrawingPaintsIt) {
  CKV3Renderer lights;
  ASSERT_EQ(lights.InstallDefaultLights(), kStatusOk);
  for (const Shape& s : kShapes) {
    SCOPED_TRACE(testing::Message() << (s.ring ? "ring " : "ellipse ") << s.cx << "," << s.cy
                                    << " r " << s.r << " r2 " << s.r2 << " at " << s.angle);
    Painting alone, kept;
    OutlinePaint whole = PaintOver(alone, lights, IRect{0, 0, kW, kH});
    Draw(whole, s);
    ASSERT_GT(alone.Differing(Painting()), 0);
    OutlineKept band;
    // A first repaint draws the outline on its own; the next keeps its band and paints every
    // clip from it.
    Painting first;
    OutlinePaint before = PaintOver(first, lights, IRect{0, 0, kW, kH});
    before.kept = &band;
    before.frame = 1;
    Draw(before, s);
    EXPECT_EQ(first.Differing(alone), 0);
    EXPECT_EQ(band.Count(), 0) << "nothing kept of an outline drawn in one repaint";
    for (const IRect& tile : Tiles()) {
      OutlinePaint paint = PaintOver(kept, lights, tile);
      paint.kept = &band;
      paint.frame = 2;
      Draw(paint, s);
    }
    EXPECT_EQ(kept.Differing(alone), 0);
    // Through the kept band, but for the dashed rim, which takes nothing of the style.
    const bool dashed = !s.ring && s.r / s.r2 > 10.0f;
    EXPECT_EQ(band.Count() > 0, !dashed);
  }
}

TEST(OutlineKept, AnotherShapeOrOtherLightsAreLitAfresh) {
  CKV3Renderer lights;
  ASSERT_EQ(lights.InstallDefaultLights(), kStatusOk);
  // One dim light from the lower left instead of the canvas's two.
  CKV3Renderer lower;
  ASSERT_EQ(
      lower.AddLight(CKV3Renderer::Light(0x50000000u, FVector3{-40.0f, -60.0f, 30.0f}, 8u, 40u)),
      kStatusOk);
  const IRect all{0, 0, kW, kH};
  const Shape first = kShapes[1];
  Shape moved = first;
  moved.cx += 0.25f;
  Shape turned = kShapes[5];
  turned.angle += 0.01f;
  struct Step {
    const char* what;
    Shape shape;
    const CKV3Renderer* lights;
  };
  const Step steps[] = {
      {"the first", first, &lights},       {"moved a quarter pixel", moved, &lights},
      {"other lights", moved, &lower},     {"an ellipse", kShapes[5], &lower},
      {"turned a little", turned, &lower}, {"the ring again", first, &lights},
  };
  {
    // The lights light the band differently, or the step to them would prove nothing.
    Painting one, other;
    OutlinePaint a = PaintOver(one, lights, all), b = PaintOver(other, lower, all);
    Draw(a, moved);
    Draw(b, moved);
    ASSERT_GT(one.Differing(other), 100);
  }
  OutlineKept band;
  uint32_t frame = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Painting alone, kept;
    OutlinePaint whole = PaintOver(alone, *step.lights, all);
    Draw(whole, step.shape);
    // Two clips in two repaints, so that the second keeps the band (or, for the same shape
    // under other lights, the first already lights it afresh).
    for (const IRect& half : {IRect{0, 0, kW, kH / 2}, IRect{0, kH / 2, kW, kH}}) {
      OutlinePaint paint = PaintOver(kept, *step.lights, half);
      paint.kept = &band;
      paint.frame = ++frame;
      Draw(paint, step.shape);
    }
    EXPECT_EQ(kept.Differing(alone), 0);
    EXPECT_GT(band.Count(), 0);
  }
}

}  // namespace
}  // namespace outlinekept
