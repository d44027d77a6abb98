/*
 * Lists sticker sheets as cells with thumbnails and opens the one that is clicked. The manager is
 * asked for by message whenever it is needed, and it supplies the collection, the sheet lookup and
 * the updates after a delete or rename. A click reads the file's summary for its id, opens the
 * sheet by that id, adds the file to the recent items and closes the popup panel. Cells and the
 * item menu both find their item by the index in user data slot 0.
 */
#include "ui/panels/LibraryStickerPane.h"

#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/StickerUiHost.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3ResourceCollection.h"

namespace {

namespace lst = library_ids;
namespace rpt = resource_pane_ids;

uint64_t StickerPanePtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

}  // namespace

CKV3StickerPane::CKV3StickerPane() {
  contentId = lst::kStickerPane;
  panelStateId = lst::kStickerStateTag;
}

// The engine side writes the pointer through the address sent with the message, so an unanswered
// message leaves it null. Callers test for that each time.
CStickerManager* CKV3StickerPane::Manager() {
  CStickerManager* manager = nullptr;
  (void)ForwardToEngineNoFlag(lst::kMsgStickerManager, StickerPanePtr(this),
                              StickerPanePtr(&manager));
  return manager;
}

CKV3ResourceCollection* CKV3StickerPane::GetCollection() {
  CStickerManager* manager = Manager();
  return manager != nullptr ? manager->GetSheetCollection() : nullptr;
}

gCStatus CKV3StickerPane::AddViewButtons() {
  return AddViewButton(rpt::kViewRecent, rpt::kRecentText);
}

gCStatus CKV3StickerPane::SetUp() {
  (void)MakeKindButton(lst::kStickerMenuButton, 130050u);
  (void)MakeKindButton(lst::kStickerCreate, 3000000023u);
  return kStatusOk;
}

void CKV3StickerPane::AddCategory() {
  (void)GetUiHost()->HandleCommand(lst::kCmdAddStickerCategory, nullptr, this);
}

// Checks the item and the parent before loading a cell, so nothing has to be undone for them.
// After AddChild the parent owns the cell, and a missing sheet or failed thumbnail still gives a
// usable cell with its caption.
CWidget* CKV3StickerPane::CreateItemCell(int32_t, int32_t index, CWidget* content) {
  gCFRef* item = ItemAt(index);
  if (item == nullptr || content == nullptr) return nullptr;
  CWidget* cell = LoadCell(lst::kStickerCell);
  if (cell == nullptr) return nullptr;
  if (content->AddChild(cell, 0) != kStatusOk) {
    delete cell;
    return nullptr;
  }
  if (CWidget* mark = cell->FindChildById(rpt::kProgramMark))
    mark->SetVisible(IsProgramItem(*item) ? 1 : 0, 0);
  CStickerManager* manager = Manager();
  CStickerSheet* sheet = manager != nullptr ? manager->FindSheetByFileName(*item) : nullptr;
  auto* preview = dynamic_cast<CImWidget*>(cell->FindChildById(lst::kStickerPreview));
  if (sheet != nullptr && preview != nullptr && preview->GetWidth() > 0 &&
      preview->GetHeight() > 0) {
    auto* image = new CImage(preview->GetWidth(), preview->GetHeight());
    StickerThumbnailRequest request;
    // The thumbnail is requested by the sheet's index in the library, so the sheet found from the
    // file name is turned into that index first.
    request.index = manager->IndexOfLibrarySheet(sheet);
    request.sticker = -1;
    request.fit = 1;
    request.target = image;
    request.background = 0xFFFFFFFFu;
    // The order matters: pixels must exist before the engine draws into them, and the widget gets
    // the image only after a result of 0. Any failure leaves the pointer set, and the delete below
    // frees the image.
    if (image != nullptr && image->GetPixels() != nullptr &&
        ForwardToEngineNoFlag(lst::kMsgStickerThumbnail, StickerPanePtr(this),
                              StickerPanePtr(&request)) == 0 &&
        preview->SetImage(image, 0, 0) == kStatusOk) {
      image = nullptr;  // the widget keeps it
      (void)preview->CompressImage();
      (void)preview->Refresh(0);
    }
    delete image;
  }
  if (auto* caption = dynamic_cast<CTxWidget*>(cell->FindChildById(lst::kStickerCaption))) {
    gCString name;
    item->GetName(&name);
    (void)caption->SetText(name, 1, 0);  // a failed render shows no text
    FitCaption(caption, cell->GetWidth(), true);
  }
  return cell;
}

