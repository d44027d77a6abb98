// The bar's presses and menus: the bar menu with the four sides, the tool menu, the read-outs'
// drags and the well's hold, the layer button's menu and the items' menus, and the choices made
// in them.
#include "content/stencils/CFrisketWidget.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CWidget.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/ToolboxHost.h"
#include "toolbox/ToolboxIdObjects.h"
#include "toolbox/ToolboxIds.h"
#include "ui/controls/CKV2Control.h"
#include "ui/data/CKV3MenuInfo.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/toolbox/ToolboxPanelHost.h"
#include "ui/panels/workbench/CKV4Workbench.h"
#include "ui/panels/workbench/WorkbenchIds.h"

namespace {

// Opens the workbench's menus from presses and right clicks and carries out what is chosen in
// them. A press or right click is matched by control id, a CKV3MenuInfo is filled, and the menu
// manager shows it with this workbench as receiver. Item menus carry the toolbox id, and where
// there is one the stencil, reference or layer behind it, as custom data. OnMenuCommand reads
// those records back through WorkbenchMenuValue, so nothing about an open menu is kept in the
// workbench itself. A handler returns 2 to end the message and 0 to let it run on.
uint64_t MenusPtr(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// Entries of the bar menu greyed while the bar stands in for the panels: the pickers, the menu
// bar and the pods' toggles.
constexpr uint32_t kBarMenuDisabled[] = {0xB2DFA0BFu, 0xB2DFA0C0u, 0xB2DFA0C1u, 0xB2DFA210u,
                                         0xB2DFA13Cu, 0xB2DFA13Du, 0xB2DFA13Eu, 0xB2DFA13Fu,
                                         0xB2DFA143u, 0xB2DFA142u, 0xB2DFA141u, 0xB2DFA140u};

// The bar menu's side entries, by side 1 to 4.
constexpr uint32_t kSideEntries[] = {wbi::kEntryDockTop, wbi::kEntryDockBottom, wbi::kEntryDockLeft,
                                     wbi::kEntryDockRight};

// The id serves twice, as the key of the application string and as the entry's value, so
// OnMenuCommand can compare a choice with the same constants that built the list.
gCStatus AddWorkbenchEntry(CTextList* list, uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return list->AddEntry(text, id);
}

// Same double use of the id as in AddWorkbenchEntry; position 0 puts the entry above what the list
// already holds.
gCStatus InsertWorkbenchEntry(CTextList* list, int32_t at, uint32_t id) {
  gCString text;
  GetAppString(&text, id, 0);
  return list->InsertEntry(at, text, id);
}

// The value of a custom-data record of the menu being answered; false without it or at -1.
bool WorkbenchMenuValue(uint32_t key, uint32_t* value) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  CKV3MenuCustomData* entry = menus != nullptr ? menus->GetMenuEntry(key) : nullptr;
  // On failure *value stays untouched, so callers keep their own start value. A layer button menu
  // opened without a known layer stores -1, which as unsigned is 0xFFFFFFFF and therefore reads as
  // absent.
  if (entry == nullptr || entry->value == 0xFFFFFFFFu) return false;
  *value = entry->value;
  return true;
}

// The stencil of the menu's source entry; null without the entry or the stencil.
CFrisketWidget* MenuStencil() {
  uint32_t stencil = 0;
  return WorkbenchMenuValue(wbi::kKeySource, &stencil) ? GetToolboxHost()->FindStencil(stencil)
                                                       : nullptr;
}

// Takes the object of the menu's entry off the workbench when it is on it.
void UnpinMenuObject() {
  uint32_t id = 0;
  CKV4Toolbox* toolbox = CKV4Toolbox::Get();
  if (toolbox == nullptr || !WorkbenchMenuValue(wbi::kKeyObject, &id)) return;
  CKV4ToolboxObject* object = toolbox->FindObject(id);
  // Position -1 marks an object that is not on the workbench, so an object already taken off while
  // its menu was open is left alone.
  if (object != nullptr && object->GetWorkbenchPosition() != -1)
    (void)toolbox->UnpinObject(object);  // always 0
}

}  // namespace

