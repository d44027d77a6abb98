/*
 * Builds popup menus out of text lists, shows them at a widget, a screen point or the pointer, and
 * routes the choice. ShowMenu copies the request's marks and custom data, loads the list, and has
 * BuildNativeMenu create one record per menu and sub-menu, tied to the platform menu by a token.
 * The choice comes back as a message with token and position; HandleMenuMessage turns these into
 * list id, value and owner, and OnMenuCommand asks the owner before its own dispatch. The custom
 * data stays readable until the command is done, while the records go as soon as a choice is
 * resolved or another menu is built.
 */
#include "ui/data/CKV3MenuManager.h"

#include <algorithm>
#include <new>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/LayerValueRecord.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CWidget.h"
#include "plugins/CPSFilterPluginManager.h"
#include "ui/data/detail/MenuRows.h"
#include "ui/data/detail/SettingsChunks.h"

namespace {

using plat::PopupMenu;
using plat::PopupMenuItem;

constexpr uint32_t kSeparatorString = 0xB2DFA1E1u;
// Both ends belong to the range.
constexpr uint32_t kFirstUserCommand = 0xB2DFA041u;
constexpr uint32_t kLastUserCommand = 0xB2DFA16Fu;
constexpr uint32_t kLoadSpecificFile = 0xB2DFA197u;
constexpr uint32_t kSetLayerBlend = 0xB2DFA187u;
constexpr uint32_t kSetLayerBumpBlend = 0xB2DFA188u;
constexpr uint32_t kRecentMenu = 100011u;
constexpr uint32_t kLanguageMenu = 100010u;
// Recent files are the values 268 + index, up to 100 of them.
constexpr uint32_t kFirstRecentValue = 268u;
constexpr uint32_t kRecentValues = 100u;
// Both ends belong to the range. In a menu of such a list the chosen value is the serial of the
// filter to run.
constexpr uint32_t kFirstFilterList = 0x17000000u;
constexpr uint32_t kLastFilterList = 0x17100000u;
constexpr uint32_t kMsgRunFilter = 0xFF0010D8u;
constexpr uint32_t kMsgSelectionState = 0xFF00111Eu;
constexpr uint32_t kRecentOpenFailedText = 3000000242u;
constexpr uint32_t kRecentMissingText = 3000000239u;

using menu_rows::Ptr;
using menu_rows::SeparatorText;

bool IsUserCommand(uint32_t value) {
  return value >= kFirstUserCommand && value <= kLastUserCommand;
}

// Without an application object the text stays empty, but the status is still reported.
void Report(gCStatus status) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, kMenuFailureText, 0);
  ReportError(status, text);
}

std::string Utf8(const gCString& text) {
  const gCByteString bytes = text.ToUtf8();
  return std::string(bytes.CStr(), static_cast<size_t>(bytes.Size()));
}

const gCString& ArrowText() {
  static const gCString arrow(u">");
  return arrow;
}

}  // namespace

// The fallback matters to BuildNativeMenu, which compares labels with this text: were it empty,
// entries with an empty label would turn into separator lines.
gCString menu_rows::SeparatorText() {
  gCString text = GetUiHost()->GetUiString(kSeparatorString, 0);
  if (text.IsEmpty()) (void)text.AssignUtf8("-");
  return text;
}

CKV3MenuManager::CKV3MenuManager() = default;

CKV3MenuManager::~CKV3MenuManager() { FreeRecords(); }

void CKV3MenuManager::FreeRecords() {
  // Tokens are never reused: a choice of a menu whose records went finds none.
  records_.clear();
}

// The pointer leads into customData_, so it holds only until ShowMenu refills that array or
// OnMenuCommand clears it.
CKV3MenuCustomData* CKV3MenuManager::GetMenuEntry(uint32_t id) {
  for (CKV3MenuCustomData& entry : customData_)
    if (entry.id == id) return &entry;
  return nullptr;
}

// A null `value` only asks whether the entry exists, and a missing entry leaves *value untouched.
// The stored number is handed out signed: 0xFFFFFFFF arrives as -1.
bool CKV3MenuManager::FindMenuEntry(uint32_t entryId, int32_t* value) const {
  for (const CKV3MenuCustomData& entry : customData_) {
    if (entry.id != entryId) continue;
    if (value != nullptr) *value = static_cast<int32_t>(entry.value);
    return true;
  }
  return false;
}

