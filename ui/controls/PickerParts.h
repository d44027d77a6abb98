#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

class CImageBase;
class CWidget;
class CWidgetEffectBase;

// What the colour pickers build their looks from: their few effects and a way into a 32-bit
// image's pixels.

// Effects are small and their setters cannot fail once allocated; a refused slot frees it.
void PutEffectFront(CWidget* widget, CWidgetEffectBase* effect, uint32_t index);
void PutEffectBehind(CWidget* widget, CWidgetEffectBase* effect, uint32_t index);
// Null when memory runs out.
CWidgetEffectBase* MakeCutoutEffect(float radius, IPoint offset, uint32_t opacity);
// White to black.
CWidgetEffectBase* MakeShadeEffect(uint32_t opacity);
CWidgetEffectBase* MakeShadowEffect(float radius, IPoint offset, uint32_t opacity);

// A 32-bit image's first pixel, expanded from its run-length copy first, with its row length
// in pixels; null when it is no 32-bit image or cannot be locked. The caller unlocks it.
uint32_t* LockImagePixels(CImageBase* image, int32_t& stride);
