#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

struct StickerAddRequest;

// What "StickerXForm" keeps of one sticker's transform: the scale, the overlay's turn (the
// sticker's own, negated), the centre and the mirror flags.
struct StickerXFormValues {
  float scale = 1.0f;
  float rotation = 0.0f;
  FPoint position;
  uint32_t mirrorH = 0;
  uint32_t mirrorV = 0;
};

// Where the sticker commands go while a script is recorded ("StickerAdded" for a sticker placed
// from a sheet, "StickerDelete" for one deleted from its layer, "StickerXForm" for one
// transformed with the overlay). Script recording installs its
// recorder when it is built; until then the default records nothing and says it is not
// recording. Main thread only.
class StickerScriptRecorder {
 public:
  virtual ~StickerScriptRecorder() = default;
  // Whether a script is being recorded now.
  virtual bool IsRecording() { return false; }
  // The placing request as the manager took it, with the sheet's 16-byte id.
  virtual void RecordStickerAdded(const StickerAddRequest& request, const uint8_t* sheetId) {
    (void)request, (void)sheetId;
  }
  virtual void RecordStickerDelete(int32_t layer, int32_t sticker) { (void)layer, (void)sticker; }
  virtual void RecordStickerXForm(int32_t sticker, const StickerXFormValues& values) {
    (void)sticker, (void)values;
  }
};

// Null puts the default back; the getter never answers null.
void SetStickerScriptRecorder(StickerScriptRecorder* recorder);
StickerScriptRecorder* GetStickerScriptRecorder();
