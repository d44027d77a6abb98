#pragma once
#include <cstdint>

struct StickerAddRequest;

// Where the sticker commands go while a script is recorded ("StickerAdded" for a sticker placed
// from a sheet, "StickerDelete" for one deleted from its layer). Script recording installs its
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
};

// Null puts the default back; the getter never answers null.
void SetStickerScriptRecorder(StickerScriptRecorder* recorder);
StickerScriptRecorder* GetStickerScriptRecorder();
