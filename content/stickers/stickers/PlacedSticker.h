#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

class CImage;
class CImageBase;
class CKV3Renderer;
class CStickerSheet;
namespace stickerdraw {
struct StickerDrawing;
}

// What says how one sticker is drawn: which sticker, where its centre lies, how large, turned,
// recoloured, opaque and shadowed. The sticker layer keeps these fields as one block.
struct PlacedStickerState {
  CStickerSheet* sheet = nullptr;  // not owned
  FPoint position;                 // the centre in target pixels
  int32_t stickerIndex = 0;
  float scale = 1.0f;
  float rotation = 0.0f;  // whole turns, 0 <= rotation < 1
  float hueShift = 0.0f;  // turns
  float lightnessShift = 0.0f;
  float saturationShift = 0.0f;
  float opacity = 1.0f;     // drawn held to 0..1, kept as given
  float baseSize = 100.0f;  // pixels of the sheet's largest sticker side at scale 1
  uint32_t mirrorV = 0;
  uint32_t mirrorH = 0;
  uint32_t shadowColour = 0xA0000000u;  // alpha 0: no shadow
  float shadowBlur = 3.0f;
  IPoint shadowOffset{2, 2};
};

// A job description of one draw, kept in the record between draws so that a redraw allocates
// no job memory.
struct StickerJob {
  stickerdraw::StickerDrawing* drawing = nullptr;
  int32_t first = 0;  // slot, or first row of a band
  int32_t last = 0;   // band end (exclusive)
  uint32_t kind = 0;
  uint32_t status = 0;
  CImageBase* into = nullptr;  // a slot render's intermediate image
};

// One placed sticker and the image drawn of it, which covers `bounds` in the target.
class PlacedSticker : public PlacedStickerState, public gCBaseObject {
 public:
  PlacedSticker() = default;
  virtual ~PlacedSticker();
  PlacedSticker(const PlacedSticker&) = delete;
  PlacedSticker& operator=(const PlacedSticker&) = delete;

  // Takes the state and draws it at once.
  gCStatus SetState(const PlacedStickerState& state, uint32_t compress);
  // True where the point lies in `bounds` and the drawn pixel there has alpha 0x11 or more; a
  // run-length held image is read through its runs.
  bool HitTest(const IPoint& point) const;

  CImage* image = nullptr;  // owned; null until drawn
  IRect bounds;
  // Slot renders, the colour-only, lit and glint-bloom bands, and the shadow bands.
  gCArray<StickerJob> jobs[5];
};

// The record's centre, the pair of values that places it.
inline FPoint GetPlacedStickerPosition(const PlacedStickerState& record) { return record.position; }

// (Re)draws the record's image and bounds. kStatusOk also when there is nothing to draw (no
// sheet or sticker, scale 0, an empty or unreachable rectangle, a field that is not a finite
// number); the old image stays then. kStatusNoMemory when an image cannot be had,
// kStatusDamaged for a missing pyramid level. With `compress` the finished image is kept
// run-length coded where that is smaller.
gCStatus DrawStickerImage(PlacedSticker* record, uint32_t compress);

// The renderer whose lights and light map light stickers: the one installed here (the
// engine's, by the application), else a renderer of the library's own with the standard
// lights and no light map. Main thread.
void SetStickerRenderer(const CKV3Renderer* renderer);
const CKV3Renderer& GetStickerRenderer();
