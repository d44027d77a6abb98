/*
 * Shows the swatch manager's two lists, 0 for global and 1 for local, as two sections of item
 * controls in one scrolled view. The manager holds the records; an item's widget carries just the
 * swatch id, which is looked up again at each use. Clicks and menu choices go out as host commands
 * or manager calls, and the view follows through the messages handled in OnPaneMessage.
 * RebuildSwatches makes everything again from the lists, while a change to a single swatch updates
 * or adds one item.
 */
#include "ui/panels/CKV3SwatchPane.h"

#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/CAppBase.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "framework/widgets/CWidget.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV3ScrollBar.h"
#include "ui/controls/CKV3TextEdit.h"
#include "ui/controls/ControlMessages.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/SidePanelPlacement.h"
#include "ui/panels/SwatchPaneIds.h"
#include "ui/panels/SwatchToolboxPins.h"

namespace {

namespace swp = swatch_pane_ids;

uint64_t SwatchArg(const void* p) { return reinterpret_cast<uint64_t>(p); }

}  // namespace

CKV3SwatchPane::CKV3SwatchPane() {
  contentId = swp::kPane;
  panelStateId = swp::kStateTag;
  resizable = 1;
  minimumContentHeight = 160;
}

CKV3SwatchPane::~CKV3SwatchPane() {
  // The widgets went with the tree at the shut-down, or go with it after this: only the
  // controls are ours.
  for (CKV2Control* item : global_) delete item;
  for (CKV2Control* item : local_) delete item;
  (void)global_.RemoveAll();
  (void)local_.RemoveAll();
  delete scrollBar_;
  delete sectionButton_;
  (void)sections_.RemoveAll();
}

// May be null, and the callers test for it before use.
CKV3SwatchManager* CKV3SwatchPane::Manager() const { return GetUiDataManagers().GetSwatches(); }

bool CKV3SwatchPane::IsShown() const {
  const CWidget* window = GetTransformWidget();
  return window != nullptr && window->IsVisible() != 0;
}

// Asks for the display mode by message, with the address of a local for the answer. It starts at
// 0, so a query that nobody answers counts as names not shown.
bool CKV3SwatchPane::NamesShown() {
  uint32_t mode = 0;
  (void)ForwardToUINoFlag(swp::kMsgDisplayMode, SwatchArg(this), SwatchArg(&mode));
  return mode != 0;
}

gCStatus CKV3SwatchPane::GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) {
  return PlaceSidePanelAtPointer(layout, areaMode);
}

// Fails only when the container, the view, its content or the scroll bar is missing or the bar
// cannot be attached. A missing push button or rename field is skipped, and the pane works without
// it.
gCStatus CKV3SwatchPane::CreateControls(uint64_t) {
  CWidget* root = GetContentWidget();
  CWidget* container = root != nullptr ? root->FindChildById(swp::kContainer) : nullptr;
  if (container == nullptr) return kStatusResourceNotFound;
  if (CWidget* header = container->FindChildById(swp::kHeader))
    (void)AddShadedBackdrop(nullptr, nullptr, 1, header);
  const struct {
    uint32_t id, attach;
  } buttons[] = {{swp::kAddButton, swp::kAddText}, {swp::kOptionsButton, swp::kOptionsImage}};
  for (const auto& b : buttons) {
    CWidget* widget = container->FindChildById(b.id);
    if (widget == nullptr) continue;
    auto* button = new CKV3PushButton();
    if (button == nullptr) continue;
    button->SetWidget(widget);
    button->SetOwner(this);
    button->SetControlId(b.id);
    // AddControl takes the button over only on success, so after a failure of either call it is
    // deleted here.
    if (button->Attach(b.attach) != 0 || AddControl(button) != 0) delete button;
  }
  viewport_ = container->FindChildById(swp::kViewport);
  content_ = viewport_ != nullptr ? viewport_->FindChildById(swp::kContent) : nullptr;
  CWidget* bar = container->FindChildById(swp::kScrollBar);
  if (viewport_ == nullptr || content_ == nullptr || bar == nullptr) return kStatusCreateFailed;
  auto* scroll = new CKV3ScrollBar();
  if (scroll == nullptr) return kStatusCreateFailed;
  scroll->SetWidget(bar);
  scroll->SetOwner(this);
  scroll->SetControlId(swp::kScrollBar);
  CKV3ScrollBarConstruction construction;
  construction.view = viewport_;
  construction.content = content_;
  if (scroll->Attach(&construction) != 0) {
    delete scroll;
    return kStatusCreateFailed;
  }
  // The bar is not passed to AddControl, which is why the destructor deletes it and
  // ApplyValueToControls tints it separately.
  scrollBar_ = scroll;
  if (CWidget* editWidget = container->FindChildById(swp::kRenameEdit)) {
    auto* edit = new CKV3TextEdit();
    if (edit != nullptr) {
      edit->SetWidget(editWidget);
      edit->SetOwner(this);
      edit->SetControlId(swp::kRenameEdit);
      if (edit->Attach(0) != 0 || AddControl(edit) != 0) {
        delete edit;
      } else {
        // This pointer is only borrowed: AddControl has taken the edit over, so the shut-down
        // clears `rename_` without deleting it. The widget stays hidden until a rename needs it.
        rename_ = edit;
        editWidget->SetVisible(0, 0);
        if (CWidget* field = editWidget->FindChildById(swp::kRenameField)) {
          // Both callbacks get the pane as a CKV3ControlPane pointer. They have to read it back as
          // that type before they cast down to this class.
          field->SetKeyDownCallback(OnRenameKey, static_cast<CKV3ControlPane*>(this));
          field->SetMessageCallback(OnRenameMessage, static_cast<CKV3ControlPane*>(this));
        }
      }
    }
  }
  return kStatusOk;
}

