// What each "CID_" command takes as its parameter, and playback through that table: a value
// read from a script line runs a command only in the form the command declares, so a line of
// an integer kind can never become a pointer the handler reads through.
#include <algorithm>
#include <cmath>

#include "app/CKV3UIManager.h"
#include "engine/backbone/uihost/LayerValueRecord.h"
#include "engine/layers/commands/LayerMessages.h"

namespace {

using Form = ScriptParamForm;

constexpr uint32_t kFirstPlainCommand = 0xB2DFA041u;
constexpr uint32_t kLastPlainCommand = 0xB2DFA170u;
constexpr uint32_t kFirstScriptCommand = 0xB2DFA171u;
constexpr uint32_t kLastScriptCommand = 0xB2DFA1D7u;
constexpr uint32_t kSetLayerOpacity = 0xB2DFA182u;
constexpr uint32_t kSetSwatchDisplayMode = 0xB2DFA1B2u;
constexpr uint32_t kScriptCommandFormsSendLayerOpacity = 0xFF00100Eu;
constexpr uint32_t kScriptCommandFormsSendRenderCanvas = 0xFF001001u;

// One entry per id from 0xB2DFA171; kNone for the ids without an action (and those that take
// nothing), kNotFromLine for paths, set-up blocks, widgets, images and records with pointers.
constexpr Form kForms[] = {
    Form::kNotFromLine,  // 171 CID_UserLoadReferenceImage: a path
    Form::kNone,         // 172 CID_RemoveReferenceImage
    Form::kValue,        // 173 CID_TransformSpecificLayer
    Form::kValue,        // 174 CID_CloseSpecificLayerGroup
    Form::kValue,        // 175 CID_ToggleSpecificLayerGroupOpen
    Form::kValue,        // 176 CID_RevealSpecificLayer
    Form::kValue,        // 177 CID_DeleteSpecificLayer
    Form::kValue,        // 178 CID_ClearSpecificLayer
    Form::kValue,        // 179 CID_ExportSpecificLayerLayer
    Form::kValue,        // 17A CID_ExportSpecificLayerToChannels
    Form::kValue,        // 17B CID_CreateStencilFromSpecificLayer
    Form::kValue,        // 17C CID_MergeSpecificLayerDown
    Form::kValue,        // 17D CID_MergeSpecificGroup
    Form::kValue,        // 17E CID_DuplicateSpecificLayer
    Form::kLayerTwoOp,   // 17F CID_DuplicateLayerWithLayerOp
    Form::kValue,        // 180 CID_LayerPaperSettingsForLayer
    Form::kValue,        // 181 CID_SelectSpecificLayer
    Form::kLayerProp,    // 182 CID_SetSpecificLayerOpacity: replayed as the opacity itself
    Form::kValue,        // 183 CID_SetSpecificLayerName
    Form::kLayerProp,    // 184 CID_ToggleSpecificLayerVisible
    Form::kLayerProp,    // 185 CID_ToggleSpecificLayerLocked
    Form::kValue,        // 186 CID_RasteriseSpecificLayer
    Form::kLayerTwoOp,   // 187 CID_SetSpecificLayerBlend
    Form::kLayerTwoOp,   // 188 CID_SetSpecificLayerBumpBlend
    Form::kLayerTwoOp,   // 189 CID_MoveSpecificLayer
    Form::kLayerProp,    // 18A CID_SetSpecificLayerPaintLocked
    Form::kLayerProp,    // 18B CID_SetSpecificLayerPosLocked
    Form::kLayerProp,    // 18C CID_SetSpecificLayerLockAll
    Form::kValue,        // 18D CID_AddSpecificLayerToToolbox
    Form::kValue,        // 18E CID_ToolSelect
    Form::kRealPointer,  // 18F CID_SetSpecificToolSize
    Form::kRealPointer,  // 190 CID_SetSpecificToolPressure
    Form::kValue,        // 191 CID_SetLanguage
    Form::kRealPointer,  // 192 CID_CanvasSetZoomLevel
    Form::kValue,        // 193 CID_SetCanvasColour
    Form::kWordPointer,  // 194 CID_SetCanvasLightingState
    Form::kNotFromLine,  // 195 CID_ShowCanvasGrainPicker
    Form::kValue,        // 196 CID_AddCanvasPresetForCategory
    Form::kNotFromLine,  // 197 CID_LoadSpecificFile: a path
    Form::kValue,        // 198 CID_ShowSavePrompt: a mode
    Form::kNotFromLine,  // 199 CID_ShowStringPrompt
    Form::kNotFromLine,  // 19A CID_ShowMLStringPrompt
    Form::kWordPointer,  // 19B CID_SetClearCanvas
    Form::kNone,         // 19C (no command)
    Form::kNotFromLine,  // 19D CID_ShowYesNoDialog
    Form::kNotFromLine,  // 19E CID_ShowAssignShortcutDialog
    Form::kNotFromLine,  // 19F CID_ShowShadowEditDialog
    Form::kNotFromLine,  // 1A0 CID_ShowPreciseColourPickerForItem
    Form::kRealPointer,  // 1A1 CID_SetGlobalPanelScale
    Form::kRealPointer,  // 1A2 CID_SetGlobalPanelRotation
    Form::kNone,         // 1A3 CID_PromptForAutoUpdate
    Form::kNotFromLine,  // 1A4 CID_ShowDropDialog
    Form::kValue,        // 1A5 CID_SetPanelSoloMode
    Form::kNotFromLine,  // 1A6 CID_ShowGradientEditor
    Form::kNotFromLine,  // 1A7 CID_ShowPointInput
    Form::kNotFromLine,  // 1A8 CID_ShowAddItemToCategory
    Form::kNotFromLine,  // 1A9 CID_ShowFontPicker
    Form::kNone,         // 1AA CID_ShowLitePanel
    Form::kNotFromLine,  // 1AB esCID_ShowEULA
    Form::kValue,        // 1AC CID_ColourPickerSetMode
    Form::kRealPointer,  // 1AD CID_SetMetallicValue
    Form::kNotFromLine,  // 1AE CID_ActivateCustomPickerFromImage
    Form::kWordPointer,  // 1AF CID_SetRealBlendState
    Form::kNotFromLine,  // 1B0 CID_TriggerFloatingColour
    Form::kNotFromLine,  // 1B1 esCID_CreateCustomPickerForCategory
    Form::kNotFromLine,  // 1B2 CID_SetSwatchDisplayMode: never replayed
    Form::kWordPointer,  // 1B3 CID_SetAutoTrace
    Form::kWordPointer,  // 1B4 CID_SetTraceVisibility
    Form::kValue,        // 1B5 CID_SetTraceScaleMode
    Form::kRealPointer,  // 1B6 CID_SetTraceOpacityValue
    Form::kWordPointer,  // 1B7 CID_SetStencilsVisibility
    Form::kNotFromLine,  // 1B8 CID_RemoveSpecificStencil: a widget
    Form::kNotFromLine,  // 1B9 CID_CreateRulerAtPoint: a request
    Form::kValue,        // 1BA CID_StyleSetInterfaceTintWithCol
    Form::kValue,        // 1BB CID_SetCursorStyle
    Form::kWordPointer,  // 1BC CID_SetFadeToolCursor
    Form::kWordPointer,  // 1BD CID_SetMagnifyPreciseCursor
    Form::kValue,        // 1BE CID_SetPreciseCursorOpacity
    Form::kWordPointer,  // 1BF CID_SetPreciseMode
    Form::kWordPointer,  // 1C0 CID_SetInkServices
    Form::kNotFromLine,  // 1C1 CID_GetCustomPresetIcon
    Form::kNotFromLine,  // 1C2 CID_CreateStickerSheetForGroup
    Form::kNotFromLine,  // 1C3 CID_InstallPackageFileFromData: a path
    Form::kNotFromLine,  // 1C4 CID_ShowScriptNoteEditor
    Form::kNotFromLine,  // 1C5 CID_ShowScriptHighlightEditor
    Form::kNone,         // 1C6 CID_ShowGradientCollection
    Form::kNone,         // 1C7 CID_ShowPatternPane
    Form::kNone,         // 1C8 CID_ShowSampleCollectionPane
    Form::kWordPointer,  // 1C9 CID_SetSymmetryState
    Form::kNone,         // 1CA (no command)
    Form::kRealPointer,  // 1CB CID_SetSymmetryAngle
    Form::kWordPointer,  // 1CC CID_SetSymmetryAxes: a count
    Form::kNone,         // 1CD CID_SetSymmetryCenter
    Form::kWordPointer,  // 1CE CID_SetSymmetryUIVisiblity
    Form::kWordPointer,  // 1CF CID_SetSymmetryAxisDrag
    Form::kNotFromLine,  // 1D0 CID_AddLocalSwatch: a record with a name
    Form::kWordPointer,  // 1D1 CID_GridSetVisibility
    Form::kWordPointer,  // 1D2 CID_GridSetSnap
    Form::kRealPointer,  // 1D3 CID_GridSetOpacity
    Form::kWordPointer,  // 1D4 CID_GridSetColour
    Form::kWordPointer,  // 1D5 CID_GridSetSpacing
    Form::kWordPointer,  // 1D6 CID_GridSetCenter
    Form::kNotFromLine,  // 1D7 CID_GridSetDivisions: a pair
};
static_assert(std::size(kForms) == kLastScriptCommand - kFirstScriptCommand + 1);

template <class T>
uint64_t ScriptCommandFormsPtr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

}  // namespace