// The index counts separators too, because a record's values run parallel to the items of its
// menu. Once a choice has been resolved the records are gone and the answer is false.
bool CKV3MenuManager::ItemValue(const plat::PopupMenu& menu, size_t index, uint32_t* value) const {
  for (const auto& record : records_) {
    if (record->menu != &menu || index >= record->values.size()) continue;
    if (value != nullptr) *value = record->values[index];
    return true;
  }
  return false;
}

// The records hold the owner as a plain pointer, so this must run before the owner is destroyed.
// The records themselves stay, and a later choice still finds its list and value.
void CKV3MenuManager::ForgetOwner(const gCCmdTarget* owner) {
  if (owner == nullptr) return;
  for (auto& record : records_)
    if (record->owner == owner) record->owner = nullptr;
}

int64_t CKV3MenuManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  (void)flag;
  // `b` carries the stream's address as an integer; `a` only has to be non-zero. The flag is
  // written as 0 or 1, whatever non-zero value it holds.
  if (id == kMsgWriteSettings && a != 0 && b != 0) {
    auto* stream = reinterpret_cast<gCStream*>(static_cast<uintptr_t>(b));
    (void)WriteChunkInt32(stream, kMenuSettingsRecord, settingsFlag != 0 ? 1 : 0);  // passes on
  }
  return 0;
}

// The menu's own entry wins over the current layer: a layer menu opened on layer 3 acts on 3 while
// layer 1 is current. An entry of 0xFFFFFFFF counts as none and the engine is asked; -1 remains
// when it fills nothing in.
int32_t CKV3MenuManager::TargetLayer() {
  if (const CKV3MenuCustomData* entry = GetMenuEntry(kLayerMenuEntry))
    if (entry->value != 0xFFFFFFFFu) return static_cast<int32_t>(entry->value);
  int32_t layer = -1;
  (void)ForwardToEngineNoFlag(menu_rows::kMsgCurrentLayer, Ptr(this), Ptr(&layer));  // a read
  return layer;
}

// The marks are appended to `checked` and `disabled`, which are not cleared here, so one pair of
// arrays collects the values of a menu and all its sub-menus. *out is set only on success.
gCStatus CKV3MenuManager::LoadMenuList(uint32_t* menuId, CTextList** out,
                                       gCArray<uint32_t>* checked, gCArray<uint32_t>* disabled,
                                       const gCString& name) {
  CTextList* list = name.IsEmpty() ? CTextList::Get(*menuId, nullptr, nullptr, nullptr)
                                   : CTextList::GetByName(name, nullptr, nullptr, nullptr);
  if (list == nullptr) {
    Report(kStatusCreateFailed);
    return kStatusCreateFailed;
  }
  // The id has to be in place before the dynamic entries and the mark rules below, which are all
  // asked by menu id.
  if (!name.IsEmpty()) *menuId = list->GetId();
  const gCStatus status = PrepareDynamicMenu(*menuId, list, checked, disabled);
  if (status != kStatusOk) {
    Report(status);
    return status;
  }
  UiHost* host = GetUiHost();
  // Runs backwards so that a removal does not shift entries still to be visited: when entry 3 of 5
  // goes, the old entry 4 moves to 3, and it has already been handled.
  for (int32_t i = list->Count() - 1; i >= 0; --i) {
    const uint32_t value = list->GetValue(i);
    if (!host->IsCommandAvailable(value)) {
      (void)list->RemoveEntry(i);  // in range
      continue;
    }
    if ((IsEntryChecked(*menuId, value) && checked->Add(value) != kStatusOk) ||
        (IsEntryDisabled(*menuId, value) && disabled->Add(value) != kStatusOk)) {
      Report(kStatusNoMemory);
      return kStatusNoMemory;
    }
  }
  *out = list;
  return kStatusOk;
}

