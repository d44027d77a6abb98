// The sticker creator's sheet: the category list, the file create writes and the questions
// before it, saving the cut sheet, and opening a sheet file for editing.
#include <algorithm>

#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/FileTypes.h"
#include "framework/core/Uuid.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "ui/controls/CKV3PopupListControl.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/floating/stickers/CKV3StickerCreatorDialog.h"
#include "ui/floating/stickers/StickerCreatorIds.h"
#include "ui/floating/stickers/StickerSheetCategory.h"
#include "ui/panes/ItemNames.h"

namespace {

namespace sch = sticker_creator_ids;

// The order in which LoadSheet looks for a slot to select, alternating between the first four and
// the last four. With images in slots 1 and 4 only, slot 4 is selected.
constexpr int32_t kSelectOrder[8] = {0, 4, 1, 5, 2, 6, 3, 7};
constexpr uint32_t kSheetTypeCode = FourCharCode("DWSW");

uint64_t SheetPtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

gCString PathText(const gCFPath& path) {
  gCString text;
  path.GetPath(&text);
  return text;
}

// Tells whether a sheet id has been set. Ids are 16 bytes long, and ForgetOpenedSheet zeroes them
// all.
bool HasNonZeroByte(const uint8_t* id) {
  return std::any_of(id, id + 16, [](uint8_t b) { return b != 0; });
}

// The name of the folder holding the file.
gCString FolderName(const gCFPath& path) {
  gCFolderRef folder;
  gCString name;
  // If the folder can't be found the name stays empty.
  if (gCFPath::GetFolderRef(path, &folder) == kStatusOk) folder.GetName(&name);
  return name;
}

}  // namespace

// Asks the engine by message, passing the address of a local pointer for the answer. The pointer
// stays null if nobody fills it, so callers must check. It is asked for anew on each call and not
// kept.
CStickerManager* CKV3StickerCreatorDialog::GetStickerManager() {
  CStickerManager* manager = nullptr;
  (void)ForwardToEngineNoFlag(sch::kMsgManager, SheetPtr(this), SheetPtr(&manager));
  return manager;
}

CKV3ResourceCollection* CKV3StickerCreatorDialog::Collection() {
  CStickerManager* manager = GetStickerManager();
  return manager != nullptr ? manager->GetSheetCollection() : nullptr;
}

// Rebuilds the popup's list and selects the category with the given id, or the first entry if the
// id is not there. Without a manager it fails before the old list is cleared.
gCStatus CKV3StickerCreatorDialog::FillCategoryList(uint32_t select, uint32_t redraw) {
  CStickerManager* manager = GetStickerManager();
  if (manager == nullptr) return kStatusBadParameter;
  if (categoryList_ == nullptr) return kStatusOk;
  (void)categoryList_->Clear();
  auto* categories = dynamic_cast<CKV3PopupListControl*>(FindControl(sch::kCategory));
  int32_t position = 0;
  if (CKV3ResourceCollection* collection = manager->GetSheetCollection()) {
    if (collection->IsScanned() == 0) (void)collection->Rescan();
    for (int32_t i = 0; CKV3ResourceCategory* category = collection->GetCategoryAt(i); ++i) {
      // The count before adding is the index the new entry will get: with two entries already in
      // the list, the match is at index 2.
      if (category->GetId() == select) position = categoryList_->Count();
      (void)categoryList_->AddEntry(category->GetName(), category->GetId());
    }
  }
  // An empty list gets one explanatory line, whose value is a text id and not a category id. The
  // popup is disabled until a later fill finds a category.
  if (categoryList_->Count() == 0) {
    gCString text;
    GetAppString(&text, sch::kNoCategoriesText, 0);
    (void)categoryList_->AddEntry(text, sch::kNoCategoriesText);
    if (categories != nullptr) {
      (void)categories->SelectIndex(0);
      (void)categories->SetEnabled(0, 1, 0);
    }
  } else if (categories != nullptr) {
    (void)categories->SetEnabled(1, 1, 0);
    (void)categories->SelectIndex(position);
  }
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
  return kStatusOk;
}

