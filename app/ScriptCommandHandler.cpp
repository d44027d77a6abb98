// The "CID_" commands: each is performed (an engine or interface message, a pane, a manager's
// call) and then written to the script being recorded, so that playback repeats it.
#include <algorithm>
#include <cmath>

#include "app/AppCursorHooks.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/StencilCommands.h"
#include "app/StencilRequest.h"
#include "app/detail/AppText.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "engine/backbone/uihost/CommandParameter.h"
#include "engine/backbone/uihost/LayerValueRecord.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/manager/LayerPairRecord.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/ErrorReporter.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CBackdrop.h"
#include "script/recording/CScriptManager.h"
#include "toolbox/CKV4Toolbox.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/PanelPane.h"
#include "ui/data/UiDataManagers.h"
#include "ui/floating/paper/CKV4LayerCanvasControls.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/panes/CKV3Pane.h"

namespace {

// Message arguments are 64-bit numbers, so a pointer goes through uintptr_t to fill them on any
// pointer width. A null pointer becomes 0.
template <class T>
uint64_t ScriptCommandHandlerPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// Engine and interface messages of these commands.
constexpr uint32_t kSendCurrentLayer = 0xFF001004u;
// This message both reads and writes: CID_SetCanvasColour first sends it through
// ForwardToEngineNoFlag to fill the block, then through ForwardToEngine to apply it. Several
// others below are used in the same two ways.
constexpr uint32_t kSendPaperSettings = 0xFF001006u;
constexpr uint32_t kSendLayerDescription = 0xFF00100Bu;
constexpr uint32_t kSendRevealLayer = 0xFF00100Du;
constexpr uint32_t kSendLayerOpacity = 0xFF00100Eu;
constexpr uint32_t kSendLayerVisible = 0xFF00100Fu;
constexpr uint32_t kSendDeleteLayer = 0xFF001011u;
constexpr uint32_t kSendClearLayer = 0xFF001012u;
constexpr uint32_t kSendMergeLayers = 0xFF001013u;
constexpr uint32_t kSendMoveLayer = 0xFF001014u;
constexpr uint32_t kSendDuplicateLayer = 0xFF001015u;
constexpr uint32_t kSendMergeGroup = 0xFF001017u;
constexpr uint32_t kSendBlendMode = 0xFF00101Bu;
constexpr uint32_t kSendBumpBlend = 0xFF00101Cu;
constexpr uint32_t kSendLayerName = 0xFF00101Du;
constexpr uint32_t kSendTransformLayer = 0xFF001020u;
constexpr uint32_t kSendGroupState = 0xFF001022u;
constexpr uint32_t kSendLocked = 0xFF001028u;
constexpr uint32_t kSendPositionLock = 0xFF00102Au;
constexpr uint32_t kSendPaintLock = 0xFF00102Bu;
constexpr uint32_t kSendLockAll = 0xFF00102Cu;
constexpr uint32_t kSendRasterise = 0xFF001030u;
constexpr uint32_t kSendStencilFromLayer = 0xFF0010A1u;
constexpr uint32_t kSendRenderCanvas = 0xFF001001u;
constexpr uint32_t kSendSelectTool = 0xFF000034u;
constexpr uint32_t kSendToolSize = 0xFF000025u;
constexpr uint32_t kSendToolProperty = 0xFF001072u;
constexpr uint32_t kSendToolPropertyShown = 0xFF001056u;
constexpr uint32_t kSendZoomLevel = 0xFF001067u;
constexpr uint32_t kSendCanvasLighting = 0xFF0010C1u;
constexpr uint32_t kSendMetallic = 0xFF00107Au;
constexpr uint32_t kSendCustomPickerFromImage = 0xFF00110Eu;
constexpr uint32_t kSendPickerMode = 0xFF00110Fu;
constexpr uint32_t kSendSwatchDisplayMode = 0xFF001110u;
constexpr uint32_t kSendRealBlend = 0xFF001134u;
constexpr uint32_t kSendInterfaceTint = 0xFF001122u;
constexpr uint32_t kSendPanelRotation = 0xFF001130u;
constexpr uint32_t kSendAutoTrace = 0xFF00002Au;
constexpr uint32_t kSendTraceVisible = 0xFF000029u;
constexpr uint32_t kSendTraceScaleMode = 0xFF00002Du;
constexpr uint32_t kSendTraceOpacity = 0xFF00002Eu;
constexpr uint32_t kSendTraceFitted = 0xFF00113Au;
constexpr uint32_t kSendPreciseMode = 0xFF001077u;
constexpr uint32_t kSendInkServices = 0xFF001078u;
constexpr uint32_t kSendLocalSwatchAdded = 0xFF00114Eu;

constexpr uint32_t kPressureProperty = 3000000052u;
constexpr uint32_t kOpacityPromptText = 3000000289u;
constexpr uint32_t kNamePromptText = 3000000288u;
constexpr uint32_t kUnnamedLayerText = 3000000290u;
constexpr uint32_t kExportFailedText = 3000000238u;
// These two ids are not sent as commands here. They are attached to the text prompt as its origin,
// to tell a layer opacity answer from a layer name answer.
constexpr uint32_t kCommandSetLayerOpacity = 0xB2DFA064u;
constexpr uint32_t kCommandSetLayerName = 0xB2DFA065u;
constexpr uint32_t kScriptShowStringPrompt = 0xB2DFA199u;
constexpr uint32_t kShowScriptNoteEditor = 0xB2DFA1C4u;
constexpr uint32_t kShowScriptHighlightEditor = 0xB2DFA1C5u;
// The group states serve both ways: they are compared with the type in a layer's description and
// sent back as the new state.
constexpr uint32_t kGroupOpen = 1;
constexpr uint32_t kGroupClosed = 2;

// The tool-property block of 0xFF001072.
struct ToolPropertyBlock {
  uint32_t property = 0;
  float value = 0.0f;
};

// The panes that the script commands open, each with its open parameter as it comes.
struct PaneRow {
  uint32_t command;
  PaneId pane;
  // 0 the parameter; 1 sign-extended from 32 bits; 2 none; 3 the parameter with the main
  // backdrop as the pane's parent.
  uint32_t mode;
};
// Rows here are handled before the switch, so a command listed in both places would never reach
// its case. Opening a pane writes nothing to the script.
constexpr PaneRow kPaneRows[] = {
    {0xB2DFA195u, 124500, 0}, {0xB2DFA198u, 1000, 1},   {0xB2DFA199u, 101000, 0},
    {0xB2DFA19Au, 129500, 0}, {0xB2DFA19Du, 124800, 0}, {0xB2DFA19Eu, 124820, 0},
    {0xB2DFA19Fu, 124850, 0}, {0xB2DFA1A0u, 112181, 0}, {0xB2DFA1A4u, 128500, 0},
    {0xB2DFA1A6u, 150250, 0}, {0xB2DFA1A7u, 150800, 0}, {0xB2DFA1A8u, 150900, 0},
    {0xB2DFA1A9u, 151600, 0}, {0xB2DFA1ABu, 151800, 0}, {0xB2DFA1B0u, 122200, 0},
    {0xB2DFA1B1u, 104000, 3}, {0xB2DFA1C1u, 128300, 3}, {0xB2DFA1C2u, 128600, 0},
    {0xB2DFA1C6u, 151010, 2}, {0xB2DFA1C7u, 150950, 2}, {0xB2DFA1C8u, 151350, 2},
};

// Symmetry and grid: one engine message with the parameter; the toggles turn a null over.
struct PassRow {
  uint32_t command;
  uint32_t message;
  bool toggle;
};
// Other ids in this range, such as 0xB2DFA1CE and 0xB2DFA1D0, need more than one message and have
// their own cases in the switch.
constexpr PassRow kPassRows[] = {
    {0xB2DFA1C9u, 0xFF00116Au, true},  {0xB2DFA1CBu, 0xFF00116Du, false},
    {0xB2DFA1CCu, 0xFF00116Cu, false}, {0xB2DFA1CFu, 0xFF00116Fu, true},
    {0xB2DFA1D1u, 0xFF0011AEu, true},  {0xB2DFA1D2u, 0xFF0011B2u, true},
    {0xB2DFA1D3u, 0xFF0011B0u, false}, {0xB2DFA1D4u, 0xFF0011B1u, false},
    {0xB2DFA1D5u, 0xFF0011AFu, false}, {0xB2DFA1D6u, 0xFF0011B3u, true},
    {0xB2DFA1D7u, 0xFF0011B5u, false},
};

// The layer property commands whose record carries a real, with their engine message.
struct PropRow {
  uint32_t command;
  uint32_t message;
};
// Every command here takes a LayerValueRecord. The engine gets its real in a LayerProp, and the
// script line gets the same index and real.
constexpr PropRow kPropRows[] = {
    {0xB2DFA184u, kSendLayerVisible}, {0xB2DFA185u, kSendLocked},  {0xB2DFA18Au, kSendPaintLock},
    {0xB2DFA18Bu, kSendPositionLock}, {0xB2DFA18Cu, kSendLockAll},
};

// The plain layer commands: the engine message with the index, recorded as "uint32".
constexpr PropRow kIndexRows[] = {
    {0xB2DFA177u, kSendDeleteLayer},
    {0xB2DFA178u, kSendClearLayer},
    {0xB2DFA17Du, kSendMergeGroup},
    {0xB2DFA186u, kSendRasterise},
};

// Pointer-to-flag commands sent on and recorded as "flag".
constexpr PropRow kFlagRows[] = {
    {0xB2DFA194u, kSendCanvasLighting},
    {0xB2DFA1AFu, kSendRealBlend},
};

// A linear search that gives null when the command is not in the table, which lets the handler try
// one table after another. Each row type needs a member called `command`.
template <class Row, size_t N>
const Row* FindRow(const Row (&rows)[N], uint32_t id) {
  for (const Row& row : rows)
    if (row.command == id) return &row;
  return nullptr;
}

}  // namespace