// Fills `into` from one list and calls itself for each sub-menu. The record keeps a plain pointer
// to `into`, which belongs to the tree under current_. A failure leaves a half-built menu and its
// records behind; ShowMenu drops both.
gCStatus CKV3MenuManager::BuildNativeMenu(CTextList* list, uint32_t listId,
                                          gCArray<uint32_t>* checked, gCArray<uint32_t>* disabled,
                                          gCCmdTarget* owner, std::vector<uint32_t>& path,
                                          PopupMenu* into) {
  MenuRecord* record = nullptr;
  try {
    records_.push_back(std::make_unique<MenuRecord>());
    // The vector holds pointers to records, so this one stays where it is while the recursion
    // below appends more.
    record = records_.back().get();
  } catch (const std::bad_alloc&) {
    return kStatusNoMemory;
  }
  record->listId = listId;
  record->owner = owner;
  record->menu = into;
  // Each level has its own token, so a position is read against the right list: position 2 of a
  // sub-menu is not position 2 of its parent.
  into->token = nextToken_++;
  const gCString separator = SeparatorText();
  UiHost* host = GetUiHost();
  try {
    for (int32_t i = 0; i < list->Count(); ++i) {
      gCString label;
      list->GetEntryText(&label, i);
      const uint32_t value = list->GetValue(i);
      PopupMenuItem item;
      if (label == separator) {
        // Never two in a row, never first after another nor last.
        if (into->items.empty() || into->items.back().kind == PopupMenuItem::Kind::Separator)
          continue;
        // Looks ahead for an entry that is no separator. In A, -, -, B the first line is kept and
        // the second is dropped as a repeat; in A, -, - both go, since nothing follows. A dropped
        // line gets neither an item nor a value.
        bool more = false;
        for (int32_t j = i + 1; j < list->Count() && !more; ++j) {
          gCString next;
          list->GetEntryText(&next, j);
          more = !(next == separator);
        }
        if (!more) continue;
        item.kind = PopupMenuItem::Kind::Separator;
      } else {
        // One leading mark is taken off before the arrow is looked for: "*Normal" becomes a radio
        // item labelled "Normal", while "+Normal" just loses its plus sign.
        if (label.GetLength() > 0 && label.CharAt(0) == u'*') {
          item.radio = true;
          label = label.MidToEnd(1);
        } else if (label.GetLength() > 0 && label.CharAt(0) == u'+') {
          label = label.MidToEnd(1);
        }
        const int64_t arrow = label.FindOneOf(ArrowText());
        // The text after the arrow names the list of the sub-menu. "Blend>Modes" has its arrow at
        // 5, which gives the name "Modes" and the label "Blend"; the name must be taken before the
        // label is cut.
        if (arrow >= 0) {
          const gCString subName = label.MidToEnd(arrow + 1);
          label = label.Left(arrow);
          uint32_t subId = 0;
          CTextList* subList = nullptr;
          // `path` holds the list ids from the top menu down to this one, so its size is the
          // current depth: 1 in the top menu. At 16 no further sub-menu is opened.
          if (path.size() >= kMaxMenuDepth) {
            Report(kStatusCreateFailed);
            return kStatusCreateFailed;
          }
          gCStatus status = LoadMenuList(&subId, &subList, checked, disabled, subName);
          if (status != kStatusOk) return status;
          // The id is known only after loading by name, so the test for a loop comes here. With 10
          // and 20 on the path, a sub-menu that leads back to 10 fails. The id is popped after the
          // recursion, so two sibling entries may open the same list.
          if (std::find(path.begin(), path.end(), subId) != path.end()) {
            Report(kStatusCreateFailed);
            return kStatusCreateFailed;
          }
          item.kind = PopupMenuItem::Kind::SubMenu;
          item.subMenu = std::make_shared<PopupMenu>();
          path.push_back(subId);
          status =
              BuildNativeMenu(subList, subId, checked, disabled, owner, path, item.subMenu.get());
          path.pop_back();
          if (status != kStatusOk) return status;
        } else if (IsUserCommand(value)) {
          // Shortcuts are looked up just for values in the user command range; an entry that opens
          // a sub-menu does not get here.
          const gCString keys = host->GetShortcutText(value);
          if (!keys.IsEmpty()) item.shortcut = Utf8(keys);
        }
        item.label = Utf8(label);
      }
      // Item and value are pushed as a pair, for separators and sub-menus as well. The platform
      // reports a choice by position, and any skew between the two would run a neighbouring entry.
      into->items.push_back(std::move(item));
      record->values.push_back(value);
    }
  } catch (const std::bad_alloc&) {
    return kStatusNoMemory;
  }
  return kStatusOk;
}

