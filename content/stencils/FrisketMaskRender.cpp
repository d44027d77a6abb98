/*
 * Writes a stencil's coverage into the low bytes of a 16-bit canvas map, by sampling for a bitmap
 * and by area for a ruler. Both paths narrow the caller's clip to the stencil and then to the map,
 * so the clip comes back as the area that was visited. Values are merged by maximum, so stencils
 * drawn one after another overlap without adding up.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/StencilHost.h"
#include "content/stencils/detail/FrisketSampler.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/RealToInt.h"

namespace {

// Rectangles that don't meet give an inverted result, which Empty recognises.
IRect Intersect(const IRect& a, const IRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

bool Empty(const IRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// The low byte by maximum; the high byte belongs to the map's other users.
void Raise(uint16_t& pixel, uint32_t value) {
  // The value must not exceed 255 or it would spill into the high byte. A pixel of 0x1240 raised
  // by 0x80 becomes 0x1280, while 0x20 leaves it alone.
  if (value > (pixel & 255u)) pixel = static_cast<uint16_t>((pixel & 0xFF00u) | value);
}

// How much of [a, a + 1) lies within [lo, hi].
float Overlap(float a, float lo, float hi) {
  // For the pixel at 3 and a span from 3.25 to 10 the result is 0.75.
  return std::clamp(std::min(a + 1.0f, hi) - std::max(a, lo), 0.0f, 1.0f);
}

}  // namespace

gCStatus CFrisketWidget::RenderMask(CImage16& map, IRect& clip) {
  if (kind_ == FrisketKind::kBitmap) return RenderBitmapMask(map, clip);
  if (kind_ == FrisketKind::kRuler) return RenderRulerMask(map, clip);
  return kStatusOk;
}

gCStatus CFrisketWidget::RenderBitmapMask(CImage16& map, IRect& clip) {
  if (levelCount_ < 2) return kStatusOk;
  IRect bounds;
  clip = Intersect(clip, GetCanvasBounds(bounds));
  if (Empty(clip)) return kStatusOk;
  // The aspect is split between both axes so that the area stays the same: aspect 4 at scale 1
  // doubles the width and halves the height.
  const float root = std::sqrt(aspect_);
  const IPoint canvas = manager_ ? manager_->GetCanvasSize() : IPoint{};
  const FPoint centre{location_.x + static_cast<float>(canvas.x) / 2.0f,
                      location_.y + static_cast<float>(canvas.y) / 2.0f};
  const FrisketSampler sampler(*this, scale_ * root, scale_ / root, rotation_, centre, true);
  if (!sampler.Ready()) return kStatusNoMemory;
  CImNav16 nav(&map);
  if (!nav.IsLocked()) return kStatusNoMemory;
  // The stencil may reach past the map, and the loops below index rows and pixels without further
  // checks.
  clip = Intersect(clip, {0, 0, nav.GetWidth(), nav.GetHeight()});
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    uint16_t* row = nav.Row(y);
    for (int32_t x = clip.left; x < clip.right; ++x) {
      const uint8_t v = sampler.Sample(x, y);
      if (v) Raise(row[x], v);
    }
  }
  return kStatusOk;
}

gCStatus CFrisketWidget::RenderRulerMask(CImage16& map, IRect& clip) {
  const float zoom = manager_ && manager_->HasView() ? manager_->GetZoom() : 1.0f;
  const FPoint size = RulerSize(zoom);
  // In single precision, as the rotation is kept: 0.49999 turns must meet the snap.
  float turns = std::fmod(rotation_, 0.5f);
  // fmod keeps the sign, so -0.1 turns becomes 0.4. Half turns can be dropped because they map the
  // rectangle onto itself.
  if (turns < 0) turns += 0.5f;
  // Nearly a half turn rasters as the straight band it looks like.
  if (turns >= 0.49999f || turns < 1e-5f) turns = 0;
  const bool upright = turns == 0 || turns == 0.25f;
  const double a = turns * 2.0 * std::numbers::pi;
  // The computed cosine of a quarter turn is not exactly 0, so exact values are set to keep the
  // sides straight.
  const double c = turns == 0.25f ? 0.0 : std::cos(a);
  const double s = turns == 0.25f ? 1.0 : std::sin(a);
  const IPoint canvas = manager_ ? manager_->GetCanvasSize() : IPoint{};
  const double cx = location_.x + canvas.x / 2.0;
  const double cy = location_.y + canvas.y / 2.0;
  const double hw = size.x / 2.0;
  const double hh = size.y / 2.0;
  FPoint quad[4];
  const double corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
  float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
  for (int i = 0; i < 4; ++i) {
    quad[i] = {static_cast<float>(cx + corners[i][0] * c - corners[i][1] * s),
               static_cast<float>(cy + corners[i][0] * s + corners[i][1] * c)};
    minX = std::min(minX, quad[i].x);
    maxX = std::max(maxX, quad[i].x);
    minY = std::min(minY, quad[i].y);
    maxY = std::max(maxY, quad[i].y);
  }
  clip = Intersect(clip, {FloorStarToInt32(minX) - 2, FloorStarToInt32(minY) - 2,
                          FloorStarToInt32(maxX) + 3, FloorStarToInt32(maxY) + 3});
  if (Empty(clip)) return kStatusOk;
  CImNav16 nav(&map);
  if (!nav.IsLocked()) return kStatusNoMemory;
  clip = Intersect(clip, {0, 0, nav.GetWidth(), nav.GetHeight()});
  for (int32_t y = clip.top; y < clip.bottom; ++y) {
    const float fy = static_cast<float>(y);
    float lo = minX, hi = maxX, rowCover = 1.0f;
    if (upright) {
      // The rectangle's own sides; rows cut by its top or bottom take that fraction.
      rowCover = Overlap(fy, minY, maxY);
    } else {
      // The band's span on the row's centre line.
      lo = INFINITY;
      hi = -INFINITY;
      for (int i = 0; i < 4; ++i) {
        const float x = SegmentXAtY(quad[i], quad[(i + 1) % 4], fy + 0.5f);
        if (x == kNoPoint) continue;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
    // A row that no edge crosses still has lo at plus infinity and hi at minus infinity, and is
    // skipped here before either is turned into an integer.
    if (!(lo < hi) || rowCover <= 0) continue;
    uint16_t* row = nav.Row(y);
    const int32_t first = std::max(clip.left, FloorStarToInt32(lo));
    const int32_t last = std::min(clip.right - 1, FloorStarToInt32(hi));
    for (int32_t x = first; x <= last; ++x) {
      // Coverage is the product of both axes: half a column in half a row gives 0.25, or 63.75
      // before rounding.
      const float cover = Overlap(static_cast<float>(x), lo, hi) * rowCover;
      Raise(row[x], static_cast<uint32_t>(RoundToInt32(cover * 255.0f)));
    }
  }
  return kStatusOk;
}
