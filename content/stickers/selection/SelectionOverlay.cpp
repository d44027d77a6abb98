/*
 * Paints the selection into the locked view image, either as a tint or as moving ants.
 * DrawSelectionOverlay picks one by whether the selection brush is in use. DrawTint samples the
 * mask itself through the same view-to-mask walk as the outline, folds in the current stroke's
 * coverage and blends a colour; DrawAnts reads only the finished outline bitmap and colours its
 * set bits by position and phase. Both take their settings from the shared display state, and
 * DrawTint leaves a flag there that makes a later outline refresh clear the tint.
 */
#include "content/stickers/selection/SelectionOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "content/stickers/selection/SelectionMask.h"
#include "content/stickers/selection/SelectionOutline.h"
#include "content/stickers/selection/SelectionState.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/TransitTile.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

// The two squares add up to 1, so the pair turns the ants' pattern without scaling it.
constexpr double kSlantLong = 0.89442719099991586;   // 2 / sqrt(5)
constexpr double kSlantShort = 0.44721359549995793;  // 1 / sqrt(5)

// Rectangles that do not meet give left >= right or top >= bottom, over which the drawing loops
// run no times.
IRect ClipTo(const IRect& a, const IRect& b) {
  return IRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

uint32_t TintPixel(uint32_t old, uint32_t tint, uint32_t w) {
  if (w >= 255) return tint;
  if ((old & 0xFFFFFFu) == (tint & 0xFFFFFFu)) return old;
  // Maps 127 to 127 but 128 to 129, so that the shift by 8 below can stand in for a division by
  // 255.
  const uint32_t a = (w * 0x40807Fu) >> 22;  // w brought to 0..256
  uint32_t out = old & 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t from = (old >> shift) & 255u, to = (tint >> shift) & 255u;
    // Works on the absolute difference because the values are unsigned. From 100 to 200 with a =
    // 129 the move is (12900 + 127) >> 8 = 50, giving 150.
    const uint32_t move = ((to > from ? to - from : from - to) * a + 127) >> 8;
    out |= (to > from ? from + move : from - move) << shift;
  }
  return out;
}

// The stroke under way on the current layer, as coverage per cell.
struct StrokeCoverage {
  // Null when no stroke can be read; At must not be called then.
  CPaintCellMap* map = nullptr;
  uint32_t opacity = 0;  // round(stroke opacity x 256)
  uint32_t mode = 0;
  uint32_t At(int32_t x, int32_t y) const {
    const IRect b = map->GetBounds();
    if (x < b.left || y < b.top || x >= b.right || y >= b.bottom) return 0;
    const CTransitTile* tile = map->GetTransitTile(map->TileIndexOf(x, y), 1);
    if (!tile) return 0;
    // The shift by 16 takes off both the opacity's scale of 256 and the low byte of the coverage:
    // 65535 gives 255 at opacity 256 and 127 at 128.
    const uint32_t t =
        tile->coverage[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)];
    return (t * opacity) >> 16;
  }
  // Previews the mask value `m` as it would be with stroke coverage `c` combined in, without
  // writing to the mask.
  uint32_t Shown(uint32_t m, uint32_t c) const {
    if (c == 0) return m;
    // Moves only partly selected values, since the product is 0 at m = 0 and m = 255. With m = 128
    // and c = 255 it adds 63, giving 191, and the sum cannot pass 255.
    if (mode == 4) return m + (255 - m) * m * c / 65025;
    return CombineSelectionAmount(mode, c, m);
  }
};

gCStatus DrawTint(CCanvas* canvas, const IRect& rect, CImage* viewImage) {
  CImage16* mask = canvas->GetSelectionMask();
  if (!mask) return kStatusNoMemory;
  CImNav16 masks(mask);
  CImNav view(viewImage);
  if (!masks.IsLocked() || !view.IsLocked()) return kStatusNoMemory;
  const IRect area = ClipTo(rect, IRect{0, 0, view.GetWidth(), view.GetHeight()});
  const CanvasMessageValues& values = GetCanvasMessageValues();
  const uint32_t k = static_cast<uint32_t>(std::lround(values.selectionTintOpacity * 256.0f));
  StrokeCoverage stroke;
  CLayerBase* layer = canvas->GetLayerManager().GetCurrentLayer();
  auto* paint =
      layer && IsPaintTypeLayer(layer->GetType()) ? dynamic_cast<CLayer*>(layer) : nullptr;
  // The stroke is folded in only if its cells can be held; otherwise the tint shows the mask
  // alone. A successful hold must be matched by the release after the loop, so a return added in
  // between has to release as well.
  const bool held = paint && paint->Cells().HoldResident() == kStatusOk;
  if (held) {
    stroke.map = &paint->Cells();
    stroke.opacity =
        static_cast<uint32_t>(std::lround(stroke.map->Stroke().strokeOpacity * 256.0f));
    stroke.mode = GetSelectionDisplayState().brushCombineMode;
  }
  const ViewToMaskWalk walk = MakeViewToMaskWalk(*canvas);
  for (int32_t y = area.top; y < area.bottom; ++y) {
    uint32_t* row = view.Row(y);
    // Multiplied out, because the dirty rectangle can start anywhere. In whole numbers this gives
    // exactly the positions that RenderSelectionOutline reaches by adding steps.
    int64_t u = walk.u0 + walk.rowU * y + walk.columnU * area.left;
    int64_t v = walk.v0 + walk.rowV * y + walk.columnV * area.left;
    for (int32_t x = area.left; x < area.right; ++x, u += walk.columnU, v += walk.columnV) {
      const int64_t cx = u >> 16, cy = v >> 16;
      if (cx < 0 || cy < 0 || cx >= masks.GetWidth() || cy >= masks.GetHeight()) continue;
      const auto ix = static_cast<int32_t>(cx), iy = static_cast<int32_t>(cy);
      uint32_t r = masks.Row(iy)[ix] >> 8;
      if (stroke.map) r = stroke.Shown(r, stroke.At(ix, iy));
      // The higher the mask value, that is the less selected, the stronger the tint: r = 255 with
      // k = 128 gives 127, and fully selected pixels are left untouched.
      const uint32_t w = (r * k) >> 8;
      if (w != 0) row[x] = TintPixel(row[x], values.selectionTintColour, w);
    }
  }
  if (held) paint->Cells().ReleaseResident();
  // Tells UpdateSelectionOutline that there is a tint to clear once the brush is no longer in use.
  GetSelectionDisplayState().tintDrawn = 1;
  return kStatusOk;
}

