// Which entries a menu shows checked or greyed, from the answers of the engine, the UI manager
// and the panes; and the entries the program puts into its dynamic menus.
#include <algorithm>
#include <initializer_list>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "plugins/CPSFilterPluginManager.h"
#include "ui/data/CKV3MenuManager.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/data/detail/MenuRows.h"

namespace {

// Stands for every menu at once. For lets it into each rule group of IsEntryDisabled, where the
// entry's value alone then picks the rule.
constexpr uint32_t kAllMenus = 0xFFFFFFFFu;
// Text ids are this base plus a small number and need all 32 bits: 3000000169 is negative as an
// int32_t, so answers that come back signed are cast to uint32_t before they are compared.
constexpr uint32_t kStringBase = 3000000000u;
// All separators carry this one value, so it cannot tell one separator from another.
constexpr uint32_t kMenuEntryStatesSeparatorString = 0xB2DFA1E1u;

using menu_rows::Ptr;

bool In(uint32_t value, std::initializer_list<uint32_t> values) {
  return std::find(values.begin(), values.end(), value) != values.end();
}
// A rule group applies to its menus, and to all of them for the all-ones id.
bool For(uint32_t menuId, std::initializer_list<uint32_t> menus) {
  return menuId == kAllMenus || In(menuId, menus);
}
// The menu other subsystems are asked about: the group's first for the all-ones id.
uint32_t GroupMenu(uint32_t menuId, uint32_t first) { return menuId == kAllMenus ? first : menuId; }
bool Between(uint32_t value, uint32_t first, uint32_t last) {
  return value >= first && value <= last;
}

// The panes of the view menu's pane commands, in the order of the commands.
constexpr uint32_t kPaneCommands[] = {0xB2DFA0AC, 0xB2DFA0AD, 0xB2DFA0AE, 0xB2DFA0B0, 0xB2DFA0B1,
                                      0xB2DFA0B2, 0xB2DFA0B3, 0xB2DFA0B4, 0xB2DFA0B5, 0xB2DFA0B6,
                                      0xB2DFA0B7, 0xB2DFA0BA, 0xB2DFA0BC, 0xB2DFA14D, 0xB2DFA15B};
// Paired with kPaneCommands by index: 0xB2DFA0B1 stands at index 4 there and pane 119001 at index
// 4 here. The commands have gaps, so a pane cannot be found by subtracting from the first command.
constexpr int32_t kCommandPanes[] = {122000, 150850, 124300, 113001, 119001, 118601, 150200, 112160,
                                     124200, 124100, 124000, 140250, 128000, 129700, 150550};
// The lookup in IsEntryChecked takes its bound from kPaneCommands and indexes both arrays, so a
// shorter pane list would be read past its end.
static_assert(std::size(kPaneCommands) == std::size(kCommandPanes));

// Shown as the pane's toggle reads it: a closed pane keeps its tree, visible, inside a hidden
// frame, so the tree's own flag ticked a panel long after it was closed.
bool PaneVisible(int32_t pane) { return GetUiHost()->IsPanelShown(pane); }

// The layer mode menus' entries (string ids past 3000000000; 0 a separator).
constexpr uint32_t kBlendTail[] = {178, 0,   170, 176, 185, 186, 0,   171, 177,
                                   184, 187, 0,   179, 181, 180, 188, 189, 190,
                                   191, 0,   182, 183, 0,   172, 173, 174, 175};
// Describes one mode menu as its own leading entries, followed by the shared kBlendTail when tail
// is set. The numbers are added to kStringBase, and 0 makes a separator.
struct ModeMenu {
  uint32_t menu;
  // The list only refers to its elements. They last as long as kModeMenus because they are written
  // in its initialiser; a ModeMenu given a copy of a temporary list would point at elements that
  // are gone.
  std::initializer_list<uint32_t> head;
  bool tail;
};
// A head that comes before the tail ends in 0 to divide the two. Menu 100018 thus becomes 195,
// separator, 169, separator, then 178 and the rest of the tail; 100016 is its three entries alone.
const ModeMenu kModeMenus[] = {
    {100014, {169, 0, 194, 192, 193, 0, 195, 0}, true},
    {100015, {}, true},
    {100016, {197, 198, 199}, false},
    {100017, {196, 0, 195, 0, 169, 0}, true},
    {100018, {195, 0, 169, 0}, true},
};

}  // namespace

