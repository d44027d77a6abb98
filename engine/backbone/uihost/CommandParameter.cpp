// The one table of what each command takes as its parameter, and the checked send every
// sender goes through.
#include "engine/backbone/uihost/CommandParameter.h"

#include <iterator>

#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCStatus.h"

namespace {

using ParamForm = CommandParamForm;

constexpr uint32_t kFirstScriptCommand = 0xB2DFA171u;
constexpr uint32_t kLastScriptCommand = 0xB2DFA1D7u;
constexpr uint32_t kFirstStreamCommand = 0xB2DFA1D9u;
constexpr uint32_t kLastStreamCommand = 0xB2DFA1DFu;

// One entry per id from 0xB2DFA171, as the senders send it; kNone for the ids without an
// action (and those that take nothing), kNotFromLine for paths, set-up blocks, widgets, images
// and records with pointers.
constexpr ParamForm kForms[] = {
    ParamForm::kNotFromLine,  // 171 CID_UserLoadReferenceImage: a path
    ParamForm::kNone,         // 172 CID_RemoveReferenceImage
    ParamForm::kValue,        // 173 CID_TransformSpecificLayer
    ParamForm::kValue,        // 174 CID_CloseSpecificLayerGroup
    ParamForm::kValue,        // 175 CID_ToggleSpecificLayerGroupOpen
    ParamForm::kValue,        // 176 CID_RevealSpecificLayer
    ParamForm::kValue,        // 177 CID_DeleteSpecificLayer
    ParamForm::kValue,        // 178 CID_ClearSpecificLayer
    ParamForm::kValue,        // 179 CID_ExportSpecificLayerLayer
    ParamForm::kValue,        // 17A CID_ExportSpecificLayerToChannels
    ParamForm::kValue,        // 17B CID_CreateStencilFromSpecificLayer
    ParamForm::kValue,        // 17C CID_MergeSpecificLayerDown
    ParamForm::kValue,        // 17D CID_MergeSpecificGroup
    ParamForm::kValue,        // 17E CID_DuplicateSpecificLayer
    ParamForm::kLayerTwoOp,   // 17F CID_DuplicateLayerWithLayerOp
    ParamForm::kValue,        // 180 CID_LayerPaperSettingsForLayer
    ParamForm::kValue,        // 181 CID_SelectSpecificLayer
    ParamForm::kValue,        // 182 CID_SetSpecificLayerOpacity: the layer whose prompt opens
    ParamForm::kValue,        // 183 CID_SetSpecificLayerName
    ParamForm::kLayerProp,    // 184 CID_ToggleSpecificLayerVisible
    ParamForm::kLayerProp,    // 185 CID_ToggleSpecificLayerLocked
    ParamForm::kValue,        // 186 CID_RasteriseSpecificLayer
    ParamForm::kLayerTwoOp,   // 187 CID_SetSpecificLayerBlend
    ParamForm::kLayerTwoOp,   // 188 CID_SetSpecificLayerBumpBlend
    ParamForm::kLayerTwoOp,   // 189 CID_MoveSpecificLayer
    ParamForm::kLayerProp,    // 18A CID_SetSpecificLayerPaintLocked
    ParamForm::kLayerProp,    // 18B CID_SetSpecificLayerPosLocked
    ParamForm::kLayerProp,    // 18C CID_SetSpecificLayerLockAll
    ParamForm::kValue,        // 18D CID_AddSpecificLayerToToolbox
    ParamForm::kValue,        // 18E CID_ToolSelect
    ParamForm::kRealPointer,  // 18F CID_SetSpecificToolSize
    ParamForm::kRealPointer,  // 190 CID_SetSpecificToolPressure
    ParamForm::kValue,        // 191 CID_SetLanguage
    ParamForm::kRealPointer,  // 192 CID_CanvasSetZoomLevel
    ParamForm::kValue,        // 193 CID_SetCanvasColour
    ParamForm::kWordPointer,  // 194 CID_SetCanvasLightingState
    ParamForm::kNotFromLine,  // 195 CID_ShowCanvasGrainPicker
    ParamForm::kValue,        // 196 CID_AddCanvasPresetForCategory
    ParamForm::kNotFromLine,  // 197 CID_LoadSpecificFile: a path
    ParamForm::kValue,        // 198 CID_ShowSavePrompt: a mode
    ParamForm::kNotFromLine,  // 199 CID_ShowStringPrompt
    ParamForm::kNotFromLine,  // 19A CID_ShowMLStringPrompt
    ParamForm::kWordPointer,  // 19B CID_SetClearCanvas
    ParamForm::kNone,         // 19C (no command)
    ParamForm::kNotFromLine,  // 19D CID_ShowYesNoDialog
    ParamForm::kNotFromLine,  // 19E CID_ShowAssignShortcutDialog
    ParamForm::kNotFromLine,  // 19F CID_ShowShadowEditDialog
    ParamForm::kNotFromLine,  // 1A0 CID_ShowPreciseColourPickerForItem
    ParamForm::kRealPointer,  // 1A1 CID_SetGlobalPanelScale
    ParamForm::kRealPointer,  // 1A2 CID_SetGlobalPanelRotation
    ParamForm::kNone,         // 1A3 CID_PromptForAutoUpdate
    ParamForm::kNotFromLine,  // 1A4 CID_ShowDropDialog
    ParamForm::kValue,        // 1A5 CID_SetPanelSoloMode
    ParamForm::kNotFromLine,  // 1A6 CID_ShowGradientEditor
    ParamForm::kNotFromLine,  // 1A7 CID_ShowPointInput
    ParamForm::kNotFromLine,  // 1A8 CID_ShowAddItemToCategory
    ParamForm::kNotFromLine,  // 1A9 CID_ShowFontPicker
    ParamForm::kNone,         // 1AA CID_ShowLitePanel
    ParamForm::kNotFromLine,  // 1AB esCID_ShowEULA
    ParamForm::kValue,        // 1AC CID_ColourPickerSetMode
    ParamForm::kRealPointer,  // 1AD CID_SetMetallicValue
    ParamForm::kNotFromLine,  // 1AE CID_ActivateCustomPickerFromImage
    ParamForm::kWordPointer,  // 1AF CID_SetRealBlendState
    ParamForm::kNotFromLine,  // 1B0 CID_TriggerFloatingColour
    ParamForm::kNotFromLine,  // 1B1 esCID_CreateCustomPickerForCategory
    ParamForm::kWordPointer,  // 1B2 CID_SetSwatchDisplayMode
    ParamForm::kWordPointer,  // 1B3 CID_SetAutoTrace
    ParamForm::kWordPointer,  // 1B4 CID_SetTraceVisibility
    ParamForm::kValue,        // 1B5 CID_SetTraceScaleMode
    ParamForm::kRealPointer,  // 1B6 CID_SetTraceOpacityValue
    ParamForm::kWordPointer,  // 1B7 CID_SetStencilsVisibility
    ParamForm::kNotFromLine,  // 1B8 CID_RemoveSpecificStencil: a widget
    ParamForm::kNotFromLine,  // 1B9 CID_CreateRulerAtPoint: a request
    ParamForm::kValue,        // 1BA CID_StyleSetInterfaceTintWithCol
    ParamForm::kValue,        // 1BB CID_SetCursorStyle
    ParamForm::kWordPointer,  // 1BC CID_SetFadeToolCursor
    ParamForm::kWordPointer,  // 1BD CID_SetMagnifyPreciseCursor
    ParamForm::kValue,        // 1BE CID_SetPreciseCursorOpacity
    ParamForm::kWordPointer,  // 1BF CID_SetPreciseMode
    ParamForm::kWordPointer,  // 1C0 CID_SetInkServices
    ParamForm::kNotFromLine,  // 1C1 CID_GetCustomPresetIcon
    ParamForm::kValue,        // 1C2 CID_CreateStickerSheetForGroup: the group shown
    ParamForm::kNotFromLine,  // 1C3 CID_InstallPackageFileFromData: a path
    ParamForm::kNotFromLine,  // 1C4 CID_ShowScriptNoteEditor
    ParamForm::kNotFromLine,  // 1C5 CID_ShowScriptHighlightEditor
    ParamForm::kNone,         // 1C6 CID_ShowGradientCollection
    ParamForm::kNone,         // 1C7 CID_ShowPatternPane
    ParamForm::kNone,         // 1C8 CID_ShowSampleCollectionPane
    ParamForm::kWordPointer,  // 1C9 CID_SetSymmetryState
    ParamForm::kNone,         // 1CA (no command)
    ParamForm::kRealPointer,  // 1CB CID_SetSymmetryAngle
    ParamForm::kWordPointer,  // 1CC CID_SetSymmetryAxes: a count
    ParamForm::kNone,         // 1CD CID_SetSymmetryCenter
    ParamForm::kWordPointer,  // 1CE CID_SetSymmetryUIVisiblity
    ParamForm::kWordPointer,  // 1CF CID_SetSymmetryAxisDrag
    ParamForm::kNotFromLine,  // 1D0 CID_AddLocalSwatch: a record with a name
    ParamForm::kWordPointer,  // 1D1 CID_GridSetVisibility
    ParamForm::kWordPointer,  // 1D2 CID_GridSetSnap
    ParamForm::kRealPointer,  // 1D3 CID_GridSetOpacity
    ParamForm::kWordPointer,  // 1D4 CID_GridSetColour
    ParamForm::kWordPointer,  // 1D5 CID_GridSetSpacing
    ParamForm::kWordPointer,  // 1D6 CID_GridSetCenter
    ParamForm::kNotFromLine,  // 1D7 CID_GridSetDivisions: a pair
};
static_assert(std::size(kForms) == kLastScriptCommand - kFirstScriptCommand + 1);

}  // namespace

