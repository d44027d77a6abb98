/*
 * Fills a resource pane with canvas presets and turns clicks, menu choices and messages into calls
 * on the preset manager or commands to the UI host. SetUp makes one small canvas, and
 * CreateItemCell reuses it for each cell in turn: it sets that preset's paper, then copies the
 * result into the cell's own image. The popup field splits the behaviour: at zero a click loads
 * the preset, otherwise the pane is a chooser that hands the click to ChooseCell. The preset
 * manager is fetched anew for each action and may be null.
 */
#include "ui/panels/LibraryCanvasPane.h"

#include <algorithm>

#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/core/PointRect.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/UiDataManagers.h"

namespace {

namespace lc = library_ids;
namespace rpc = resource_pane_ids;

CKV3CanvasPresetManager* CanvasPanePresets() { return GetUiDataManagers().GetCanvasPresets(); }

}  // namespace

CKV3CanvasPane::CKV3CanvasPane() {
  contentId = lc::kCanvasPane;
  panelStateId = lc::kCanvasStateTag;
}

// Defined here, where CProxyCanvas is a complete type, because the unique_ptr member has to be
// able to delete it.
CKV3CanvasPane::~CKV3CanvasPane() = default;

CKV3ResourceCollection* CKV3CanvasPane::GetCollection() {
  CKV3CanvasPresetManager* presets = CanvasPanePresets();
  return presets != nullptr ? presets->GetPresets() : nullptr;
}

gCStatus CKV3CanvasPane::AddViewButtons() {
  return AddViewButton(rpc::kViewRecent, rpc::kRecentText);
}

// Has to run before cells are built if they are to show paper. A failed Init fails the whole
// set-up, while a refused new painting only drops the preview canvas and the pane still opens.
gCStatus CKV3CanvasPane::SetUp() {
  preview_.reset(new CProxyCanvas());
  if (preview_ == nullptr) return kStatusCreateFailed;
  if (const gCStatus status = preview_->Init()) {
    preview_.reset();
    return status;
  }
  CProjectInfo painting(lc::kProxyWidth, lc::kProxyHeight, gCString(), gCString(), nullptr);
  if (preview_->HandleMessage(lc::kMsgNewPaintingSetUp, 0, reinterpret_cast<uint64_t>(&painting),
                              0) != 0)
    preview_.reset();  // the cells then show no paper
  (void)MakeKindButton(lc::kCanvasImport, 0);
  (void)MakeKindButton(lc::kCanvasMenuButton, 130050u);
  (void)MakeKindButton(lc::kCanvasPaperButton, 0);
  // A chooser gives up the state id set in the constructor, so only the docked pane keeps it.
  if (popup != 0) panelStateId = 0;
  return kStatusOk;
}

void CKV3CanvasPane::AddCategory() {
  (void)GetUiHost()->HandleCommand(lc::kCmdAddCanvasPresetCategory, nullptr, this);
}

// The recent view turns off importing and the paper menu. An import is given the number of the
// view shown as its target.
void CKV3CanvasPane::OnViewChanged(int32_t view) {
  EnableControl(lc::kCanvasImport, view != rpc::kViewRecent);
  EnableControl(lc::kCanvasPaperButton, view != rpc::kViewRecent);
}

