/*
 * Lays a gradient over the owner's rectangle from one of two sources. RebuildFromImage renders it
 * into a cached image whose alpha is cut by the widget image's alpha; Rebuild drops that cache,
 * and Draw then works the colours out pixel by pixel. Either way Draw fills a row of source
 * colours scaled by the opacity and blends it as one span. The cache freezes type, angle, centre
 * and colours until the next rebuild, while blend mode and opacity take effect at each draw.
 */
#include "framework/widgets/effects/CWidgetEffectGradient.h"

#include <algorithm>

#include "framework/core/CMemBlockT.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/detail/EffectBlend.h"
#include "framework/widgets/detail/EffectMath.h"
#include "framework/widgets/detail/EffectShapes.h"
#include "framework/widgets/detail/GradientMapping.h"

using effect_gradient::GradientMapping;

CWidgetEffectGradient::CWidgetEffectGradient() = default;

CWidgetEffectGradient::~CWidgetEffectGradient() { delete cache_; }

gCStatus CWidgetEffectGradient::Rebuild() {
  delete cache_;
  cache_ = nullptr;
  IRect r;
  if (OwnerRect(r)) SetBounds(r);
  return 0;
}

gCStatus CWidgetEffectGradient::RebuildFromImage(CImage* image) {
  // An image that ShapedRebuild turns down leads to the plain rebuild, which also discards an
  // older cache.
  if (!effect_shapes::ShapedRebuild(*this, image)) return Rebuild();
  IRect r;
  if (!OwnerRect(r)) return 0;
  SetBounds(r);
  if (!effect_math::WorkImageFits(r.right, r.bottom)) return kStatusNoMemory;
  if (cache_ == nullptr) cache_ = new CImage();
  if (cache_ == nullptr) return kStatusNoMemory;
  const gCStatus status = cache_->Resize(r.right, r.bottom);
  if (status != 0) {
    // A cache without pixels would fail every draw; without one the gradient draws directly.
    delete cache_;
    cache_ = nullptr;
    return status;
  }
  CImNav nav(cache_);
  effect_shapes::AlphaReader alpha(image);
  if (!nav.IsLocked() || !alpha.IsLocked()) return kStatusNoMemory;
  GradientMapping mapping;
  if (!mapping.Setup(type_, angle_, centreX_, centreY_, r.right, r.bottom,
                     effect_gradient::kCacheLinearStart)) {
    return 0;
  }
  const uint32_t* table = gradient_.Table();
  for (int32_t y = 0; y < r.bottom; ++y) {
    uint32_t* row = nav.Row(y);
    uint32_t rowColour = 0;
    if (mapping.ByRow()) gradient_.GetColour(&rowColour, y, r.bottom);
    for (int32_t x = 0; x < r.right; ++x) {
      const uint32_t c = mapping.ByRow() ? rowColour : table[mapping.Index(x, y)];
      // Multiplies the gradient's alpha by the image's and keeps the colour bits. Adding 1 makes
      // 255 a factor of 256, which leaves the alpha unchanged; 127 gives 128 and turns an alpha of
      // 255 into 127; 0 gives 0. The largest product, 256 * 0xFFFFFF, still fits 32 bits.
      row[x] = (c & 0x00FFFFFFu) | (((alpha.At(x, y) + 1) * (c >> 8)) & 0xFF000000u);
    }
  }
  return 0;
}

gCStatus CWidgetEffectGradient::Draw(const IRect& rect, CImage* target, uint32_t opacity,
                                     BlendContext& blend) {
  if (opacity == 0) return 0;
  CImNav nav(target, &rect);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const uint32_t k = (opacity > 255 ? 255 : opacity) + 1;
  const BlendMode mode = effect_math::EffectBlendMode(blend_);
  const IPoint at = effect_math::NavLocalOrigin(nav, *target);
  const int32_t w = nav.GetWidth();
  // A row of source colours at a time, blended as one span.
  CMemBlockT<uint32_t> row;
  // SetSize returns 0 on failure, so an empty width skips it and is not reported as lack of
  // memory.
  if (w > 0 && row.SetSize(static_cast<uint64_t>(w), 0) == 0) return kStatusNoMemory;
  uint32_t* source = row.GetData();
  auto blendRow = [&](int32_t j, int32_t first, int32_t count) {
    blend.MoveTo(nav.GetRect().left + first, nav.GetRect().top + j);
    // The mode is one of the 28: the span cannot refuse it.
    (void)BlendSpan(mode, nav.Row(j) + first, source + first, static_cast<size_t>(count), blend);
  };
  if (cache_ != nullptr) {
    CImNav cache(cache_);
    if (!cache.IsLocked()) return kStatusNoMemory;
    // Only the part of each row that the cache covers.
    const int32_t first = std::max(0, -at.x);
    // With at.x = -5, w = 20 and a cache 10 wide, first is 5 and last is 15, so cached[0] to
    // cached[9] are read. Without overlap first reaches last and the loop never starts.
    const int32_t last = std::min(w, cache.GetWidth() - at.x);
    for (int32_t j = 0; j < nav.GetHeight() && first < last; ++j) {
      const int32_t y = at.y + j;
      if (y < 0 || y >= cache.GetHeight()) continue;
      const uint32_t* cached = cache.Row(y);
      for (int32_t i = first; i < last; ++i)
        source[i] = effect_math::ScaleAlpha(cached[at.x + i], k);
      blendRow(j, first, last - first);
    }
    return 0;
  }
  const IRect& bounds = GetBounds();
  GradientMapping mapping;
  // The mapping is sized by the whole bounds, not by the part being drawn, so partial redraws line
  // up with each other.
  if (!mapping.Setup(type_, angle_, centreX_, centreY_, bounds.right - bounds.left,
                     bounds.bottom - bounds.top, effect_gradient::kDrawLinearStart)) {
    return 0;
  }
  const uint32_t* table = gradient_.Table();
  for (int32_t j = 0; j < nav.GetHeight(); ++j) {
    const int32_t y = at.y + j;
    // The colour depends on the row alone here, so it is looked up and scaled once and then
    // repeated across the span.
    if (mapping.ByRow()) {
      uint32_t c = 0;
      gradient_.GetColour(&c, y, mapping.Height());
      const uint32_t s = effect_math::ScaleAlpha(c, k);
      for (int32_t i = 0; i < w; ++i) source[i] = s;
    } else {
      for (int32_t i = 0; i < w; ++i) {
        source[i] = effect_math::ScaleAlpha(table[mapping.Index(at.x + i, y)], k);
      }
    }
    blendRow(j, 0, w);
  }
  return 0;
}
