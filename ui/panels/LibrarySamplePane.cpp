/*
 * Lists swatch files in one column and shows the colours of the chosen file as chips in a second,
 * scrolling area. SetUp finds that area and attaches its scroll bar, which the pane owns. When the
 * chosen file changes, OnChosenFileChanged passes the path to ShowSwatches, which clears the
 * chips, parses the file through the swatch manager and lays out a new set. The scroll bar is
 * optional, so the methods that use it test for null.
 */
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/LibraryChooserPanes.h"

namespace {

namespace ls = library_ids;
namespace rps = resource_pane_ids;

constexpr int32_t kChipGap = 5;

}  // namespace

CKV4SampleCollectionPane::CKV4SampleCollectionPane() {
  contentId = ls::kSamplePane;
  popup = 1;
  columns = 1;
}

// The bar is created by SetUp and may be null, which delete accepts.
CKV4SampleCollectionPane::~CKV4SampleCollectionPane() { delete swatchBar_; }

CKV3ResourceCollection* CKV4SampleCollectionPane::GetCollection() {
  CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
  return swatches != nullptr ? swatches->GetCollection() : nullptr;
}

gCStatus CKV4SampleCollectionPane::AddViewButtons() {
  return AddViewButton(rps::kViewRecent, rps::kRecentText);
}

// Fails with kStatusResourceNotFound when the chip area is incomplete, since the file list alone
// is not enough. A layout without the swatch bar is accepted and leaves swatchBar_ null.
gCStatus CKV4SampleCollectionPane::SetUp() {
  (void)MakeKindButton(ls::kSampleImport, 0);
  (void)MakeKindButton(ls::kSampleMenuButton, 130050u);
  CWidget* content = GetContentWidget();
  // Moves the item list's bar to the right edge of its viewport's content.
  if (CKV3ScrollBar* items = GetItemScrollBar(); items != nullptr && GetItemViewport() != nullptr)
    if (CWidget* bar = items->GetWidget())
      (void)bar->SetX(GetItemViewport()->GetContentBounds().right, 0);
  swatchViewport_ = content != nullptr ? content->FindChildById(ls::kSwatchViewport) : nullptr;
  swatchContent_ =
      swatchViewport_ != nullptr ? swatchViewport_->FindChildById(ls::kSwatchContent) : nullptr;
  // This test also covers a null content, because the viewport is then null as well; content can
  // be used below without another check.
  if (swatchViewport_ == nullptr || swatchContent_ == nullptr) return kStatusResourceNotFound;
  if (CWidget* barWidget = content->FindChildById(ls::kSwatchBar)) {
    auto* bar = new CKV3ScrollBar();
    if (bar == nullptr) return kStatusCreateFailed;
    bar->SetWidget(barWidget);
    bar->SetOwner(this);
    bar->SetControlId(ls::kSwatchBar);
    CKV3ScrollBarConstruction construction;
    construction.view = swatchViewport_;
    construction.content = swatchContent_;
    // The construction names the viewport and the content it scrolls. The member is set only after
    // Attach succeeds, so the other methods never meet a half-attached bar.
    if (bar->Attach(&construction) != kStatusOk) {
      delete bar;
      return kStatusCreateFailed;
    }
    swatchBar_ = bar;
  }
  return kStatusOk;
}

void CKV4SampleCollectionPane::AddCategory() {
  (void)GetUiHost()->HandleCommand(ls::kCmdAddSwatchCategory, nullptr, this);
}

void CKV4SampleCollectionPane::OnViewChanged(int32_t view) {
  EnableControl(ls::kSampleImport, view != rps::kViewRecent);
}

CWidget* CKV4SampleCollectionPane::CreateItemCell(int32_t, int32_t index, CWidget* content) {
  if (content == nullptr) return nullptr;
  CWidget* cell = LoadCell(ls::kSampleCell);
  if (cell == nullptr) return nullptr;
  if (content->AddChild(cell, 0) != kStatusOk) {
    delete cell;
    return nullptr;
  }
  gCFRef* item = ItemAt(index);
  // An index without an item still yields a cell, inactive and unfilled, where a missing layout or
  // content yields null.
  if (item == nullptr) {
    cell->SetActive(0);
    return cell;
  }
  if (CWidget* mark = cell->FindChildById(ls::kSampleMark))
    mark->SetVisible(IsProgramItem(*item) ? 1 : 0, 0);
  if (auto* caption = dynamic_cast<CTxWidget*>(cell->FindChildById(ls::kSampleCaption))) {
    gCString name;
    item->GetName(&name);
    (void)caption->SetText(name, 1, 0);  // a failed render shows no text
    FitCaption(caption, cell->GetWidth(), true);
  }
  return cell;
}