// Searches depth first in display order and returns the first plain item with the value, or null.
// Separators and entries that open sub-menus are not matched themselves. The item is reached
// through the record's pointer because `menu` is const and the caller has to change the item.
PopupMenuItem* CKV3MenuManager::FindItem(const PopupMenu& menu, uint32_t value) {
  for (auto& record : records_) {
    if (record->menu != &menu) continue;
    for (size_t i = 0; i < menu.items.size(); ++i) {
      PopupMenuItem& item = record->menu->items[i];
      if (item.kind == PopupMenuItem::Kind::SubMenu) {
        if (item.subMenu)
          if (PopupMenuItem* found = FindItem(*item.subMenu, value)) return found;
        continue;
      }
      if (item.kind == PopupMenuItem::Kind::Plain && record->values[i] == value) return &item;
    }
  }
  return nullptr;
}

// Needs the finished menu and its records, through which FindItem searches. Values without a plain
// item in the menu are passed over.
void CKV3MenuManager::ApplyMarks(const gCArray<uint32_t>& values, bool grey) {
  for (uint32_t value : values) {
    PopupMenuItem* item = FindItem(*current_, value);
    // Marked once: a value on both lists shows greyed and unchecked.
    if (item == nullptr || !item->enabled || item->checked) continue;
    if (grey)
      item->enabled = false;
    else
      item->checked = true;
  }
}

// Prepares and shows the menu; the choice is not returned here but arrives through
// HandleMenuMessage. Once the cursor has been shown for the menu, every way out has to restore it.
gCStatus CKV3MenuManager::ShowMenu(CKV3MenuInfo* request, gCCmdTarget* owner) {
  if (request == nullptr) {
    Report(kStatusBadParameter);
    return kStatusOk;
  }
  // These are working copies to which the loaded lists add their own marks. The request's arrays
  // stay unchanged, and checkedIds_ and disabledIds_ keep just what the request gave.
  gCArray<uint32_t> checked, disabled;
  (void)customData_.RemoveAll();  // always kStatusOk
  if (customData_.Copy(request->customData) != kStatusOk ||
      (request->checked != nullptr && (checkedIds_.Copy(*request->checked) != kStatusOk ||
                                       checked.Copy(*request->checked) != kStatusOk)) ||
      (request->disabled != nullptr && (disabledIds_.Copy(*request->disabled) != kStatusOk ||
                                        disabled.Copy(*request->disabled) != kStatusOk))) {
    Report(kStatusNoMemory);
    return kStatusOk;
  }
  // Without this the values of the previous request would still be held for a menu that brings
  // none.
  if (request->checked == nullptr) (void)checkedIds_.RemoveAll();
  if (request->disabled == nullptr) (void)disabledIds_.RemoveAll();
  uint32_t menuId = request->menuId;
  CTextList* list = request->list;
  // A list handed in by the request is used as it stands: it gets no dynamic entries, no removal
  // of unavailable commands and no rule-based marks. Its sub-menus are still loaded by name and do
  // get them.
  if (list == nullptr && LoadMenuList(&menuId, &list, &checked, &disabled, gCString()) != 0)
    return kStatusOk;  // reported there
  CursorScopeRecord cursor;
  ShowCursorForModal(cursor);
  if (owner == nullptr) {
    Report(kStatusBadParameter);
    RestoreCursorAfterModal(cursor);
    return kStatusOk;
  }
  // The records point into the menu that current_ owns, so they must go before it is replaced.
  FreeRecords();
  current_.reset(new (std::nothrow) PopupMenu());
  // Starting with the top menu's id lets a sub-menu that leads back to the top list be caught too.
  std::vector<uint32_t> path{menuId};
  const gCStatus built =
      current_ ? BuildNativeMenu(list, menuId, &checked, &disabled, owner, path, current_.get())
               : kStatusNoMemory;
  if (built != kStatusOk) {
    FreeRecords();
    current_.reset();
    // A sub-menu that could not be had was reported where it failed.
    if (built != kStatusCreateFailed) Report(kStatusBadParameter);
    RestoreCursorAfterModal(cursor);
    return kStatusOk;
  }
  // Greying has to come first. The other way round, a value on both lists would be checked and
  // then skipped by the greying pass, leaving it selectable.
  ApplyMarks(disabled, true);
  ApplyMarks(checked, false);

  plat::PopupAnchor anchor;
  anchor.alignment = std::min<uint32_t>(request->alignment, 3);
  const plat::WindowId window = MainWindowHandle();
  int originX = 0, originY = 0;
  if (plat::Backend* backend = plat::ActiveBackend())
    (void)backend->GetClientOrigin(window, originX, originY);  // 0, 0 when unknown
  if (request->anchor != nullptr) {
    const IRect& bounds = request->anchor->GetContentBounds();
    IPoint topLeft{bounds.left, bounds.top}, bottomRight{bounds.right, bounds.bottom};
    // The bounds are relative to the parent, so the parent converts them. Both corners are
    // converted and the size is taken from their difference, so it follows any scaling in the
    // conversion.
    if (CWidget* parent = request->anchor->GetParent()) {
      parent->LocalToWindow(topLeft);
      parent->LocalToWindow(bottomRight);
    }
    // A backdrop's window frame is the screen's; the menu is placed in the window's client area.
    anchor.rect = {topLeft.x - originX, topLeft.y - originY, bottomRight.x - topLeft.x,
                   bottomRight.y - topLeft.y};
    anchor.point = std::min<uint32_t>(request->placement, 8);
    anchor.dx = request->xOffset;
    anchor.dy = request->yOffset;
  } else if (request->x == -1) {
    // Only x is tested here; with x at -1 the y value is ignored.
    anchor.atPointer = true;
  } else {
    // An empty rectangle stands for a point. The request gives screen positions and the menu wants
    // client ones: with the client origin at 100, 50 the point 340, 90 becomes 240, 40.
    anchor.rect = {request->x - originX, request->y - originY, 0, 0};
  }
  if (!plat::ShowPopupMenu(window, *current_, anchor)) Report(kStatusResourceNotFound);
  RestoreCursorAfterModal(cursor);
  return kStatusOk;
}

