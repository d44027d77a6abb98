#pragma once
#include <cstdint>

#include "framework/widgets/CWidgetEffectBase.h"

class CImage8;
class CImageBase;

inline constexpr WidgetEffectTypeTag kTextureEffectTypeTag = WidgetTag("txtr");

// Lays a colour, or a texture image tiled and centred on the widget, over the widget through
// one of the per-pixel blend functions; image widgets limit it to their shape.
class CWidgetEffectTexture : public CWidgetEffectBase {
 public:
  CWidgetEffectTexture();
  ~CWidgetEffectTexture() override;

  WidgetEffectTypeTag GetTypeTag() const override { return kTextureEffectTypeTag; }
  // kStatusNoMemory when the target, the mask or the texture does not lock.
  gCStatus Draw(const IRect& rect, CImage* target, uint32_t opacity, BlendContext& blend) override;
  gCStatus RebuildFromImage(CImage* image) override;
  gCStatus Rebuild() override;

  gCStatus SetColour(const uint32_t& colour, uint32_t redraw);
  uint32_t GetColour() const { return colour_; }
  // A 32-bit or 8-bit image; the effect owns it unless it is pooled. A texture with no width
  // or height counts as none.
  gCStatus SetTexture(CImageBase* texture, uint32_t redraw);
  CImageBase* GetTexture() const { return texture_; }
  // Stored only; a mode with no blend function draws as mode 0.
  void SetBlendMode(int32_t mode) { blendMode_ = mode; }
  int32_t GetBlendMode() const { return blendMode_; }
  const CImage8* GetMask() const { return mask_; }

 private:
  gCStatus NotifyOwner(uint32_t redraw);

  CImage8* mask_ = nullptr;
  CImageBase* texture_ = nullptr;
  uint32_t colour_ = 0xFFFFFF00u;
  int32_t blendMode_ = 5;
};
