// The user commands of the File, Reference Image, Layer, Edit, Selection and Filter groups: most
// hand their work to a file handler, a script command or one engine message.
#include "app/UiManagerEditCommands.h"

#include <algorithm>
#include <vector>

#include "app/CKV3UIManager.h"
#include "engine/backbone/uihost/LayerValueRecord.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/core/ErrorReporter.h"
#include "plugins/CPSFilterPluginManager.h"

namespace {

using End = UserCommandEnd;

template <class T>
uint64_t UiManagerEditCommandsPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}
void* AsParameter(int32_t value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }
uint64_t Signed(int64_t value) { return static_cast<uint64_t>(value); }

constexpr uint32_t kUiManagerEditCommandsMsgCurrentLayer = 0xFF001004u;
constexpr uint32_t kMsgLastFilter = 0xFF00111Eu;
constexpr uint32_t kMsgRunFilter = 0xFF0010D8u;
constexpr uint32_t kUiManagerEditCommandsScriptLoadSpecificFile = 0xB2DFA197u;
constexpr uint32_t kScriptTransformLayer = 0xB2DFA173u;
constexpr uint32_t kScriptRevealLayer = 0xB2DFA176u;
constexpr uint32_t kScriptSelectLayer = 0xB2DFA181u;
constexpr uint32_t kCommandAddLayerGroup = 0xB2DFA062u;

// The layer the engine calls current; -1 when it does not answer.
int32_t CurrentLayer(CKV3UIManager& m) {
  int32_t layer = -1;
  (void)m.ForwardToEngineNoFlag(kUiManagerEditCommandsMsgCurrentLayer, UiManagerEditCommandsPtr(&m),
                                UiManagerEditCommandsPtr(&layer));  // a property read
  return layer;
}

// The ids these commands fill, for ClearEditCommandCases.
std::vector<uint32_t>& FilledIds() {
  static std::vector<uint32_t> ids;
  return ids;
}

void Add(uint32_t id, End end,
         std::function<uint32_t(CKV3UIManager&, uint32_t, gCCmdTarget*)> action) {
  if (std::find(FilledIds().begin(), FilledIds().end(), id) == FilledIds().end())
    FilledIds().push_back(id);
  UserCommandCase userCase;
  userCase.action = std::move(action);
  userCase.end = end;
  (void)SetUserCommandCase(id, std::move(userCase));
}

// A command that is one engine message with a fixed value and the UI manager as sender (or,
// with `noSender`, nothing in its place).
void AddMessage(uint32_t id, uint32_t message, int64_t value, End end, bool noSender = false) {
  Add(id, end, [message, value, noSender](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    return static_cast<uint32_t>(
        m.ForwardToEngine(message, noSender ? 0 : UiManagerEditCommandsPtr(&m), Signed(value)));
  });
}

// A layer script command: the script command with the target layer's index.
void AddLayerScript(uint32_t id, uint32_t script) {
  Add(id, End::kReturnsResult, [script](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    return m.HandleScriptCommand(script, AsParameter(m.TargetLayer()), sender);
  });
}

// A message that acts on the engine's current layer, whatever layer a menu was opened for.
void AddCurrentLayerMessage(uint32_t id, uint32_t message) {
  Add(id, End::kRecorded, [message](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    return static_cast<uint32_t>(
        m.ForwardToEngine(message, UiManagerEditCommandsPtr(&m), Signed(CurrentLayer(m))));
  });
}

// The visibility and lock toggles: the layer's present value asked, turned over, and handed to
// the script command as a layer record.
void AddPropertyToggle(uint32_t id, uint32_t query, uint32_t script) {
  Add(id, End::kReturnsResult, [query, script](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    LayerProp prop;
    prop.index = m.TargetLayer();
    prop.number = 0.0f;
    (void)m.ForwardToEngineNoFlag(query, UiManagerEditCommandsPtr(&m),
                                  UiManagerEditCommandsPtr(&prop));  // a property read
    LayerValueRecord record;
    record.layerIndex = static_cast<uint32_t>(prop.index);
    record.SetReal(prop.number == 0.0f ? 1.0f : 0.0f);
    return m.HandleScriptCommand(script, &record, sender);
  });
}

uint32_t RepeatLastFilter(CKV3UIManager& m, uint32_t id, gCCmdTarget*) {
  FilterRunRequest request;
  request.serial = -1;
  request.selectionFlag = 0;
  const int32_t layer = CurrentLayer(m);
  if (layer >= 0) {
    request.layerIndex = layer;
    (void)m.ForwardToEngineNoFlag(kMsgLastFilter, UiManagerEditCommandsPtr(&m),
                                  UiManagerEditCommandsPtr(&request.selectionFlag));
    const auto result = static_cast<uint32_t>(m.ForwardToEngine(
        kMsgRunFilter, UiManagerEditCommandsPtr(&m), UiManagerEditCommandsPtr(&request)));
    if (result != 0) {
      // Shown here with its own code; the dispatcher adds the command failure text.
      ReportErrorCode(static_cast<gCStatus>(result));
      return result;
    }
  }
  m.RecordUserCommand(id);
  return 0;
}

}  // namespace