// Every question here is a read: the engine or the UI manager fills the record, or leaves it.
namespace {

// Puts the menu rules' questions to the engine and the UI manager on behalf of a command target.
// Each method passes the address of a local through Ptr and returns what stands there after the
// call, so the value put in beforehand is the result when nobody answers.
struct MenuEntryStatesAsk {
  gCCmdTarget* self;
  // Choose a start that is not a real answer where 0 means something. The scale question
  // 0xFF00002D can be answered with 0, so its callers start at -1 and no scale entry is ticked
  // without an answer.
  int32_t Engine(uint32_t query, int32_t start = 0) const {
    int32_t answer = start;
    (void)self->ForwardToEngineNoFlag(query, Ptr(self), Ptr(&answer));
    return answer;
  }
  // The engine answers the tracing image's question with the image's address.
  bool HasTracingImage() const {
    // The answer is an address, so the local must be pointer-sized; the int32_t used by Engine
    // would be written past on a 64-bit build.
    void* image = nullptr;
    (void)self->ForwardToEngineNoFlag(0xFF00002Bu, Ptr(self), Ptr(&image));
    return image != nullptr;
  }
  int32_t Ui(uint32_t query) const {
    int32_t answer = 0;
    (void)self->ForwardToUINoFlag(query, Ptr(self), Ptr(&answer));
    return answer;
  }
  LayerProp Layer(uint32_t query, int32_t layer) const {
    LayerProp prop;
    prop.index = layer;
    (void)self->ForwardToEngineNoFlag(query, Ptr(self), Ptr(&prop));
    return prop;
  }
  // A layer flag: the answer is a number or a value, whichever the engine writes.
  bool Set(uint32_t query, int32_t layer) const {
    const LayerProp prop = Layer(query, layer);
    return prop.number != 0.0f || prop.value != 0;
  }
  int32_t Value(uint32_t query, int32_t layer) const { return Layer(query, layer).value; }
  // The type of a layer's record; -1 when it cannot be had.
  int32_t GroupType(int32_t layer, int32_t* header) const {
    LayerInfoRecord info;
    info.index = layer;
    // An unanswered question keeps -1, which the callers take differently: it greys 0xB2DFA05D,
    // which wants one of three types, but leaves 0xB2DFA061 enabled, since only type 0 is examined
    // further there.
    info.type = -1;
    (void)self->ForwardToEngineNoFlag(kMsgLayerGroupInfo, Ptr(self), Ptr(&info));
    if (header != nullptr) *header = info.header;
    return info.type;
  }
};

}  // namespace

