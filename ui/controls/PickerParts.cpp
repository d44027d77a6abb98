/*
 * Builds the pickers' effects, places them in a widget's numbered slots and opens image pixels for
 * direct access. A Make result can go straight to a Put function, since Put ignores null.
 */
#include "ui/controls/PickerParts.h"

#include "framework/image/CImage.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/effects/CWidgetEffectCutout.h"
#include "framework/widgets/effects/CWidgetEffectGradient.h"
#include "framework/widgets/effects/CWidgetEffectShadow.h"

// Takes over the effect. An error alone does not mean refusal: the slot may hold the effect
// although the call failed, and deleting it then would leave the widget a dangling pointer. Only
// an effect absent from the slot is freed.
void PutEffectFront(CWidget* widget, CWidgetEffectBase* effect, uint32_t index) {
  if (effect != nullptr && widget->SetEffectFront(effect, index, 0) != 0 &&
      widget->GetEffectFront(index) != effect)
    delete effect;
}

// Follows the same ownership rule as PutEffectFront, for the slots behind the widget.
void PutEffectBehind(CWidget* widget, CWidgetEffectBase* effect, uint32_t index) {
  if (effect != nullptr && widget->SetEffectBehind(effect, index, 0) != 0 &&
      widget->GetEffectBehind(index) != effect)
    delete effect;
}

CWidgetEffectBase* MakeCutoutEffect(float radius, IPoint offset, uint32_t opacity) {
  auto* cutout = new CWidgetEffectCutout();
  if (cutout == nullptr) return nullptr;
  cutout->SetRadius(radius);
  (void)cutout->SetOffset(offset, 0);
  (void)cutout->SetOpacity(opacity, 0);
  return cutout;
}

CWidgetEffectBase* MakeShadeEffect(uint32_t opacity) {
  auto* gradient = new CWidgetEffectGradient();
  if (gradient == nullptr) return nullptr;
  gradient->Gradient().SetStopColour(0, 0xFFFFFFFFu);
  gradient->Gradient().SetStopColour(1, 0xFF000000u);
  (void)gradient->SetOpacity(opacity, 0);
  return gradient;
}

CWidgetEffectBase* MakeShadowEffect(float radius, IPoint offset, uint32_t opacity) {
  auto* shadow = new CWidgetEffectShadow();
  if (shadow == nullptr) return nullptr;
  shadow->SetRadius(radius);
  (void)shadow->SetOffset(offset, 0);
  (void)shadow->SetOpacity(opacity, 0);
  return shadow;
}

uint32_t* LockImagePixels(CImageBase* image, int32_t& stride) {
  if (image == nullptr || image->GetBytesPerPixel() != 4) return nullptr;
  if (image->IsCompressed() && image->Decompress() != 0) return nullptr;
  uint8_t* first = nullptr;
  if (image->LockAll(&first) != 0 || first == nullptr) return nullptr;
  // The image's stride is in bytes: 416 bytes become 104 pixels, which may exceed the width, so
  // rows must be stepped by stride.
  stride = static_cast<int32_t>(image->GetStride() / 4);
  return reinterpret_cast<uint32_t*>(first);
}