// Goes from the popup's index to the id stored in the list and from there to the category. Null if
// nothing is selected or the collection no longer has that id.
CKV3ResourceCategory* CKV3StickerCreatorDialog::SelectedCategory() {
  CKV3ResourceCollection* collection = Collection();
  auto* categories = dynamic_cast<CKV3PopupListControl*>(FindControl(sch::kCategory));
  if (collection == nullptr || categories == nullptr || categoryList_ == nullptr) return nullptr;
  const int32_t index = categories->GetSelectedIndex();
  if (index < 0 || index >= categoryList_->Count()) return nullptr;
  return collection->GetCategoryById(categoryList_->GetValue(index));
}

void CKV3StickerCreatorDialog::AddCategory(const gCString& name) {
  CKV3ResourceCollection* collection = Collection();
  if (collection == nullptr) {
    ShowError(kStatusBadParameter, sch::kNoManagerText);
    return;
  }
  CKV3ResourceCategory* category = nullptr;
  // The result counts as good only with a category in hand. A successful status with a null
  // category is reported as a failed creation.
  const gCStatus status = EnsureStickerCategory(collection, name, &category);
  if (status != kStatusOk || category == nullptr) {
    ShowError(status != kStatusOk ? status : static_cast<gCStatus>(kStatusCreateFailed),
              sch::kNoManagerText);
    return;
  }
  (void)FillCategoryList(category->GetId(), 1);
}

// Used for both the file name and the name stored in the sheet, so the two agree. A typed name
// with nothing left after cleaning becomes the default name.
gCString CKV3StickerCreatorDialog::SheetName() {
  gCString name = sticker_cut::CleanSheetName(TypedName());
  if (name.IsEmpty()) GetAppString(&name, sch::kDefaultName, 0);
  return name;
}

// Works out where the sheet would be written, without touching the disk's contents. It is the
// opened file if name and category still match, otherwise the name with ".stk" in the category's
// user folder. False means there is no category or no usable folder.
bool CKV3StickerCreatorDialog::ComputeTargetPath(gCFRef* out) {
  if (out == nullptr) return false;
  CKV3ResourceCategory* category = SelectedCategory();
  if (category == nullptr) return false;
  const gCString name = SheetName();
  // The opened sheet's own file while its name and category are unchanged: it may lie in the
  // program's folder of the category rather than the user's.
  if (opened_ != nullptr && opened_->IsSet()) {
    gCString openedName;
    opened_->GetName(&openedName);
    if (openedName == name && FolderName(*opened_) == category->GetName()) {
      *out = *opened_;
      return true;
    }
  }
  gCFolderRef* folder = category->GetUserFolder(1);
  gCFPath path;
  if (folder == nullptr || folder->Append(name.Concat(gCString(u".stk")), &path) != kStatusOk ||
      !path.IsSet())
    return false;
  return out->SetPath(PathText(path)) == kStatusOk;
}

// Checks and asks, but doesn't write. The path is stored in target_ before any question, because
// the answer arrives later and SaveSheet then reads it from there. At most one question is asked
// per request, and a yes closes the dialog with kCreate.
void CKV3StickerCreatorDialog::RequestCreate() {
  gCFRef path;
  if (target_ == nullptr || !ComputeTargetPath(&path)) {
    ShowError(kStatusResourceNotFound, sch::kSaveFailedText);
    return;
  }
  *target_ = path;
  // Saving back over the sheet opened for editing needs no replace question; any other existing
  // file does.
  const bool ownFile = opened_ != nullptr && PathText(*opened_) == PathText(path);
  if (!ownFile && path.Exists()) {
    AskQuestion(sch::kReplaceQuestion, PathText(path));
    return;
  }
  // A negative slot means there is no base image, so the sheet would have no stickers. The user
  // may still choose to write it.
  if (sticker_cut::FindBaseSlot(images_, columns_, rows_) < 0) {
    AskQuestion(sch::kEmptySheetQuestion, TypedName());
    return;
  }
  (void)Close(1, 1, sch::kCreate);
}

