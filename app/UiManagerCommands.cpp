// Command dispatch: the pre-command notice, routing by the id's range, the failure box, the
// user-command cases and the steps those cases share.
#include <algorithm>

#include "app/CKV3UIManager.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/MenuEntries.h"
#include "framework/core/ErrorReporter.h"
#include "framework/shell/CAppBase.h"
#include "framework/shell/gCStringTable.h"

namespace {

// The engine hears this before a command runs; b is 0 for commands that replace or close the
// painting.
constexpr uint32_t kUiMsgBeforeCommand = 0xFF001138u;
// The failure texts of handler results 1 to 31.
constexpr uint32_t kFailureStrings = 1010000u;
constexpr uint32_t kLastFailureCode = 31u;
// The cases of the user-command handler cover these ids.
constexpr uint32_t kFirstUserCase = 0xB2DFA042u;
constexpr uint32_t kUserCaseCount = 300u;
// Shared steps: the layer menu's entry, the engine's current layer, the view-change notices.
constexpr uint32_t kLayerMenuEntry = 0xB2DFA1E8u;
constexpr uint32_t kMsgCurrentLayer = 0xFF001004u;
constexpr uint32_t kMsgViewChangeEngine = 0xFF00109Au;
constexpr uint32_t kMsgViewChangeUi = 0xFF001137u;

// Commands whose pre-command notice is not sent: the canvas view commands that run while a
// stroke may be under way, and the entries of the transform overlay's, layer pane's and sticker
// panel's pop-up menus.
constexpr uint32_t kSilentCommands[] = {
    0xB2DFA1BAu, 0xB2DFA1CEu, 0xB2DFA08Fu, 0xB2DFA090u, 0xB2DFA091u, 0xB2DFA092u, 0xB2DFA093u,
    0xB2DFA094u, 0xB2DFA095u, 0xB2DFA0BCu, 0xB2D0601Bu, 0xB2D0601Cu, 0xB2D0601Du, 0xB2D0601Eu,
    0xB2D0601Fu, 0xB2D06020u, 0xB2D06021u, 0xB2D06022u, 0xB2D06025u, 0xB2D06026u, 0xB2D06027u,
    0xB2D06028u, 0xB2D06029u, 0xB2D0602Au, 0xB2D0602Bu,
};
static_assert(std::size(kSilentCommands) == 25);
// "File New", "File Open", "File Import" and "Close Application".
constexpr uint32_t kReplacingCommands[] = {0xB2DFA042u, 0xB2DFA043u, 0xB2DFA046u, 0xB2DFA112u};

template <class T>
uint64_t UiManagerCommandsPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

std::array<UserCommandCase, kUserCaseCount>& UserCases() {
  static std::array<UserCommandCase, kUserCaseCount> cases;
  return cases;
}

bool Contains(const uint32_t* first, const uint32_t* last, uint32_t id) {
  return std::find(first, last, id) != last;
}

}  // namespace

gCStatus SetUserCommandCase(uint32_t id, UserCommandCase userCase) {
  const uint32_t index = id - kFirstUserCase;  // ids below wrap far past the range
  if (index >= kUserCaseCount) return kStatusOutOfRange;
  UserCases()[index] = std::move(userCase);
  return kStatusOk;
}

uint32_t CKV3UIManager::HandleCommand(uint32_t id, void* parameters, gCCmdTarget* sender) {
  BeforeCommand(id);
  // Every command id is negative read as signed; ids with the top bit clear and message ids
  // therefore fall to the stream handler, which ignores them.
  const auto signedId = static_cast<int32_t>(id);
  uint32_t result = 0;
  if (signedId <= static_cast<int32_t>(kScriptRangeMark))
    result = HandleUserCommand(id, sender);
  else if (signedId <= static_cast<int32_t>(kStreamRangeMark))
    result = HandleScriptCommand(id, parameters, sender);
  else
    result = HandleStreamCommand(id, parameters);
  if (result == 0) return 0;
  const uint32_t textId = result <= kLastFailureCode ? kFailureStrings + result : result;
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, textId, 0);
  ReportError(kStatusFailure, text);
  return 0;
}

