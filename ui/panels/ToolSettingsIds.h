/*
 * Gives the panel's header and row code one set of numbers for finding widgets, loading row
 * templates, reading texts and talking to the engine. A property's id does several jobs in that
 * code: it is the control's id, the slider's label text and the key under which the engine is
 * asked for a value. Text and property ids above 3000000000 exceed the signed 32-bit limit of
 * 2147483647, so these numbers must stay unsigned.
 */
#pragma once
#include <cstdint>

// Widget, resource, text and message numbers of the tool settings panel.
namespace tool_settings_ids {
inline constexpr uint32_t kPane = 150200u;
inline constexpr uint32_t kStateTag = 0xFF003E86u;
inline constexpr uint32_t kNotice = 150201u;
inline constexpr uint32_t kHeader = 150203u;
inline constexpr uint32_t kHeaderIcon = 150204u;
inline constexpr uint32_t kHeaderTitle = 150205u;
// An image id, not a widget: it is drawn as a nine-slice frame under the icon.
inline constexpr uint32_t kHeaderFrame = 130046u;
inline constexpr uint32_t kNoPresetText = 3000000669u;
// Row templates by control.
inline constexpr uint32_t kSliderRow = 150320u;
inline constexpr uint32_t kToggleRow = 150300u;
// Shared by action rows and font rows, which differ in the control attached to it.
inline constexpr uint32_t kButtonRow = 130300u;
inline constexpr uint32_t kChoiceRow = 130400u;
inline constexpr uint32_t kPopupRow = 130425u;
inline constexpr uint32_t kFontSizeRow = 130560u;
inline constexpr uint32_t kSheetRow = 130570u;
inline constexpr uint32_t kGradientRow = 150240u;
inline constexpr uint32_t kPatternRow = 150820u;
inline constexpr uint32_t kTabRow = 150810u;
// Properties and clicks the panel treats apart.
inline constexpr uint32_t kPropScale = 3000000147u;
inline constexpr uint32_t kClickShadow = 3000000099u;
inline constexpr uint32_t kClickSprayVariants = 3000000098u;
inline constexpr uint32_t kClickFont = 3000000084u;
inline constexpr uint32_t kClickReset = 3000000065u;
// This and the next id mark the rows filled by RefreshFillControls() instead of by a property
// value.
inline constexpr uint32_t kFillGradient = 150153u;
inline constexpr uint32_t kFillPattern = 150166u;
// A tool id as GetToolId() answers it, not a command.
inline constexpr uint32_t kFillTool = 4921u;
inline constexpr uint32_t kSprayTool = 4920u;
// Commands.
inline constexpr uint32_t kCmdShadowEdit = 0xB2DFA19Fu;     // "CID_ShowShadowEditDialog"
inline constexpr uint32_t kCmdSprayVariants = 0xB2DFA0ACu;  // "Toggle Spray Variant Pane"
inline constexpr uint32_t kCmdFontPicker = 0xB2DFA1A9u;     // "CID_ShowFontPicker"
inline constexpr uint32_t kCmdResetTool = 0xB2DFA06Eu;      // "Reset Current Tool"
// Messages.
inline constexpr uint32_t kMsgToolSelected = 0xFF000034u;
// Yields the tool's number, while kMsgCurrentTool yields the tool object.
inline constexpr uint32_t kMsgCurrentToolId = 0xFF000036u;
inline constexpr uint32_t kMsgPatternFirst = 0xFF001044u;
inline constexpr uint32_t kMsgPatternLast = 0xFF001047u;
inline constexpr uint32_t kMsgStrokeFinished = 0xFF001056u;
// Fills an array with property records that the asker must delete.
inline constexpr uint32_t kMsgPropertyList = 0xFF001071u;
// An answer of 0 means the value was filled in.
inline constexpr uint32_t kMsgProperty = 0xFF001072u;
inline constexpr uint32_t kMsgListChanged = 0xFF001074u;
inline constexpr uint32_t kMsgListAltered = 0xFF001075u;
inline constexpr uint32_t kMsgSheetsChanged = 0xFF0010FAu;
inline constexpr uint32_t kMsgCurrentTool = 0xFF001101u;
inline constexpr uint32_t kMsgSettingsRestored = 0xFF001102u;
inline constexpr uint32_t kMsgPresetApplied = 0xFF001112u;
inline constexpr uint32_t kMsgShadow = 0xFF001150u;
inline constexpr uint32_t kMsgShadowEdited = 0xFF001151u;
inline constexpr uint32_t kMsgColourChanged = 0xFF001172u;
inline constexpr uint32_t kMsgGradientChanged = 0xFF00117Eu;
inline constexpr uint32_t kMsgCurrentGradient = 0xFF00117Fu;
inline constexpr uint32_t kMsgPatternChanged = 0xFF001181u;
inline constexpr uint32_t kMsgFillPattern = 0xFF001182u;
inline constexpr uint32_t kMsgPaintingOpened = 0xFF0011B9u;
inline constexpr uint32_t kMsgTint = 0xFF001122u;
}  // namespace tool_settings_ids
