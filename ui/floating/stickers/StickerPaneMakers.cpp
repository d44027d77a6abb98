/*
 * Ties two pane ids to functions that create their objects, so the pane factory can make either
 * pane on demand. Each maker ignores the id passed to it.
 */
#include "ui/floating/stickers/StickerPaneMakers.h"

#include "engine/backbone/uihost/UiHost.h"
#include "ui/floating/stickers/BrushImportIds.h"
#include "ui/floating/stickers/CKV3PSBrushImportPane.h"
#include "ui/floating/stickers/CKV3StickerCreatorDialog.h"
#include "ui/floating/stickers/StickerCreatorIds.h"

namespace {
CKV3UIBaseObject* MakeStickerCreator(PaneId) { return new CKV3StickerCreatorDialog(); }
CKV3UIBaseObject* MakeBrushImport(PaneId) { return new CKV3PSBrushImportPane(); }
}  // namespace

gCStatus RegisterStickerPaneMakers() {
  const gCStatus creator =
      RegisterPaneMaker(static_cast<PaneId>(sticker_creator_ids::kPane), &MakeStickerCreator);
  const gCStatus brushes =
      RegisterPaneMaker(static_cast<PaneId>(brush_import_ids::kPane), &MakeBrushImport);
  // Both registrations have run by now; if both fail, the creator's status is returned.
  return creator != kStatusOk ? creator : brushes;
}
