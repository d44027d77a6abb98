/*
 * Draws an inner shadow from a precomputed plane of strengths. A rebuild sets the bounds, encodes
 * the owner's shape as 8-bit runs in shape_ and calls BuildCutout, which blurs that shape, shifts
 * it by the offset and stores the inverse, limited by the shape, in plane_. Draw then only scales
 * the plane by the opacity and blends the colour through it. Both run-length images are read by a
 * seek followed by sequential reads.
 */
#include "framework/widgets/effects/CWidgetEffectCutout.h"

#include <algorithm>
#include <memory>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/CRLE.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/Blur.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/detail/EffectMath.h"
#include "framework/widgets/detail/EffectShapes.h"

using effect_math::ClampReach;

CWidgetEffectCutout::CWidgetEffectCutout() = default;

CWidgetEffectCutout::~CWidgetEffectCutout() {
  delete plane_;
  delete shape_;
}

gCStatus CWidgetEffectCutout::SetOffset(IPoint offset, uint32_t redraw) {
  offset_ = {ClampReach(offset.x), ClampReach(offset.y)};
  // Only the plane depends on the offset, so the kept shape is reused. Before the first rebuild
  // there is no shape and this succeeds without building. On failure the new offset stays stored
  // and the owner is not invalidated.
  const gCStatus status = BuildCutout();
  if (status != 0) return status;
  if (GetOwner() != nullptr) GetOwner()->Invalidate(redraw);
  return 0;
}

gCStatus CWidgetEffectCutout::Rebuild() {
  IRect r;
  if (!OwnerRect(r)) return 0;
  SetBounds(r);
  // An unshaped owner counts as fully opaque over its whole rectangle. The right and bottom serve
  // as the size, which relies on the rectangle starting at 0, 0.
  std::unique_ptr<CImage8> full(effect_shapes::NewImage8(r.right, r.bottom));
  if (full == nullptr) return kStatusNoMemory;
  {
    CImNav8 nav(full.get());
    nav.Fill(255);
  }
  if (shape_ == nullptr) shape_ = new CRLE8();
  if (shape_ == nullptr) return kStatusNoMemory;
  const gCStatus status = shape_->EncodeImage8(full.get());
  if (status != 0) return status;
  return BuildCutout();
}

gCStatus CWidgetEffectCutout::RebuildFromImage(CImage* image) {
  if (!effect_shapes::ShapedRebuild(*this, image)) return Rebuild();
  IRect r;
  if (!OwnerRect(r)) return 0;
  SetBounds(r);
  // The alpha is taken over the owner's rectangle: past a smaller image the shape is empty.
  std::unique_ptr<CImage8> alpha(effect_shapes::NewImage8(r.right, r.bottom));
  if (alpha == nullptr) return kStatusNoMemory;
  gCStatus status = effect_shapes::CopyAlpha(image, alpha.get());
  if (status != 0) return status;
  if (shape_ == nullptr) shape_ = new CRLE8();
  if (shape_ == nullptr) return kStatusNoMemory;
  status = shape_->EncodeImage8(alpha.get());
  if (status != 0) return status;
  return BuildCutout();
}

