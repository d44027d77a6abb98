// Goldens, reviewed by eye: every outline shape drawn over a light and a dark painting, and
// every drawn cursor picture at 1:1.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "CursorTestWorld.h"
#include "app/cursor/CursorOutline.h"
#include "app/cursor/detail/OutlineShapes.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "support/GoldenImage.h"
#include "support/TestPaths.h"

namespace cursortest {
namespace {

// Builds two contact sheets and compares each with a stored PNG. For the first, each entry of the
// shape table becomes an outline record, and DrawCell picks the drawing for its tool; where a
// shape has corners, an Invalidate call computes them before the Draw call reads them. Each cell's
// paint carries its own clip and the shared lights. For the second, each cursor widget draws into
// a cleared picture, which is then blended by hand over a light and a dark band.
constexpr int32_t kCell = 120;

// A painting to draw over: soft diagonal strokes of two colours, light or dark.
uint32_t PaintingPixel(int32_t x, int32_t y, bool dark) {
  // The sine is mapped to 0..1. It depends only on x + 2y, so equal values lie on diagonals,
  // repeating about every 70 steps of that sum.
  const float wave = 0.5f + 0.5f * std::sin(static_cast<float>(x + 2 * y) * 0.09f);
  const auto mix = [wave](int32_t a, int32_t b) {
    // The difference is taken signed, so b may be below a: mix(60, 44) at wave 0.5 gives 52.
    return static_cast<uint32_t>(static_cast<float>(a) + (static_cast<float>(b - a)) * wave);
  };
  if (dark) return 0xFF000000u | mix(30, 70) << 16 | mix(36, 40) << 8 | mix(60, 44);
  return 0xFF000000u | mix(236, 200) << 16 | mix(226, 214) << 8 | mix(200, 232);
}

// Radii are in pixels and the angle in radians. The variant matters only to oil paint and penDown
// only to the roller, where they choose between two drawings.
struct ShapeCell {
  const char* what;
  int32_t tool;
  int32_t variant;
  uint32_t penDown;
  float r, r2, angle, tilt;
};

const ShapeCell kCells[] = {
    {"ring", kToolCrayon, -1, 0, 44.0f, 44.0f, 0.0f, 1.0f},
    {"ellipse ring", kToolOilPaint, -1, 0, 52.0f, 22.0f, 0.5235988f, 1.0f},
    {"thin ellipse", kOutlineEllipse, -1, 0, 55.0f, 5.0f, 0.0f, 1.0f},
    {"rectangle", kToolOilPaint, 1, 0, 40.0f, 16.0f, 0.9f, 1.0f},
    {"knife", kToolPaletteKnife, -1, 0, 40.0f, 40.0f, 0.6f, 1.0f},
    {"roller up", kToolPaintRoller, -1, 0, 38.0f, 38.0f, 0.3f, 1.0f},
    {"roller down", kToolPaintRoller, -1, 1, 38.0f, 38.0f, 0.3f, 1.0f},
    {"airbrush 1", kToolAirBrush, -1, 0, 36.0f, 36.0f, 0.0f, 1.0f},
    {"airbrush 0.3", kToolAirBrush, -1, 0, 30.0f, 30.0f, 0.8f, 0.3f},
    {"polyline", kOutlinePolyline, -1, 0, 0.0f, 0.0f, 0.0f, 1.0f},
};

void DrawCell(OutlinePaint& paint, const ShapeCell& cell, FPoint c) {
  CursorOutlineRecord record;
  record.pen = PenState{c.x, c.y, 1.0f, cell.tilt, 0.0f, 0u, 0.0f, 1.0f};
  record.toolId = cell.tool;
  record.variant = cell.variant;
  record.penDown = cell.penDown;
  record.radius = cell.r;
  record.radius2 = cell.r2;
  record.angle = cell.angle;
  // The Invalidate functions are called only for the corners they store in shape; the rectangles
  // they report are dropped here.
  class Ignore final : public OutlineInvalidator {
   public:
    void InvalidateRectF(const FRect&) override {}
  } ignore;
  FPoint shape[4];
  switch (cell.tool) {
    case kToolCrayon:
      DrawRing(paint, c, RingRadiusOf(record));
      break;
    case kToolOilPaint:
      if (cell.variant == -1) {
        DrawEllipseRing(paint, record, true);
      } else {
        InvalidateRectOutline(record, shape, ignore);
        DrawRectOutline(paint, shape);
      }
      break;
    case kOutlineEllipse:
      // Without the minimum, the second axis stays below a tenth of the first: 55 to 5 is a ratio
      // of 11, past the 10 beyond which the rim is dashed.
      DrawEllipseRing(paint, record, false);
      break;
    case kToolPaletteKnife:
      InvalidateKnifeMark(record, 0.6f, shape, ignore);
      DrawRing(paint, c, RingRadiusOf(record));
      DrawThickSegment(paint, shape[0], shape[1]);
      break;
    case kToolPaintRoller:
      if (cell.penDown == 0) {
        InvalidateKnifeMark(record, 0.6f, shape, ignore);
        DrawRing(paint, c, RingRadiusOf(record));
        DrawThickSegment(paint, shape[0], shape[1]);
      } else {
        InvalidateRectOutline(record, shape, ignore);
        DrawRectOutline(paint, shape);
      }
      break;
    case kToolAirBrush:
      InvalidateAirbrushOutline(record, shape, ignore);
      DrawAirbrushOutline(paint, record, shape);
      break;
    // Ignores the record and draws five fixed points as an open line of four segments. A table
    // entry whose tool has no case above also lands here.
    default: {
      const FPoint pts[] = {{c.x - 45, c.y + 40},
                            {c.x - 20, c.y - 42},
                            {c.x + 10, c.y + 5},
                            {c.x + 44, c.y - 30},
                            {c.x + 40, c.y + 44}};
      for (int i = 0; i + 1 < 5; ++i) DrawThickSegment(paint, pts[i], pts[i + 1]);
      break;
    }
  }
}

TEST(CursorGolden, EveryOutlineShapeOverALightAndADarkPainting) {
  CKV3Renderer lights;
  ASSERT_EQ(lights.InstallDefaultLights(), kStatusOk);
  // Taken from the table, so a new entry widens the sheet and the stored image must be renewed.
  const int32_t n = static_cast<int32_t>(sizeof kCells / sizeof kCells[0]);
  CImage sheet(kCell * n, kCell * 2);
  CImNav nav(&sheet);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(y)[x] = PaintingPixel(x, y, y >= kCell);
  for (int32_t row = 0; row < 2; ++row) {
    for (int32_t i = 0; i < n; ++i) {
      OutlinePaint paint;
      paint.image = &nav;
      paint.area = IRect{i * kCell, row * kCell, (i + 1) * kCell, (row + 1) * kCell};
      paint.renderer = &lights;
      // Slightly off the cell's middle and off the pixel grid, so shapes are drawn at a sub-pixel
      // centre.
      const FPoint c{static_cast<float>(i * kCell) + 60.3f,
                     static_cast<float>(row * kCell) + 60.6f};
      DrawCell(paint, kCells[i], c);
    }
  }
  EXPECT_TRUE(
      golden::MatchesGolden(sheet, std::string(testpaths::kGoldenDir) + "/outline-shapes.png"));
}

using CursorPictures = CursorWorld;

TEST_F(CursorPictures, EveryDrawnCursorAtOneToOne) {
  const int32_t count = backdrop->GetCursorCount();
  ASSERT_EQ(count, 32);
  constexpr int32_t kBox = 36;
  const int32_t columns = 8;
  // The division rounds up to whole rows, doubled for the two backgrounds: 32 cursors in 8 columns
  // give 4 rows, so 8 bands.
  CImage sheet(kBox * columns, kBox * ((count + columns - 1) / columns) * 2);
  CImNav out(&sheet);
  for (int32_t y = 0; y < out.GetHeight(); ++y)
    for (int32_t x = 0; x < out.GetWidth(); ++x)
      out.Row(y)[x] = (y / kBox) % 2 == 0 ? 0xFFE8E4DCu : 0xFF2A2E36u;
  for (int32_t i = 0; i < count; ++i) {
    CWidget* w = backdrop->GetCursorAt(i);
    CImage picture(w->GetWidth(), w->GetHeight());
    // The picture must start transparent, since the blend below reads its alpha. The same view
    // later reads what the widget drew.
    CImNav clear(&picture);
    for (int32_t y = 0; y < clear.GetHeight(); ++y)
      for (int32_t x = 0; x < clear.GetWidth(); ++x) clear.Row(y)[x] = 0;
    BlendContext blend;
    ASSERT_EQ(w->DrawContent(IRect{0, 0, w->GetWidth(), w->GetHeight()}, &picture, 255, blend),
              kStatusOk);
    for (int32_t half = 0; half < 2; ++half) {
      // Cursor 9 on the dark half: column 1 gives ox 38, and row 1 gives oy (2 + 1) * 36 + 2 =
      // 110.
      const int32_t ox = (i % columns) * kBox + 2, oy = ((i / columns) * 2 + half) * kBox + 2;
      // These bounds are the sheet's, not the cell's: a picture larger than 34 pixels would reach
      // into the next cell.
      for (int32_t y = 0; y < clear.GetHeight() && y + oy < out.GetHeight(); ++y) {
        for (int32_t x = 0; x < clear.GetWidth() && x + ox < out.GetWidth(); ++x) {
          const uint32_t s = clear.Row(y)[x], d = out.Row(y + oy)[x + ox];
          const uint32_t a = s >> 24;
          uint32_t mixed = 0xFF000000u;
          for (int sh : {16, 8, 0}) {
            const uint32_t sc = (s >> sh) & 255u, dc = (d >> sh) & 255u;
            // Colour is weighted by alpha here, and 127 rounds to nearest: 255 at alpha 128 over
            // 42 gives 38101 / 255 = 149.
            mixed |= ((sc * a + dc * (255u - a) + 127u) / 255u) << sh;
          }
          out.Row(y + oy)[x + ox] = mixed;
        }
      }
    }
  }
  EXPECT_TRUE(
      golden::MatchesGolden(sheet, std::string(testpaths::kGoldenDir) + "/drawn-cursors.png"));
}

}  // namespace
}  // namespace cursortest
