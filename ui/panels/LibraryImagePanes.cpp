/*
 * Supplies the choosers for paper grains and patterns and the library panel for custom colour
 * pickers, all of which show image files as cells. The three panes share BuildLibraryImageCell,
 * which loads an item's picture, fits it into the preview and sets the caption; a small record of
 * control ids tells it which layout to use. Clicks then either choose the file or, for pickers,
 * activate it through its manager. Imports go to the manager together with the shown view as the
 * category, and change messages come back through LibraryReselectOn, which selects the shown view
 * again.
 */
#include "ui/panels/LibraryImagePanes.h"

#include <algorithm>
#include <memory>
#include <new>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCFolderRef.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/ImageLibraryManagers.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/LibraryToolbox.h"

namespace {

namespace li = library_ids;
namespace rpk = resource_pane_ids;

// Reads the item index from slot 0 of the widget's user data, or gives -1 without a control or
// widget.
int32_t LibraryCellIndex(CKV2Control* control) {
  return control != nullptr && control->GetWidget() != nullptr
             ? static_cast<int32_t>(control->GetWidget()->GetUserData(0))
             : -1;
}

void LibraryColourCell(CWidget* cell, uint32_t colour) {
  if (auto* coloured = dynamic_cast<CCoWidget*>(cell)) (void)coloured->SetColour(colour, 0);
}

// The grain collection hangs off the canvas preset manager, so it is null whenever that manager
// is.
CKV3ResourceCollection* LibraryGrains() {
  CKV3CanvasPresetManager* manager = GetUiDataManagers().GetCanvasPresets();
  return manager != nullptr ? manager->GetGrains() : nullptr;
}

}  // namespace

// Changes the preview widget itself to the picture's proportions, so the picture fills it without
// distortion. Sizes of zero or less are left alone, which also keeps the divisions below from
// dividing by zero.
void FitLibraryPreview(CWidget* preview, int32_t cellHeight, int32_t imageWidth,
                       int32_t imageHeight) {
  if (preview == nullptr || imageWidth <= 0 || imageHeight <= 0 || preview->GetWidth() <= 0 ||
      preview->GetHeight() <= 0)
    return;
  // The larger ratio makes both sides fit. A 400 by 200 image in a 100 by 80 preview gives ratios
  // 4 and 2.5, so dividing by 4 yields 100 by 50. Ratios below 1 enlarge: a 50 by 20 image becomes
  // 100 by 40.
  const float f =
      std::max(static_cast<float>(imageWidth) / static_cast<float>(preview->GetWidth()),
               static_cast<float>(imageHeight) / static_cast<float>(preview->GetHeight()));
  const int32_t w = RoundHalfAway(static_cast<float>(imageWidth) / f);
  const int32_t h = RoundHalfAway(static_cast<float>(imageHeight) / f);
  // Centres the picture vertically in the cell height less 30, then moves it down by 10. With a
  // cell height of 130 and a picture height of 50 this is 50 - 25 + 10 = 35. The x position stays
  // as it was.
  const int32_t y = (cellHeight - 30) / 2 - h / 2 + 10;
  (void)preview->SetSize(w, h, 0);
  (void)preview->SetPosition(preview->GetPosition().x, y, 0);
}