gCStatus CKV3SwatchPane::OnOpening(uint32_t zero, uint32_t update, uint64_t openParameter) {
  const gCStatus base = CKV3ControlPane::OnOpening(zero, update, openParameter);
  if (base != 0) return base;
  // Removals and reorderings are ignored while the pane is hidden, so the items can be out of date
  // at this point. This rebuild brings them back in line with the manager.
  RebuildSwatches(0);
  return kStatusOk;
}

// The order matters: old items are cleared before new ones are added, so none appears twice, and
// both sections are laid out before they are stacked. Without a manager the present items stay as
// they are.
void CKV3SwatchPane::RebuildSwatches(uint32_t redraw) {
  CKV3SwatchManager* manager = Manager();
  if (manager == nullptr) return;
  for (uint32_t kind = 0; kind < 2; ++kind) {
    ClearSwatchItems(static_cast<int32_t>(kind));
    // A list that is null leaves its section without swatches; null records within a list are
    // passed over.
    if (const SwatchList* list = manager->GetList(kind))
      for (const auto& record : *list)
        if (record != nullptr) (void)AddSwatchItem(*record);
  }
  (void)LayoutSection(0, 0);
  (void)LayoutSection(1, 0);
  StackSections(redraw, -1);
}

int64_t CKV3SwatchPane::OnPaneMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  switch (id) {
    case kMsgPaneShutDown:
      // The tree goes now: the items' controls must not outlive their widgets' notes.
      for (CKV2Control* item : global_) delete item;
      for (CKV2Control* item : local_) delete item;
      (void)global_.RemoveAll();
      (void)local_.RemoveAll();
      (void)sections_.RemoveAll();
      // Cleared after the delete because the destructor deletes this pointer again, which does no
      // harm once it is null.
      delete sectionButton_;
      sectionButton_ = nullptr;
      viewport_ = nullptr;
      content_ = nullptr;
      rename_ = nullptr;
      return 0;
    // Here `b` is the address of the removal record, read during the call. A hidden pane skips the
    // message, since OnOpening rebuilds the items.
    case swp::kMsgRemoved:
      if (IsShown() && b != 0) RemoveSwatchItems(*reinterpret_cast<const SwatchRemoval*>(b), 1);
      return 0;
    case swp::kMsgReordered:
    case swp::kMsgOpenPainting:
      if (IsShown()) RebuildSwatches(1);
      return 0;
    // NamesShown sends its query under this same id. Only a message with the flag set reports a
    // change and rebuilds the items.
    case swp::kMsgDisplayMode:
      if (flag != 0) RebuildSwatches(1);
      return 0;
    case swp::kMsgStartRename: {
      // A rename starts only when the sender is this pane or its command target, so a swatch added
      // from elsewhere does not open the edit field here. While `copying_` is set, no rename
      // starts either.
      const bool fromUs = a == SwatchArg(this) || a == SwatchArg(GetUICommandTarget());
      if (copying_ == 0 && fromUs && Manager() != nullptr)
        (void)StartRename(static_cast<int32_t>(b), true);
      return 0;
    }
    case swp::kMsgChanged: {
      CKV3SwatchManager* manager = Manager();
      // The message brings the swatch id in `b`, not the record. If the swatch has gone in the
      // meantime, the lookup gives null and nothing is done.
      CKV3SwatchInfo* record =
          manager != nullptr ? manager->GetSwatchInfo(static_cast<uint32_t>(b)) : nullptr;
      if (record == nullptr) return 0;
      // An item that exists is updated in place without a new layout. Otherwise the swatch is new
      // to the pane: its item is added, its section laid out, the sections stacked and only then
      // the view scrolled, because scrolling needs the final position.
      if (CKV2Control* item = FindSwatchItem(record->id)) {
        UpdateSwatchItem(*record, item, 1);
        return 0;
      }
      if (AddSwatchItem(*record) != kStatusOk) return 0;
      (void)LayoutSection(record->list, 0);
      StackSections(0, static_cast<int32_t>(record->list));
      (void)ScrollSwatchIntoView(static_cast<int32_t>(record->id), FindSwatchItem(record->id), 1);
      return 0;
    }
    default:
      return 0;
  }
}

