#include "ui/floating/stickers/StickerPaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/floating/stickers/CKV3StickerCreatorDialog.h"
#include "ui/floating/stickers/StickerCreatorIds.h"

namespace {
CKV3UIBaseObject* MakeStickerCreator(PaneId) { return new CKV3StickerCreatorDialog(); }
}  // namespace

gCStatus RegisterStickerPaneMakers() {
  return RegisterPaneMaker(static_cast<PaneId>(sticker_creator_ids::kPane), &MakeStickerCreator);
}
