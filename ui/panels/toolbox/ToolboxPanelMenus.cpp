// The toolbox panel's clicks and menus: the panel menu under its button, the menus of a swatch
// and of each kind of object, and the commands chosen from them.
#include "content/stencils/CFrisketWidget.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/ToolboxHost.h"
#include "toolbox/ToolboxIdObjects.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3SwatchInfo.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/toolbox/CKV4ToolboxPanel.h"
#include "ui/panels/toolbox/ToolboxPanelHost.h"
#include "ui/panels/toolbox/ToolboxPanelIds.h"

namespace {

namespace tpm = toolbox_panel_ids;

// Packs a pointer into a 64-bit message argument. Going through uintptr_t fills the upper half
// with zeros where pointers have 32 bits. Some callers pass the address of a local, which is valid
// only until the call returns.
uint64_t MenuArg(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// One id serves as the text's number and as the entry's value, so the choice comes back to
// OnPopupCommand as that same number.
gCStatus AddTextEntry(CTextList* list, uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return list->AddEntry(text, id);
}

gCStatus InsertTextEntry(CTextList* list, int32_t at, uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return list->InsertEntry(at, text, id);
}

// Tells whether a shared list is still as it was loaded: it then ends in a known marker, and
// appended entries move the end away from it. A null or empty list gives false, so nothing is
// added to it.
bool LastValueIs(const CTextList* list, uint32_t value) {
  return list != nullptr && list->Count() > 0 && list->GetValue(list->Count() - 1) == value;
}

// The value of a custom-data record of the menu being answered; false without it or at -1.
bool MenuValue(uint32_t key, uint32_t* value) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  CKV3MenuCustomData* entry = menus != nullptr ? menus->GetMenuEntry(key) : nullptr;
  // On false the caller's variable stays untouched, so callers must test the result: their
  // starting 0 is not an id to act on.
  if (entry == nullptr || entry->value == 0xFFFFFFFFu) return false;
  *value = entry->value;
  return true;
}

// A workbench position of -1 means not pinned; any other position means pinned.
void TogglePinned(CKV4ToolboxObject* object) {
  if (object->GetWorkbenchPosition() != -1)
    (void)object->UnpinFromWorkbench();
  else
    (void)object->PinToWorkbench();
}

}  // namespace

// Answers clicks by control id. Cells carry their object or swatch id in user data 0, and section
// headers carry their kind in user data 1, so the handlers look the data up afresh instead of
// keeping pointers to it.
int64_t CKV4ToolboxPanel::OnControlChanged(CKV2Control* control, uint64_t) {
  if (control == nullptr) return 0;
  CWidget* widget = control->GetWidget();
  CAppBase* app = GetApp();
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  // With Alt held, a click on an item or swatch cell removes it instead of using it.
  const bool alt = app != nullptr && app->IsAltDown() != 0;
  switch (control->GetControlId()) {
    case tpm::kItemPinButton: {
      // The pin sits in its cell: the cell's ids name the object.
      CWidget* cell = widget != nullptr ? widget->GetParent() : nullptr;
      while (cell != nullptr && cell->GetId() != tpm::kItemCell) cell = cell->GetParent();
      CKV4ToolboxObject* object =
          cell != nullptr && toolbox != nullptr
              ? toolbox->FindObject(static_cast<uint32_t>(cell->GetUserData(0)))
              : nullptr;
      if (object != nullptr) TogglePinned(object);
      return 0;
    }
    case tpm::kSectionHeader:
      if (widget != nullptr) ToggleSection(static_cast<uint32_t>(widget->GetUserData(1)), 1);
      return 0;
    case tpm::kItemCell: {
      if (widget == nullptr || toolbox == nullptr) return 0;
      // Read before the removal, since the cell does not outlive it.
      const auto id = static_cast<uint32_t>(widget->GetUserData(0));
      if (alt) {
        (void)toolbox->RemoveObject(id, 1);  // the notice takes the cell and `control` away
      } else if (CKV4ToolboxObject* object = toolbox->FindObject(id)) {
        (void)object->Activate();
      }
      return 0;
    }
    case tpm::kSwatchCell: {
      CKV3SwatchManager* manager = Swatches();
      if (manager == nullptr || widget == nullptr) return 2;
      const auto id = static_cast<uint32_t>(widget->GetUserData(0));
      if (alt) {
        (void)manager->RemoveSwatchInfo(id, 0xFFFFFFFFu, 1);
        return 2;
      }
      const CKV3SwatchInfo* record = manager->GetSwatchInfo(id);
      if (record == nullptr) return 2;
      // The top byte is dropped before the comparison and the split into channels, so a stored
      // 0xFFFF8000 counts as 0xFF8000.
      const uint32_t colour = record->colour & 0xFFFFFFu;
      // A swatch with all three channels full is not sent to the engine, and the click returns 0
      // rather than 2.
      if (colour == 0xFFFFFFu) return 0;
      // Scales 0 to 255 down to 0 to 1, highest byte first: 0xFF8000 gives 1.0, about 0.502 and
      // 0.0.
      float rgb[3] = {static_cast<float>((colour >> 16) & 0xFFu) / 255.0f,
                      static_cast<float>((colour >> 8) & 0xFFu) / 255.0f,
                      static_cast<float>(colour & 0xFFu) / 255.0f};
      (void)ForwardToEngine(tpm::kMsgFirstRgb, MenuArg(this), MenuArg(rgb));
      return 2;
    }
    case tpm::kNewSwatchCell:
      if (UiHost* host = GetUiHost())
        (void)host->HandleCommand(tpm::kCmdAddLocalSwatch, nullptr, this);
      return 0;
    case tpm::kAddSwatchButton:
      if (UiHost* host = GetUiHost())
        (void)host->HandleCommand(tpm::kCmdAddLocalSwatch, nullptr, nullptr);
      return 0;
    default:
      return 0;
  }
}