// `l` carries the token of the menu or sub-menu and `w` the position in it. Other messages are
// answered with kStatusOk and left alone.
gCStatus CKV3MenuManager::HandleMenuMessage(const plat::Message& message) {
  if (message.id != plat::msg::MenuCommand) return kStatusOk;
  const auto token = static_cast<uint64_t>(message.l);
  const MenuRecord* record = nullptr;
  for (auto& r : records_)
    if (r->menu != nullptr && r->menu->token == token) record = r.get();
  // Also reached for a menu that has been replaced or whose choice was already handled, since its
  // record is gone by then.
  if (record == nullptr || message.w >= record->values.size()) {
    Report(kStatusBadParameter);
    return kStatusBadParameter;
  }
  // Everything needed is copied out first: FreeRecords destroys the record, and the command may
  // itself open a menu that builds new ones.
  const uint32_t listId = record->listId;
  gCCmdTarget* owner = record->owner;
  const uint32_t value = record->values[static_cast<size_t>(message.w)];
  FreeRecords();
  const gCStatus status = OnMenuCommand(listId, value, owner);
  // kStatusHandled is an answer and no failure, so it is passed back without a report.
  if (status != kStatusOk && status != kStatusHandled) Report(status);
  return status;
}

// Both failures are shown to the user here and the result is always kStatusOk, so
// HandleMenuMessage does not report them a second time. An entry whose file is missing is also
// announced for removal, by its stored path.
gCStatus CKV3MenuManager::OpenRecentFile(uint32_t index) {
  RecentFileRequest entry;
  entry.index = static_cast<int32_t>(index);
  (void)ForwardToEngineNoFlag(engine_msg::kRecentEntry, Ptr(this), Ptr(&entry));  // a read
  gCFRef file;
  const bool exists =
      !entry.path.IsEmpty() && file.SetPath(entry.path) == kStatusOk && file.Exists();
  gCString text;
  if (exists) {
    // The command opens a file path, not the entry's text.
    const uint32_t result = GetUiHost()->HandleCommand(kLoadSpecificFile, &file, this);
    if (result != 0) {
      if (CAppBase* app = GetApp()) app->GetString(text, kRecentOpenFailedText, 0);
      GetUiHost()->ShowErrorMessage(kStatusBadParameter, text);
    }
    return kStatusOk;
  }
  if (CAppBase* app = GetApp()) app->GetString(text, kRecentMissingText, 0);
  GetUiHost()->ShowErrorMessage(kStatusReadWrite, text);
  (void)ForwardToUI(engine_msg::kRecentRemove, Ptr(this), Ptr(&entry.path));  // a notice
  return kStatusOk;
}