CommandParamForm CommandParameterForm(uint32_t id) {
  const uint32_t index = id - kFirstScriptCommand;  // ids below wrap far past the table
  if (index < std::size(kForms)) return kForms[index];
  // The stream commands take the stream, request or path their row names.
  if (id >= kFirstStreamCommand && id <= kLastStreamCommand) return ParamForm::kNotFromLine;
  return ParamForm::kNone;
}

CommandParameter CommandParameter::Value(int32_t value) {
  CommandParameter p(ParamForm::kValue);
  p.pointer_ = CommandValue(value);
  return p;
}

CommandParameter CommandParameter::Word(uint32_t word) {
  CommandParameter p(ParamForm::kWordPointer);
  p.toggle_ = false;
  p.word_ = word;
  return p;
}

CommandParameter CommandParameter::Real(float real) {
  CommandParameter p(ParamForm::kRealPointer);
  p.real_ = real;
  return p;
}

CommandParameter CommandParameter::LayerTwoOp(int32_t layer, uint32_t second) {
  CommandParameter p(ParamForm::kLayerTwoOp);
  p.record_.layerIndex = static_cast<uint32_t>(layer);
  p.record_.SetUInt(second);
  return p;
}

CommandParameter CommandParameter::LayerProp(int32_t layer, float real) {
  CommandParameter p(ParamForm::kLayerProp);
  p.record_.layerIndex = static_cast<uint32_t>(layer);
  p.record_.SetReal(real);
  return p;
}