// Completes the shared list if needed, works out which entries are greyed or ticked, then has the
// menu manager show the menu by its number. The choice comes back through OnPopupCommand.
gCStatus CKV4ToolboxPanel::ShowPanelMenu(CKV2Control* control) {
  CTextList* list = CTextList::Get(tpm::kPanelMenu, nullptr, nullptr, nullptr);
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (list == nullptr) return kStatusResourceNotFound;
  // The list is shared and stays in memory: its toolbox entries go in once.
  if (LastValueIs(list, tpm::kEntryGroupBreak)) {
    // Once all seven are in, the list ends in kCmdShowSwatchNames, so the test above fails on the
    // next opening and nothing is added twice.
    const uint32_t added[] = {tpm::kCmdSaveToolbox,    tpm::kCmdLoadToolbox,  tpm::kEntryGroupBreak,
                              tpm::kCmdClearToolbox,   tpm::kEntryGroupBreak, tpm::kCmdUnassigned,
                              tpm::kCmdShowSwatchNames};
    for (uint32_t id : added)
      if (AddTextEntry(list, id) != kStatusOk) break;  // a shorter menu under memory pressure
  }
  // The menu info gets only the addresses of these two arrays, so they must live until ShowMenu
  // has returned.
  gCArray<uint32_t> disabled;
  gCArray<uint32_t> ticked;
  // With no sections there is nothing to fold or unfold.
  if (sections_.Count() == 0) {
    (void)disabled.Add(tpm::kEntryExpandAll);
    (void)disabled.Add(tpm::kEntryCollapseAll);
  }
  // Nothing runs the unassigned entry: it shows greyed.
  (void)disabled.Add(tpm::kCmdUnassigned);
  // Ticked as the menu manager's own rule ticks the command: while the mode is not 0.
  uint32_t mode = 0;
  (void)ForwardToUINoFlag(tpm::kMsgSwatchDisplay, MenuArg(this), MenuArg(&mode));
  if (mode != 0) (void)ticked.Add(tpm::kCmdShowSwatchNames);
  if (menus == nullptr) return kStatusOk;
  // The menu manager loads the list itself, so that its own rules grey what it knows of.
  CKV3MenuInfo info;
  info.menuId = tpm::kPanelMenu;
  info.checked = &ticked;
  info.disabled = &disabled;
  // The menu hangs on the button's widget; without a control it has no anchor.
  info.anchor = control != nullptr ? control->GetWidget() : nullptr;
  return menus->ShowMenu(&info, this);
}