gCStatus CKV3StickerCreatorDialog::FillSheet(CStickerSheet* sheet) {
  return sticker_cut::FillSheet(sheet, images_, columns_, rows_);
}

// Fills the sheet, sets its shadow, name and id, and writes it before telling the rest of the
// program. An error along the way shows a message and returns, so nothing is announced for a sheet
// that was not written.
void CKV3StickerCreatorDialog::SaveSheet() {
  CStickerSheet sheet;
  if (target_ == nullptr) {
    ShowError(kStatusBadParameter, sch::kLoadFailedText);
    return;
  }
  // No base image still writes a sheet without stickers; a cell that could not be made stops
  // the save, which would otherwise replace a sheet with one missing stickers.
  const gCStatus filled = FillSheet(&sheet);
  if (filled != kStatusOk && filled != kStatusHandled) {
    ShowError(filled, sch::kSaveFailedText);
    return;
  }
  sheet.SetDropShadow(ReadToggle() == 1.0f ? 1 : 0);
  // The name shown wherever the sheet goes without its file (a painting that uses it).
  const gCString name = SheetName();
  sheet.SetName(&name);
  const gCString targetText = PathText(*target_);
  const gCString openedText = opened_ != nullptr ? PathText(*opened_) : gCString();
  // The id is kept only when the opened sheet is saved to its own path. Opening Cats.stk and
  // saving it as Dogs.stk makes a new id, so the two files don't share one.
  if (opened_ == nullptr || !(targetText == openedText) || !HasNonZeroByte(editedId_)) {
    const gCStatus made = CreateUuid(editedId_);
    if (made != kStatusOk) {
      ShowError(made, sch::kSaveFailedText);
      return;
    }
  }
  sheet.SetId(editedId_);
  const gCStatus written = sticker_cut::WriteSheetFile(&sheet, targetText);
  if (written != kStatusOk) {
    ShowError(written, sch::kSaveFailedText);
    return;
  }
  (void)ForwardToEngine(sch::kMsgRescan, SheetPtr(this), 0);
  (void)ForwardToEngine(sch::kMsgSheetSaved, SheetPtr(this), SheetPtr(editedId_));
  // The category is found by the name of the folder just written to and scanned again, so that it
  // is up to date before the interface is asked to show it.
  if (CKV3ResourceCollection* collection = Collection()) {
    CKV3ResourceCategory* category = nullptr;
    (void)EnsureStickerCategory(collection, FolderName(*target_), &category);
    // Stays -1 if no category was found. The cast to 64 bits then extends the sign, so the message
    // carries all bits set.
    int32_t index = -1;
    if (category != nullptr) {
      (void)category->Scan(1);
      index = static_cast<int32_t>(category->GetId());
    }
    (void)ForwardToUI(sch::kMsgShowCategory, SheetPtr(this), static_cast<uint64_t>(index));
  }
}