// Loads the cell, adds it to content and fills it. A null return leaves no cell behind in content,
// so callers need no cleanup of their own.
CWidget* BuildLibraryImageCell(CKV3ResourcePane& pane, const LibraryImageCell& kind, int32_t index,
                               CWidget* content) {
  gCFRef* item = pane.ItemAt(index);
  if (item == nullptr || content == nullptr) return nullptr;
  CWidget* cell = pane.LoadCell(kind.cell);
  if (cell == nullptr) return nullptr;
  // A cell that could not be added has no parent yet and is deleted directly; later failures must
  // go through DeleteChild, as content then holds it.
  if (content->AddChild(cell, 0) != kStatusOk) {
    delete cell;
    return nullptr;
  }
  if (CWidget* mark = cell->FindChildById(rpk::kProgramMark))
    mark->SetVisible(pane.IsProgramItem(*item) ? 1 : 0, 0);
  auto image = std::unique_ptr<CImage>(new CImage());
  // Only a kind with missingIsEmpty skips loading for an absent file. For the others the load is
  // tried and its failure removes the cell. A file that exists but cannot be read removes the cell
  // for either kind.
  const bool missing = kind.missingIsEmpty && !item->Exists();
  if (image == nullptr || (!missing && LoadImageFromFile(*item, image.get()) != kStatusOk)) {
    (void)content->DeleteChild(cell, 0);
    return nullptr;
  }
  auto* preview = dynamic_cast<CImWidget*>(cell->FindChildById(kind.preview));
  // An image without a size leaves the preview hidden. With missingIsEmpty the cell is also made
  // inactive, though it keeps its caption and its place in the list.
  if (image->GetWidth() <= 0 || image->GetHeight() <= 0) {
    if (kind.missingIsEmpty) cell->SetActive(0);
    if (preview != nullptr) preview->SetVisible(0, 0);
  } else if (preview != nullptr) {
    // The order matters: the preview gets its final size first and copy mode is switched on before
    // SetImage, because the kept copy is resampled when the image is handed over.
    FitLibraryPreview(preview, cell->GetHeight(), image->GetWidth(), image->GetHeight());
    preview->SetCopyImage(1);
    // The image is released only on success; otherwise the unique_ptr still owns it and frees it
    // on return.
    if (preview->SetImage(image.get(), 0, 0) == kStatusOk) {
      (void)image.release();  // the widget keeps a resampled copy and deletes the original
      (void)preview->Refresh(0);
      preview->SetVisible(1, 0);
    }
  }
  if (auto* caption = dynamic_cast<CTxWidget*>(cell->FindChildById(kind.caption))) {
    gCString name;
    item->GetName(&name);
    (void)caption->SetText(name, 1, 0);  // a failed render shows no text
    CKV3ResourcePane::FitCaption(caption, cell->GetWidth(), true);
  }
  return cell;
}

// The category arrives in the low 32 bits of a message argument, so 0xFFFFFFFF becomes -1, which
// stands for all categories and counts only with allToo. The result is 0 whether or not the view
// was selected again.
int64_t LibraryReselectOn(CKV3ResourcePane& pane, uint64_t category, bool allToo) {
  const auto id = static_cast<int32_t>(static_cast<uint32_t>(category));
  if (id == pane.GetShownView() || (allToo && id == -1))
    (void)pane.SelectView(pane.GetShownView(), 1);
  return 0;
}

// ---- Paper grains ----

CKV3GrainPane::CKV3GrainPane() {
  contentId = li::kGrainPane;
  popup = 1;
}

CKV3ResourceCollection* CKV3GrainPane::GetCollection() { return LibraryGrains(); }

gCStatus CKV3GrainPane::AddViewButtons() {
  return AddViewButton(rpk::kViewRecent, rpk::kRecentText);
}

// Button results are dropped, so a button that cannot be made does not fail the setup.
gCStatus CKV3GrainPane::SetUp() {
  (void)MakeKindButton(li::kGrainImport, 0);
  (void)MakeKindButton(li::kGrainMenuButton, li::kMenuImage);
  return kStatusOk;
}

void CKV3GrainPane::AddCategory() {
  (void)GetUiHost()->HandleCommand(li::kCmdAddGrainCategory, nullptr, this);
}

// Importing needs a category as its target, and the recent view is not one.
void CKV3GrainPane::OnViewChanged(int32_t view) {
  EnableControl(li::kGrainImport, view != rpk::kViewRecent);
}

CWidget* CKV3GrainPane::CreateItemCell(int32_t, int32_t index, CWidget* content) {
  CWidget* cell = BuildLibraryImageCell(
      *this, LibraryImageCell{li::kGrainCell, li::kGrainPreview, li::kGrainCaption, false}, index,
      content);
  if (cell == nullptr) return nullptr;
  gCString chosen, path;
  GetChosenFile().GetPath(&chosen);
  // No null test is needed: BuildLibraryImageCell returns a cell only when ItemAt gave an item for
  // this index.
  ItemAt(index)->GetPath(&path);
  LibraryColourCell(cell, !chosen.IsEmpty() && chosen == path ? CellTint() : rpk::kWhite);
  return cell;
}

// Returns 2 for the import and menu buttons, even if the manager is absent, and 0 for controls it
// does not know; a cell click returns what ChooseCell gives.
int64_t CKV3GrainPane::OnKindControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case li::kGrainCell:
      return ChooseCell(control);
    case li::kGrainImport:
      if (CKV3CanvasPresetManager* manager = GetUiDataManagers().GetCanvasPresets())
        (void)manager->ImportPaperGrain(static_cast<uint32_t>(GetShownView()));
      return 2;
    case li::kGrainMenuButton:
      (void)ShowKindMenu(li::kGrainMenu, 0, 0, control->GetWidget());
      return 2;
    default:
      return 0;
  }
}

