// The layer panel's menus: the group menu with its inserted entries and greyed choices, the
// sticker and text layer menus, and the choices the panel carries out itself.
#include <algorithm>

#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CTextList.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"
#include "ui/controls/CKV2Button.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/panels/CKV3LayerPane.h"
#include "ui/panels/PanelIds.h"

namespace {

namespace lpm = layer_pane_ids;

// A menu here is a round trip. ShowLayerMenu stores the layer index in the menu's custom data
// under kMenuLayerKey, and OnMenuCommand fetches it from the menu manager when a choice comes
// back, so the panel keeps no field for the layer in question. Clicks on end rows pass through
// GroupOf first, so that the stored index is the header's. Most choices turn into one command;
// adding into a group and editing text need several engine calls in a fixed order.
constexpr uint32_t kMenuSticker = 113106u;
constexpr uint32_t kMenuText = 113107u;
constexpr uint32_t kMenuOneSticker = 113108u;
// In decimal this is 3001000459, the same number as kInsertedText, so the entry's value and its
// text id agree. The second pair agrees in the same way at 3001000417.
constexpr uint32_t kInsertedValue = 0xB2DFA20Bu;
constexpr uint32_t kInsertedText = 3001000459u;
constexpr uint32_t kSecondInsertedValue = 0xB2DFA1E1u;
constexpr uint32_t kSecondInsertedText = 3001000417u;
constexpr uint32_t kGroupShow = 3000000299u;
constexpr uint32_t kGroupOpen = 3000000300u;
constexpr uint32_t kAddFailedText = 3000000247u;
constexpr uint32_t kCmdToggleLayerVisibility = 0xB2DFA068u;
constexpr uint32_t kCmdSetLayerName = 0xB2DFA065u;
constexpr uint32_t kCmdSetLayerOpacity = 0xB2DFA064u;
constexpr uint32_t kCmdDuplicate = 0xB2DFA17Fu;
constexpr uint32_t kCmdMergeGroup = 0xB2DFA17Du;
constexpr uint32_t kCmdTransform = 0xB2DFA173u;
constexpr uint32_t kCmdRasterise = 0xB2DFA186u;
constexpr uint32_t kMsgCurrentTool = 0xFF000036u;
constexpr uint32_t kMsgStickerManager = 0xFF0010F9u;
constexpr uint32_t kStickerChoiceMenu = 128750u;
constexpr uint32_t kOneStickerExtras[] = {3000000025u, 3000000549u, 3000000550u, 3000000551u};

uint64_t MenuPtr(const void* p) { return reinterpret_cast<uint64_t>(p); }

}  // namespace

// Returns 2 whether or not the menu opens. A failure to store the index stops it before showing,
// since OnMenuCommand could not tell which layer a choice was for.
int64_t CKV3LayerPane::ShowLayerMenu(uint32_t menuId, int32_t index, CWidget* anchor) {
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  if (menus == nullptr) return 2;
  CKV3MenuInfo info;
  info.menuId = menuId;
  info.anchor = anchor;
  if (info.customData.Add(CKV3MenuCustomData(lpm::kMenuLayerKey, static_cast<uint32_t>(index))) !=
      kStatusOk)
    return 2;
  CTextList* list = nullptr;
  // Declared at this level because info keeps just its address: the array must still exist when
  // ShowMenu runs.
  gCArray<uint32_t> disabled;
  if (menuId == lpm::kMenuGroup || menuId == kMenuOneSticker) {
    list = CTextList::Get(menuId, nullptr, nullptr, nullptr);
    if (list == nullptr) return 2;
    gCString text;
    // The test at position 6 keeps a list that already carries the entries from getting them
    // twice. With 8 entries the two go in at 6 and 7, and a later look at position 6 finds
    // kInsertedValue. The order matters, as the second insertion counts on the first.
    if (menuId == lpm::kMenuGroup && (list->Count() <= 6 || list->GetValue(6) != kInsertedValue)) {
      GetAppString(&text, kInsertedText, 0);
      (void)list->InsertEntry(std::min(6, list->Count()), text, kInsertedValue);
      GetAppString(&text, kSecondInsertedText, 0);
      (void)list->InsertEntry(std::min(7, list->Count()), text, kSecondInsertedValue);
    }
    // The four extras bring the list to at least 4 entries, so the count itself shows that they
    // are already there.
    if (menuId == kMenuOneSticker && list->Count() < 4) {
      // Each number serves as both text id and entry value, and OnMenuCommand compares against
      // these same values.
      for (uint32_t id : kOneStickerExtras) {
        GetAppString(&text, id, 0);
        (void)list->AddEntry(text, id);
      }
    }
    if (menuId == lpm::kMenuGroup) {
      // Entries are greyed by value, not position: kGroupShow when the group's visibility is
      // exactly 1.0, kGroupOpen when its type is 1.
      if (AskLayerNumber(kMsgLayerVisibility, index, 1.0f) == 1.0f) (void)disabled.Add(kGroupShow);
      LayerInfoRecord group;
      if (AskInfo(index, group) && group.type == 1) (void)disabled.Add(kGroupOpen);
      info.disabled = &disabled;
    }
    info.list = list;
  }
  (void)menus->ShowMenu(&info, this);
  return 2;
}