void CKV3UIManager::BeforeCommand(uint32_t id) {
  if (Contains(std::begin(kSilentCommands), std::end(kSilentCommands), id)) return;
  const uint64_t flag =
      Contains(std::begin(kReplacingCommands), std::end(kReplacingCommands), id) ? 0 : 1;
  (void)ForwardToEngine(kUiMsgBeforeCommand, UiManagerCommandsPtr(this), flag);  // a notice
}

uint32_t CKV3UIManager::HandleUserCommand(uint32_t id, gCCmdTarget* sender) {
  const uint32_t index = id - kFirstUserCase;
  if (index >= kUserCaseCount) return 0;
  const UserCommandCase& userCase = UserCases()[index];
  if (!userCase.action) return 0;
  const uint32_t result = userCase.action(*this, id, sender);
  switch (userCase.end) {
    case UserCommandEnd::kReturnsResult:
      return result;
    case UserCommandEnd::kRecorded:
      RecordUserCommand(id);
      return 0;
    case UserCommandEnd::kReturnsZero:
      break;
  }
  return 0;
}

gCString CKV3UIManager::GetCommandText(uint32_t id) { return GetUiString(id, 0); }

gCString CKV3UIManager::GetUiString(uint32_t id, uint32_t part) {
  if (!strings_) return gCString();
  gCString text;
  strings_->GetString(&text, id, part);
  // The table's missing-entry text begins with "%%".
  return text.Left(2) == u"%%" ? gCString() : text;
}

uint32_t CKV3UIManager::FindCommandByName(const gCString& name) {
  return ::FindCommandByName(name);
}
gCString CKV3UIManager::GetCommandName(uint32_t id) { return ::GetCommandName(id); }
uint32_t CKV3UIManager::GetCommandValue(uint32_t id) { return ::GetCommandValue(id); }
uint32_t CKV3UIManager::ToolIdToCommand(uint32_t toolId) { return ::ToolIdToCommand(toolId); }
uint32_t CKV3UIManager::CommandToToolId(uint32_t id) { return ::CommandToToolId(id); }

int32_t CKV3UIManager::TargetLayer() {
  int32_t layer = -1;
  if (menuEntries_ != nullptr && menuEntries_->FindMenuEntry(kLayerMenuEntry, &layer)) return layer;
  layer = -1;
  (void)ForwardToEngineNoFlag(kMsgCurrentLayer, UiManagerCommandsPtr(this),
                              UiManagerCommandsPtr(&layer));  // a property read
  return layer;
}

uint32_t CKV3UIManager::ToggledState(uint32_t query) {
  uint32_t state = 0;  // a question nobody answers turns the state on
  (void)ForwardToEngineNoFlag(query, UiManagerCommandsPtr(this),
                              UiManagerCommandsPtr(&state));  // a property read
  return state == 0 ? 1u : 0u;
}

gCStatus CKV3UIManager::InViewBracket(const std::function<gCStatus()>& change) {
  (void)ForwardToEngine(kMsgViewChangeEngine, UiManagerCommandsPtr(this), 0);  // notices
  (void)ForwardToUI(kMsgViewChangeUi, UiManagerCommandsPtr(this), 0);
  const gCStatus status = change ? change() : kStatusOk;
  (void)ForwardToUI(kMsgViewChangeUi, UiManagerCommandsPtr(this), 1);
  (void)ForwardToEngine(kMsgViewChangeEngine, UiManagerCommandsPtr(this), 1);
  return status;
}

gCStatus CKV3UIManager::AddPromptOrigin(gCArray<CKV4DialogCustomData>* items, uint32_t command) {
  return AddCustomData(items, kDialogKeyCommand, static_cast<int32_t>(command));
}