int64_t CKV3GrainPane::OnListEvent(CKV2Control* control) {
  if (control == nullptr || control->GetControlId() != li::kGrainCell) return 0;
  (void)ShowItemMenu(LibraryCellIndex(control));
  return 2;
}

// Grain changes are compared with the shown view alone; a category of -1 has no special meaning
// here, unlike in the pattern and picker panes.
int64_t CKV3GrainPane::OnKindMessage(uint32_t id, uint64_t, uint64_t b, int32_t) {
  return id == li::kMsgGrainsChanged ? LibraryReselectOn(*this, b, false) : 0;
}

// ---- Patterns ----

CKV4PatternPane::CKV4PatternPane() {
  contentId = li::kPatternPane;
  popup = 1;
}

CKV3ResourceCollection* CKV4PatternPane::GetCollection() {
  CKV4PatternManager* manager = GetUiDataManagers().GetPatterns();
  return manager != nullptr ? manager->GetCollection() : nullptr;
}

gCStatus CKV4PatternPane::AddViewButtons() {
  return AddViewButton(rpk::kViewRecent, rpk::kRecentText);
}

gCStatus CKV4PatternPane::SetUp() {
  (void)MakeKindButton(li::kPatternImport, 0);
  (void)MakeKindButton(li::kPatternMenuButton, li::kMenuImage);
  return kStatusOk;
}

void CKV4PatternPane::AddCategory() {
  (void)GetUiHost()->HandleCommand(li::kCmdAddPatternCategory, nullptr, this);
}

void CKV4PatternPane::OnViewChanged(int32_t view) {
  EnableControl(li::kPatternImport, view != rpk::kViewRecent);
}

// Patterns use the picker's cell layout, so the click and list handlers below must test for
// kPickerCell. An absent file keeps an inactive cell, and no tint marks the chosen item.
CWidget* CKV4PatternPane::CreateItemCell(int32_t, int32_t index, CWidget* content) {
  return BuildLibraryImageCell(
      *this, LibraryImageCell{li::kPickerCell, li::kPickerPreview, li::kPickerCaption, true}, index,
      content);
}

int64_t CKV4PatternPane::OnKindControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case li::kPickerCell:
      return ChooseCell(control);
    case li::kPatternImport:
      if (CKV4PatternManager* manager = GetUiDataManagers().GetPatterns())
        (void)manager->ImportIntoCategory(static_cast<uint32_t>(GetShownView()));
      return 2;
    case li::kPatternMenuButton:
      (void)ShowKindMenu(li::kPatternMenu, 0, 0, control->GetWidget());
      return 2;
    default:
      return 0;
  }
}

int64_t CKV4PatternPane::OnListEvent(CKV2Control* control) {
  if (control == nullptr || control->GetControlId() != li::kPickerCell) return 0;
  (void)ShowItemMenu(LibraryCellIndex(control));
  return 2;
}

// A category of -1 also selects the shown view again, whichever it is.
int64_t CKV4PatternPane::OnKindMessage(uint32_t id, uint64_t, uint64_t b, int32_t) {
  return id == li::kMsgLibraryChanged ? LibraryReselectOn(*this, b, true) : 0;
}

// ---- Custom colour pickers ----

CKV3CustomPickerPane::CKV3CustomPickerPane() {
  contentId = li::kPickerPane;
  panelStateId = li::kPickerStateTag;
  menuVariant = 1;
}

CKV3ResourceCollection* CKV3CustomPickerPane::GetCollection() {
  CKV3CustomPickerManager* manager = GetUiDataManagers().GetCustomPickers();
  return manager != nullptr ? manager->GetCollection() : nullptr;
}

gCStatus CKV3CustomPickerPane::AddViewButtons() {
  return AddViewButton(rpk::kViewRecent, rpk::kRecentText);
}

gCStatus CKV3CustomPickerPane::SetUp() {
  (void)MakeKindButton(li::kPickerImport, 0);
  (void)MakeKindButton(li::kPickerCreate, li::kCreateText);
  (void)MakeKindButton(li::kPickerMenuButton, li::kMenuImage);
  return kStatusOk;
}