// Maps an end row to the index of its group's header and leaves other rows alone. If the engine
// does not know the layer, the index comes back unchanged.
int32_t CKV3LayerPane::GroupOf(CWidget* row, int32_t index) const {
  if (row == nullptr || row->GetId() != lpm::kGroupEndRow) return index;
  LayerInfoRecord info;
  return AskInfo(index, info) ? info.header : index;
}

int64_t CKV3LayerPane::OnControlRightClick(CKV2Control* control, uint64_t) {
  CWidget* widget = control != nullptr ? control->GetWidget() : nullptr;
  if (widget == nullptr) return 0;
  // Just the two kinds of group row have a right-click menu; a press elsewhere returns 0.
  if (widget->GetId() != lpm::kGroupRow && widget->GetId() != lpm::kGroupEndRow) return 0;
  const int32_t group = GroupOf(widget, static_cast<int32_t>(control->GetControlId()));
  return ShowLayerMenu(lpm::kMenuGroup, group, widget);
}

// Returns 0 for menus it does not serve and when no layer index was stored. In the text and
// sticker menus an unlisted value is still consumed with 2, while in the group menu it returns 0.
int64_t CKV3LayerPane::OnMenuCommand(uint32_t menuId, uint32_t value) {
  const bool group = menuId == lpm::kMenuGroup;
  const bool sticker = menuId == kMenuSticker || menuId == kMenuOneSticker;
  const bool text = menuId == kMenuText;
  if (!group && !sticker && !text) return 0;
  CKV3MenuManager* menus = GetUiDataManagers().GetMenus();
  const CKV3MenuCustomData* entry =
      menus != nullptr ? menus->GetMenuEntry(lpm::kMenuLayerKey) : nullptr;
  if (entry == nullptr) return 0;
  auto index = static_cast<int32_t>(entry->value);
  UiHost* host = GetUiHost();
  if (host == nullptr) return 0;
  // The flag decides whether the command names this panel as its sender or none. The command's own
  // result is dropped.
  const auto send = [&](uint32_t id, const CommandParameter& parameter, bool withSender) {
    (void)SendCommand(id, parameter, withSender ? this : nullptr);
    return int64_t{2};
  };
  const CommandParameter none = CommandParameter::Empty();
  if (group) {
    switch (value) {
      case kGroupShow:
        return send(kCmdToggleLayerVisibility, none, true);
      case kGroupOpen:
        return send(lpm::kCmdToggleGroupOpen, CommandParameter::Value(index), true);
      case 3000000301u:
        return send(kCmdSetLayerName, none, true);
      case 3000000302u:
        return send(kCmdSetLayerOpacity, none, true);
      case 3000000303u:
        return AddLayerIntoGroup(index);
      case 3000000304u:
        return send(lpm::kCmdDeleteLayer, CommandParameter::Value(index), false);
      case 3000000305u: {
        // The copy lands just above the group: past its end marker by the group's size.
        int32_t end = -1;
        // A group's end marker has a lower index than its header, so the search runs downwards and
        // stops at the first type 3 layer that names this header. Nested groups' markers name
        // other headers and are passed over.
        for (int32_t i = index - 1; i >= 0 && end < 0; --i) {
          LayerInfoRecord info;
          if (!AskInfo(i, info)) return 2;
          if (info.type == 3 && info.header == index) end = i;
        }
        // With the header at 7 and the end marker at 3, the group fills the five places 3 to 7 and
        // the target is 7 + 4 + 1 = 12. With no marker found, the target is the group's own index.
        const auto above = static_cast<uint32_t>(end < 0 ? index : index + (index - end) + 1);
        return send(kCmdDuplicate, CommandParameter::LayerTwoOp(index, above), false);
      }
      case 3000000306u:
        return send(kCmdMergeGroup, CommandParameter::Value(index), false);
      case 3000000307u:
        return send(kCmdTransform, CommandParameter::Value(index), true);
      default:
        return 0;
    }
  }
  if (text) {
    if (value == 3000000311u) return send(kCmdRasterise, CommandParameter::Value(index), false);
    if (value != 3000000310u) return 2;
    // Starting from -1 means that an unanswered query still leads to index being made current. The
    // layer comes first, then the tool, then editing, so that editing starts on the chosen layer.
    int32_t current = -1;
    (void)ForwardToEngineNoFlag(kMsgCurrentLayer, MenuPtr(this), MenuPtr(&current));
    if (current != index) (void)ForwardToEngine(kMsgCurrentLayer, MenuPtr(this), MenuPtr(&index));
    uint32_t tool = 0;
    (void)ForwardToEngineNoFlag(kMsgCurrentTool, MenuPtr(this), MenuPtr(&tool));
    // The text tool is the one the command "Text" selects.
    if (tool != kTextToolId) {
      uint32_t textTool = kTextToolId;
      (void)ForwardToEngine(kMsgTextLayerTool, MenuPtr(this), MenuPtr(&textTool));
    }
    uint32_t one = 1;
    (void)ForwardToEngine(kMsgTextEditing, MenuPtr(this), MenuPtr(&one));
    return 2;
  }
  switch (value) {
    case 3000000308u:
      return send(kCmdTransform, CommandParameter::Value(index), false);
    case 3000000309u:
      return send(kCmdRasterise, CommandParameter::Value(index), false);
    case 3000000549u:
    case 3000000550u:
    case 3000000551u: {
      // The sticker manager carries out the choice for the layer's first sticker.
      CStickerManager* stickers = nullptr;
      (void)ForwardToEngineNoFlag(kMsgStickerManager, MenuPtr(this), MenuPtr(&stickers));
      // The manager gets kStickerChoiceMenu in place of the menu id that came in, together with
      // the layer's index.
      if (stickers != nullptr) (void)stickers->OnMenuCommand(kStickerChoiceMenu, value, 0, index);
      return 2;
    }
    default:
      return 2;
  }
}