gCStatus CKV3MenuManager::OnMenuCommand(uint32_t listId, uint32_t value, gCCmdTarget* owner) {
  UiHost* host = GetUiHost();
  if (owner != nullptr) {
    host->BeforeCommand(value);
    const int64_t answer = owner->HandleMessage(kMsgMenuChoice, listId, value, 1);
    // Zero means the owner leaves the choice to the dispatch below. Anything else ends it, and the
    // low 32 bits become the status.
    if (answer != 0) {
      (void)customData_.RemoveAll();
      return static_cast<gCStatus>(static_cast<uint32_t>(answer));
    }
  }
  gCStatus status = kStatusOk;
  if (IsUserCommand(value)) {
    (void)host->HandleCommand(value, nullptr, this);  // shows its own failure
  } else if (const uint32_t command = StandInCommand(value)) {
    (void)host->HandleCommand(command, nullptr, this);
  } else if (listId == kLanguageMenu) {
    host->SetLanguage(value);
  } else if (listId == kRecentMenu) {
    // The unsigned subtraction checks both ends at once. 268 gives 0 and 367 gives 99, both recent
    // files; 368 gives 100 and 267 wraps to a huge number, so both go to the host as commands.
    if (value - kFirstRecentValue < kRecentValues)
      status = OpenRecentFile(value - kFirstRecentValue);
    else
      (void)host->HandleCommand(value, nullptr, this);
  } else if (listId >= kFirstFilterList && listId <= kLastFilterList) {
    // The registry reads its own run record: any other layout would hand it a wrong layer
    // and serial.
    int32_t layer = -1;
    (void)ForwardToEngineNoFlag(menu_rows::kMsgCurrentLayer, Ptr(this), Ptr(&layer));
    // The current layer is asked for directly, without regard to a layer in the custom data. With
    // no current layer nothing runs and the status stays kStatusOk.
    if (layer >= 0) {
      FilterRunRequest run;
      run.layerIndex = layer;
      run.serial = static_cast<int32_t>(value);
      (void)ForwardToEngineNoFlag(kMsgSelectionState, Ptr(this), Ptr(&run.selectionFlag));
      const auto result = static_cast<gCStatus>(
          static_cast<uint32_t>(ForwardToEngine(kMsgRunFilter, Ptr(this), Ptr(&run))));
      // Reported on the spot and kept out of `status`, which HandleMenuMessage would report again.
      if (result != kStatusOk) ReportErrorCode(result);
    }
  } else if (menu_rows::IsLayerModeMenu(listId)) {
    status = RunLayerModeCommand(listId, value);
    if (status != kStatusOk) {
      (void)customData_.RemoveAll();
      return status;
    }
  }
  (void)customData_.RemoveAll();
  host->UpdateCursor();
  return status;
}

// Zero can mean "none" because no command in the table is 0. The entry values lie below the user
// command range, so OnMenuCommand's first branch does not take them: 150250 gets here and runs
// 0xB2DFA1A6.
uint32_t CKV3MenuManager::StandInCommand(uint32_t value) {
  constexpr struct {
    uint32_t entry;
    uint32_t command;
  } kStandIns[] = {{128100u, 0xB2DFA0C2u}, {150250u, 0xB2DFA1A6u}};
  for (const auto& standIn : kStandIns)
    if (standIn.entry == value) return standIn.command;
  return 0;
}

// Must run while the custom data is still there, since TargetLayer reads the layer from it. The
// main root is refreshed whether or not the command succeeded.
gCStatus CKV3MenuManager::RunLayerModeCommand(uint32_t listId, uint32_t value) {
  // The layer commands' record: the layer and, in its value slot, the chosen mode's string id.
  LayerValueRecord command;
  command.layerIndex = static_cast<uint32_t>(TargetLayer());
  command.SetUInt(value);
  // The list alone decides which blend is set, as the value is only the mode: the bump menu sets
  // the bump blend, any other list the normal one.
  const uint32_t id = listId == menu_rows::kBumpModeMenu ? kSetLayerBumpBlend : kSetLayerBlend;
  const uint32_t result = GetUiHost()->HandleCommand(id, &command, this);
  GetUiHost()->RefreshMainRoot();
  return static_cast<gCStatus>(result);
}