// A swatch cell returns 2 whether or not its menu could be shown. An item cell returns 2 only when
// ShowItemMenu reports the event as handled, which is the case of a layer that is gone.
int64_t CKV4ToolboxPanel::OnControlRightClick(CKV2Control* control, uint64_t) {
  if (control == nullptr || control->GetWidget() == nullptr) return 0;
  switch (control->GetControlId()) {
    case tpm::kSwatchCell:
      (void)ShowSwatchMenu(control->GetWidget());
      return 2;
    case tpm::kItemCell:
      return ShowItemMenu(control->GetWidget()) == kStatusHandled ? 2 : 0;
    default:
      return 0;
  }
}

// Shows the menu for one swatch and sends the swatch's id along as custom data, from which
// OnPopupCommand learns what the choice applies to.
gCStatus CKV4ToolboxPanel::ShowSwatchMenu(CWidget* cell) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  if (menus == nullptr) return kStatusOk;
  const auto id = static_cast<uint32_t>(cell->GetUserData(0));
  CTextList* list = CTextList::Get(tpm::kSwatchMenu, nullptr, nullptr, nullptr);
  // Follows the list actually found, so that the menu shown and the number reported with the
  // choice belong together.
  uint32_t listId = tpm::kSwatchMenu;
  if (list == nullptr) {
    list = CTextList::Get(tpm::kSwatchMenuFallback, nullptr, nullptr, nullptr);
    listId = tpm::kSwatchMenuFallback;
  }
  if (list == nullptr) return kStatusResourceNotFound;
  gCArray<uint32_t> disabled;
  gCArray<uint32_t> ticked;
  // Renaming is offered only while the swatch names are on display.
  if (!NamesShown()) (void)disabled.Add(tpm::kEntryRenameSwatch);
  // The toolbox keeps pinned swatches under the swatch's own id, the same one that Pin and Unpin
  // take.
  if (toolbox != nullptr && toolbox->IsPinned(id)) (void)ticked.Add(tpm::kEntryPinned);
  CKV3MenuInfo info;
  info.menuId = listId;
  info.checked = &ticked;
  info.disabled = &disabled;
  (void)info.customData.Add(CKV3MenuCustomData(tpm::kKeyObject, id));
  return menus->ShowMenu(&info, this);
}