// Writes the anchor, placement and alignment and leaves the other fields of the info alone, so
// callers may fill those before or after. Top and left share one pair of values, bottom and right
// have their own, and any other side takes the default pair. A null control clears the anchor but
// the placement is still set.
void CKV4Workbench::AnchorMenu(CKV3MenuInfo* info, CKV2Control* control) const {
  info->anchor = control != nullptr ? control->GetWidget() : nullptr;
  switch (GetSide()) {
    case wbi::kSideTop:
    case wbi::kSideLeft:
      info->placement = 2;
      info->alignment = 0;
      break;
    case wbi::kSideBottom:
      info->placement = 8;
      info->alignment = 2;
      break;
    case wbi::kSideRight:
      info->placement = 0;
      info->alignment = 1;
      break;
    default:
      info->placement = 6;
      info->alignment = 0;
      break;
  }
}

// Acts on the control's id. The bar button and first button show menus here; read-outs, well,
// items and tray handle pass to their own methods, whose result is returned as it is.
int64_t CKV4Workbench::OnControlPressed(uint64_t a) {
  CKV2Control* control = ControlOfMessage(a);
  if (control == nullptr) return 0;
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  switch (control->GetControlId()) {
    case wbi::kBarMenu: {
      CTextList* list = CTextList::Get(wbi::kBarMenuList, nullptr, nullptr, nullptr);
      if (list == nullptr) return 0;
      // The list is shared and kept: as loaded it holds one entry, and it is rebuilt once.
      if (list->Count() == 1) {
        (void)list->Clear();
        // Titles keep their own values, which match no side, so OnMenuCommand returns 0 for them.
        // With the separator and four sides added, the list no longer counts one entry, and later
        // presses skip this block.
        if (const CTextList* titles =
                CTextList::Get(wbi::kMenuBarTitles, nullptr, nullptr, nullptr))
          for (int32_t i = 0; i < titles->Count(); ++i) {
            gCString text;
            titles->GetEntryText(&text, i);
            (void)list->AddEntry(text, titles->GetValue(i));
          }
        (void)AddWorkbenchEntry(list, wbi::kEntrySeparator);
        // This order is just what the menu shows. The link from entry to side is kSideEntries,
        // whose order has to follow the side constants.
        for (uint32_t entry :
             {wbi::kEntryDockLeft, wbi::kEntryDockRight, wbi::kEntryDockTop, wbi::kEntryDockBottom})
          (void)AddWorkbenchEntry(list, entry);
      }
      gCArray<uint32_t> ticked;
      gCArray<uint32_t> disabled;
      const uint32_t side = GetSide();
      // The range check guards the index: side 3 reads kSideEntries[2], the left entry, while side
      // 0 would read before the table. Outside the four sides nothing is ticked.
      if (side >= wbi::kSideTop && side <= wbi::kSideRight)
        (void)ticked.Add(kSideEntries[side - 1]);
      for (uint32_t id : kBarMenuDisabled) (void)disabled.Add(id);
      if (menus == nullptr) return 2;
      CKV3MenuInfo info;
      info.list = list;
      info.menuId = wbi::kBarMenuList;
      // The info holds the addresses of these local arrays, so they have to stay alive through
      // ShowMenu.
      info.checked = &ticked;
      info.disabled = &disabled;
      AnchorMenu(&info, control);
      (void)menus->ShowMenu(&info, this);  // always 0
      return 2;
    }
    case wbi::kFirstBarButton: {
      if (menus == nullptr) return 0;
      CKV3MenuInfo info;
      info.menuId = wbi::kToolMenuList;
      AnchorMenu(&info, control);
      (void)menus->ShowMenu(&info, this);
      return 0;
    }
    case wbi::kSizeReadout:
      return DragToolSize(control);
    case wbi::kZoomReadout:
      return DragZoom(control);
    case wbi::kColourWell:
      return HoldColourWell(control);
    case wbi::kObjectItem:
    case wbi::kSwatchItem:
      return PressItem(control);
    case wbi::kTrayHandle:
      return TrackTrayHandle(control);
    default:
      return 0;
  }
}