// Answers whether an entry is ticked by trying the menu groups in order. Most groups return only
// for values they know; other values fall through to the later tests and at last to false. Menu
// ids are compared as they are, without the all-menus treatment that For gives in IsEntryDisabled.
bool CKV3MenuManager::IsEntryChecked(uint32_t menuId, uint32_t value) {
  const MenuEntryStatesAsk ask{this};
  UiHost* host = GetUiHost();
  if (menuId == 100003u || menuId == 0xB2DFA0A4u || menuId == 100053u) {
    // Ticked while the panels are hidden, and the one entry that menu 100053 shares with the other
    // two. Without a panel state manager it stays unticked.
    if (value == 0xB2DFA0AFu) {
      const CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates();
      return states != nullptr && states->ArePanelsHidden() != 0;
    }
  }
  if (menuId == 100003u || menuId == 0xB2DFA0A4u) {
    for (size_t i = 0; i < std::size(kPaneCommands); ++i)
      if (kPaneCommands[i] == value) return PaneVisible(kCommandPanes[i]);
    if (In(value, {0xB2DFA0BF, 0xB2DFA0C0, 0xB2DFA0C1}))
      return host->IsMenuEntryChecked(menuId, value);
  }
  // Fetched once for the lock, visibility and blend mode questions below, so they all concern the
  // same layer.
  const int32_t layer = TargetLayer();
  if (menuId == 10056u) {
    if (value == 0xB2DFA069u) return ask.Set(kMsgLockedFlag, layer);
    if (value == 0xB2DFA06Au) return ask.Set(kMsgPaintLock, layer);
    if (value == 0xB2DFA06Bu) return ask.Set(kMsgPositionLock, layer);
    if (value == 0xB2DFA06Cu) return ask.Set(kMsgLockAll, layer);
  }
  if (In(menuId, {10057, 10058, 100006, 100030}) && value == 0xB2DFA068u)
    return ask.Set(kMsgLayerVisibility, layer);
  if (menuId == 100005u &&
      (Between(value, 0xB2DFA06F, 0xB2DFA080) || Between(value, 0xB2DFA083, 0xB2DFA085))) {
    const int32_t tool = ask.Engine(0xFF000036u, -1);
    // The current tool is turned into its command and compared with the entry, so at most one tool
    // entry is ticked. The ranges tested above leave out 0xB2DFA081 and 0xB2DFA082.
    return ::ToolIdToCommand(static_cast<uint32_t>(tool)) == value;
  }
  if (In(menuId, {100008, 100020})) {
    if (value == 0xB2DFA0F4u) return ask.Engine(0xFF00002Au) != 0;
    if (value == 0xB2DFA0F5u) return ask.Engine(0xFF000029u) != 0;
    // Indexed by the entry's distance from 0xB2DFA0FA, because the menu order differs from the
    // engine's numbers: 0xB2DFA0FC is index 2 and is ticked when the engine answers 4.
    constexpr int32_t kScales[] = {3, 0, 4, 1, 2};
    if (Between(value, 0xB2DFA0FA, 0xB2DFA0FE))
      return ask.Engine(0xFF00002Du, -1) == kScales[value - 0xB2DFA0FAu];
  }
  if (In(menuId, {100009, 100022, 100024, 100031, 100039, 100052})) {
    if (value == 0xB2DFA0B1u) return PaneVisible(119001);
    if (Between(value, 0xB2DFA0C4, 0xB2DFA0CA)) {
      const PickerModeSlot slot =
          menuId == 100031u ? PickerModeSlot::kPod : PickerModeSlot::kShared;
      // The seven entries are modes 0 to 6 in order, so 0xB2DFA0C7 is mode 3. Menu 100031 reads a
      // slot of its own; the other menus of the group share one.
      return host->GetPickerMode(slot) == value - 0xB2DFA0C4u;
    }
    if (value == 0xB2DFA0CDu) return ask.Engine(0xFF001134u) != 0;
    if (value == 0xB2DFA0DAu) return ask.Ui(0xFF001110u) != 0;
  }
  if (menu_rows::IsLayerModeMenu(menuId)) {
    // The bump menu has its own three modes and its own question to the engine. An entry outside
    // the chosen range, such as a separator, is not compared with the mode at all.
    const bool bump = menuId == menu_rows::kBumpModeMenu;
    const bool inRange = bump ? Between(value, kStringBase + 197, kStringBase + 199)
                              : Between(value, kStringBase + 169, kStringBase + 195);
    if (inRange)
      return static_cast<uint32_t>(ask.Value(bump ? kMsgBumpBlend : kMsgBlendMode, layer)) == value;
  }
  if (menuId == 100042u && Between(value, 0xB2DFA13C, 0xB2DFA143))
    return host->IsMenuEntryChecked(menuId, value);
  if (menuId == 100050u) {
    if (value == 0xB2DFA150u) return ask.Engine(0xFF00116Au) != 0;
    if (value == 0xB2DFA158u) return ask.Engine(0xFF001170u) != 0;
    if (value == 0xB2DFA159u) return ask.Engine(0xFF00116Fu) != 0;
    // The same question decides in IsEntryDisabled how many segments 0xB2DFA157 needs, so the 4
    // here and the 4 there have to change together.
    if (value == 0xB2DFA151u) return ask.Engine(0xFF00116Bu, -1) == 4;
    if (value == 0xB2DFA152u) return ask.Engine(0xFF00116Bu, -1) == 3;
  }
  if (menuId == 100070u) {
    if (value == 0xB2DFA16Au) return PaneVisible(151400);
    if (value == 0xB2DFA16Bu) return ask.Engine(0xFF0011AEu) != 0;
    if (value == 0xB2DFA16Cu) return ask.Engine(0xFF0011B2u) != 0;
  }
  // The cursor manager's style and flags are answered above.
  if (menuId == 0xB2DFA124u && Between(value, 0xB2DFA125, 0xB2DFA129))
    return host->IsMenuEntryChecked(menuId, value);
  if (Between(menuId, kStringBase + 162, kStringBase + 165)) {
    // (list + 1) in the high half, (entry + 1) in the low half.
    const uint32_t list = (value >> 16) - 1u, entry = (value & 0xFFFFu) - 1u;
    CToolBase* tool = nullptr;
    (void)ForwardToEngineNoFlag(engine_msg::kCurrentTool, Ptr(this), Ptr(&tool));
    // For 0x00020003 the list is 1 and the entry 2. A half that is 0 wraps to 0xFFFFFFFF: as a
    // list it is refused here, as an entry it fails the count test below, so neither reaches an
    // array.
    if (tool == nullptr || list > 3u) return false;
    const gCArray<ToolModifier>& modifiers = tool->ModifierList(list);
    return entry < static_cast<uint32_t>(modifiers.Count()) &&
           modifiers[static_cast<int32_t>(entry)].amount != 0.0f;
  }
  // Not tied to a menu: it holds for this value in any menu whose rules have not returned before.
  if (value == 0xB2DFA194u) return ask.Engine(engine_msg::kLighting) != 0;
  return false;
}