int64_t CKV4SampleCollectionPane::OnKindControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case ls::kSampleCell:
      return ChooseCell(control);
    case ls::kSampleImport:
      if (CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches())
        (void)swatches->ImportSwatches(static_cast<uint32_t>(GetShownView()));
      return 2;
    case ls::kSampleMenuButton:
      (void)ShowKindMenu(ls::kSampleMenu, 0, 0, control->GetWidget());
      return 2;
    default:
      return 0;
  }
}

int64_t CKV4SampleCollectionPane::OnListEvent(CKV2Control* control) {
  if (control == nullptr || control->GetControlId() != ls::kSampleCell ||
      control->GetWidget() == nullptr)
    return 0;
  (void)ShowItemMenu(static_cast<int32_t>(control->GetWidget()->GetUserData(0)));
  return 2;
}

// A category of -1 stands for all of them and selects the shown view again, as does the shown
// category itself. The reply is 0 in either case.
int64_t CKV4SampleCollectionPane::OnKindMessage(uint32_t id, uint64_t, uint64_t b, int32_t) {
  if (id != kMsgCategoryItemAdded) return 0;
  const auto category = static_cast<int32_t>(static_cast<uint32_t>(b));
  if (category == GetShownView() || category == -1) (void)SelectView(GetShownView(), 1);
  return 0;
}

void CKV4SampleCollectionPane::OnScrollBarsRebuilt() {
  if (swatchBar_ != nullptr) (void)swatchBar_->RebuildImages(0);
}

void CKV4SampleCollectionPane::SetTint(const uint32_t* colour) {
  if (swatchBar_ != nullptr && colour != nullptr) (void)swatchBar_->SetColour(colour);
}

void CKV4SampleCollectionPane::OnChosenFileChanged(const gCString& path) { ShowSwatches(path); }

// The old chips go first and the content returns to the top with height 0. An empty path, an
// absent manager or an unreadable file therefore leaves the area empty and not showing the
// previous file.
void CKV4SampleCollectionPane::ShowSwatches(const gCString& path) {
  if (swatchContent_ == nullptr) return;
  (void)swatchContent_->DeleteAllChildren(0);
  (void)swatchContent_->SetPosition(swatchContent_->GetPosition().x, 0, 0);
  (void)swatchContent_->SetSize(swatchContent_->GetWidth(), 0, 0);
  CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
  if (!path.IsEmpty() && swatches != nullptr) {
    gCFRef file;
    (void)file.SetPath(path);
    gCFile stream;
    SwatchList found;
    // A nonzero status counts as failure. Opening and parsing report different texts, so a missing
    // file can be told from an unreadable one.
    if (const gCStatus opened = OpenExistingPath(&stream, file, 1)) {
      Report(opened, rps::kItemMissing);
    } else if (const gCStatus parsed = swatches->ParseSwatches(0, &stream, 0, &found)) {
      Report(parsed, ls::kFileUnreadable);
    } else {
      IPoint at{kChipGap, kChipGap};
      int32_t chipHeight = 0;
      // If a chip cannot be loaded or added the loop ends, and the chips placed so far stay
      // visible with a matching height.
      for (const auto& swatch : found) {
        CWidget* chip = LoadCell(ls::kSwatchChip);
        if (chip == nullptr) break;
        if (swatchContent_->AddChild(chip, 0) != kStatusOk) {
          delete chip;
          break;
        }
        if (auto* coloured = dynamic_cast<CCoWidget*>(chip))
          (void)coloured->SetColour(0xFF000000u | swatch->colour, 0);
        // Chips run left to right and wrap when one would pass the right gap. With 20 by 20 chips
        // in a width of 60 they go to x 5 and 30; the third would need 55 + 20 + 5 = 80, so it
        // moves to x 5, y 30. The second test keeps a chip wider than the area at the start of its
        // row, as wrapping would gain nothing.
        if (at.x + chip->GetWidth() + kChipGap > swatchContent_->GetWidth() && at.x > kChipGap)
          at = {kChipGap, at.y + chip->GetHeight() + kChipGap};
        (void)chip->SetPosition(at.x, at.y, 0);
        chipHeight = chip->GetHeight();
        at.x += chip->GetWidth() + kChipGap;
      }
      // The height runs to the last row's bottom plus a gap: 30 + 20 + 5 = 55 in the example
      // above. With no chips placed it stays 0.
      if (chipHeight > 0)
        (void)swatchContent_->SetSize(swatchContent_->GetWidth(), at.y + chipHeight + kChipGap, 0);
    }
  }
  // The bar is updated last, after the content has its final height, and also when the area was
  // only cleared.
  if (swatchBar_ != nullptr) {
    swatchBar_->UpdateRange();
    swatchBar_->UpdateThumbSize();
    (void)swatchBar_->RebuildImages(0);
  }
}