// Tries the two script editors, then the five tables, then the switch; no command is in two of
// them. What `parameters` means depends on the id: a number held in the pointer itself, or the
// address of a word, a real, a record or a larger object. Most cases return 0 even when the
// message they sent failed, while a few pass on the result of the call. ExecuteScriptCommand
// redraws the main view when it gets 0.
uint32_t CKV3UIManager::HandleScriptCommand(uint32_t id, void* parameters, gCCmdTarget* sender) {
  const uint64_t self = ScriptCommandHandlerPtr(this);
  // Playback passes no sender, so the UI manager then stands in both as the message's source and
  // as the owner of the panes opened.
  const uint64_t from = sender != nullptr ? ScriptCommandHandlerPtr(sender) : self;
  gCCmdTarget* owner = sender != nullptr ? sender : this;
  // The parameter taken as a plain 32-bit number; it means something just for the commands that
  // carry their value in the pointer.
  const uint32_t value = CommandValueOf(parameters);
  // A layer index as the engine reads it: -1 (no layer, or all of them) stays -1.
  const auto index = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value)));
  // Three views of the same pointer. Making them is harmless, but one may be read only once the id
  // has shown that the parameter is of that kind; for a number command the address would be the
  // number.
  auto* word = static_cast<uint32_t*>(parameters);
  auto* real = static_cast<float*>(parameters);
  auto* record = static_cast<LayerValueRecord*>(parameters);

  // Clamps and engine setters let NaN through: a real that is no number reaches none of them.
  const CommandParamForm form = CommandParameterForm(id);
  // A null pointer passes this test, so a case that reads the real still needs its own null check.
  if (form == CommandParamForm::kRealPointer && real != nullptr && !std::isfinite(*real))
    return kStatusBadParameter;
  if (form == CommandParamForm::kLayerProp && record != nullptr && !std::isfinite(record->Real()))
    return kStatusBadParameter;

  // The two editors take their own parameter structures and their result goes back to the caller,
  // unlike the pane table below, which answers 0 whatever happens.
  if (id == kShowScriptNoteEditor)
    return ShowScriptNoteEditor(static_cast<const CKV3NoteEditorParams*>(parameters));
  if (id == kShowScriptHighlightEditor)
    return ShowScriptHighlightEditor(static_cast<const CKV3SpotlightData*>(parameters));
  if (const PaneRow* row = FindRow(kPaneRows, id)) {
    uint64_t open = ScriptCommandHandlerPtr(parameters);
    // Mode 1 keeps a negative number negative in 64 bits: 0xFFFFFFFF becomes -1 and not
    // 4294967295.
    if (row->mode == 1)
      open = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value)));
    if (row->mode == 2) open = 0;
    if (row->mode == 3)
      (void)ShowPanelWithParameter(row->pane, open, owner, 0,
                                   ScriptCommandHandlerPtr(GetBackdrop()));
    else
      (void)ShowPanel(row->pane, open, owner, 0);
    return 0;
  }
  if (const PassRow* row = FindRow(kPassRows, id)) {
    uint32_t toggled = 0;
    void* sent = parameters;
    // Without a parameter a toggle row asks the engine for the present value and sends the
    // opposite: 0 becomes 1, and any other value becomes 0. If the read leaves `toggled` alone, 1
    // is sent. A parameter that was given goes on unchanged, and rows that do not toggle send even
    // a null as it is.
    if (row->toggle && parameters == nullptr) {
      (void)ForwardToEngineNoFlag(row->message, self,
                                  ScriptCommandHandlerPtr(&toggled));  // a property read
      toggled = toggled == 0 ? 1u : 0u;
      sent = &toggled;
    }
    (void)ForwardToEngine(row->message, self, ScriptCommandHandlerPtr(sent));
    return 0;
  }
  if (const PropRow* row = FindRow(kPropRows, id)) {
    // The NaN test above lets a null record through; without one there is no layer to change and
    // nothing to record.
    if (record == nullptr) return 0;
    LayerProp prop;
    prop.index = static_cast<int32_t>(record->layerIndex);
    prop.number = record->Real();
    (void)ForwardToEngine(row->message, self, ScriptCommandHandlerPtr(&prop));
    // Visibility is the one property of this table that is followed by a redraw of the main view;
    // the others just send their message.
    if (row->message == kSendLayerVisible) (void)ForwardToEngine(kSendRenderCanvas, self, 1);
    RecordCommandLayerProp(id, record->layerIndex, record->Real());
    return 0;
  }
  // The engine gets the sign-extended index while the line gets the 32-bit value, so -1 is
  // recorded as 4294967295 and turns back into -1 when it is played.
  if (const PropRow* row = FindRow(kIndexRows, id)) {
    (void)ForwardToEngine(row->message, self, index);
    RecordCommandUInt32(id, value);
    return 0;
  }
  if (const PropRow* row = FindRow(kFlagRows, id)) {
    (void)ForwardToEngine(row->message, self, ScriptCommandHandlerPtr(word));
    // A null pointer is still sent to the engine, but there is no value to write, so the script
    // gets no line.
    if (word != nullptr) RecordCommandFlag(id, static_cast<int32_t>(*word));
    return 0;
  }

  switch (id) {
    case 0xB2DFA171u:  // CID_UserLoadReferenceImage: a picture's stream, or none to ask
      // With null parameters this is also where the plain "load reference image" command ends up.
      // Without a reference manager the command does nothing and answers 0.
      if (auto* references =
              dynamic_cast<CKV3ReferenceManager*>(GetManager(UiManagerSlot::kReference)))
        return references->OpenReferenceFile(static_cast<gCStream*>(parameters));
      return 0;
    case 0xB2DFA172u:  // CID_RemoveReferenceImage: accepted, nothing to do
      return 0;
    case 0xB2DFA173u:  // CID_TransformSpecificLayer
      // The message names the sender as its source, and the engine's own answer is returned. No
      // script line is written here.
      return static_cast<uint32_t>(ForwardToEngine(kSendTransformLayer, from, index));
    case 0xB2DFA174u:    // CID_CloseSpecificLayerGroup
    case 0xB2DFA175u: {  // CID_ToggleSpecificLayerGroupOpen
      // Only the index is filled in before the read; the header and type used below come from the
      // engine's answer.
      LayerInfoRecord info;
      info.index = static_cast<int32_t>(value);
      (void)ForwardToEngineNoFlag(kSendLayerDescription, self,
                                  ScriptCommandHandlerPtr(&info));  // a property read
      LayerProp state;
      if (id == 0xB2DFA174u) {
        // Closing acts on the layer given as this one's header, not on the layer itself. A
        // negative header means there is no group to close, so nothing is sent or recorded.
        if (info.header < 0) return 0;
        state.index = info.header;
        state.value = kGroupClosed;
      } else {
        const auto type = static_cast<uint32_t>(info.type);
        // Toggling acts on the layer itself, so it must be a group: any type other than open or
        // closed ends the command without a script line.
        if (type != kGroupOpen && type != kGroupClosed) return 0;
        state.index = info.index;
        state.value = type == kGroupOpen ? kGroupClosed : kGroupOpen;
      }
      (void)ForwardToEngine(kSendGroupState, self, ScriptCommandHandlerPtr(&state));
      // The line keeps the layer asked for, not the header found from it, so playback looks the
      // group up again in the painting as it then is.
      RecordCommandUInt32(id, value);
      return 0;
    }
    case 0xB2DFA176u:  // CID_RevealSpecificLayer
      (void)ForwardToUI(kSendRevealLayer, from, index);
      RecordCommandUInt32(id, value);
      return 0;
    case 0xB2DFA179u:    // CID_ExportSpecificLayerLayer
    case 0xB2DFA17Au: {  // CID_ExportSpecificLayerToChannels
      // The second argument is 1 for the export to channels and 0 for the plain one. A failure is
      // shown to the user here and not returned, so the caller sees 0 either way.
      const uint32_t result = ExportLayer(value, id == 0xB2DFA17Au ? 1u : 0u);
      if (result != 0) ShowErrorMessage(static_cast<gCStatus>(result), AppText(kExportFailedText));
      return 0;
    }
    case 0xB2DFA17Bu: {  // CID_CreateStencilFromSpecificLayer
      // The stencil manager fills the image and stencil; the journal hears of the new stencil.
      FrisketLayerRequest block;
      // The request lives on the stack, so it is good only for the length of this call.
      block.layerIndex = static_cast<int32_t>(value);
      block.tellEngine = 1;
      (void)ForwardToEngine(kSendStencilFromLayer, self, ScriptCommandHandlerPtr(&block));
      RecordCommandUInt32(id, value);
      return 0;
    }
    case 0xB2DFA17Cu: {  // CID_MergeSpecificLayerDown
      // Layer 0 has nothing beneath it and -1 names no single layer. The test must be signed: as
      // an unsigned number -1 would pass as a huge index.
      if (static_cast<int32_t>(value) <= 0) return 0;
      LayerPairRecord pair;
      pair.first = value;
      // Merging layer 5 sends the pair 5 and 4.
      pair.second = value - 1;
      (void)ForwardToEngine(kSendMergeLayers, self, ScriptCommandHandlerPtr(&pair));
      RecordCommandUInt32(id, value);
      return 0;
    }
    case 0xB2DFA17Eu: {  // CID_DuplicateSpecificLayer
      LayerPairRecord pair;
      pair.first = value;
      // The copy goes one above its source: duplicating layer 3 sends the pair 3 and 4.
      pair.second = value + 1;
      (void)ForwardToEngine(kSendDuplicateLayer, self, ScriptCommandHandlerPtr(&pair));
      RecordCommandUInt32(id, value);
      return 0;
    }
    case 0xB2DFA17Fu:    // CID_DuplicateLayerWithLayerOp
    case 0xB2DFA189u: {  // CID_MoveSpecificLayer
      if (record == nullptr) return 0;
      LayerPairRecord pair;
      pair.first = record->layerIndex;
      // Both commands carry the second index in the record's integer half, and playback fills that
      // half for this form of parameter. Reading it as a real would give a wrong layer.
      pair.second = record->UInt();
      (void)ForwardToEngine(id == 0xB2DFA17Fu ? kSendDuplicateLayer : kSendMoveLayer, self,
                            ScriptCommandHandlerPtr(&pair));
      RecordCommandLayerTwoOp(id, record->layerIndex, record->UInt());
      return 0;
    }
    case 0xB2DFA180u: {  // CID_LayerPaperSettingsForLayer
      // The third argument, 1, lets the pane be made if it does not exist yet. Its layer has to be
      // set before it is shown, because ShowPanel is given no parameter to carry it.
      auto* pane = dynamic_cast<CKV4LayerCanvasControls*>(GetPanel(151200, owner, 1, nullptr));
      if (pane == nullptr) return 0;
      pane->SetLayerIndex(static_cast<int32_t>(value));
      return static_cast<uint32_t>(ShowPanel(151200, 0, owner, 0));
    }
    case 0xB2DFA181u: {  // CID_SelectSpecificLayer
      // The message takes an address, and the same message sent as a property read fills that
      // address with the current layer, so a local copy is used.
      uint32_t current = value;
      (void)ForwardToEngine(kSendCurrentLayer, self, ScriptCommandHandlerPtr(&current));
      RecordCommandUInt32(id, value);
      return 0;
    }
    case 0xB2DFA182u:    // CID_SetSpecificLayerOpacity
    case 0xB2DFA183u: {  // CID_SetSpecificLayerName
      // Neither command changes the layer here: each opens a text prompt filled with the present
      // value. That is why ExecuteScriptCommand does not send a recorded opacity through this
      // case, but sets it directly.
      const bool opacity = id == 0xB2DFA182u;
      LayerProp prop;
      prop.index = static_cast<int32_t>(value);
      gCString text;
      if (opacity) {
        (void)ForwardToEngineNoFlag(kSendLayerOpacity, self,
                                    ScriptCommandHandlerPtr(&prop));  // a property read
        // Rounded half away from zero, as the typed percentage is read back.
        text = gCString::FromInt(static_cast<int32_t>(std::lround(prop.number * 100.0f)));
      } else {
        prop.text = &text;
        (void)ForwardToEngineNoFlag(kSendLayerName, self,
                                    ScriptCommandHandlerPtr(&prop));  // a property read
        if (text.GetLength() == 0) text = AppText(kUnnamedLayerText);
      }
      IPoint pointer{0, 0};
      if (CAppBase* app = GetApp()) app->GetPointerPosition(pointer);
      CKV3StringPromptSetup setup(opacity ? kOpacityPromptText : kNamePromptText, pointer, text,
                                  opacity ? 0 : -1, gCString(), -1);
      // The prompt needs to carry both its origin and the layer index, or its answer could not be
      // matched to a layer. If either cannot be added, the prompt is not opened.
      if (AddPromptOrigin(&setup.customItems,
                          opacity ? kCommandSetLayerOpacity : kCommandSetLayerName) != kStatusOk ||
          AddCustomData(&setup.customItems, kDialogKeyLayer, static_cast<int32_t>(value)) !=
              kStatusOk)
        return kStatusNoMemory;
      (void)HandleCommand(kScriptShowStringPrompt, &setup, this);
      return 0;
    }
    case 0xB2DFA187u:    // CID_SetSpecificLayerBlend
    case 0xB2DFA188u: {  // CID_SetSpecificLayerBumpBlend
      if (record == nullptr) return 0;
      LayerProp prop;
      prop.index = static_cast<int32_t>(record->layerIndex);
      // Blend modes travel in the integer member of LayerProp, unlike the real-valued properties
      // of the table above, which use `number`.
      prop.value = static_cast<int32_t>(record->UInt());
      (void)ForwardToEngine(id == 0xB2DFA187u ? kSendBlendMode : kSendBumpBlend, self,
                            ScriptCommandHandlerPtr(&prop));
      RecordCommandLayerTwoOp(id, record->layerIndex, record->UInt());
      return 0;
    }
    case 0xB2DFA18Eu: {  // CID_ToolSelect
      (void)ForwardToEngine(kSendSelectTool, self, value);
      // The tool id is also the id of its display text. The line therefore holds the number
      // followed by the name in brackets, which makes it readable.
      const gCString text = gCString::FromUInt(value)
                                .Concat(gCString(u" ("))
                                .Concat(AppText(value))
                                .Concat(gCString(u")"));
      RecordCommandLine(id, ScriptKindLiteral(ScriptValueKind::kToolId), text);
      // The line selects the tool on playback; a stroke with another tool must say so again.
      if (auto* scripts = dynamic_cast<CScriptManager*>(ScriptRecorder()))
        scripts->NoteToolSelected(value);
      return 0;
    }
    case 0xB2DFA18Fu:  // CID_SetSpecificToolSize
      (void)ForwardToEngine(kSendToolSize, self, ScriptCommandHandlerPtr(real));
      // The engine is sent the address even when it is null; only a real value makes a script
      // line.
      if (real != nullptr) RecordCommandReal(id, *real);
      return 0;
    case 0xB2DFA190u: {  // CID_SetSpecificToolPressure
      if (real == nullptr) return 0;
      ToolPropertyBlock block;
      block.property = kPressureProperty;
      // The engine gets the limited value but the line keeps the one given: 1.5 is applied as 1.0
      // and recorded as 1.5. Playback comes back through this case and limits it again, so the
      // result is the same.
      block.value = std::clamp(*real, 0.0f, 1.0f);
      (void)ForwardToEngine(kSendToolProperty, self, ScriptCommandHandlerPtr(&block));
      (void)ForwardToUI(kSendToolPropertyShown, 0, 0);
      RecordCommandReal(id, *real);
      return 0;
    }
    case 0xB2DFA191u:  // CID_SetLanguage: a language folder's index, for the next start
      if (auto* app = dynamic_cast<CDWXApp*>(GetApp())) return app->SetLanguage(value);
      return 0;
    case 0xB2DFA192u:  // CID_CanvasSetZoomLevel
      (void)ForwardToEngine(kSendZoomLevel, self, ScriptCommandHandlerPtr(real));
      if (real != nullptr) RecordCommandReal(id, *real);
      return 0;
    case 0xB2DFA193u: {  // CID_SetCanvasColour
      // The whole settings block is read first and only its colour replaced. Sending a fresh block
      // would overwrite the other paper settings with defaults. Here -1 goes where other messages
      // name their source.
      PaperSettings paper;
      const uint64_t canvas = static_cast<uint64_t>(static_cast<int64_t>(-1));
      (void)ForwardToEngineNoFlag(kSendPaperSettings, canvas,
                                  ScriptCommandHandlerPtr(&paper));  // a property read
      paper.colour = value;
      (void)ForwardToEngine(kSendPaperSettings, canvas, ScriptCommandHandlerPtr(&paper));
      RecordCommandPixel(id, &value);
      return 0;
    }
    case 0xB2DFA196u:  // CID_AddCanvasPresetForCategory
      // A category of 0 is passed on as 0xFFFFFFFF; any other number goes through unchanged.
      if (CKV3CanvasPresetManager* presets = GetUiDataManagers().GetCanvasPresets())
        (void)presets->AddPreset(value == 0 ? 0xFFFFFFFFu : value, nullptr);
      return 0;
    case 0xB2DFA197u:  // CID_LoadSpecificFile
      // The result is returned, so when playback fails to open the painting, ExecuteScriptCommand
      // does not redraw the view.
      return OpenPainting(static_cast<const gCFPath*>(parameters), 0);
    case 0xB2DFA1C3u:  // CID_InstallPackageFileFromData
      return InstallPackage(static_cast<const gCFPath*>(parameters));
    case 0xB2DFA19Bu: {  // CID_SetClearCanvas
      if (word == nullptr) return 0;
      // Recorded before it is done, because the next step returns its own status. A failure, or a
      // missing panel state manager, therefore still leaves a line in the script.
      RecordCommandFlag(id, static_cast<int32_t>(*word));
      CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates();
      return states != nullptr ? static_cast<uint32_t>(states->SetPanelsHidden(*word)) : 0;
    }
    case 0xB2DFA1A1u:    // CID_SetGlobalPanelScale
    case 0xB2DFA1A2u: {  // CID_SetGlobalPanelRotation
      if (real == nullptr) return 0;
      if (CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates()) {
        // Rotation is also announced to the interface, after the manager has taken it; scale is
        // handled by the manager alone. The line is written even without a manager.
        if (id == 0xB2DFA1A1u) {
          (void)states->SetPanelScale(*real);
        } else {
          (void)states->SetPanelRotation(*real);
          (void)ForwardToUI(kSendPanelRotation, self, ScriptCommandHandlerPtr(real));
        }
      }
      RecordCommandReal(id, *real);
      return 0;
    }
    case 0xB2DFA1A5u: {  // CID_SetPanelSoloMode
      if (CKV3PanelStateManager* states = GetUiDataManagers().GetPanelStates()) {
        // The pane to keep is the sender. It is null when the sender is not a panel, as on
        // playback, where no sender is passed. A value of 1 hides the others, and any other value
        // restores them.
        auto* pane = dynamic_cast<PanelPane*>(sender);
        if (value == 1)
          (void)states->HideOtherPanels(pane, 1);
        else
          (void)states->RestoreHiddenPanels(pane, 1);
      }
      RecordCommandInt32(id, static_cast<int32_t>(value));
      return 0;
    }
    case 0xB2DFA1ACu:  // CID_ColourPickerSetMode
      // The setting is stored first because the message carries the address of the stored field;
      // sent earlier, it would show the old mode.
      settings_.pickerMode = value;
      (void)ForwardToUI(kSendPickerMode, self, ScriptCommandHandlerPtr(&settings_.pickerMode));
      RecordCommandInt32(id, static_cast<int32_t>(value));
      return 0;
    case 0xB2DFA1ADu:  // CID_SetMetallicValue
      (void)ForwardToEngine(kSendMetallic, self, ScriptCommandHandlerPtr(real));
      return 0;
    case 0xB2DFA1AEu:  // CID_ActivateCustomPickerFromImage
      (void)ForwardToUI(kSendCustomPickerFromImage, self, ScriptCommandHandlerPtr(parameters));
      return 0;
    case 0xB2DFA1B2u: {  // CID_SetSwatchDisplayMode
      if (word == nullptr) return 0;
      // A copy is sent and whatever it holds afterwards is stored, so the caller's word stays as
      // it was. Playback refuses this command, so no line is written.
      uint32_t mode = *word;
      (void)ForwardToUI(kSendSwatchDisplayMode, self, ScriptCommandHandlerPtr(&mode));
      settings_.swatchDisplayMode = mode;
      return 0;
    }
    case 0xB2DFA1B3u:  // CID_SetAutoTrace
      (void)ForwardToEngine(kSendAutoTrace, from, ScriptCommandHandlerPtr(word));
      if (word != nullptr) RecordCommandFlag(id, static_cast<int32_t>(*word));
      return 0;
    case 0xB2DFA1B4u:  // CID_SetTraceVisibility
      if (word == nullptr) return 0;
      (void)ForwardToEngine(kSendTraceVisible, from, *word != 0 ? 1u : 0u);
      // The message carries 0 or 1 by value here, while auto trace above sends the word's address;
      // the two are not interchangeable.
      RecordCommandFlag(id, static_cast<int32_t>(*word));
      return 0;
    case 0xB2DFA1B5u: {  // CID_SetTraceScaleMode
      CBackdrop* backdrop = GetBackdrop();
      // Updates are held while the trace is made visible, then released before the scale mode is
      // sent. The two calls must stay paired, or the backdrop would remain suspended.
      if (backdrop != nullptr) backdrop->SuspendUpdate(1);
      (void)ForwardToEngine(kSendTraceVisible, from, 1);
      if (backdrop != nullptr) backdrop->SuspendUpdate(0);
      uint32_t mode = value;
      (void)ForwardToEngine(kSendTraceScaleMode, from, ScriptCommandHandlerPtr(&mode));
      (void)ForwardToEngine(kSendTraceFitted, self, 0);
      RecordCommandInt32(id, static_cast<int32_t>(value));
      return 0;
    }
    case 0xB2DFA1B6u:  // CID_SetTraceOpacityValue
      (void)ForwardToEngine(kSendTraceOpacity, self, ScriptCommandHandlerPtr(real));
      if (real != nullptr) RecordCommandReal(id, *real);
      return 0;
    case 0xB2DFA1B7u:  // CID_SetStencilsVisibility
      // The line comes first because the call below returns directly. A null word is not recorded
      // but is still passed on for SetStencilsVisibility to deal with.
      if (word != nullptr) RecordCommandFlag(id, static_cast<int32_t>(*word));
      return SetStencilsVisibility(*this, word);
    case 0xB2DFA1B8u:  // CID_RemoveSpecificStencil
      // This call is handed the script recorder itself, so no line is written in this case.
      return RemoveSpecificStencil(*this, static_cast<CFrisketWidget*>(parameters),
                                   ScriptRecorder());
    case 0xB2DFA1B9u:  // CID_CreateRulerAtPoint
      return CreateRulerAtPoint(static_cast<StencilRequest*>(parameters));
    case 0xB2DFA1BAu: {  // CID_StyleSetInterfaceTintWithCol
      // Recorded ahead of the message because the engine's answer is returned straight away. The
      // local copy gives the message an address to read.
      RecordCommandPixel(id, &value);
      uint32_t colour = value;
      return static_cast<uint32_t>(
          ForwardToEngine(kSendInterfaceTint, self, ScriptCommandHandlerPtr(&colour)));
    }
    case 0xB2DFA1BBu:  // CID_SetCursorStyle
      // The cursor commands from here to the precise cursor's opacity go to the application's
      // cursor hooks and are not written to the script.
      GetAppCursorHooks()->SetCursorStyle(value);
      return 0;
    case 0xB2DFA1BCu:  // CID_SetFadeToolCursor
      if (word != nullptr) GetAppCursorHooks()->SetFadeToolCursors(*word);
      return 0;
    case 0xB2DFA1BDu:  // CID_SetMagnifyPreciseCursor
      if (word != nullptr) GetAppCursorHooks()->SetMagnifyPreciseCursors(*word);
      return 0;
    case 0xB2DFA1BEu:  // CID_SetPreciseCursorOpacity
      GetAppCursorHooks()->SetPreciseCursorOpacity(static_cast<int32_t>(value));
      return 0;
    case 0xB2DFA1BFu:    // CID_SetPreciseMode
    case 0xB2DFA1C0u: {  // CID_SetInkServices
      if (word == nullptr) return 0;
      // The copy keeps the caller's word unchanged whatever the engine does with the address it is
      // given.
      uint32_t copy = *word;
      (void)ForwardToEngine(id == 0xB2DFA1BFu ? kSendPreciseMode : kSendInkServices, self,
                            ScriptCommandHandlerPtr(&copy));
      return 0;
    }
    case 0xB2DFA1CEu: {  // CID_SetSymmetryUIVisiblity
      constexpr PaneId kSymmetryControl = 151250;
      // Both a null pointer and a word of 0 mean hide. Showing gives the main backdrop as parent,
      // as mode 3 of the pane table does.
      if (word != nullptr && *word != 0) {
        (void)ShowPanelWithParameter(kSymmetryControl, 0, owner, 0,
                                     ScriptCommandHandlerPtr(GetBackdrop()));
        return 0;
      }
      // Hiding never makes the control only to close it.
      if (auto* pane = dynamic_cast<CKV3Pane*>(GetPanel(kSymmetryControl, nullptr, 0, nullptr)))
        (void)pane->Close(1, 1, 0);
      return 0;
    }
    case 0xB2DFA1D0u: {  // CID_AddLocalSwatch
      CKV3SwatchManager* swatches = GetUiDataManagers().GetSwatches();
      const auto* swatch = static_cast<const SwatchAddRequest*>(parameters);
      if (swatch == nullptr || swatches == nullptr) return 0;
      uint32_t added = 0;
      // The interface is told of the new swatch only after the manager has accepted it, since
      // `added` is filled by that call. A failed add is dropped silently and the command still
      // answers 0.
      if (swatches->AddSwatchInfo(1, swatch->colour, swatch->name.Copy(), 1, &added) == kStatusOk)
        (void)ForwardToUI(kSendLocalSwatchAdded, from, added);
      return 0;
    }
    case 0xB2DFA18Du: {  // CID_AddSpecificLayerToToolbox: -1 is the current layer
      int32_t layer = static_cast<int32_t>(value);
      if (layer == -1)
        (void)ForwardToEngineNoFlag(kSendCurrentLayer, self,
                                    ScriptCommandHandlerPtr(&layer));  // a property read
      // If the read above left the layer at -1 there is no layer to add, and this test skips it.
      if (CKV4Toolbox* toolbox = CKV4Toolbox::Get(); toolbox != nullptr && layer >= 0)
        (void)toolbox->AddLayer(static_cast<uint32_t>(layer));  // shows its own failure
      // The value as given is recorded, not the layer it was resolved to: a recorded -1 adds
      // whichever layer is current at playback.
      RecordCommandUInt32(id, value);
      return 0;
    }
    default:
      // An id found in no table or case gets the same answer as a success, so a caller cannot tell
      // the two apart by the result.
      return 0;
  }
}