gCStatus DrawAnts(CCanvas* canvas, const SelectionOutlineState& outline, const IRect& rect,
                  CImage* viewImage) {
  if (canvas->GetStrokeActive()) return kStatusOk;
  if (!outline.HasWords()) return kStatusOk;
  const SelectionDisplayState& shown = GetSelectionDisplayState();
  CImNav view(viewImage);
  if (!view.IsLocked()) return kStatusNoMemory;
  // The rectangle is moved by the drag offset, and each pixel is moved back by it below to find
  // its bit.
  IRect area = ClipTo(rect, RectOffset(outline.outlineRect, shown.dragOffset));
  area = ClipTo(area, IRect{0, 0, view.GetWidth(), view.GetHeight()});
  const int32_t ox = shown.dragOffset.x, oy = shown.dragOffset.y;
  for (int32_t y = area.top; y < area.bottom; ++y) {
    const int32_t by = y - oy;
    if (by < 0 || by >= outline.height) continue;
    const uint32_t* words = outline.Row(by);
    uint32_t* row = view.Row(y);
    for (int32_t x = area.left; x < area.right;) {
      const int32_t bx = x - ox;
      if (bx < 0 || bx >= outline.width) {
        ++x;
        continue;
      }
      // Whole empty words are passed over at once: most of the rectangle holds no outline.
      const uint32_t word = words[bx >> 5] >> (bx & 31);
      if (word == 0) {
        // The shift has dropped the bits already passed, so zero means nothing up to the word's
        // end. From bx = 37 this skips 27 pixels, to bx = 64.
        x += 32 - (bx & 31);
        continue;
      }
      if (word & 1u) row[x] = AntsColourAt(x, y, shown.antsPhase);
      ++x;
    }
  }
  return kStatusOk;
}

}  // namespace

uint32_t AntsColourAt(int32_t x, int32_t y, uint32_t phase) {
  const uint32_t p = phase % 128;
  // A triangle wave from 0 up to 64 and back: p = 100 gives 28. With 16 ms a phase, one pulse
  // lasts 2048 ms.
  const uint32_t t = p <= 63 ? p : 128 - p;
  // Shifts the pattern one pixel to the right every 4 phases.
  const double across = static_cast<double>(x) - static_cast<double>(phase >> 2);
  const int64_t u = std::llround(across * kSlantLong - y * kSlantShort);
  const int64_t v = std::llround(y * kSlantLong + across * kSlantShort);
  // Bit 3 of u flips every 8 pixels along the slant, and v >> 2 flips it every 32 pixels across,
  // which makes a slanted checkerboard. Dark cells run from 32 to 96 and light ones from 160 to
  // 224, so the two never meet.
  const uint32_t grey = (((v >> 2) ^ u) & 8) ? t + 32 : t + 160;
  // Copies the grey into all three colour bytes; it stays below 256, so nothing carries from one
  // byte to the next.
  return 0xFF000000u | grey * 0x010101u;
}

gCStatus DrawSelectionOverlay(CCanvas* canvas, const SelectionOutlineState& outline,
                              const IRect& rect, CImage* viewImage) {
  // The tint needs a built, non-empty outline too, although it never reads the bitmap.
  if (!canvas || !viewImage || !outline.outlineValid || RectHasNoArea(outline.outlineRect) ||
      !canvas->GetSelectionOn())
    return kStatusOk;
  if (SelectionBrushInUse(canvas)) return DrawTint(canvas, rect, viewImage);
  return DrawAnts(canvas, outline, rect, viewImage);
}