// Returns null only when there is no item, no content or no cell. Once the cell is attached, a
// missing preview, an unreadable preset or a failed render still leaves a usable cell with its
// caption.
CWidget* CKV3CanvasPane::CreateItemCell(int32_t, int32_t index, CWidget* content) {
  gCFRef* item = ItemAt(index);
  if (item == nullptr || content == nullptr) return nullptr;
  CWidget* cell = LoadCell(lc::kCanvasCell);
  if (cell == nullptr) return nullptr;
  // Until AddChild succeeds the cell belongs to this function and has to be deleted here.
  if (content->AddChild(cell, 0) != kStatusOk) {
    delete cell;
    return nullptr;
  }
  if (CWidget* mark = cell->FindChildById(rpc::kProgramMark))
    mark->SetVisible(IsProgramItem(*item) ? 1 : 0, 0);
  auto* preview = dynamic_cast<CImWidget*>(cell->FindChildById(lc::kCanvasPreview));
  CKV3CanvasPreset preset;
  const gCFRef file(*item);
  // An empty preview area is skipped, since the image below is created at exactly the widget's
  // size.
  if (preview_ != nullptr && preview != nullptr && preset.Load(&file) == kStatusOk &&
      preset.GetPaper() != nullptr && preview->GetWidth() > 0 && preview->GetHeight() > 0) {
    // The calls below take a pointer to this local copy and not to the preset's own settings.
    PaperSettings paper = *preset.GetPaper();
    (void)preview_->LayerManagerCall(&paper, 1);
    // The shared canvas still holds the paper of the cell drawn before, so the current layer is
    // given the new settings before the picture is copied.
    if (auto* layer = dynamic_cast<CLayer*>(preview_->GetCurrentLayer()))
      (void)layer->SetPaperSettings(&paper);
    auto* image = new CImage(preview->GetWidth(), preview->GetHeight());
    // The start point lies three quarters of the way across at y 0: a preview 80 wide gives x =
    // 60.
    const FPoint start{
        static_cast<float>(RoundHalfAway(0.75f * static_cast<float>(preview->GetWidth()))), 0.0f};
    const uint32_t colour = lc::kProxyStroke;
    if (image != nullptr && image->IsAllocated() &&
        preview_->CopyImage(&start, image, &colour) == kStatusOk &&
        preview->SetImage(image, 0, 0) == kStatusOk) {
      image = nullptr;  // the widget keeps it
      (void)preview->Refresh(0);
    }
    // Frees the image after a failure at any stage; after success the pointer is null and this
    // does nothing.
    delete image;
  }
  if (auto* caption = dynamic_cast<CTxWidget*>(cell->FindChildById(lc::kCanvasCaption))) {
    gCString name;
    item->GetName(&name);
    (void)caption->SetText(name, 1, 0);  // a failed render shows no text
    FitCaption(caption, cell->GetWidth(), true);
  }
  if (popup != 0) {
    gCString chosen, path;
    GetChosenFile().GetPath(&chosen);
    item->GetPath(&path);
    // Only a chooser marks the chosen file, by comparing paths. The test for an empty path keeps
    // cells from being tinted when nothing is chosen yet.
    if (auto* coloured = dynamic_cast<CCoWidget*>(cell))
      (void)coloured->SetColour(!chosen.IsEmpty() && chosen == path ? CellTint() : rpc::kWhite, 0);
  }
  return cell;
}

// Returns 2 for the pane's own controls, even when there was nothing to do, and 0 for others. A
// chooser's cell returns whatever ChooseCell answers.
int64_t CKV3CanvasPane::OnKindControlClicked(CKV2Control* control) {
  if (control == nullptr) return 0;
  switch (control->GetControlId()) {
    case lc::kCanvasCell: {
      if (popup != 0) return ChooseCell(control);
      gCFRef* item = control->GetWidget() != nullptr
                         ? ItemAt(static_cast<int32_t>(control->GetWidget()->GetUserData(0)))
                         : nullptr;
      if (item == nullptr) return 2;
      // A copy, so that loading and the recent list work on the same file even if the item pointed
      // to changes in between.
      const gCFRef chosen(*item);
      if (CKV3CanvasPresetManager* presets = CanvasPanePresets())
        (void)presets->LoadPresetFile(&chosen);
      if (CKV3ResourceCollection* collection = GetCollection())
        (void)collection->AddRecentFile(chosen);
      return 2;
    }
    case lc::kCanvasImport:
      if (CKV3CanvasPresetManager* presets = CanvasPanePresets())
        (void)presets->ImportPresets(static_cast<uint32_t>(GetShownView()));
      return 2;
    case lc::kCanvasMenuButton:
      (void)ShowKindMenu(lc::kCanvasMenu, 0, 0, control->GetWidget());
      return 2;
    case lc::kCanvasPaperButton: {
      // The removal has nothing to act on without a current preset that holds a paper image.
      CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
      CKV3CanvasPresetManager* presets = CanvasPanePresets();
      CKV3CanvasPreset* current = presets != nullptr ? presets->GetCurrentPreset() : nullptr;
      gCArray<uint32_t> disabled;
      // If the entry cannot be put on the disabled list, the menu is not opened at all, so removal
      // is never offered without a paper image.
      if ((current == nullptr || current->GetPaperImage() == nullptr) &&
          disabled.Add(lc::kRemovePaperEntry) != kStatusOk)
        return 2;
      CKV3MenuInfo info;
      info.menuId = lc::kPaperMenu;
      info.anchor = control->GetWidget();
      info.placement = 6;
      info.disabled = &disabled;
      if (menus != nullptr) (void)menus->ShowMenu(&info, this);
      return 2;
    }
    default:
      return 0;
  }
}