ScriptParamForm CKV3UIManager::ScriptCommandForm(uint32_t id) {
  const uint32_t index = id - kFirstScriptCommand;  // ids below wrap far past the table
  return index < std::size(kForms) ? kForms[index] : Form::kNone;
}

uint32_t CKV3UIManager::ExecuteScriptCommand(uint32_t id, const ScriptParameter& parameter) {
  // A recorded menu command runs as the user's choice would; a line that gave it a value
  // names something else.
  if (id >= kFirstPlainCommand && id <= kLastPlainCommand)
    return parameter.form == Form::kNone ? HandleUserCommand(id, nullptr) : 0;
  const Form form = ScriptCommandForm(id);
  if (id < kFirstScriptCommand || id > kLastScriptCommand) return 0;
  if (form == Form::kNotFromLine || parameter.form != form || id == kSetSwatchDisplayMode) return 0;
  const bool realForm = form == Form::kRealPointer || form == Form::kLayerProp;
  if (realForm && !std::isfinite(parameter.real)) return kStatusBadParameter;

  uint32_t word = parameter.value;
  float real = parameter.real;
  LayerValueRecord record;
  record.layerIndex = parameter.value;
  void* sent = nullptr;
  switch (form) {
    case Form::kValue:
      sent = reinterpret_cast<void*>(static_cast<uintptr_t>(parameter.value));
      break;
    case Form::kWordPointer:
      sent = &word;
      break;
    case Form::kRealPointer:
      sent = &real;
      break;
    case Form::kLayerTwoOp:
      record.SetUInt(parameter.second);
      sent = &record;
      break;
    case Form::kLayerProp:
      record.SetReal(parameter.real);
      sent = &record;
      break;
    case Form::kNone:
    case Form::kNotFromLine:
      break;
  }
  uint32_t result = 0;
  if (id == kSetLayerOpacity) {
    // A recorded opacity is the value the user typed, set as it stands.
    LayerProp prop;
    prop.index = static_cast<int32_t>(parameter.value);
    prop.number = std::clamp(parameter.real, 0.0f, 1.0f);
    result = static_cast<uint32_t>(ForwardToEngine(kScriptCommandFormsSendLayerOpacity,
                                                   ScriptCommandFormsPtr(this),
                                                   ScriptCommandFormsPtr(&prop)));
  } else {
    result = HandleScriptCommand(id, sent, nullptr);
  }
  if (result == 0)
    (void)ForwardToEngine(kScriptCommandFormsSendRenderCanvas, ScriptCommandFormsPtr(this),
                          1);  // the main view
  return result;
}
