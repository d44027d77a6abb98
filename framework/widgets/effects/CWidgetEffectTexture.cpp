/*
 * Fills the widget's bounds with a plain colour or a tiled texture, optionally cut to the shape of
 * the widget's image. The setters store their value and notify the owner; RebuildFromImage copies
 * the image's alpha into a mask, and Rebuild drops the mask so the whole bounds are filled. Draw
 * builds a source colour per pixel from mask, texture and opacity, then passes it to the blend
 * function. A 4-byte texture brings its own colours, while a texture of another depth is read as
 * one byte per pixel that weights the alpha of the effect's colour.
 */
#include "framework/widgets/effects/CWidgetEffectTexture.h"

#include <memory>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/detail/EffectBlend.h"
#include "framework/widgets/detail/EffectMath.h"
#include "framework/widgets/detail/EffectShapes.h"

namespace {

// A texture that is not pooled belongs to the effect and is deleted here; a pooled one is left
// alone.
void DropTexture(CImageBase* texture) {
  if (texture != nullptr && texture->GetPooled() == 0) delete texture;
}

// The texel index of a bounds coordinate: tiled, and centred on the bounds.
int32_t TexelIndex(int32_t at, int32_t texture, int32_t bounds) {
  // For a texture 30 wide on bounds 100 wide the shift is -35, so coordinate 35 reads texel 0 and
  // one whole tile sits in the middle. Coordinate 0 gives -35 % 30 = -5, which the next line wraps
  // to 25. The texture size must not be zero; Draw sees to that.
  int64_t i = (int64_t{at} + (int64_t{texture} - bounds) / 2) % texture;
  if (i < 0) i += texture;
  return static_cast<int32_t>(i);
}

// The factor runs from 1 to 256: 256 keeps the colour's alpha, 128 turns 255 into 127, and 1
// always gives 0. A larger factor could overflow 32 bits.
uint32_t TopByteTimes(uint32_t factor, uint32_t colour) {
  return ((colour >> 8) * factor) & 0xFF000000u;
}

}  // namespace

CWidgetEffectTexture::CWidgetEffectTexture() = default;

CWidgetEffectTexture::~CWidgetEffectTexture() {
  delete mask_;
  DropTexture(texture_);
}

gCStatus CWidgetEffectTexture::NotifyOwner(uint32_t redraw) {
  return GetOwner() != nullptr ? GetOwner()->OnEffectChanged(this, redraw) : kStatusOk;
}

gCStatus CWidgetEffectTexture::SetColour(const uint32_t& colour, uint32_t redraw) {
  colour_ = colour;
  return NotifyOwner(redraw);
}

gCStatus CWidgetEffectTexture::SetTexture(CImageBase* texture, uint32_t redraw) {
  // Setting the same pointer again must not delete it, since it is stored again on the next line.
  // The owner is notified even then.
  if (texture != texture_) DropTexture(texture_);
  texture_ = texture;
  return NotifyOwner(redraw);
}

gCStatus CWidgetEffectTexture::Rebuild() {
  delete mask_;
  mask_ = nullptr;
  IRect r;
  if (OwnerRect(r)) SetBounds(r);
  return 0;
}

gCStatus CWidgetEffectTexture::RebuildFromImage(CImage* image) {
  if (!effect_shapes::ShapedRebuild(*this, image)) return Rebuild();
  IRect r;
  if (!OwnerRect(r)) return 0;
  SetBounds(r);
  if (!effect_math::WorkImageFits(r.right, r.bottom)) return kStatusNoMemory;
  if (mask_ == nullptr) mask_ = new CImage8();
  if (mask_ == nullptr) return kStatusNoMemory;
  // A mask that already has the right size and pixels is reused, and just its contents are
  // overwritten below.
  if (mask_->GetWidth() != r.right || mask_->GetHeight() != r.bottom || !mask_->IsAllocated()) {
    const gCStatus status = mask_->Resize(r.right, r.bottom);
    if (status != 0) {
      // A mask without pixels would fail every draw; without one the texture fills the bounds.
      delete mask_;
      mask_ = nullptr;
      return status;
    }
  }
  return effect_shapes::CopyAlpha(image, mask_);
}