// Opens the item menu for preset cells only; the item's index is kept in the cell widget's user
// data 0.
int64_t CKV3CanvasPane::OnListEvent(CKV2Control* control) {
  if (control == nullptr || control->GetControlId() != lc::kCanvasCell ||
      control->GetWidget() == nullptr)
    return 0;
  (void)ShowItemMenu(static_cast<int32_t>(control->GetWidget()->GetUserData(0)));
  return 2;
}

int64_t CKV3CanvasPane::OnKindMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case lc::kMsgNewPaintingSetUp:
    case lc::kMsgPaintingChanged:
      // Rebuilds the cells only while the window is shown and the message carries a nonzero flag.
      // A return of 0 leaves the message unclaimed.
      if (WindowShown() && flag != 0) (void)BuildItemList(GetShownView());
      return 0;
    case lc::kMsgPresetsChanged:
      // b names the view whose presets changed; a change in another view needs no work here.
      if (WindowShown() && static_cast<int32_t>(static_cast<uint32_t>(b)) == GetShownView())
        (void)SelectView(GetShownView(), 1);
      return 0;
    case rpc::kMsgMenuChoice: {
      const int64_t own = OnPopupCommand(static_cast<uint32_t>(a), static_cast<uint32_t>(b));
      // OnPopupCommand reports a handled choice as 2, which is passed on as 3 from a message
      // handler.
      return own == 2 ? 3 : 0;
    }
    default:
      return 0;
  }
}

int64_t CKV3CanvasPane::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  // For the add entry this only answers 2 and does no work itself.
  if (menuId == lc::kCanvasMenu) return itemId == lc::kAddCanvasPresetEntry ? 2 : 0;
  if (menuId != lc::kPaperMenu) return 0;
  CKV3CanvasPresetManager* presets = CanvasPanePresets();
  switch (itemId) {
    case lc::kGrainEntry: {
      int32_t which = -1;
      (void)GetUiHost()->HandleCommand(lc::kCmdShowCanvasGrainPicker, &which, this);
      break;
    }
    case lc::kColourEntry: {
      uint32_t colour = 0;
      (void)ForwardToEngineNoFlag(lc::kMsgAskColour, reinterpret_cast<uint64_t>(this),
                                  reinterpret_cast<uint64_t>(&colour));
      // The colour is asked for in either mode, but only the docked pane sends it on.
      if (popup == 0)
        (void)SendCommand(lc::kCmdSetCanvasColour, CommandParameter::Value(colour), this);
      break;
    }
    case lc::kRemovePaperEntry:
      if (presets != nullptr) (void)presets->RemovePaperImage();
      break;
    case lc::kLoadPaperEntry: {
      CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
      gCFPath path;
      // The order of the tests matters: a dialog that does not return kStatusOk ends the chain
      // silently, and the error is reported only when a file was picked and loading it failed.
      if (locations != nullptr &&
          locations->ShowFileDialog(kLocationPaperImages, 1, &path, gCString(), 0) == kStatusOk &&
          popup == 0 && presets != nullptr && presets->LoadPaperImage(&path) != kStatusOk)
        Report(kStatusReadWrite, lc::kPaperNotLoaded);
      break;
    }
    default:
      break;
  }
  return 2;
}

gCStatus CKV3CanvasPane::AfterOpening(uint32_t) {
  // A chooser starts at normal scale and at the origin; the docked pane's transform is left alone.
  if (popup != 0)
    if (CXFormWidget* transform = GetTransformWidget()) {
      (void)transform->SetScale(1.0f, 0, 1, 0);
      (void)transform->SetPosition(0, 0, 0);
    }
  return kStatusOk;
}

void CKV3CanvasPane::SetTint(const uint32_t* colour) {
  if (colour == nullptr) return;
  for (CKV2Control* control : Controls()) (void)control->SetColour(colour);
}

gCStatus CKV3CanvasPane::Dismiss(uint32_t result) {
  // A chooser closes itself directly, while the docked pane follows the base class.
  return popup != 0 ? Close(0, 1, result) : CKV3ResourcePane::Dismiss(result);
}