gCStatus CWidgetEffectCutout::BuildCutout() {
  if (shape_ == nullptr) return 0;
  if (plane_ == nullptr) plane_ = new CRLE8();
  if (plane_ == nullptr) return kStatusNoMemory;
  int32_t g = 0;
  if (!effect_math::ReachOf(radius_, g)) return kStatusBadParameter;
  const int32_t bw = GetBounds().right - GetBounds().left;
  const int32_t bh = GetBounds().bottom - GetBounds().top;
  // The work image has a margin of g on every side for the blur to spread into: 100 pixels wide at
  // radius 10 gives g = 22 and a width of 144. The sums are 64-bit so that the size check sees the
  // true values.
  const int64_t ww = int64_t{bw} + 2 * int64_t{g};
  const int64_t wh = int64_t{bh} + 2 * int64_t{g};
  if (!effect_math::WorkImageFits(ww, wh)) return kStatusNoMemory;
  std::unique_ptr<CImage> work(
      effect_shapes::NewImage32(static_cast<int32_t>(ww), static_cast<int32_t>(wh)));
  std::unique_ptr<CImage8> strength(effect_shapes::NewImage8(bw, bh));
  if (work == nullptr || strength == nullptr) return kStatusNoMemory;
  {
    CImNav nav(work.get());
    CImNav8 out(strength.get());
    if (!nav.IsLocked() || !out.IsLocked()) return kStatusNoMemory;
    for (int32_t y = 0; y < bh; ++y) {
      uint32_t* row = nav.Row(y + g) + g;
      uint8_t* values = out.Row(y);
      const bool inShape = y < shape_->GetHeight();
      if (inShape) shape_->SeekPixel(0, y);
      for (int32_t x = 0; x < bw; ++x) {
        const uint32_t v = inShape && x < shape_->GetWidth() ? shape_->ReadNext() : 0u;
        // Widens 0 to 255 onto the full 16 bits, 255 x 257 being 65535. The plain value is kept in
        // the strength image as well, because the second pass needs the shape's own alpha.
        row[x] = v * 257u;
        values[x] = static_cast<uint8_t>(v);
      }
    }
  }
  if (BlurImage32(work.get(), radius_, 0) == 0) return kStatusNoMemory;
  {
    CImNav nav(work.get());
    CImNav8 out(strength.get());
    if (!nav.IsLocked() || !out.IsLocked()) return kStatusNoMemory;
    for (int32_t y = 0; y < bh; ++y) {
      uint8_t* values = out.Row(y);
      // Adding g skips the margin and subtracting the offset moves the blurred shape. With offset
      // 1, 1 and g = 2, pixel 0, 0 reads work pixel 1, 1, which lies in the margin, so the top
      // left edge is shaded more.
      const int64_t wy = int64_t{y} + g - offset_.y;
      for (int32_t x = 0; x < bw; ++x) {
        const int64_t wx = int64_t{x} + g - offset_.x;
        if (wy < 0 || wy >= wh || wx < 0 || wx >= ww) {
          values[x] = 255;
          continue;
        }
        const uint32_t b = nav.Row(static_cast<int32_t>(wy))[wx] & 0xFFFFu;
        // The inverse of the blurred shape, scaled by the unblurred alpha still held in values[x].
        // With alpha 255, a blur of 0 gives 255 and 65535 gives 0; with alpha 0 the result is 0
        // whatever the blur.
        values[x] = static_cast<uint8_t>(((65535u - b) * (values[x] + 1u)) >> 16);
      }
    }
  }
  // plane_ is first written here, so a failure in an earlier step leaves the previous strengths in
  // place.
  return plane_->EncodeImage8(strength.get());
}

uint32_t CWidgetEffectCutout::StrengthAt(int32_t x, int32_t y) const {
  if (plane_ == nullptr || x < 0 || y < 0 || x >= plane_->GetWidth() || y >= plane_->GetHeight()) {
    return 0;
  }
  plane_->SeekPixel(x, y);
  return plane_->ReadNext();
}

gCStatus CWidgetEffectCutout::Draw(const IRect& rect, CImage* target, uint32_t opacity,
                                   BlendContext& blend) {
  if (opacity == 0) return 0;
  CImNav nav(target, &rect);
  if (!nav.IsLocked()) return kStatusNoMemory;
  if (plane_ == nullptr) return 0;
  const uint32_t k = (opacity > 255 ? 255 : opacity) + 1;
  const IPoint at = effect_math::NavLocalOrigin(nav, *target);
  for (int32_t j = 0; j < nav.GetHeight(); ++j) {
    const int32_t y = at.y + j;
    if (y < 0 || y >= plane_->GetHeight()) continue;
    // Only the part of the row the plane covers.
    const int32_t first = at.x < 0 ? -at.x : 0;
    // Both limits are columns of the navigator: a plane 10 wide with at.x = 4 ends at column 6,
    // and at.x = -3 starts at column 3.
    const int32_t last = std::min(nav.GetWidth(), plane_->GetWidth() - at.x);
    if (first >= last) continue;
    plane_->SeekPixel(at.x + first, y);
    uint32_t* row = nav.Row(j);
    for (int32_t i = first; i < last; ++i) {
      CurrentColourOver(blend, row[i], (plane_->ReadNext() * k) >> 8, colour_);
    }
  }
  return 0;
}