void RegisterEditCommandCases() {
  // File commands.
  Add(0xB2DFA042u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget*) {
    return static_cast<uint32_t>(m.ShowNewFilePane(0));
  });
  Add(0xB2DFA043u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    return m.HandleScriptCommand(kUiManagerEditCommandsScriptLoadSpecificFile, nullptr, sender);
  });
  Add(0xB2DFA044u, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return m.SavePainting(0); });
  Add(0xB2DFA045u, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return m.SavePainting(1); });
  Add(0xB2DFA046u, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return m.ImportFile(0, nullptr); });
  Add(0xB2DFA047u, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return m.ExportPainting(); });
  AddMessage(0xB2DFA048u, 0xFF000009u, 0, End::kReturnsResult);
  AddMessage(0xB2DFA04Au, 0xFF0010C7u, 0, End::kReturnsResult);

  // Reference images: the removal is the engine's; the others come with the reference manager.
  AddMessage(0xB2DFA050u, 0xFF0010B5u, 0, End::kRecorded);

  // Layer commands.
  AddMessage(0xB2DFA054u, 0xFF001010u, -1, End::kRecorded);
  AddLayerScript(0xB2DFA055u, 0xB2DFA177u);
  AddLayerScript(0xB2DFA056u, 0xB2DFA178u);
  AddLayerScript(0xB2DFA057u, 0xB2DFA17Eu);
  AddLayerScript(0xB2DFA058u, 0xB2DFA179u);
  AddLayerScript(0xB2DFA059u, 0xB2DFA17Au);
  AddLayerScript(0xB2DFA05Au, kScriptTransformLayer);
  Add(0xB2DFA05Bu, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    return m.HandleScriptCommand(kScriptTransformLayer, AsParameter(-1), sender);
  });
  AddLayerScript(0xB2DFA05Cu, 0xB2DFA17Bu);
  AddLayerScript(0xB2DFA05Du, 0xB2DFA17Cu);
  AddMessage(0xB2DFA05Eu, 0xFF001016u, 0, End::kRecorded);
  AddLayerScript(0xB2DFA05Fu, 0xB2DFA180u);
  Add(0xB2DFA060u, End::kReturnsResult,
      [](CKV3UIManager& m, uint32_t, gCCmdTarget*) { return m.ImportImageToLayer(nullptr); });
  AddLayerScript(0xB2DFA061u, 0xB2DFA174u);
  Add(kCommandAddLayerGroup, End::kReturnsResult, [](CKV3UIManager& m, uint32_t id, gCCmdTarget*) {
    const auto result =
        static_cast<uint32_t>(m.ForwardToEngine(0xFF001010u, UiManagerEditCommandsPtr(&m), 2));
    if (result == 0) m.RecordUserCommand(id);
    return result;
  });
  Add(0xB2DFA063u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    return m.HandleScriptCommand(kScriptRevealLayer, AsParameter(CurrentLayer(m)), sender);
  });
  AddLayerScript(0xB2DFA064u, 0xB2DFA182u);
  AddLayerScript(0xB2DFA065u, 0xB2DFA183u);
  Add(0xB2DFA066u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    return m.HandleScriptCommand(kScriptSelectLayer, AsParameter(m.TargetLayer() + 1), sender);
  });
  Add(0xB2DFA067u, End::kReturnsResult, [](CKV3UIManager& m, uint32_t, gCCmdTarget* sender) {
    return m.HandleScriptCommand(kScriptSelectLayer, AsParameter(m.TargetLayer() - 1), sender);
  });
  AddPropertyToggle(0xB2DFA068u, 0xFF00100Fu, 0xB2DFA184u);
  AddPropertyToggle(0xB2DFA069u, 0xFF001028u, 0xB2DFA185u);
  AddPropertyToggle(0xB2DFA06Au, 0xFF00102Bu, 0xB2DFA18Au);
  AddPropertyToggle(0xB2DFA06Bu, 0xFF00102Au, 0xB2DFA18Bu);
  AddPropertyToggle(0xB2DFA06Cu, 0xFF00102Cu, 0xB2DFA18Cu);

  // Edit and selection commands.
  AddMessage(0xB2DFA09Du, 0xFF000007u, 0, End::kRecorded);
  AddMessage(0xB2DFA09Eu, 0xFF000008u, 0, End::kRecorded);
  AddCurrentLayerMessage(0xB2DFA09Fu, 0xFF00102Eu);
  AddCurrentLayerMessage(0xB2DFA0A0u, 0xFF00101Eu);
  AddMessage(0xB2DFA0A1u, 0xFF00101Fu, 0, End::kRecorded, true);
  AddMessage(0xB2DFA0A2u, 0xFF00111Du, 0, End::kRecorded, true);
  AddCurrentLayerMessage(0xB2DFA0A3u, 0xFF00102Fu);
  AddMessage(0xB2DFA119u, 0xFF001118u, 0, End::kRecorded);
  AddMessage(0xB2DFA11Au, 0xFF001117u, 0, End::kRecorded);
  AddMessage(0xB2DFA11Bu, 0xFF001119u, 0, End::kRecorded);
  AddMessage(0xB2DFA11Cu, 0xFF00111Au, 0, End::kRecorded);

  // Filter commands.
  Add(0xB2DFA123u, End::kReturnsResult, RepeatLastFilter);
}

void ClearEditCommandCases() {
  for (uint32_t id : FilledIds()) (void)SetUserCommandCase(id, UserCommandCase());
  FilledIds().clear();
}
