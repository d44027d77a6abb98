/*
 * Works out where the preview region and the thumbnail lie, and paces the background preview of
 * the canvas. The geometry functions keep no state: RegionAtPointer turns a pointer on the
 * rectangle from FitThumbnail into a region, and RegionOnThumbnail maps a region back.
 * BackgroundPreview is a state machine that Heartbeat drives: Restart makes it wait, a quiet spell
 * lets it draw, and running out of tiles makes it idle.
 */
#include "ui/panes/AdjustmentPreview.h"

#include <algorithm>
#include <cmath>

namespace {

// The cast cuts toward zero, so the half must carry the value's sign: 2.5 gives 3 and -2.5 gives
// -3.
int32_t RoundAway(float v) { return static_cast<int32_t>(v >= 0.0f ? v + 0.5f : v - 0.5f); }

// Rectangles that do not meet give an inverted result, so callers test it with
// AdjustmentPreviewEmpty.
IRect ClipPreview(const IRect& a, const IRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
bool AdjustmentPreviewEmpty(const IRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// One axis of the region: centred on the work span, moved inside 0..canvas, then clipped.
void PlaceSpan(int32_t size, int32_t workLow, int32_t workHigh, int32_t canvas, int32_t* low,
               int32_t* high) {
  const int32_t centre = (workLow + workHigh) / 2;
  int32_t a = centre - size / 2;
  int32_t b = a + size;
  if (a < 0) {
    b -= a;
    a = 0;
  }
  // With size 1200, canvas 1000 and centre 500, the shift above gives 0..1200 and this one
  // -200..1000, which the clip below cuts to 0..1000.
  if (b > canvas) {
    a -= b - canvas;
    b = canvas;
  }
  *low = std::max(a, 0);
  *high = std::min(b, canvas);
}

}  // namespace

void ScalePoint(const IRect& in, IRect* out, float scale) {
  *out = {RoundAway(static_cast<float>(in.left) * scale),
          RoundAway(static_cast<float>(in.top) * scale),
          RoundAway(static_cast<float>(in.right) * scale),
          RoundAway(static_cast<float>(in.bottom) * scale)};
}

IRect PlacePreviewRegion(IPoint previewSize, const IRect& work, IPoint canvas) {
  IRect out;
  PlaceSpan(previewSize.x, work.left, work.right, canvas.x, &out.left, &out.right);
  PlaceSpan(previewSize.y, work.top, work.bottom, canvas.y, &out.top, &out.bottom);
  return out;
}

IRect FitThumbnail(IPoint canvas, const IRect& preview) {
  const int32_t pw = preview.right - preview.left, ph = preview.bottom - preview.top;
  if (canvas.x <= 0 || canvas.y <= 0 || pw <= 0 || ph <= 0) return {};
  // Full width is tried first, then full height: a 1000 x 4000 canvas in 200 x 200 gives h = 800,
  // so h becomes 200 and w 50.
  int32_t w = pw, h = static_cast<int32_t>(int64_t{canvas.y} * pw / canvas.x);
  if (h > ph) {
    h = ph;
    w = static_cast<int32_t>(int64_t{canvas.x} * ph / canvas.y);
  }
  // A very long canvas can round to nothing: 10000 x 10 in 200 x 200 gives h = 0.
  if (w <= 0 || h <= 0) return {};
  const int32_t left = preview.left + (pw - w) / 2, top = preview.top + (ph - h) / 2;
  return {left, top, left + w, top + h};
}

IRect RegionAtPointer(FPoint pointer, const IRect& thumb, IPoint canvas, IPoint previewSize,
                      const IRect& region) {
  const int32_t tw = thumb.right - thumb.left, th = thumb.bottom - thumb.top;
  if (tw <= 0 || th <= 0) return region;
  const int32_t w = std::min(previewSize.x, canvas.x), h = std::min(previewSize.y, canvas.y);
  int32_t cx = RoundAway(static_cast<float>(canvas.x) *
                         (pointer.x - static_cast<float>(thumb.left)) / static_cast<float>(tw));
  int32_t cy = RoundAway(static_cast<float>(canvas.y) *
                         (pointer.y - static_cast<float>(thumb.top)) / static_cast<float>(th));
  // An odd size splits unevenly: w = 5 keeps the centre in 2..canvas.x - 3, so the region still
  // touches both edges exactly.
  cx = std::clamp(cx, w / 2, canvas.x - (w - w / 2));
  cy = std::clamp(cy, h / 2, canvas.y - (h - h / 2));
  return {cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
}

IRect RegionOnThumbnail(const IRect& region, IPoint thumbSize, IPoint canvas, IPoint thumbOrigin) {
  if (canvas.x <= 0 || canvas.y <= 0) return {};
  const int64_t tw = thumbSize.x, th = thumbSize.y;
  const int32_t left = static_cast<int32_t>(tw * region.left / canvas.x) - 1;
  const int32_t top = static_cast<int32_t>(th * region.top / canvas.y) - 1;
  const int32_t right = static_cast<int32_t>(tw * region.right / canvas.x);
  const int32_t bottom = static_cast<int32_t>(th * region.bottom / canvas.y);
  return {left + thumbOrigin.x, top + thumbOrigin.y, right + thumbOrigin.x, bottom + thumbOrigin.y};
}

void BackgroundPreview::Restart(uint64_t now) {
  state_ = kWaiting;
  timer_ = now;
}

bool BackgroundPreview::Heartbeat(uint64_t now, IPoint canvas, const IRect& work,
                                  const IRect& visible, const ToView& toView,
                                  const ApplyTile& apply) {
  if (state_ == kIdle) return false;
  if (state_ == kWaiting) {
    if (now - timer_ < kQuietMs) return false;
    column_ = row_ = 0;
    state_ = kDrawing;
  }
  // The timer still holds the time of the last change here, so the first tile can follow in the
  // heartbeat that ends the wait.
  if (now - timer_ <= kTileGapMs) return false;
  const int32_t side = static_cast<int32_t>(kTileSide);
  // The division rounds down and the loop includes both bounds, which reaches partial tiles: a
  // width of 500 gives columns 0, 1 and 2.
  const int32_t columns = canvas.x / side, rows = canvas.y / side;
  while (row_ <= rows) {
    const IRect tile{column_ * side, row_ * side, (column_ + 1) * side, (row_ + 1) * side};
    // The position moves on before the tile is tested, so skipped and failed tiles are not tried
    // again in this pass.
    if (++column_ > columns) {
      column_ = 0;
      ++row_;
    }
    IRect shown = toView(tile);
    if (AdjustmentPreviewEmpty(ClipPreview(shown, visible))) continue;
    const IRect part = ClipPreview(tile, work);
    if (AdjustmentPreviewEmpty(part)) continue;
    if (apply(part) == kStatusOk) timer_ = now;
    return true;
  }
  state_ = kIdle;
  return false;
}