// Handles presses by control id. On an item, Alt removes the swatch, Control copies a global one
// to the local list, and a plain press sends its colour to the engine.
int64_t CKV3SwatchPane::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  UiHost* host = GetUiHost();
  CAppBase* app = GetApp();
  switch (control->GetControlId()) {
    case swp::kItem: {
      CKV3SwatchManager* manager = Manager();
      CWidget* widget = control->GetWidget();
      if (manager == nullptr || widget == nullptr) return 0;
      // Slot 0 of the widget's user data holds the swatch id. Section headers and add items keep
      // their section number in slot 1.
      const auto id = static_cast<uint32_t>(widget->GetUserData(0));
      CKV3SwatchInfo* record = manager->GetSwatchInfo(id);
      if (record == nullptr) return 0;
      if (app != nullptr && app->IsAltDown() != 0) {
        (void)manager->RemoveSwatchInfo(id, 0xFFFFFFFFu, 1);  // `control` is gone now
        return 2;
      }
      if (app != nullptr && app->IsControlDown() != 0) {
        // Only a swatch of the global list is copied. On a local one the press does nothing, yet 2
        // is still returned so that it does not go on to choose the colour.
        if (record->list == 0 && host != nullptr) {
          CKV3SwatchInfo copy(*record);
          (void)host->HandleCommand(swp::kCmdLocalCopy, &copy, this);
        }
        return 2;
      }
      const uint32_t colour = record->colour & 0xFFFFFFu;
      if (colour == 0xFFFFFFu) return 0;
      // Each byte of the colour is scaled from 0 to 255 down to 0 to 1, with red in the highest of
      // the three. 0xFF8000 gives 1.0, about 0.502 and 0.0.
      float rgb[3] = {static_cast<float>((colour >> 16) & 0xFFu) / 255.0f,
                      static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
                      static_cast<float>(colour & 0xFFu) / 255.0f};
      (void)ForwardToEngine(swp::kMsgFirstRgb, SwatchArg(this), SwatchArg(rgb));
      return 2;
    }
    case swp::kAddItem: {
      CWidget* widget = control->GetWidget();
      // The section decides which command is sent: 0 adds to the global list, any other value to
      // the local one. An item without a widget counts as global.
      const uint64_t kind = widget != nullptr ? widget->GetUserData(1) : 0;
      adding_ = 1;
      if (host != nullptr)
        (void)host->HandleCommand(kind == 0 ? swp::kCmdAddGlobal : swp::kCmdAddLocal, nullptr,
                                  this);
      adding_ = 0;
      (void)ScrollSwatchIntoView(-1, control, 1);
      return 0;
    }
    case swp::kAddButton:
      if (host != nullptr) (void)host->HandleCommand(swp::kCmdAddGlobal, nullptr, this);
      return 0;
    case swp::kOptionsButton:
      if (CKV3MenuManager* menus = GetUiDataManagers().GetMenus()) {
        CKV3MenuInfo info;
        info.menuId = swp::kOptionsMenu;
        info.anchor = control->GetWidget();
        (void)menus->ShowMenu(&info, this);
      }
      return 2;
    case swp::kSectionHeader: {
      CWidget* widget = control->GetWidget();
      if (widget != nullptr) ToggleSection(static_cast<uint32_t>(widget->GetUserData(1)));
      return 0;
    }
    default:
      return 0;
  }
}