// Each case sets the menu id, marks and custom data. The layer button and swatches then break to
// the shared ShowMenu at the end, while object items show their menu inside their own case.
int64_t CKV4Workbench::OnControlRightClicked(uint64_t a) {
  CKV2Control* control = ControlOfMessage(a);
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (control == nullptr || menus == nullptr) return 0;
  gCArray<uint32_t> ticked;
  CKV3MenuInfo info;
  info.checked = &ticked;
  switch (control->GetControlId()) {
    case wbi::kLayerButton: {
      // Stays -1 when the engine does not fill it in.
      int32_t layer = -1;
      (void)ForwardToEngineNoFlag(wbi::kMsgCurrentLayer, MenusPtr(this), MenusPtr(&layer));
      info.menuId = wbi::kLayerButtonList;
      AnchorMenu(&info, control);
      (void)info.customData.Add(CKV3MenuCustomData(wbi::kKeySource, static_cast<uint32_t>(layer)));
      break;
    }
    case wbi::kObjectItem: {
      CKV4Toolbox* toolbox = CKV4Toolbox::Get();
      // Slot 0 of the item widget's user data holds the toolbox id; slot 1 belongs to LayoutItems,
      // which keeps the item's page there.
      const auto id = static_cast<uint32_t>(control->GetWidget()->GetUserData(0));
      CKV4ToolboxObject* object = toolbox != nullptr ? toolbox->FindObject(id) : nullptr;
      if (object == nullptr) return 0;
      // Lives only in this case while info keeps its address, which is why the case calls ShowMenu
      // itself instead of breaking to the shared call.
      gCArray<uint32_t> disabled;
      info.disabled = &disabled;
      // Every item menu opens at the pointer.
      uint32_t source = 0xFFFFFFFFu;
      switch (object->GetKind()) {
        case tbx::kKindLayer: {
          const int32_t index = static_cast<CKV4ToolboxLayer*>(object)->FindLayerIndex();
          // A layer item whose layer is gone shows no menu, and the event ends.
          if (index == -1) return 2;
          CTextList* list = CTextList::Get(wbi::kLayerItemList, nullptr, nullptr, nullptr);
          if (list == nullptr) return 0;
          // Shared and kept: the list as loaded ends with its divider, and gains its entries once.
          if (list->Count() > 0 && list->GetValue(list->Count() - 1) == wbi::kEntryDivider) {
            (void)InsertWorkbenchEntry(list, 0, wbi::kEntryOnWorkbench);
            (void)object->BuildMenu(list, &ticked, &disabled);
          }
          (void)disabled.Add(wbi::kCmdAddLayerToToolbox);
          info.list = list;
          info.menuId = wbi::kLayerItemList;
          // The layer's index is looked up at each opening and travels as the source; the toolbox
          // id goes separately under kKeyObject.
          source = static_cast<uint32_t>(index);
          break;
        }
        case tbx::kKindStencil:
        case tbx::kKindReference: {
          const bool stencil = object->GetKind() == tbx::kKindStencil;
          // The source is the stencil's or reference's own id, not the toolbox object's. It is
          // checked right after, so an item whose stencil or reference is gone opens no menu.
          source = stencil ? static_cast<CKV4ToolboxStencil*>(object)->GetStencilId()
                           : static_cast<CKV4ToolboxRef*>(object)->GetReferenceId();
          if (stencil ? GetToolboxHost()->FindStencil(source) == nullptr
                      : !GetToolboxHost()->ReferenceExists(source))
            return 0;
          const uint32_t listId = stencil ? wbi::kStencilItemList : wbi::kReferenceItemList;
          // Unlike the layer item's list, this one is cleared and refilled at each opening, so
          // BuildMenu adds its entries and marks for the object as it is now.
          CTextList* list = CTextList::Get(listId, nullptr, nullptr, nullptr);
          if (list == nullptr) return 0;
          (void)list->Clear();
          // Both branches put the workbench entry first with a dividing entry under it; the
          // reference list adds its divider first and then inserts the workbench entry above it.
          if (stencil) {
            (void)AddWorkbenchEntry(list, wbi::kEntryOnWorkbench);
            (void)AddWorkbenchEntry(list, wbi::kEntrySeparator);
          } else {
            (void)AddWorkbenchEntry(list, wbi::kEntryDivider);
            (void)InsertWorkbenchEntry(list, 0, wbi::kEntryOnWorkbench);
          }
          (void)object->BuildMenu(list, &ticked, &disabled);
          (void)disabled.Add(wbi::kEntryAddToToolbox);
          info.list = list;
          info.menuId = listId;
          break;
        }
        default:
          info.menuId = wbi::kObjectMenuList;
          break;
      }
      (void)ticked.Add(wbi::kEntryOnWorkbench);
      // All ones means that the kind has no source, as in the default case. The record is then
      // left out, and WorkbenchMenuValue answers false for that key.
      if (source != 0xFFFFFFFFu)
        (void)info.customData.Add(CKV3MenuCustomData(wbi::kKeySource, source));
      (void)info.customData.Add(CKV3MenuCustomData(wbi::kKeyObject, id));
      (void)menus->ShowMenu(&info, this);
      return 0;
    }
    case wbi::kSwatchItem:
      // A swatch id goes under the same key as an object id; the menu's list id tells
      // OnMenuCommand which of the two it is reading.
      info.menuId = wbi::kSwatchMenuList;
      (void)ticked.Add(wbi::kEntryOnWorkbench);
      (void)info.customData.Add(CKV3MenuCustomData(
          wbi::kKeyObject, static_cast<uint32_t>(control->GetWidget()->GetUserData(0))));
      break;
    default:
      return 0;
  }
  (void)menus->ShowMenu(&info, this);
  return 0;
}