// Adds a layer, asks the engine for its index as the new current layer, and moves it to the
// group's index. Either step failing shows an error and skips the rest; a layer already added
// stays where it is.
int64_t CKV3LayerPane::AddLayerIntoGroup(int32_t group) {
  UiHost* host = GetUiHost();
  const auto failed = [&]() -> int64_t {
    gCString text;
    GetAppString(&text, kAddFailedText, 0);
    host->ShowErrorMessage(kStatusCreateFailed, text);
    return 2;
  };
  {
    // The new layer shows once, in its group, not first above the current layer.
    BackdropUpdateHold hold(GetContentWidget());
    if (host->HandleCommand(lpm::kCmdAddLayer, nullptr, nullptr) != 0) {
      // Released by hand because failed() runs while hold is still in scope, and the message would
      // otherwise come up with updates held back.
      hold.Release();
      return failed();
    }
    int32_t current = -1;
    (void)ForwardToEngineNoFlag(kMsgCurrentLayer, MenuPtr(this), MenuPtr(&current));
    if (SendCommand(lpm::kCmdMove,
                    CommandParameter::LayerTwoOp(current, static_cast<uint32_t>(group)),
                    this) != 0) {
      hold.Release();
      return failed();
    }
  }
  (void)SendCommand(lpm::kCmdSelect, CommandParameter::Value(group), this);
  (void)RebuildRows(0, 0);
  // Comes after the rebuild, since ScrollToLayer searches the present rows. It asks for no redraw
  // because the next call repaints.
  ScrollToLayer(group, 0, 0);
  UpdatePaneAndMainWindow();
  return 2;
}

// Returns 0 for a layer that is not a sticker layer or was not found, as the cast gives null for
// both. Exactly one sticker gives kMenuOneSticker; none or several give kMenuSticker.
uint32_t CKV3LayerPane::StickerMenuOf(int32_t index) {
  LayerLookup lookup;
  lookup.index = index;
  (void)ForwardToEngineNoFlag(kMsgFindLayer, MenuPtr(this), MenuPtr(&lookup));
  const auto* layer = dynamic_cast<const CStickerLayer*>(lookup.layer);
  if (layer == nullptr) return 0;
  return layer->GetStickerCount() == 1 ? kMenuOneSticker : kMenuSticker;
}
