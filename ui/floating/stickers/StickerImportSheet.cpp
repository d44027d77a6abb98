// The sticker importer's sheet: its images cut into a new sheet and saved, a read sheet put
// back into its images, and the file dialogs of its buttons.
#include <algorithm>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/Uuid.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/stickers/CStickerImportDlg.h"
#include "ui/floating/stickers/StickerImportIds.h"

namespace {

namespace sis = sticker_import_ids;

constexpr char16_t kImportedImageText[] = u"<Imported Sticker Image>";
// The sheet files' type code, as the creator writes them.
constexpr uint32_t kImportSheetTypeCode = 0x44575357u;  // "DWSW"

gCString ImportPathText(const gCFPath& path) {
  gCString text;
  path.GetFullPath(&text);
  return text;
}

bool ImportIdIsSet(const uint8_t* id) {
  return std::any_of(id, id + 16, [](uint8_t b) { return b != 0; });
}

}  // namespace

gCStatus CStickerImportDlg::AskForFile(uint32_t location, uint32_t open, gCFPath* path) {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr) return kStatusCreateFailed;
  return locations->ShowFileDialog(location, open, path, gCString(), 0);
}

gCStatus CStickerImportDlg::BuildSheet(CStickerSheet* sheet) {
  // The importer's cutting is the creator's: each image divided by its own size, a colour
  // image of at least two pixels a cell deciding, the sheet its largest cell times the grid.
  if (sheet == nullptr) return kStatusBadParameter;
  if (columns_ < 1 || rows_ < 1) {
    // A sheet read without a grid leaves counts of 0: no cell is cut, and the sheet is written
    // without stickers, provided a colour image is there at all. It keeps that image's size: a
    // sheet of no size is refused by the sheet reader, so the file could never be read back.
    for (const int32_t k : {0, 4})
      if (images_[k] != nullptr && images_[k]->IsAllocated() && images_[k]->GetWidth() > 0 &&
          images_[k]->GetHeight() > 0) {
        sheet->SetGrid({columns_, rows_});
        sheet->SetSheetSize({images_[k]->GetWidth(), images_[k]->GetHeight()});
        return kStatusOk;
      }
    return kStatusHandled;
  }
  return sticker_cut::FillSheet(sheet, images_, columns_, rows_);
}

gCStatus CStickerImportDlg::SaveSheet(CStickerSheet* sheet) {
  if (sheet == nullptr) return kStatusBadParameter;
  gCFRef chosen(sheetPath_);
  const gCStatus asked = AskForFile(sis::kSheetLocation, 0, &chosen);
  if (asked != kStatusOk) return asked;  // cancelled (2) or failed: the dialog stays
  (void)chosen.SetExtension(gCString(u".stk"), 1, kImportSheetTypeCode);
  sheetPath_ = chosen;
  const bool sameFile = !ImportPathText(loadedSheetPath_).IsEmpty() &&
                        ImportPathText(sheetPath_) == ImportPathText(loadedSheetPath_);
  if (!sameFile || !ImportIdIsSet(sheetId_)) {
    const gCStatus made = CreateUuid(sheetId_);
    if (made != kStatusOk) return made;
  }
  sheet->SetId(sheetId_);
  // Written beside and renamed over: a failed write leaves the sheet that was there.
  const gCStatus written = sticker_cut::WriteSheetFile(sheet, ImportPathText(sheetPath_));
  if (written != kStatusOk) return written;
  Close();
  (void)ForwardToEngine(sis::kMsgSheetsChanged, 0, 0);
  return kStatusOk;
}

gCStatus CStickerImportDlg::ImportSheet(const CStickerSheet& sheet) {
  // The sheet's images are made and filled aside first: a sheet that cannot be laid out (too
  // large, or no memory) leaves the dialog as it was.
  CImageBase* rebuilt[kRowCount] = {};
  const IPoint size = sheet.GetSheetSize();
  if (size.x > sticker_cut::kMaxSheetSide || size.y > sticker_cut::kMaxSheetSide)
    return kStatusInvalidFile;
  bool anyKind = false;
  int32_t lastKind = -1;
  for (int32_t i = 0; i < sheet.GetStickerCount(); ++i)
    if (const CSticker* sticker = sheet.GetSticker(i))
      for (int32_t k = 0; k < kRowCount; ++k)
        if (sticker->GetImage(k) != nullptr) {
          anyKind = true;
          lastKind = k;
        }
  if (anyKind && size.x > 0 && size.y > 0) {
    const gCStatus laid = sticker_cut::ReassembleSheet(sheet, rebuilt);
    if (laid != kStatusOk) return laid;
  }
  for (int32_t k = 0; k < kRowCount; ++k) {
    delete images_[k];
    images_[k] = rebuilt[k];
    SetRowText(k, images_[k] != nullptr ? gCString(kImportedImageText) : gCString());
  }
  std::copy(sheet.GetId(), sheet.GetId() + 16, sheetId_);
  const IPoint grid = sticker_cut::ClampedGrid(sheet);
  columns_ = grid.x;
  rows_ = grid.y;
  ShowCount(sis::kEditX, columns_);
  ShowCount(sis::kEditY, rows_);
  if (lastKind >= 0)
    SelectRow(lastKind);
  else
    LayoutGrid();
  return kStatusOk;
}

gCStatus CStickerImportDlg::LoadSheetFile(const gCFRef& path) {
  gCFile file;
  gCStatus status = path.Exists() ? file.OpenExisting(&path, FileAccessMode::kRead)
                                  : static_cast<gCStatus>(kStatusFileNotFound);
  if (status != kStatusOk) return status;
  CStickerSheet sheet;
  status = sheet.Read(&file);
  (void)file.Close();  // read only
  if (status != kStatusOk) return status;
  if ((status = ImportSheet(sheet)) != kStatusOk) return status;
  loadedSheetPath_ = path;
  return kStatusOk;
}

void CStickerImportDlg::LoadRowFromFile(int32_t row) {
  gCFRef chosen(imagePath_);
  if (AskForFile(sis::kImageLocation, 1, &chosen) != kStatusOk) return;
  imagePath_ = chosen;
  gCFile file;
  if (!chosen.Exists() || file.OpenExisting(&chosen, FileAccessMode::kRead) != kStatusOk) return;
  if (!IsKnownImageFormat(&file)) return;
  gCString name;
  chosen.GetName(&name);
  (void)LoadRowImage(row, &file, name);
}

void CStickerImportDlg::LoadSheetFromFile() {
  gCFRef chosen(sheetPath_);
  if (AskForFile(sis::kSheetLocation, 1, &chosen) != kStatusOk) return;
  (void)chosen.SetExtension(gCString(u".stk"), 1, kImportSheetTypeCode);
  sheetPath_ = chosen;
  (void)LoadSheetFile(chosen);
}

void CStickerImportDlg::Confirm() {
  CStickerSheet sheet;
  if (BuildSheet(&sheet) != kStatusOk) return;  // nothing visible: the dialog stays open
  (void)SaveSheet(&sheet);
}

void CStickerImportDlg::ActOnButton(uint32_t buttonId, bool ctrl) {
  if (buttonId == sis::kOk) {
    Confirm();
  } else if (buttonId == sis::kCancel) {
    Close();
  } else if (buttonId == sis::kLoadSheet) {
    LoadSheetFromFile();
  } else if (buttonId >= sis::kRowButton && buttonId < sis::kRowButton + kRowCount) {
    const auto row = static_cast<int32_t>(buttonId - sis::kRowButton);
    if (ctrl)
      ClearRow(row);
    else
      LoadRowFromFile(row);
  }
}