void CKV3CustomPickerPane::AddCategory() {
  (void)GetUiHost()->HandleCommand(li::kCmdAddPickerCategory, nullptr, this);
}

// Import and create both put a file into the shown category, so both are off in the recent view.
void CKV3CustomPickerPane::OnViewChanged(int32_t view) {
  EnableControl(li::kPickerImport, view != rpk::kViewRecent);
  EnableControl(li::kPickerCreate, view != rpk::kViewRecent);
}

CWidget* CKV3CustomPickerPane::CreateItemCell(int32_t, int32_t index, CWidget* content) {
  return BuildLibraryImageCell(
      *this, LibraryImageCell{li::kPickerCell, li::kPickerPreview, li::kPickerCaption, true}, index,
      content);
}

// Does nothing when no category is shown or it yields no user folder. The folder goes along as the
// command's argument and the pane as its sender.
void CKV3CustomPickerPane::CreatePickerInShownCategory() {
  CKV3ResourceCategory* category = ShownCategory();
  gCFolderRef* folder = category != nullptr ? category->GetUserFolder(1) : nullptr;
  if (folder == nullptr) return;
  (void)GetUiHost()->HandleCommand(li::kCmdCreatePickerForCategory, folder, this);
}

int64_t CKV3CustomPickerPane::OnKindControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case li::kPickerCell: {
      gCFRef* item = ItemAt(LibraryCellIndex(control));
      CKV3CustomPickerManager* manager = GetUiDataManagers().GetCustomPickers();
      if (item == nullptr || manager == nullptr) return 2;
      // The copy serves both calls below, so neither relies on the pane's list entry staying in
      // place while the manager and the collection work.
      const gCFRef chosen(*item);
      (void)manager->ActivateFromFile(&chosen);
      if (CKV3ResourceCollection* collection = GetCollection())
        (void)collection->AddRecentFile(chosen);
      return 2;
    }
    case li::kPickerImport:
      if (CKV3CustomPickerManager* manager = GetUiDataManagers().GetCustomPickers())
        (void)manager->ImportIntoCategory(static_cast<uint32_t>(GetShownView()));
      return 2;
    case li::kPickerCreate:
      CreatePickerInShownCategory();
      return 2;
    case li::kPickerMenuButton:
      (void)ShowKindMenu(li::kPickerMenu, 0, 0, control->GetWidget());
      return 2;
    default:
      return 0;
  }
}

int64_t CKV3CustomPickerPane::OnListEvent(CKV2Control* control) {
  if (control == nullptr || control->GetControlId() != li::kPickerCell) return 0;
  (void)ShowItemMenu(LibraryCellIndex(control));
  return 2;
}

// A choice from the pane's own menu arrives as menu id and item id and is passed to OnMenuCommand.
// That method answers 2 when it has acted, which becomes 3 as a message reply; other answers
// become 0.
int64_t CKV3CustomPickerPane::OnKindMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  if (id == rpk::kMsgMenuChoice && static_cast<uint32_t>(a) == li::kPickerMenu)
    return OnMenuCommand(static_cast<uint32_t>(a), static_cast<uint32_t>(b)) == 2 ? 3 : 0;
  return id == li::kMsgLibraryChanged ? LibraryReselectOn(*this, b, true) : 0;
}

// The create entry is taken only in a category view, from kFirstCategoryView up. In other views,
// and for other entries, the base class decides.
int64_t CKV3CustomPickerPane::OnMenuCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId == li::kPickerMenu && itemId == li::kCreatePickerEntry &&
      GetShownView() >= rpk::kFirstCategoryView) {
    CreatePickerInShownCategory();
    return 2;
  }
  return CKV3ResourcePane::OnMenuCommand(menuId, itemId);
}

// Without a toolbox there is nothing to add to and the call counts as done. A duplicate gets its
// own message; both reports use kStatusCreateFailed, while the caller receives the toolbox's own
// status.
gCStatus CKV3CustomPickerPane::AddToToolbox(const gCString& category, const gCString& item) {
  LibraryToolbox* toolbox = GetLibraryToolbox();
  if (toolbox == nullptr) return kStatusOk;
  const gCStatus status = toolbox->AddPicker(category, item);
  if (status == kStatusDuplicateKey) {
    Report(kStatusCreateFailed, li::kToolboxHolds);
  } else if (status != kStatusOk) {
    Report(kStatusCreateFailed, li::kToolboxFailed);
  }
  return status;
}
