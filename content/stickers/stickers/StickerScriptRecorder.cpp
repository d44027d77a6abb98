/*
 * Keeps the recorder that sticker commands reach through one global pointer, which starts at a
 * built-in default and is never null.
 */
#include "content/stickers/stickers/StickerScriptRecorder.h"

namespace {

StickerScriptRecorder gStickerRecorderDefault;
StickerScriptRecorder* gStickerRecorder = &gStickerRecorderDefault;

}  // namespace

void SetStickerScriptRecorder(StickerScriptRecorder* recorder) {
  gStickerRecorder = recorder ? recorder : &gStickerRecorderDefault;
}

StickerScriptRecorder* GetStickerScriptRecorder() { return gStickerRecorder; }
