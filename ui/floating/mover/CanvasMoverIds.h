/*
 * Names the numbers by which the canvas mover finds its widgets and texts, runs commands and
 * exchanges messages with the engine. The pane looks its widgets up by these ids while it builds,
 * and later picks the action for a press or click by the same id. The engine messages carry a
 * pointer to their value, which the receiver reads or fills in.
 */
#pragma once
#include <cstdint>

namespace mover_ids {
inline constexpr uint32_t kPane = 128000;
inline constexpr uint32_t kBackground = 128001;
inline constexpr uint32_t kClose = 128012;
// The pane loops from kZoomHandle to kZoomOut, so these four must stay consecutive.
inline constexpr uint32_t kZoomHandle = 128021;
inline constexpr uint32_t kZoomIn = 128022;
inline constexpr uint32_t kPanHandle = 128023;
inline constexpr uint32_t kZoomOut = 128024;
inline constexpr uint32_t kDial = 128037;
inline constexpr uint32_t kZoomBox = 128040;
inline constexpr uint32_t kZoomText = 128041;
inline constexpr uint32_t kRotation = 128045;
// Consecutive and in this order: the offset from kTurn90 indexes the pane's tables of angles and
// turns.
inline constexpr uint32_t kTurn90 = 128050;
inline constexpr uint32_t kTurn180 = 128051;
inline constexpr uint32_t kTurn270 = 128052;
inline constexpr uint32_t kTurn0 = 128053;
inline constexpr uint32_t kPanelTag = 0xFF003E9Au;
inline constexpr uint32_t kLabelFont = 100200;
// Texts: the zoom prompt's text is string 128040.
inline constexpr uint32_t kZoomPromptText = 128040;
inline constexpr uint32_t kPercentText = 3000000272u;
inline constexpr uint32_t kDegreesText = 3000000273u;
inline constexpr uint32_t kAnglePromptText = 3000000425u;
inline constexpr uint32_t kTurnLabelText = 3000000426u;
// Commands.
inline constexpr uint32_t kCmdShowMover = 0xB2DFA0BCu;  // "Show Canvas Mover"
inline constexpr uint32_t kCmdZoomIn = 0xB2DFA08Fu;
inline constexpr uint32_t kCmdZoomOut = 0xB2DFA090u;
inline constexpr uint32_t kCmdResetScale = 0xB2DFA091u;
inline constexpr uint32_t kCmdResetPosition = 0xB2DFA093u;
inline constexpr uint32_t kCmdStringPrompt = 0xB2DFA199u;
inline constexpr uint32_t kCmdSymmetryUi = 0xB2DFA1CEu;  // "CID_SetSymmetryUIVisiblity"
// The prompt record that says which readout asked.
inline constexpr uint32_t kPromptKey = 0xB2DFA1EDu;
// Messages.
inline constexpr uint32_t kMsgZoom = 0xFF001067u;
// Carries a float in turns, where 0.25 is 90 degrees.
inline constexpr uint32_t kMsgRotation = 0xFF001068u;
inline constexpr uint32_t kMsgPan = 0xFF001069u;
inline constexpr uint32_t kMsgFitted = 0xFF00106Fu;
inline constexpr uint32_t kMsgNewPainting = 0xFF000002u;
// Sent with 0 before a view change and 1 after it; each 0 needs its 1.
inline constexpr uint32_t kMsgViewBracket = 0xFF00109Au;
inline constexpr uint32_t kMsgPromptText = 0xFF00105Fu;
inline constexpr uint32_t kMsgGetCanvas = 0xFF001135u;
// Colours.
inline constexpr uint32_t kRestGrey = 0xFFEBEBEBu;
inline constexpr uint32_t kPlainTint = 0xFFD0D0D0u;
}  // namespace mover_ids