// kStatusHandled when the layer is gone (no menu, the event ends).
gCStatus CKV4ToolboxPanel::ShowItemMenu(CWidget* cell) {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  CKV4ToolboxObject* object = toolbox != nullptr
                                  ? toolbox->FindObject(static_cast<uint32_t>(cell->GetUserData(0)))
                                  : nullptr;
  // Without an object or a menu manager no menu opens, and the event is not reported as handled.
  if (object == nullptr || menus == nullptr) return kStatusOk;
  const bool pinned = object->GetWorkbenchPosition() != -1;
  gCArray<uint32_t> ticked;
  gCArray<uint32_t> disabled;
  if (pinned) (void)ticked.Add(tpm::kEntryPinned);
  CKV3MenuInfo info;
  CTextList* list = nullptr;
  // Stays at this value for kinds without a source of their own; the kKeySource record is then
  // left out.
  uint32_t source = 0xFFFFFFFFu;
  // Picks the list, the menu number and the source by kind. The casts below are unchecked and rely
  // on GetKind matching the object's class.
  switch (object->GetKind()) {
    case tbx::kKindLayer: {
      const int32_t index = static_cast<CKV4ToolboxLayer*>(object)->FindLayerIndex();
      // A negative index means that the object's layer can't be found.
      if (index < 0) return kStatusHandled;
      source = static_cast<uint32_t>(index);
      info.menuId = tpm::kLayerMenu;
      list = CTextList::Get(tpm::kLayerMenu, nullptr, nullptr, nullptr);
      if (list == nullptr) return kStatusOk;
      // Shared and kept: the toolbox's entries go in front once, the layer's own after them.
      if (LastValueIs(list, tpm::kEntrySeparator)) {
        (void)InsertTextEntry(list, 0, tpm::kEntryPinned);
        (void)InsertTextEntry(list, 1, tpm::kEntryRemove);
        (void)object->BuildMenu(list, &ticked, &disabled);
      }
      (void)disabled.Add(tpm::kCmdAddLayerToToolbox);
      break;
    }
    case tbx::kKindStencil: {
      const uint32_t stencil = static_cast<CKV4ToolboxStencil*>(object)->GetStencilId();
      // Tested before the shared list is cleared, so a stencil that is gone leaves the list as it
      // was.
      if (GetToolboxHost()->FindStencil(stencil) == nullptr) return kStatusOk;
      source = stencil;
      info.menuId = tpm::kStencilMenu;
      // Unlike the layer's list, this one is emptied and refilled at each opening, so its entries
      // are those of the object clicked now.
      list = CTextList::Get(tpm::kStencilMenu, nullptr, nullptr, nullptr);
      if (list == nullptr) return kStatusOk;
      (void)list->Clear();
      (void)AddTextEntry(list, tpm::kEntryPinned);
      (void)AddTextEntry(list, tpm::kEntryRemove);
      (void)AddTextEntry(list, tpm::kEntryGroupBreak);
      (void)object->BuildMenu(list, &ticked, &disabled);
      (void)disabled.Add(tpm::kEntryShownDisabled);
      break;
    }
    case tbx::kKindReference: {
      const uint32_t reference = static_cast<CKV4ToolboxRef*>(object)->GetReferenceId();
      // A reference that no longer exists gets no menu, and its list is not touched.
      if (!GetToolboxHost()->ReferenceExists(reference)) return kStatusOk;
      source = reference;
      info.menuId = tpm::kReferenceMenu;
      // Also refilled at each opening. The separator goes in first and the pin entry is then
      // inserted at 0, which leaves the pin entry above the separator.
      list = CTextList::Get(tpm::kReferenceMenu, nullptr, nullptr, nullptr);
      if (list == nullptr) return kStatusOk;
      (void)list->Clear();
      (void)AddTextEntry(list, tpm::kEntrySeparator);
      (void)InsertTextEntry(list, 0, tpm::kEntryPinned);
      (void)object->BuildMenu(list, &ticked, &disabled);
      (void)disabled.Add(tpm::kEntryShownDisabled);
      break;
    }
    // Other kinds use the list as it was loaded: BuildMenu is not asked and there is no source to
    // send.
    default:
      info.menuId = tpm::kItemMenu;
      list = CTextList::Get(tpm::kItemMenu, nullptr, nullptr, nullptr);
      if (list == nullptr) return kStatusOk;
      break;
  }
  info.checked = &ticked;
  info.disabled = &disabled;
  // The source tells a later choice which stencil or reference to act on, while kKeyObject names
  // the toolbox object itself.
  if (source != 0xFFFFFFFFu) (void)info.customData.Add(CKV3MenuCustomData(tpm::kKeySource, source));
  (void)info.customData.Add(CKV3MenuCustomData(tpm::kKeyObject, object->GetId()));
  (void)menus->ShowMenu(&info, this);
  // The result of ShowMenu is not passed on, so an item's right click returns 0 even when its menu
  // was shown.
  return kStatusOk;
}