// Opens the file only to learn the sheet's id, since the sheet itself is opened by id. Both kinds
// of failure return kStatusReadWrite, but each reports its own text.
gCStatus CKV3StickerPane::OpenSheet(const gCFRef& item) {
  gCFile file;
  if (file.Open(&item, 1) != kStatusOk) {
    Report(kStatusReadWrite, lst::kSheetNotOpened);
    return kStatusReadWrite;
  }
  StickerSheetSummary summary;
  const gCStatus status = CStickerSheet::ReadSummary(&file, &summary);
  // Only the id is needed. Freeing the image before the status test covers a summary that failed
  // partway as well as a good one.
  delete summary.sheetImage;
  if (status != kStatusOk) {
    Report(kStatusReadWrite, lst::kSheetUnreadable);
    return kStatusReadWrite;
  }
  GetStickerUiHost()->OpenStickerSheet(summary.id);
  // Reached only after the summary was read, so an unreadable file never enters the recent items
  // from here.
  if (CKV3ResourceCollection* collection = GetCollection()) (void)collection->AddRecentFile(item);
  GetUiHost()->ClosePopupPanel();
  return kStatusOk;
}

int64_t CKV3StickerPane::OnKindControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case lst::kStickerCell:
      if (control->GetWidget() != nullptr)
        if (gCFRef* item = ItemAt(static_cast<int32_t>(control->GetWidget()->GetUserData(0)))) {
          // OpenSheet changes the recent items and closes the panel, so it works on a copy and not
          // on a reference into the pane's list.
          const gCFRef chosen(*item);
          (void)OpenSheet(chosen);
        }
      return 2;
    case lst::kStickerMenuButton:
      (void)ShowKindMenu(lst::kStickerMenu, lst::kStickerMenuKey,
                         static_cast<uint32_t>(GetShownView()), control->GetWidget());
      return 2;
    case lst::kStickerCreate: {
      (void)SendCommand(lst::kCmdCreateSheetForGroup, CommandParameter::Value(GetShownView()),
                        this);
      return 2;
    }
    default:
      return 0;
  }
}

int64_t CKV3StickerPane::OnListEvent(CKV2Control* control) {
  if (control == nullptr || control->GetControlId() != lst::kStickerCell ||
      control->GetWidget() == nullptr)
    return 0;
  (void)ShowItemMenu(static_cast<int32_t>(control->GetWidget()->GetUserData(0)));
  return 2;
}

// The category list is rebuilt before the selection, so that a category just added is already in
// it when b names it as the view to show.
int64_t CKV3StickerPane::OnKindMessage(uint32_t id, uint64_t, uint64_t b, int32_t) {
  if (id != lst::kMsgStickerCategory) return 0;
  (void)BuildCategoryList();
  (void)SelectView(static_cast<int32_t>(static_cast<uint32_t>(b)), 1);
  return 0;
}

// Keeps the manager's library in step with the deleted file; without a manager there is nothing to
// update, and the call fails.
gCStatus CKV3StickerPane::OnItemDeleted(int32_t, const gCFRef& item) {
  CStickerManager* manager = Manager();
  if (manager == nullptr) return kStatusBadParameter;
  manager->RemoveLibrarySheet(item);
  return kStatusOk;
}

// The manager finds the sheet by its old reference, so that is passed together with the new name.
gCStatus CKV3StickerPane::OnItemRenamed(int32_t, const gCFRef& old, const gCString& name) {
  CStickerManager* manager = Manager();
  if (manager == nullptr) return kStatusBadParameter;
  manager->RenameLibrarySheetFile(old, name);
  return kStatusOk;
}
