#pragma once
// What one sticker draw shares between its steps and its worker jobs, and the pixel rules of
// compositing. Only the drawing's own files include this.
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImage;
class CImage16;
class CImageBase;
class CImNav;
class CImNav8;
class CKV3Renderer;
class CSticker;
class PlacedSticker;

namespace stickerdraw {

// The renders of one set of four slots, each the size of the work rectangle; null where the
// set's slot is empty.
struct SetRenders {
  CImageBase* slot[4] = {};
  int32_t count = 0;
  bool Complete() const { return count == 4; }
  bool HasPlanes() const { return slot[1] || slot[2] || slot[3]; }
};

struct StickerDrawing {
  const PlacedSticker* record = nullptr;
  const CSticker* sticker = nullptr;
  float drawnWidth = 0.0f;   // the sticker's width x k
  float drawnHeight = 0.0f;  // and height
  float sine = 0.0f;
  float cosine = 1.0f;
  IRect work;                           // R: where the slot renders lie
  IRect bounds;                         // the image: R, or R joined with the shadow's rectangle
  int64_t relief = 0;                   // K
  float opacity = 1.0f;                 // held to 0..1
  uint8_t alphaTimesOpacity[256] = {};  // round(a x opacity), half away from zero
  bool recolour = false;
  const CKV3Renderer* renderer = nullptr;
  const CImNav8* lightMap = nullptr;  // locked, or null
  CImNav* image = nullptr;            // the output image, locked
  CImNav* glint = nullptr;            // the half-resolution glint buffer, or null
  CImage16* mask = nullptr;           // the shadow mask, or null
  IRect shadow;                       // where the mask lies
  const int64_t* domeX = nullptr;     // DomeTilt of every column of the work, or null
  const SetRenders* set = nullptr;    // the set a composite pass lays down
  bool setGlints = false;             // that set is complete and a glint buffer exists
};

// The light map's dome: a slope added at a column (or row) i of the work, for the image's
// half width (or height) `half`; none for a half of 0.
inline int64_t DomeTilt(int64_t i, int64_t half) {
  return half > 0 ? (i - half) * 240000 / (87 * half) : 0;
}

// Renders one slot into an intermediate image of the work rectangle's size and the slot's
// depth; kStatusDamaged for a missing pyramid level.
gCStatus RenderSlot(const StickerDrawing& d, int32_t slot, CImageBase* into);

// Rows [first, last) of the output image, in image rows: the set laid down (colour only or
// lit), the glint bloom, or the image laid over its shadow.
void CompositeRows(const StickerDrawing& d, int32_t first, int32_t last);
void BloomRows(const StickerDrawing& d, int32_t first, int32_t last);
void ShadowRows(const StickerDrawing& d, int32_t first, int32_t last);

// The pixel rules, exact to the bit.
uint32_t Over(uint32_t destination, uint32_t source);
// Hue (turns), lightness and saturation shifts of an 8-bit colour; alpha kept.
uint32_t Recolour(uint32_t colour, float hue, float lightness, float saturation);
// One glint colour added to an image pixel, the overflow of a channel passed to the others.
uint32_t Bloom(uint32_t pixel, uint32_t glint);
// The shadow colour at a mask value for an opacity of `opacity16` / 65536.
uint32_t ShadowPixel(uint32_t colour, uint32_t mask, uint32_t opacity16);

}  // namespace stickerdraw