// Receives the choice from a menu shown by this panel. Panel and swatch choices are answered here,
// those of the item menus in RunMenuCommand. The menu number decides how the entry is read, as
// entries such as kEntryPinned occur in several menus.
int64_t CKV4ToolboxPanel::OnPopupCommand(uint32_t menuId, uint32_t itemId) {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  switch (menuId) {
    case tpm::kPanelMenu:
      if (itemId == tpm::kEntryExpandAll || itemId == tpm::kEntryCollapseAll) {
        // User data 2 of a section is 1 while folded and 0 while open. Expand all therefore
        // collects the sections at 1 and collapse all those at 0, so that toggling brings them all
        // to the same state.
        const uint64_t folded = itemId == tpm::kEntryExpandAll ? 1 : 0;
        gCArray<uint32_t> kinds;
        for (CWidget* section : sections_)
          if (section->GetUserData(2) == folded)
            (void)kinds.Add(static_cast<uint32_t>(section->GetUserData(1)));
        // Toggled without redrawing; the restack after the loop sets the final positions and
        // redraws once.
        for (uint32_t kind : kinds) ToggleSection(kind, 0);
        RestackSections(1, -1);
      }
      return 2;
    case tpm::kSwatchMenu:
    case tpm::kSwatchMenuFallback: {
      uint32_t id = 0;
      if (!MenuValue(tpm::kKeyObject, &id)) return 2;
      CKV3SwatchManager* manager = Swatches();
      // This early return is what lets the pin branch below use the toolbox without another null
      // test.
      if (itemId == tpm::kEntryPinned && toolbox == nullptr) return 0;
      // The swatch may have gone since the menu opened, so its id is looked up again before
      // anything is done with it.
      if (manager == nullptr || manager->GetSwatchInfo(id) == nullptr) return 2;
      if (itemId == tpm::kEntryDeleteSwatch) {
        (void)manager->RemoveSwatchInfo(id, 0xFFFFFFFFu, 1);
        UpdateRoot();
      } else if (itemId == tpm::kEntryRenameSwatch) {
        (void)StartSwatchRename(id, 1);
      } else if (itemId == tpm::kEntryPinned) {
        if (toolbox->IsPinned(id))
          (void)toolbox->Unpin(id);
        else
          (void)toolbox->Pin(id);
      }
      return 2;
    }
    case tpm::kItemMenu:
    case tpm::kLayerMenu:
    case tpm::kReferenceMenu:
    case tpm::kStencilMenu:
    case tpm::kStencilSubMenuA:
    case tpm::kStencilSubMenuB:
      return RunMenuCommand(menuId, itemId);
    default:
      return 2;
  }
}

// Runs a choice from an item's menu, finding its target again through the custom data sent when
// the menu was shown. The order of the tests matters: submenus first, then the entries shared by
// all kinds, then those of one kind.
int64_t CKV4ToolboxPanel::RunMenuCommand(uint32_t menuId, uint32_t itemId) {
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  // An item number of 0xFFFFFFFF stands for no choice.
  if (itemId == 0xFFFFFFFFu || toolbox == nullptr) return 2;
  // Submenu choices need only the stencil id, so they are passed on before the toolbox object is
  // looked up.
  if (menuId == tpm::kStencilSubMenuA || menuId == tpm::kStencilSubMenuB) {
    uint32_t stencil = 0;
    if (!MenuValue(tpm::kKeySource, &stencil)) return 2;
    if (CFrisketWidget* widget = GetToolboxHost()->FindStencil(stencil))
      (void)widget->HandleMenuCommand(menuId, itemId);
    return 2;
  }
  uint32_t id = 0;
  if (!MenuValue(tpm::kKeyObject, &id)) return 2;
  // Looked up by id because the object may have been removed while the menu was open.
  CKV4ToolboxObject* object = toolbox->FindObject(id);
  if (object == nullptr) return 2;
  // Remove and pin are taken here, before the branches by kind, so these two never reach a
  // stencil's widget or a reference's pane.
  if (itemId == tpm::kEntryRemove) {
    (void)toolbox->RemoveObject(id, 1);
    return 2;
  }
  if (itemId == tpm::kEntryPinned) {
    TogglePinned(object);
    return 2;
  }
  if (menuId == tpm::kReferenceMenu) {
    uint32_t reference = 0;
    if (MenuValue(tpm::kKeySource, &reference))
      (void)GetToolboxPanelHost()->RunReferenceEntry(reference, itemId);  // gone: nothing done
    return 2;
  }
  if (menuId == tpm::kStencilMenu) {
    // The stencil is found again by its id; if it is gone, the choice is dropped.
    uint32_t stencil = 0;
    if (!MenuValue(tpm::kKeySource, &stencil)) return 2;
    if (CFrisketWidget* widget = GetToolboxHost()->FindStencil(stencil))
      (void)widget->HandleMenuCommand(
          widget->GetKind() == FrisketKind::kRuler ? tpm::kRulerMenuId : tpm::kStencilMenuId,
          itemId);
  }
  return 2;
}
