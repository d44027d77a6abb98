/*
 * Shows library stencils as cells and the stencils in use as rows, and turns presses, clicks and
 * messages into changes on the canvas. Every stencil is reached through the manager that an
 * installed function returns, so the paths here allow for a null manager. User data slots tie
 * widgets to data: slot 0 holds an index, slot 6 of a row its toggle, slot 5 of a toggle whether
 * it stays lit. A press on a cell runs its own loop until release, and messages redraw one row or
 * select the active view again.
 */
#include "ui/panels/LibraryStencilPane.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "content/stencils/StencilRequest.h"
#include "content/stencils/StencilUiHost.h"
#include "engine/backbone/core/StencilBlockWriter.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTimeStep.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/panels/LibraryImagePanes.h"

namespace {

namespace lsp = library_ids;
namespace rpf = resource_pane_ids;

// Holds a function instead of a manager, so each lookup asks again and no manager pointer is kept
// here between calls.
LibraryStencilSource gLibraryStencilSource = nullptr;

uint64_t StencilPanePtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

gCString StencilPaneText(uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return text;
}

// Folds only the letters A to Z, so "ABC" equals "abc", while an accented capital differs from its
// small form. The length test comes first because the loop indexes both strings by the length of
// one.
bool StencilPaneSameIgnoringCase(const gCString& a, const gCString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (int64_t i = 0; i < a.GetLength(); ++i) {
    char16_t x = a.CharAt(i), y = b.CharAt(i);
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y - u'A' + u'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void SetLibraryStencilSource(LibraryStencilSource source) { gLibraryStencilSource = source; }
LibraryStencilSource GetLibraryStencilSource() { return gLibraryStencilSource; }

CKV3FrisketManager* GetLibraryStencilManager() {
  return gLibraryStencilSource != nullptr ? gLibraryStencilSource() : nullptr;
}

CKV3FrisketPane::CKV3FrisketPane() {
  contentId = lsp::kStencilPane;
  panelStateId = lsp::kStencilStateTag;
}

// The row buttons are held as plain pointers and belong to this pane.
CKV3FrisketPane::~CKV3FrisketPane() { DeleteRowButtons(); }

// Empties the array after the deletes, so a second call, such as the destructor's after a rebuild,
// finds no stale pointers.
void CKV3FrisketPane::DeleteRowButtons() {
  for (CKV3PushButton* button : rowButtons_) delete button;
  (void)rowButtons_.RemoveAll();
}

// The ruler entry has no file behind it. It is known by its path, which equals the resource text
// that OnViewFilled put there.
bool CKV3FrisketPane::IsRulerItem(const gCFRef& item) const {
  gCString path;
  item.GetPath(&path);
  return path == StencilPaneText(lsp::kRulerReference);
}

// The manager writes the count through an address passed as an integer. The count starts at 0, so
// a message nobody answers reads as an empty list.
int32_t CKV3FrisketPane::ActiveCount() {
  CKV3FrisketManager* manager = GetLibraryStencilManager();
  if (manager == nullptr) return 0;
  uint32_t count = 0;
  (void)manager->HandleMessage(kMsgFrisketCount, StencilPanePtr(this), StencilPanePtr(&count), 0);
  return static_cast<int32_t>(count);
}

// Checks against a fresh count on every call, so an index kept from a longer list gives null. The
// index can still name a different stencil if the list changed order.
CFrisketWidget* CKV3FrisketPane::ActiveAt(int32_t index) {
  CKV3FrisketManager* manager = GetLibraryStencilManager();
  if (manager == nullptr || index < 0 || index >= ActiveCount()) return nullptr;
  FrisketLookup lookup;
  lookup.index = index;
  if (manager->HandleMessage(kMsgFrisketAt, StencilPanePtr(this), StencilPanePtr(&lookup), 0) != 0)
    return nullptr;
  return lookup.stencil;
}

CKV3ResourceCollection* CKV3FrisketPane::GetCollection() {
  CKV3FrisketManager* manager = GetLibraryStencilManager();
  return manager != nullptr ? manager->GetLibrary() : nullptr;
}

gCStatus CKV3FrisketPane::AddViewButtons() {
  if (const gCStatus s = AddViewButton(rpf::kViewActiveStencils, lsp::kActiveText)) return s;
  if (const gCStatus s = AddViewButton(rpf::kViewRecent, rpf::kRecentText)) return s;
  // The value 1 lets RefreshActiveStencilRows work; any other value makes it return at once.
  rowRefresh_ = 1;
  return kStatusOk;
}

gCStatus CKV3FrisketPane::SetUp() {
  (void)MakeKindButton(lsp::kStencilMenuButton, 130050u);
  (void)MakeKindButton(lsp::kStencilImport, 0);
  return kStatusOk;
}

// Row refreshes are normally skipped while the window is hidden, so opening the pane on the active
// view selects it again to catch up.
gCStatus CKV3FrisketPane::AfterOpening(uint32_t) {
  rowRefresh_ = 1;
  if (GetLibraryStencilManager() != nullptr && GetShownView() == rpf::kViewActiveStencils)
    (void)SelectView(rpf::kViewActiveStencils, 0);
  return kStatusOk;
}

// Adds the ruler entry to the one category whose name matches the resource text. Views below
// kFirstCategoryView, and ids with no category, leave the function early.
void CKV3FrisketPane::OnViewFilled(int32_t view) {
  CKV3ResourceCollection* collection = GetCollection();
  CKV3ResourceCategory* category = collection != nullptr && view >= rpf::kFirstCategoryView
                                       ? collection->GetCategoryById(static_cast<uint32_t>(view))
                                       : nullptr;
  if (category == nullptr) return;
  if (!StencilPaneSameIgnoringCase(category->GetName(), StencilPaneText(lsp::kRulerCategory)))
    return;
  gCFRef ruler;
  (void)ruler.SetPathByValue(StencilPaneText(lsp::kRulerReference));
  (void)AddItemReference(ruler, 0);
}

void CKV3FrisketPane::AddCategory() {
  (void)GetUiHost()->HandleCommand(lsp::kCmdAddStencilCategory, nullptr, this);
}

void CKV3FrisketPane::OnViewChanged(int32_t view) {
  // An import passes the shown view to the manager as its target, and these two views are not
  // categories that could receive a file.
  EnableControl(lsp::kStencilImport, view != rpf::kViewRecent && view != rpf::kViewActiveStencils);
}

int32_t CKV3FrisketPane::GetViewItemCount(int32_t view) {
  return view == rpf::kViewActiveStencils ? ActiveCount() : -1;
}

// The buttons point at widgets of the previous rows. They must go before new rows add theirs, or
// the search in UpdateVisibilityToggle would read old entries.
void CKV3FrisketPane::BeforeBuildItems() { DeleteRowButtons(); }

// Renders the stencil into a new image of exactly the preview's size, so a preview without width
// or height is left alone. A missing stencil also keeps whatever the preview showed before.
void CKV3FrisketPane::DrawRowPreview(CWidget* row, int32_t index) {
  auto* preview = dynamic_cast<CImWidget*>(row->FindChildById(lsp::kStencilRowPreview));
  CFrisketWidget* stencil = ActiveAt(index);
  if (preview == nullptr || stencil == nullptr || preview->GetWidth() <= 0 ||
      preview->GetHeight() <= 0)
    return;
  auto* image = new CImage(preview->GetWidth(), preview->GetHeight());
  if (image == nullptr || image->GetPixels() == nullptr) {
    delete image;
    return;
  }
  stencil->DrawPreview(*image);
  // On success the widget takes the image over; only a refused image is still ours to delete.
  if (preview->SetImage(image, 0, 0) != kStatusOk) {
    delete image;
    return;
  }
  (void)preview->Refresh(0);
  preview->SetVisible(1, 0);
}

// Builds the cell and hangs it under the content widget. Until AddChild succeeds the cell is
// deleted here on failure; afterwards it belongs to its parent, so later problems still return it,
// just with less in it.
CWidget* CKV3FrisketPane::CreateItemCell(int32_t view, int32_t index, CWidget* content) {
  const bool active = view == rpf::kViewActiveStencils;
  CWidget* cell = LoadCell(active ? lsp::kStencilRow : lsp::kStencilCell);
  if (cell == nullptr || content == nullptr) {
    delete cell;
    return nullptr;
  }
  if (content->AddChild(cell, 0) != kStatusOk) {
    delete cell;
    return nullptr;
  }
  auto* caption = dynamic_cast<CTxWidget*>(cell->FindChildById(lsp::kStencilCaption));
  if (active) {
    DrawRowPreview(cell, index);
    if (CWidget* hover = cell->FindChildById(lsp::kStencilHover)) {
      auto* ease = new CTimeStep(0.0f, 0.0f, 1.0f, 1.0f, 1);
      // Here a nonzero result means success, unlike the status calls around it. The callback is
      // set only once the ease is attached, because FadeRowButtons fetches it from slot 0 on each
      // beat.
      if (ease != nullptr && hover->SetAttachment(0, ease) != 0) {
        hover->SetHeartbeatCallback(&CKV3FrisketPane::FadeRowButtons, this);
      } else {
        delete ease;
      }
    }
    const uint32_t tint = GetUiHost()->GetInterfaceTint();
    // Makes the toggle first and the menu button second. A step that fails ends the loop, and the
    // row keeps the buttons made so far.
    for (uint32_t id : {lsp::kStencilToggle, lsp::kStencilRowMenu}) {
      CWidget* widget = cell->FindChildById(id);
      if (widget == nullptr) break;
      (void)widget->SetUserData(0, static_cast<uint64_t>(index));
      auto* button = new CKV3PushButton();
      if (button == nullptr) break;
      button->SetWidget(widget);
      button->SetOwner(this);
      button->SetControlId(id);
      if (id == lsp::kStencilToggle) button->SetTextID(lsp::kToggleText);
      // The array owns the button only after Add succeeds, so a failure in either call deletes it
      // here.
      if (button->Attach(id == lsp::kStencilToggle ? lsp::kToggleImage : 130050u) != kStatusOk ||
          rowButtons_.Add(button) != kStatusOk) {
        delete button;
        break;
      }
      (void)button->SetColour(&tint);
      // Stores the toggle's address on the row, where OnItemCellCreated and UpdateVisibilityToggle
      // pick it up without a search by id.
      if (id == lsp::kStencilToggle) (void)cell->SetUserData(6, StencilPanePtr(widget));
    }
    if (caption != nullptr) {
      CFrisketWidget* stencil = ActiveAt(index);
      (void)caption->SetText(stencil != nullptr ? stencil->GetName() : gCString(), 1, 0);
      FitCaption(caption, cell->GetWidth(), true);
    }
    return cell;
  }
  gCFRef* item = ItemAt(index);
  if (item == nullptr) return cell;
  CWidget* mark = cell->FindChildById(rpf::kProgramMark);
  CWidget* preview = cell->FindChildById(lsp::kStencilCellPreview);
  const bool ruler = IsRulerItem(*item);
  // The ruler has no image file to decode, so a ready-made picture takes the place of the preview.
  if (ruler) {
    if (mark != nullptr) mark->SetVisible(1, 0);
    if (CWidget* picture = LoadCell(lsp::kRulerPicture)) {
      if (cell->AddChild(picture, 0) != kStatusOk) {
        delete picture;
      } else if (preview != nullptr) {
        (void)picture->SetPosition(preview->GetPosition().x, preview->GetPosition().y, 0);
      }
    }
    // Deleted last, because the picture above takes its position from this widget.
    if (preview != nullptr) (void)cell->DeleteChild(preview, 0);
  } else if (auto* shown = dynamic_cast<CImWidget*>(preview)) {
    auto* image = new CImage();
    if (image != nullptr && LoadImageFromFile(*item, image) == kStatusOk) {
      if (mark != nullptr) mark->SetVisible(IsProgramItem(*item) ? 1 : 0, 0);
      FitLibraryPreview(shown, cell->GetHeight(), image->GetWidth(), image->GetHeight());
      shown->SetCopyImage(1);
      if (shown->SetImage(image, 0, 0) == kStatusOk) {
        // Cleared once the widget has accepted the image, so the delete below frees it only when
        // loading or SetImage failed.
        image = nullptr;
        (void)shown->Refresh(0);
        shown->SetVisible(1, 0);
      }
    }
    delete image;
  }
  if (caption != nullptr) {
    gCString name;
    // The ruler's reference is only a marker, so its caption comes from the resources and not from
    // the item's name.
    if (ruler) {
      name = StencilPaneText(lsp::kRulerCaption);
    } else {
      item->GetName(&name);
    }
    (void)caption->SetText(name, 1, 0);  // a failed render shows no text
    FitCaption(caption, cell->GetWidth(), true);
  }
  return cell;
}

// Gives a new row's toggle the icon for the stencil's present state, without animation. A null
// toggle is passed on, and the update then looks for it itself.
void CKV3FrisketPane::OnItemCellCreated(int32_t view, int32_t index, CKV2Control* control) {
  if (view != rpf::kViewActiveStencils) return;
  rowRefresh_ = 1;
  auto* toggle = control != nullptr && control->GetWidget() != nullptr
                     ? reinterpret_cast<CWidget*>(control->GetWidget()->GetUserData(6))
                     : nullptr;
  UpdateVisibilityToggle(nullptr, index, toggle, 0);
}

// Works from a stencil, an index or both, and finds whichever is missing. It does nothing when the
// pair cannot be completed or the index has no row, so callers may pass a null stencil with -1.
void CKV3FrisketPane::UpdateVisibilityToggle(CFrisketWidget* stencil, int32_t index,
                                             CWidget* toggle, uint32_t animate) {
  CKV3FrisketManager* manager = GetLibraryStencilManager();
  if (manager == nullptr || GetShownView() != rpf::kViewActiveStencils) return;
  if (stencil == nullptr) stencil = ActiveAt(index);
  if (index < 0 && stencil != nullptr) index = manager->IndexOfFrisket(stencil);
  if (stencil == nullptr || index < 0 || index >= ItemControls().Count()) return;
  if (toggle == nullptr)
    toggle = reinterpret_cast<CWidget*>(ItemControls()[index]->GetWidget()->GetUserData(6));
  if (toggle == nullptr) return;
  // Holds buttons of both sorts for all rows, so a row index cannot address the array; the match
  // is made on the widget instead.
  CKV3PushButton* button = nullptr;
  for (CKV3PushButton* b : rowButtons_)
    if (b->GetWidget() == toggle) button = b;
  const bool hidden = stencil->IsVisible() == 0;
  const uint32_t redraw = animate != 0 && WindowShown() ? 1 : 0;
  // A hidden stencil keeps its toggle fully opaque: slot 5 set to 1 makes FadeRowButtons pass over
  // it. Clearing the slot leaves the opacity as it is, and the next beats fade it to suit the
  // pointer.
  if (hidden) {
    toggle->SetOpacity(255, 0);
    (void)toggle->SetUserData(5, 1);
  } else {
    (void)toggle->SetUserData(5, 0);
  }
  if (button != nullptr) (void)button->SetIconFrame(hidden ? 1 : 0, redraw);
}

// Runs on each heartbeat of a row's hover widget. The pointer inside the bounds sets a target of
// 255 and outside a target of 0; the ease moves towards it, and its value becomes the opacity of
// the children.
gCStatus CKV3FrisketPane::FadeRowButtons(void*, CWidget* hover) {
  auto* ease = dynamic_cast<CTimeStep*>(hover->GetAttachment(0));
  CWidget* parent = hover->GetParent();
  if (ease == nullptr || parent == nullptr) return kStatusOk;
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  // The hover widget's bounds are compared in its parent's coordinates, so the pointer is
  // converted to those first.
  parent->WindowToLocal(at);
  const IRect& r = hover->GetContentBounds();
  const float target =
      at.x >= r.left && at.x <= r.right && at.y >= r.top && at.y <= r.bottom ? 255.0f : 0.0f;
  // Started only when the target changes, so beats that find the pointer on the same side let the
  // running fade continue.
  if (ease->GetTarget() != target) ease->AnimateTo(target);
  const float now = ease->IsRunning() != 0 ? ease->Update() : ease->GetCurrent();
  // Rounding comes before the clamp: 254.6 gives 255, and an overshoot to 257 is also held at 255.
  // Clamping before the cast keeps a negative value from becoming a huge unsigned one.
  const auto value = static_cast<uint32_t>(std::clamp(RoundHalfAway(now), 0, 255));
  bool changed = false;
  for (int32_t i = 0; i < hover->GetChildCount(); ++i) {
    CWidget* child = hover->GetChild(i);
    if (child == nullptr || child->IsVisible() == 0 || child->GetUserData(5) == 1 ||
        child->GetOpacity() == value)
      continue;
    child->SetOpacity(value, 0);
    changed = true;
  }
  // Once the fade has settled no child differs from the value, so idle beats cause no redraw.
  if (changed) hover->Invalidate(1);
  return kStatusOk;
}

// Sets the refresh flag even when the view is not on show, which ends a pause made by
// kMsgFrisketAllShown. The rows are rebuilt only in a shown window; otherwise AfterOpening does it
// later.
void CKV3FrisketPane::ReselectActive(uint32_t update) {
  rowRefresh_ = 1;
  if (GetLibraryStencilManager() != nullptr && GetShownView() == rpf::kViewActiveStencils &&
      WindowShown()) {
    (void)SelectView(rpf::kViewActiveStencils, 1);
    if (update != 0)
      if (CWidget* root = GetRootWidget()) root->Update();
  }
}

void CKV3FrisketPane::RefreshActiveStencilRows(CFrisketWidget* stencil, int32_t index,
                                               uint32_t update, uint32_t forced) {
  CKV3FrisketManager* manager = GetLibraryStencilManager();
  // The forced argument overrides only the hidden window, not the paused flag, a missing manager
  // or another view.
  if (rowRefresh_ != 1 || manager == nullptr || GetShownView() != rpf::kViewActiveStencils ||
      (!WindowShown() && forced == 0))
    return;
  if (stencil == nullptr && index < 0) {
    (void)SelectView(rpf::kViewActiveStencils, update);
    return;
  }
  if (index == -1) index = manager->IndexOfFrisket(stencil);
  // Rows are matched by the index in their own slot 0, not by their place in the control list.
  for (CKV2Button* control : ItemControls()) {
    CWidget* row = control->GetWidget();
    if (row != nullptr && static_cast<int32_t>(row->GetUserData(0)) == index)
      DrawRowPreview(row, index);
  }
  UpdateVisibilityToggle(stencil, index, nullptr, 0);
  if (update != 0)
    if (CWidget* root = GetRootWidget()) root->Update();
}

// Announces the change while the stencil still has its old state, then flips it, and records the
// new state if the manager's recorder state is nonzero. The icon comes last because
// UpdateVisibilityToggle reads the state back from the stencil.
void CKV3FrisketPane::ToggleStencilVisibility(int32_t index) {
  CKV3FrisketManager* manager = GetLibraryStencilManager();
  CFrisketWidget* stencil = ActiveAt(index);
  if (manager == nullptr || stencil == nullptr) return;
  (void)ForwardToEngine(lsp::kMsgStencilBeforeChange, StencilPanePtr(this),
                        StencilPanePtr(stencil));
  const uint32_t visible = stencil->IsVisible() != 0 ? 0 : 1;
  (void)stencil->Show(visible, 0, 1);
  if (manager->GetRecorderState() != 0) manager->RecordShowFrisket(stencil, visible);
  UpdateVisibilityToggle(stencil, index, nullptr, 1);
}

gCStatus CKV3FrisketPane::ShowStencilMenu(int32_t index) {
  CFrisketWidget* stencil = ActiveAt(index);
  if (stencil == nullptr) return kStatusBadParameter;
  gCArray<uint32_t> checked, disabled;
  // Stencils of kind 1 get two of the menu entries disabled.
  if (static_cast<int32_t>(stencil->GetKind()) == 1) {
    (void)disabled.Add(3000000354u);
    (void)disabled.Add(3000000355u);
  }
  if (stencil->IsVisible() == 0) (void)checked.Add(3000000358u);
  const uint32_t mode = stencil->GetMode();
  (void)checked.Add(mode == 0 ? 3000000350u : mode == 1 ? 3000000349u : 3000000351u);
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  return GetStencilUiHost()->ShowMenu(lsp::kStencilMenu, checked, disabled, stencil, at);
}

// The whole click or drag happens inside this call, which returns only after the held-press loop
// has ended.
int64_t CKV3FrisketPane::OnKindControlPressed(CKV2Control* control) {
  if (control == nullptr || control->GetControlId() != lsp::kStencilCell ||
      GetShownView() == rpf::kViewActiveStencils)
    return 0;
  (void)DragStencilToCanvas(control);
  return 3;
}

int64_t CKV3FrisketPane::OnKindControlClicked(CKV2Control* control) {
  if (control == nullptr || control->GetWidget() == nullptr) return 0;
  const auto index = static_cast<int32_t>(control->GetWidget()->GetUserData(0));
  switch (control->GetControlId()) {
    case lsp::kStencilToggle:
      ToggleStencilVisibility(index);
      return 2;
    case lsp::kStencilRowMenu:
      (void)ShowStencilMenu(index);
      return 2;
    case lsp::kStencilMenuButton:
      (void)ShowKindMenu(lsp::kStencilPaneMenu, 0, 0, control->GetWidget());
      return 2;
    case lsp::kStencilImport:
      if (CKV3FrisketManager* manager = GetLibraryStencilManager())
        (void)manager->ImportStencilFile(static_cast<uint32_t>(GetShownView()));
      return 2;
    case lsp::kStencilCell:
      return 2;  // the press's loop did the work
    default:
      return 0;
  }
}

int64_t CKV3FrisketPane::OnListEvent(CKV2Control* control) {
  if (control == nullptr || control->GetControlId() != lsp::kStencilCell ||
      control->GetWidget() == nullptr)
    return 0;
  (void)ShowItemMenu(static_cast<int32_t>(control->GetWidget()->GetUserData(0)));
  return 2;
}

// Recolours only the row buttons that exist now; rows built later ask the UI host for the tint in
// CreateItemCell.
void CKV3FrisketPane::SetTint(const uint32_t* colour) {
  if (colour == nullptr) return;
  for (CKV3PushButton* button : rowButtons_) (void)button->SetColour(colour);
}

// What a and b carry depends on the message: a stencil, a pointer to one, a lookup pair or a plain
// number. A new case must read them in the form its sender uses.
int64_t CKV3FrisketPane::OnKindMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  CKV3FrisketManager* manager = GetLibraryStencilManager();
  switch (id) {
    case kMsgFrisketDrawn: {
      // The manager sends itself with the stencil after it: only a listed stencil is read.
      CFrisketWidget* drawn = manager != nullptr ? manager->FindFrisketParam(a) : nullptr;
      if (drawn == nullptr && manager != nullptr) drawn = manager->FindFrisketParam(b);
      if (drawn != nullptr) RefreshActiveStencilRows(drawn, -1, 1, 0);
      return 0;
    }
    case kMsgFrisketMirrorH:
    case kMsgFrisketMirrorV:
    case kMsgFrisketInvert:
      if (b != 0) {
        // The pair brings the stencil together with its index, so no search is needed unless that
        // index is -1.
        const auto* pair = reinterpret_cast<const FrisketLookup*>(b);
        RefreshActiveStencilRows(pair->stencil, pair->index, 1, 0);
      }
      return 0;
    case kMsgFrisketRotation:
      // Here b is the address of a stencil pointer, one level deeper than in kMsgFrisketShown,
      // where b is the stencil itself.
      if (b != 0) RefreshActiveStencilRows(*reinterpret_cast<CFrisketWidget* const*>(b), -1, 1, 0);
      return 0;
    case kMsgFrisketShown:
      UpdateVisibilityToggle(reinterpret_cast<CFrisketWidget*>(b), -1, nullptr, 1);
      return 0;
    case kMsgFrisketAllShown:
      // With b at zero the single-row redraws pause until this message comes with a nonzero b, or
      // until ReselectActive, AfterOpening or a newly built row sets the flag again.
      rowRefresh_ = b != 0 ? 1 : 0;
      return 0;
    case 0xFF000002u:
    case kMsgFrisketListed:
    case kMsgFrisketAddKind:
    case kMsgFrisketRemoved:
    case 0xFF0010B2u:
    case kMsgFrisketFromLayerDone:
      // These messages rebuild the whole view, which also renews the indexes stored in the rows.
      ReselectActive(1);
      return 0;
    case kMsgFrisketLibraryFileAdded:
      // The value b names the view that received the file; another view on show has nothing to
      // update.
      if (manager != nullptr && static_cast<int32_t>(static_cast<uint32_t>(b)) == GetShownView())
        (void)SelectView(GetShownView(), 1);
      return 0;
    default:
      return 0;
  }
}

bool CKV3FrisketPane::IsRulerCategoryShown() {
  CKV3ResourceCategory* category = ShownCategory();
  return category != nullptr &&
         StencilPaneSameIgnoringCase(category->GetName(), StencilPaneText(lsp::kRulerCategory));
}

// The result covers only the item and the opening of its file. The outcome of the command is
// dropped, so a caller that needs the stencil must look at what was put in made.
gCStatus CKV3FrisketPane::PutItemOnCanvas(int32_t index, bool drag, CFrisketWidget** made) {
  gCFRef* item = ItemAt(index);
  if (item == nullptr) return kStatusBadParameter;
  if (IsRulerItem(*item)) {
    StencilRequest ruler;
    ruler.x = -2;
    // Only a drag hands over the request, because it needs the new widget back in order to track
    // it.
    ruler.y = -2;
    (void)GetUiHost()->HandleCommand(drag ? lsp::kCmdCreateRulerAtPoint : lsp::kCmdCreateRuler,
                                     drag ? &ruler : nullptr, this);
    if (made != nullptr) *made = ruler.widget;
    return kStatusOk;
  }
  gCFile file;
  if (const gCStatus opened = file.Open(item, 1)) return opened;
  StencilRequest request;
  // The request borrows a file that lives on this stack, so the stream is valid only until this
  // function returns.
  request.stream = &file;
  // The kind follows the category on show, not the file's contents, so the same file picked from a
  // view outside the ruler category is sent as 0.
  request.kind = IsRulerCategoryShown() ? 1u : 0u;
  request.x = -2;
  request.y = -2;
  item->GetName(&request.name);
  (void)GetUiHost()->HandleCommand(lsp::kCmdLoadStencil, &request, this);
  if (made != nullptr) *made = request.widget;
  return kStatusOk;
}

namespace {

// Lives on the stack of DragStencilToCanvas for the length of the held press. StepDrag fills it
// in, and afterwards started tells a drag from a click.
struct StencilPaneDrag {
  CKV3FrisketPane* pane = nullptr;
  CKV3FrisketManager* manager = nullptr;
  CWidget* cell = nullptr;
  int32_t index = -1;
  // False when the item's file does not exist; the press then waits for its release without
  // starting a drag.
  bool usable = false;
  IPoint press{};
  bool started = false;
  bool moved = false;
  CFrisketWidget* stencil = nullptr;
  gCStatus status = kStatusOk;
};

IPoint StencilPanePointer() {
  IPoint at{};
  if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
  return at;
}

}  // namespace

bool CKV3FrisketPane::StepDrag(void* context) {
  auto* d = static_cast<StencilPaneDrag*>(context);
  if (!d->usable) return true;
  const IPoint now = StencilPanePointer();
  // One axis is enough: with a threshold of 5, a move of (5, 0) starts the drag, while (4, 4)
  // still counts as a click.
  const bool away = std::abs(now.x - d->press.x) >= lsp::kDragStart ||
                    std::abs(now.y - d->press.y) >= lsp::kDragStart;
  if (!d->started) {
    if (!away) return true;
    d->started = true;
    if (d->pane->WindowShown()) (void)d->pane->Hide(0, 1, 1);
    // Placing and solo mode stay on after this pass; DragStencilToCanvas turns them off when the
    // loop ends.
    d->manager->SetPlacing(1);
    (void)SendCommand(lsp::kCmdPanelSoloMode, CommandParameter::Value(1), d->pane);
    d->status = d->pane->PutItemOnCanvas(d->index, true, &d->stencil);
    if (d->status != kStatusOk) {
      // Replaces the particular error with a general one, which DragStencilToCanvas returns once
      // the pane is back.
      d->status = kStatusCreateFailed;
      return false;
    }
    if (d->stencil == nullptr) return false;
  }
  // In the pass that starts the drag the pointer is already at least 5 away, so tracking begins at
  // once with the new stencil.
  if (d->stencil != nullptr && (now.x != d->press.x || now.y != d->press.y)) {
    CWidget* handled = nullptr;
    // TrackFrisket gets the point in the stencil's own coordinates, so a copy is converted.
    IPoint local = now;
    d->stencil->WindowToLocal(local);
    (void)d->manager->TrackFrisket(d->stencil, handled, local);
    return false;  // the manager's own loop ran until the release
  }
  return true;
}

gCStatus CKV3FrisketPane::DragStencilToCanvas(CKV2Control* cellControl) {
  CKV3FrisketManager* manager = GetLibraryStencilManager();
  CKV3ResourceCollection* library = GetCollection();
  CWidget* cell = cellControl != nullptr ? cellControl->GetWidget() : nullptr;
  if (manager == nullptr || library == nullptr || cell == nullptr) return kStatusOk;
  StencilPaneDrag d;
  d.pane = this;
  d.manager = manager;
  d.cell = cell;
  d.index = static_cast<int32_t>(cell->GetUserData(0));
  gCFRef* item = ItemAt(d.index);
  if (item == nullptr) return kStatusOk;
  // A copy, so the later steps do not depend on the item list staying unchanged while the loop and
  // the commands run.
  const gCFRef chosen(*item);
  d.usable = IsRulerItem(chosen) || chosen.Exists();
  d.press = StencilPanePointer();
  HeldPress hold;
  hold.widget = cell;
  hold.owner = &cellControl->Life();
  hold.step = &CKV3FrisketPane::StepDrag;
  hold.context = &d;
  const HeldPressEnd end = RunHeldPress(hold);
  // After these two ends only the manager is touched; no member of the pane or the cell is used
  // again.
  if (end == HeldPressEnd::kGone || end == HeldPressEnd::kQuit) {
    manager->SetPlacing(0);
    return kStatusOk;
  }
  // Solo mode, placing and the hidden pane are all put back before the status is tested, so a
  // failed creation restores them too.
  if (d.started) {
    (void)SendCommand(lsp::kCmdPanelSoloMode, CommandParameter::Value(0), this);
    manager->SetPlacing(0);
    (void)Show(0, 1, 0, GetPaneOwner());
    if (d.status != kStatusOk) return d.status;
  } else {
    // The file was missing at the press, so the view is selected again and nothing is placed.
    if (!d.usable) return SelectView(GetShownView(), 1);
    if (const gCStatus status = PutItemOnCanvas(d.index, false, nullptr)) return status;
  }
  // The ruler is left out of the recent files because its reference leads to no file.
  if (!IsRulerItem(chosen)) (void)library->AddRecentFile(chosen);
  return kStatusOk;
}
