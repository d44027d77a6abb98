// The floating sticker sheets: one pane per sheet id, opened from the library or the creator,
// and opened again when the creator saved its sheet; the sticker importer, made on first use.
#include "app/CKV3UIManager.h"
#include "app/detail/UiManagerParts.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "ui/floating/stickers/CKV3FloatingStickerSheet.h"
#include "ui/floating/stickers/CStickerImportDlg.h"

namespace {

constexpr uint32_t kSheetPaneNotOpened = 3000000215u;

}  // namespace

gCStatus CKV3UIManager::OpenStickerSheet(const uint8_t* sheetId) {
  if (sheetId == nullptr) return kStatusBadParameter;
  auto* listed = dynamic_cast<CKV3Pane*>(FindStickerSheetPane(sheetId));
  // A pane whose close still fades goes with it and cannot open again: it goes now, and the
  // sheet chosen again gets a new one.
  if (listed != nullptr && listed->IsClosing() && listed->destroyWhenClosed != 0) {
    (void)listed->FinishClosing();
    (void)RetirePane(listed);  // off the list, whatever the end of its close did
    listed = nullptr;
  }
  if (auto* open = listed) {
    (void)open->Open(1, 1, 0, this);  // shown again where it is
    if (auto* sheetPane = dynamic_cast<CKV3FloatingStickerSheet*>(open)) sheetPane->ShowInFront();
    return kStatusOk;
  }
  CStickerManager* manager = nullptr;
  (void)ForwardToEngineNoFlag(floating_sheet_ids::kMsgManager, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<uintptr_t>(&manager));
  if (manager == nullptr) manager = CStickerManager::Current();
  CStickerSheet* sheet = manager != nullptr ? manager->FindSheet(sheetId) : nullptr;
  if (sheet == nullptr) {
    ShowErrorMessage(kStatusBadParameter, uim::AppText(kSheetPaneNotOpened));
    return kStatusBadParameter;
  }
  auto* pane = new CKV3FloatingStickerSheet();
  if (sheet->LoadFromFile() != kStatusOk ||
      pane->Create(this, nullptr, reinterpret_cast<uintptr_t>(sheet)) != kStatusOk ||
      AddListedPane(pane, floating_sheet_ids::kPane) != kStatusOk) {
    delete pane;
    ShowErrorMessage(kStatusCreateFailed, uim::AppText(kSheetPaneNotOpened));
    return kStatusCreateFailed;
  }
  // The sheet shown last, when one still shows: the new one opens beside it, not over it.
  for (int32_t i = panes_.Count() - 2; i >= 0; --i) {
    auto* shown = dynamic_cast<CKV3FloatingStickerSheet*>(panes_[i].pane);
    if (panes_[i].id == floating_sheet_ids::kPane && shown != nullptr && shown->open != 0) {
      pane->PlaceBeside(shown);
      break;
    }
  }
  if (pane->Open(1, 1, 0, this) != kStatusOk) {
    ShowErrorMessage(kStatusCreateFailed, uim::AppText(kSheetPaneNotOpened));
    return kStatusCreateFailed;
  }
  return kStatusOk;
}

gCStatus CKV3UIManager::ReopenStickerSheet(const uint8_t* sheetId) {
  if (sheetId == nullptr) return kStatusBadParameter;
  auto* open = dynamic_cast<CKV3Pane*>(FindStickerSheetPane(sheetId));
  if (open == nullptr) return kStatusOk;  // only a shown sheet shows its new stickers
  (void)open->Close(0, 0, 0);
  // Off the list at once, so that the sheet's new pane is not taken for it.
  (void)RetirePane(open);
  return OpenStickerSheet(sheetId);
}

void CKV3UIManager::StickerImporterDeleter::operator()(CStickerImportDlg* importer) const {
  delete importer;
}

int64_t CKV3UIManager::OpenStickerImporter(uint64_t a, uint64_t b, int32_t flag) {
  if (stickerImporter_ == nullptr) {
    stickerImporter_.reset(new CStickerImportDlg());  // null without memory
    if (stickerImporter_ == nullptr) return kStatusNoMemory;
  }
  stickerImporter_->SetBackdrop(GetBackdrop());
  return stickerImporter_->HandleMessage(0xFF0010EDu, a, b, flag);
}