int64_t CKV3SwatchPane::OnControlRightClick(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetControlId() != swp::kItem) return 0;
  CWidget* widget = control->GetWidget();
  CKV3SwatchManager* manager = Manager();
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  // From here on the click was on an item, so 2 is returned even when no menu can be shown.
  if (widget == nullptr || manager == nullptr || menus == nullptr) return 2;
  const auto id = static_cast<uint32_t>(widget->GetUserData(0));
  const CKV3SwatchInfo* record = manager->GetSwatchInfo(id);
  if (record == nullptr) return 2;
  // The menu info only points to these two arrays, so they must stay alive until ShowMenu returns.
  // A pointer is set only after its array has received an entry.
  gCArray<uint32_t> disabled;
  gCArray<uint32_t> checked;
  SwatchToolboxPins* pins = GetSwatchToolboxPins();
  CKV3MenuInfo info;
  info.menuId = record->list == 0 ? swp::kGlobalMenu : swp::kLocalMenu;
  // Renaming is greyed out while names are not shown. The toolbox entry is ticked only for a
  // pinned swatch of the local list.
  if (!NamesShown() && disabled.Add(swp::kEntryRename) == kStatusOk) info.disabled = &disabled;
  if (record->list == 1 && pins != nullptr && pins->IsSwatchPinned(id) &&
      checked.Add(swp::kEntryToolbox) == kStatusOk)
    info.checked = &checked;
  // Stored before the menu is shown, so that OnPopupCommand finds it however early the choice
  // arrives. The id is kept rather than the record, which may be removed while the menu is open.
  menuSwatch_ = static_cast<int32_t>(id);
  (void)menus->ShowMenu(&info, this);
  return 2;
}

int64_t CKV3SwatchPane::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  if (menuId != swp::kGlobalMenu && menuId != swp::kLocalMenu) return 0;
  CKV3SwatchManager* manager = Manager();
  switch (itemId) {
    case swp::kEntryRemove:
      if (menuSwatch_ >= 0 && manager != nullptr)
        (void)manager->RemoveSwatchInfo(static_cast<uint32_t>(menuSwatch_), 0xFFFFFFFFu, 1);
      // Set to -1 because the id no longer names a swatch; the other entries treat a negative
      // value as no swatch.
      menuSwatch_ = -1;
      if (CWidget* root = GetRootWidget()) root->Update();
      break;
    case swp::kEntryRename: {
      const int32_t id = menuSwatch_;
      menuSwatch_ = -1;
      (void)StartRename(id, true);
      break;
    }
    case swp::kEntryLocalCopy: {
      const CKV3SwatchInfo* record =
          manager != nullptr && menuSwatch_ >= 0
              ? manager->GetSwatchInfo(static_cast<uint32_t>(menuSwatch_))
              : nullptr;
      if (record != nullptr) {
        // Both flags cover just the time the command runs. `copying_` makes OnPaneMessage ignore a
        // start-rename message that arrives meanwhile, so the copy does not open the edit field.
        adding_ = 1;
        copying_ = 1;
        // The command works on a copy of its own, not on the record that the manager holds.
        CKV3SwatchInfo copy(*record);
        if (UiHost* host = GetUiHost()) (void)host->HandleCommand(swp::kCmdLocalCopy, &copy, this);
        adding_ = 0;
        copying_ = 0;
      }
      break;
    }
    case swp::kEntryToolbox:
      if (SwatchToolboxPins* pins = GetSwatchToolboxPins(); pins != nullptr && menuSwatch_ >= 0) {
        const auto id = static_cast<uint32_t>(menuSwatch_);
        // The entry works as a switch: choosing it for a pinned swatch unpins it, and choosing it
        // again pins it.
        if (pins->IsSwatchPinned(id))
          pins->UnpinSwatch(id);
        else
          pins->PinSwatch(id);
      }
      break;
    default:
      break;
  }
  return 2;
}

gCStatus CKV3SwatchPane::OnContentResized() {
  // The range depends on the size of the view, so it is worked out again after each resize. The
  // bar is null if the controls were never made.
  if (scrollBar_ != nullptr) scrollBar_->UpdateRange();
  return kStatusOk;
}

gCStatus CKV3SwatchPane::ApplyValueToControls(uint32_t colour) {
  // The message carries the address of the parameter, so a control has to read the colour during
  // the call and must not keep the pointer.
  for (CKV2Control* control : Controls())
    if (control != nullptr)
      (void)control->HandleMessage(control_msg::kSetColour, 0, SwatchArg(&colour), 1);
  if (scrollBar_ != nullptr)
    (void)scrollBar_->HandleMessage(control_msg::kSetColour, 0, SwatchArg(&colour), 1);
  return kStatusOk;
}