// Replaces the dialog's images, id and grid with those of the sheet. The images are rebuilt into a
// separate array first, so a failure leaves the present contents as they were.
gCStatus CKV3StickerCreatorDialog::LoadSheet(CStickerSheet* sheet) {
  if (sheet == nullptr) return kStatusBadParameter;
  CImageBase* rebuilt[kSlotCount] = {};
  const gCStatus status = sticker_cut::ReassembleSheet(*sheet, rebuilt);
  if (status != kStatusOk) return status;
  for (int32_t k = 0; k < kSlotCount; ++k) {
    // The old image is freed and the dialog takes over the rebuilt one. Slots the sheet doesn't
    // fill become null.
    delete images_[k];
    images_[k] = rebuilt[k];
  }
  std::copy(sheet->GetId(), sheet->GetId() + 16, editedId_);
  // The grid sets both the counts and the sliders. The position is (count - 1) / 49, the reverse
  // of the sum in OnWidgetEvent: 26 columns give 25 / 49, which maps back to 26.
  const IPoint grid = sticker_cut::ClampedGrid(*sheet);
  columns_ = grid.x;
  rows_ = grid.y;
  // A grid of 0 shows the slider at its lowest position.
  SetSliderPosition(sch::kColumns, static_cast<float>(std::max(columns_ - 1, 0)) / 49.0f);
  SetSliderPosition(sch::kRows, static_cast<float>(std::max(rows_ - 1, 0)) / 49.0f);
  UpdateThumbnails(-1);
  UpdateClearButtons(-1);
  // Stays -1 when the sheet has no images, and SelectSlot is then called with no slot.
  int32_t first = -1;
  for (const int32_t slot : kSelectOrder)
    if (images_[slot] != nullptr) {
      first = slot;
      break;
    }
  SelectSlot(first, 0);
  DrawGridOverlay(0);
  return kStatusOk;
}

void CKV3StickerCreatorDialog::OpenSheetForEditing() {
  if (target_ == nullptr) return;
  gCFRef path;
  const gCStatus asked = AskForFile(sch::kSheetLocation, &path);
  if (asked == kStatusHandled) return;  // cancelled
  if (asked != kStatusOk) {
    ShowError(asked, sch::kOpenFailedText);
    return;
  }
  (void)path.SetExtension(gCString(u".stk"), 1, kSheetTypeCode);
  *target_ = path;
  (void)OpenSheetFile(path);
}

// Reads the file, loads it into the dialog and then sets the name and category to match. The sheet
// is read only if the file opened, and each failure shows its own message and returns its status.
gCStatus CKV3StickerCreatorDialog::OpenSheetFile(const gCFRef& path) {
  gCFile file;
  gCStatus status = path.Exists() ? file.OpenExisting(&path, FileAccessMode::kRead)
                                  : static_cast<gCStatus>(kStatusFileNotFound);
  CStickerSheet sheet;
  if (status == kStatusOk) status = sheet.Read(&file);
  (void)file.Close();  // read only
  if (status != kStatusOk) {
    ShowError(status, sch::kOpenFailedText);
    return status;
  }
  if ((status = LoadSheet(&sheet)) != kStatusOk) {
    ShowError(status, sch::kLoadFailedText);
    return status;
  }
  // Set only once loading has succeeded. From here on the path counts as the dialog's own file:
  // saving to it asks no replace question and keeps the sheet's id.
  opened_ = std::make_unique<gCFRef>(path);
  if (target_ != nullptr) *target_ = path;
  gCString name;
  path.GetName(&name);
  if (auto* edit = dynamic_cast<CKV3TextEdit*>(FindControl(sch::kName)))
    if (CTxEdWidget* field = edit->Field()) (void)field->SetText(name, 1, 0);
  // The category is selected only if the collection has one named after the folder; otherwise the
  // popup keeps its selection. ComputeTargetPath later compares the same folder name to see
  // whether the category was changed.
  const gCString folder = FolderName(path);
  if (CKV3ResourceCollection* collection = Collection())
    if (collection->GetCategoryByName(folder) != nullptr)
      if (auto* categories = dynamic_cast<CKV3PopupListControl*>(FindControl(sch::kCategory)))
        (void)categories->SelectByText(folder, categoryList_);
  if (CWidget* tree = GetRootWidget()) tree->Update();
  return kStatusOk;
}

// The path and the id are dropped together, so the next save makes a new id and asks before
// replacing the file. The images, grid and typed name stay in the dialog.
void CKV3StickerCreatorDialog::ForgetOpenedSheet() {
  opened_.reset();
  std::fill(editedId_, editedId_ + 16, uint8_t{0});
}