// Answers whether an entry is greyed; the first rule that matches returns, and an entry without a
// rule stays enabled. With the all-ones id every group is open, so a value listed in two groups
// would be decided by the earlier one.
bool CKV3MenuManager::IsEntryDisabled(uint32_t menuId, uint32_t value) {
  const MenuEntryStatesAsk ask{this};
  UiHost* host = GetUiHost();
  if (For(menuId, {100001})) {
    // No answer counts as 0 here, so these entries are greyed when the engine stays silent.
    if (value == 0xB2DFA09Du) return ask.Engine(0xFF00107Fu) == 0;
    if (value == 0xB2DFA09Eu) return ask.Engine(0xFF001080u) == 0;
    if (value == 0xB2DFA0A1u) return ask.Engine(kMsgCanPaste) == 0;
    if (In(value, {0xB2DFA0A2, 0xB2DFA0A3, 0xB2DFA119, 0xB2DFA11B}))
      return ask.Engine(0xFF00111Eu) == 0;
  }
  if (For(menuId, {100006, 100030, 10057, 10058})) {
    const int32_t layer = TargetLayer();
    switch (value) {
      case 0xB2DFA055u: {
        if (ask.Engine(kMsgLayerCount) < 2) return true;
        // This case asks about the engine's current layer, while the other layer cases of the
        // switch use TargetLayer.
        const int32_t current = ask.Engine(kMsgCurrentLayer, -1);
        return ask.Value(kMsgCanDelete, current) == 0;
      }
      case 0xB2DFA056u:
        return ask.Value(kMsgLayerCanClear, layer) == 0;
      case 0xB2DFA05Au:
        return ask.Set(kMsgLockAll, layer) || ask.Set(kMsgPositionLock, layer);
      case 0xB2DFA05Cu:
        return ask.Value(kMsgLayerIsEmpty, layer) == 1;
      case 0xB2DFA05Du: {
        // The entry depends on the layer one index lower. Index 0 has none and is greyed before a
        // question about layer -1 could be sent.
        if (layer <= 0) return true;
        const int32_t type = ask.GroupType(layer - 1, nullptr);
        return type != 0 && type != 4 && type != 5;
      }
      case 0xB2DFA05Eu:
        return ask.Engine(kMsgLayerCount) < 2;
      case 0xB2DFA05Fu:
      case 0xB2DFA064u:
      case 0xB2DFA205u:
      case 0xB2DFA207u:
        return ask.Set(kMsgLockAll, layer) || ask.Set(kMsgPaintLock, layer);
      case 0xB2DFA061u: {
        // Only a layer of type 0 can be greyed here. It stays enabled when its header is a valid
        // index whose own type is 1: with header 3, layer 3 must have type 1.
        int32_t header = -1;
        if (ask.GroupType(layer, &header) != 0) return false;
        return header < 0 || ask.GroupType(header, nullptr) != 1;
      }
      default:
        break;
    }
  }
  if (For(menuId, {10056})) {
    const int32_t layer = TargetLayer();
    // The entry for the locked flag gives way to the paint lock as well as to the full lock; the
    // next two give way to the full lock only.
    if (value == 0xB2DFA069u) return ask.Set(kMsgLockAll, layer) || ask.Set(kMsgPaintLock, layer);
    if (value == 0xB2DFA06Au || value == 0xB2DFA06Bu) return ask.Set(kMsgLockAll, layer);
  }
  if (For(menuId, {100008, 100020})) {
    const bool noTracing = !ask.HasTracingImage();
    if (In(value, {0xB2DFA0F4, 0xB2DFA0F5, 0xB2DFA0F7, 0xB2DFA0FA, 0xB2DFA0FB, 0xB2DFA0FC,
                   0xB2DFA0FD, 0xB2DFA0FE, 0xB2DFA15F, 0xB2DFA209}))
      return noTracing;
    if (value == 0xB2DFA0F8u || value == 0xB2DFA204u) {
      // Only 0xB2DFA0F8 needs a tracing image. Both values then need a current layer that can be
      // found and has type 0.
      if (value == 0xB2DFA0F8u && noTracing) return true;
      LayerLookup lookup;
      lookup.index = ask.Engine(kMsgCurrentLayer, -1);
      (void)ForwardToEngineNoFlag(kMsgFindLayer, Ptr(this), Ptr(&lookup));
      return lookup.layer == nullptr || lookup.layer->GetType() != 0;
    }
    if (value == 0xB2DFA0F9u) {
      const int32_t scale = ask.Engine(0xFF00002Du, -1);
      // Enabled for scales 3 and 4 alone, the ones that tick 0xB2DFA0FA and 0xB2DFA0FC. An
      // unanswered scale is -1 and greys it.
      return noTracing || (scale != 3 && scale != 4);
    }
  }
  if (For(menuId, {100036}) && In(value, {0xB2DFA04E, 0xB2DFA04F, 0xB2DFA050}))
    return host->IsMenuEntryDisabled(GroupMenu(menuId, 100036), value);
  if (For(menuId, {100007}) && In(value, {0xB2DFA103, 0xB2DFA104, 0xB2DFA105}))
    return ask.Ui(0xFF0010A6u) < 1;
  if (For(menuId, {100019}) && value == 0xB2DFA10Cu) {
    void* tool = nullptr;
    (void)ForwardToEngineNoFlag(engine_msg::kCurrentTool, Ptr(this), Ptr(&tool));
    // Without a tool the entry is greyed and the host is not asked. GroupMenu replaces the
    // all-ones id with 100019, so the host is asked about a real menu.
    return tool == nullptr || host->IsMenuEntryDisabled(GroupMenu(menuId, 100019), value);
  }
  if (For(menuId, {100022, 100039, 100052}) &&
      In(value, {0xB2DFA0D4, 0xB2DFA0D8, 0xB2DFA0E1, 0xB2DFA0D5, 0xB2DFA0D9, 0xB2DFA0E2}))
    return host->IsMenuEntryDisabled(GroupMenu(menuId, 100022), value);
  if (For(menuId, {0xB2DFA14A}) && In(value, {0xB2DFA14B, 0xB2DFA14C}))
    return host->IsMenuEntryDisabled(GroupMenu(menuId, 0xB2DFA14A), value);
  if (For(menuId, {100050})) {
    const bool off = ask.Engine(0xFF00116Au) == 0;
    if (Between(value, 0xB2DFA151, 0xB2DFA156) || value == 0xB2DFA158u || value == 0xB2DFA159u)
      return off;
    if (value == 0xB2DFA157u) {
      if (off) return true;
      const int32_t segments = ask.Engine(0xFF00116Cu);
      // The least number of segments is 3 when the engine answers 4 and 2 otherwise: two segments
      // are greyed in the first case and allowed in the second.
      return segments < (ask.Engine(0xFF00116Bu, -1) == 4 ? 3 : 2);
    }
  }
  if (For(menuId, {100051, 150557}) && In(value, {0xB2DFA15C, 0xB2DFA15E}))
    return host->IsMenuEntryDisabled(GroupMenu(menuId, 100051), value);
  return false;
}