gCStatus CWidgetEffectTexture::Draw(const IRect& rect, CImage* target, uint32_t opacity,
                                    BlendContext& blend) {
  if (opacity == 0) return 0;
  const uint32_t k = (opacity > 255 ? 255 : opacity) + 1;
  const BlendFunction f = effect_math::EffectBlendFunction(blendMode_);
  // The opacity goes into the plain colour once, here. Branches below that start from c must not
  // apply k again, whereas those that take a 4-byte texel must.
  const uint32_t c = effect_math::ScaleAlpha(colour_, k);
  CImNav nav(target, &rect);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const IPoint at = effect_math::NavLocalOrigin(nav, *target);
  std::unique_ptr<CImNav8> mask;
  if (mask_ != nullptr) {
    mask = std::make_unique<CImNav8>(mask_);
    if (!mask->IsLocked()) return kStatusNoMemory;
  }
  // A texture with no width or height counts as none, which keeps TexelIndex from dividing by
  // zero.
  CImageBase* texture = texture_ != nullptr && texture_->GetWidth() > 0 && texture_->GetHeight() > 0
                            ? texture_
                            : nullptr;
  std::unique_ptr<CImNavBase> texels;
  const bool wide = texture != nullptr && texture->GetBytesPerPixel() == 4;
  if (texture != nullptr) {
    if (wide) {
      texels = std::make_unique<CImNav>(texture);
    } else {
      texels = std::make_unique<CImNav8>(texture);
    }
    if (!texels->IsLocked()) return kStatusNoMemory;
  }
  const int32_t bw = GetBounds().right - GetBounds().left;
  const int32_t bh = GetBounds().bottom - GetBounds().top;
  for (int32_t j = 0; j < nav.GetHeight(); ++j) {
    const int32_t y = at.y + j;
    uint32_t* row = nav.Row(j);
    const uint8_t* maskRow = nullptr;
    if (mask != nullptr) {
      maskRow = y >= 0 && y < mask->GetHeight() ? mask->Row(y) : nullptr;
    }
    const uint8_t* texelRow = nullptr;
    if (texels != nullptr) {
      texelRow = texels->RowBytes(TexelIndex(y, texels->GetHeight(), bh));
    }
    blend.MoveTo(nav.GetRect().left, nav.GetRect().top + j);
    for (int32_t i = 0; i < nav.GetWidth(); ++i) {
      const int32_t x = at.x + i;
      uint32_t s = c;
      if (mask != nullptr) {
        // Outside the mask's pixels the widget's shape is empty.
        const uint32_t m = maskRow != nullptr && x >= 0 && x < mask->GetWidth() ? maskRow[x] : 0;
        if (texelRow == nullptr) {
          s = (c & 0x00FFFFFFu) | TopByteTimes(m + 1, c);
        } else if (wide) {
          const uint32_t t =
              reinterpret_cast<const uint32_t*>(texelRow)[TexelIndex(x, texels->GetWidth(), bw)];
          // Mask and opacity combine into one factor. With m = 255 and opacity 128, k is 129, (255
          // * 129) >> 8 is 128 and the factor 129, so an opaque texel gets alpha 128. With m = 0
          // the factor is 1 and the alpha 0.
          s = (t & 0x00FFFFFFu) | TopByteTimes(((m * k) >> 8) + 1, t);
        } else {
          const uint32_t t = texelRow[TexelIndex(x, texels->GetWidth(), bw)];
          // The texel weights the mask, and c already carries the opacity. With m = 128 and t =
          // 127 the factor is 65, about a quarter of c's alpha.
          s = (c & 0x00FFFFFFu) | TopByteTimes(((m * (t + 1)) >> 8) + 1, c);
        }
      } else if (texelRow != nullptr) {
        if (wide) {
          const uint32_t t =
              reinterpret_cast<const uint32_t*>(texelRow)[TexelIndex(x, texels->GetWidth(), bw)];
          s = effect_math::ScaleAlpha(t, k);
        } else {
          const uint32_t t = texelRow[TexelIndex(x, texels->GetWidth(), bw)];
          s = (c & 0x00FFFFFFu) | TopByteTimes(t + 1, c);
        }
      }
      row[i] = f(s, row[i], blend);
    }
  }
  return 0;
}