// The list id picks the menu, and the value is the entry's id. Results are 2 when the choice is
// dealt with or has nothing left to act on, and 0 when it should run on as a command.
int64_t CKV4Workbench::OnMenuCommand(uint32_t listId, uint32_t value) {
  switch (listId) {
    case wbi::kBarMenuList: {
      uint32_t side = 0;
      for (uint32_t s = wbi::kSideTop; s <= wbi::kSideRight; ++s)
        if (kSideEntries[s - 1] == value) side = s;
      // The entries copied from the menu bar's titles run as commands.
      if (side == 0) return 0;
      (void)Dock(side);  // always 0
      // The tray is laid out before the items because LayoutItems takes the tray's length off the
      // room they get.
      LayoutSwatchTray(0);
      LayoutItems(0, 1);
      return 2;
    }
    case wbi::kStencilSubMenuA:
    case wbi::kStencilSubMenuB:
      // The stencil is looked up again from the stored id, so one removed while the menu was open
      // is simply not found, and the choice still ends here.
      if (CFrisketWidget* stencil = MenuStencil()) (void)stencil->HandleMenuCommand(listId, value);
      return 2;
    case wbi::kObjectMenuList:
    case wbi::kLayerItemList:
    case wbi::kReferenceItemList:
    case wbi::kStencilItemList: {
      uint32_t id = 0;
      if (!WorkbenchMenuValue(wbi::kKeyObject, &id)) return 2;
      // The item menus show this entry ticked, so choosing it means taking the object off the
      // workbench.
      if (value == wbi::kEntryOnWorkbench) {
        UnpinMenuObject();
        return 2;
      }
      // The layer menu's and the item menu's other entries run as commands.
      if (listId == wbi::kObjectMenuList || listId == wbi::kLayerItemList) return 0;
      // Reference and stencil entries act on the source record rather than the toolbox object, and
      // a ruler gets its choice under its own menu id.
      uint32_t source = 0;
      if (!WorkbenchMenuValue(wbi::kKeySource, &source)) return 2;
      if (listId == wbi::kReferenceItemList) {
        (void)GetToolboxPanelHost()->RunReferenceEntry(source, value);  // gone: nothing done
      } else if (CFrisketWidget* stencil = MenuStencil()) {
        (void)stencil->HandleMenuCommand(
            stencil->GetKind() == FrisketKind::kRuler ? wbi::kRulerMenu : wbi::kStencilMenu, value);
      }
      return 2;
    }
    case wbi::kSwatchMenuList: {
      uint32_t id = 0;
      if (!WorkbenchMenuValue(wbi::kKeyObject, &id)) return 2;
      // The value is not looked at: a choice in the swatch menu unpins the swatch named by the
      // record.
      if (CKV4Toolbox* toolbox = CKV4Toolbox::Get()) (void)toolbox->Unpin(id);  // always 0
      return 2;
    }
    default:
      return 0;
  }
}