// Fills a menu's list just before it is shown and adds the values to grey to the disabled array. A
// failed append returns kStatusNoMemory at once and takes nothing back, so the list may then be
// half filled.
gCStatus CKV3MenuManager::PrepareDynamicMenu(uint32_t menuId, CTextList* list,
                                             gCArray<uint32_t>* checked,
                                             gCArray<uint32_t>* disabled) {
  (void)checked;
  UiHost* host = GetUiHost();
  switch (menuId) {
    case 100010u:
      (void)host->FillDynamicMenu(menuId, list);
      return kStatusOk;
    case 100011u:
      // The Add runs only when the host supplied no entries, so kStatusNoMemory can only mean that
      // greying 0xB2DFA04A failed.
      if (host->FillDynamicMenu(menuId, list) <= 0 && disabled->Add(0xB2DFA04Au) != kStatusOk)
        return kStatusNoMemory;
      return kStatusOk;
    case 100012u: {
      const int32_t filters = host->FillDynamicMenu(menuId, list);
      // The registry writes its own record: a smaller one would be written past.
      FilterRunRequest last;
      (void)ForwardToEngineNoFlag(kMsgFilterRun, Ptr(this), Ptr(&last));  // a read
      if ((filters <= 0 || last.serial == -1) && disabled->Add(0xB2DFA123u) != kStatusOk)
        return kStatusNoMemory;
      // Only the redo entry: no plug-in is installed, or none of them can run here. The menu
      // says so, greyed, rather than offer a greyed redo alone.
      if (list->Count() <= 1) {
        gCString none;
        if (CAppBase* app = GetApp()) app->GetString(none, kNoFiltersText, 0);
        // Both go in front of what is there, so a list holding the redo entry becomes note,
        // separator, redo. The note's text id is also its value, which is what greys it.
        if (list->InsertEntry(0, none, kNoFiltersText) != kStatusOk ||
            list->InsertEntry(1, menu_rows::SeparatorText(), kMenuEntryStatesSeparatorString) !=
                kStatusOk ||
            disabled->Add(kNoFiltersText) != kStatusOk)
          return kStatusNoMemory;
      }
      return kStatusOk;
    }
    default:
      break;
  }
  // A mode menu is built only from a list of exactly one entry. The built menus hold at least
  // three, so a second call with the same list leaves it alone.
  if (!menu_rows::IsLayerModeMenu(menuId) || list->Count() != 1) return kStatusOk;
  const ModeMenu* mode = nullptr;
  for (const ModeMenu& m : kModeMenus)
    if (m.menu == menuId) mode = &m;
  // A mode menu without a row in kModeMenus keeps its single entry, because the list is cleared
  // only after this test.
  if (mode == nullptr) return kStatusOk;
  (void)list->Clear();  // always kStatusOk
  const gCString separator = menu_rows::SeparatorText();
  // Appends a separator for 0, else the text with id kStringBase + n, which is also the entry's
  // value; IsEntryChecked compares that value with the layer's mode. Without an application the
  // text is empty but the value still works.
  auto add = [&](uint32_t n) {
    if (n == 0) return list->AddEntry(separator, kMenuEntryStatesSeparatorString);
    gCString text;
    if (CAppBase* app = GetApp()) app->GetString(text, kStringBase + n, 0);
    return list->AddEntry(text, kStringBase + n);
  };
  for (uint32_t n : mode->head)
    if (add(n) != kStatusOk) return kStatusNoMemory;
  if (mode->tail)
    for (uint32_t n : kBlendTail)
      if (add(n) != kStatusOk) return kStatusNoMemory;
  // The check of the current mode comes from the entries' walk (IsEntryChecked).
  return kStatusOk;
}