CommandParameter CommandParameter::Record(void* record) {
  CommandParameter p(ParamForm::kNotFromLine);
  p.pointer_ = record;
  return p;
}

void* CommandParameter::Pointer() const {
  switch (form_) {
    case ParamForm::kWordPointer:
      return toggle_ ? nullptr : &word_;
    case ParamForm::kRealPointer:
      return &real_;
    case ParamForm::kLayerTwoOp:
    case ParamForm::kLayerProp:
      return &record_;
    default:
      return pointer_;
  }
}

bool CommandParameter::Fits(uint32_t id) const {
  const ParamForm wanted = CommandParameterForm(id);
  if (form_ == wanted) return true;
  // No record is no parameter, for the commands that take a record or nothing.
  const bool nothing =
      form_ == ParamForm::kNone || (form_ == ParamForm::kNotFromLine && pointer_ == nullptr);
  return nothing && (wanted == ParamForm::kNone || wanted == ParamForm::kNotFromLine);
}

uint32_t SendCommand(uint32_t id, const CommandParameter& parameter, gCCmdTarget* sender) {
  if (!parameter.Fits(id)) return kStatusBadParameter;
  UiHost* host = GetUiHost();
  return host != nullptr ? host->HandleCommand(id, parameter.Pointer(), sender) : 0u;
}
