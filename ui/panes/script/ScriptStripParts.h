#pragma once
// What the record strip and the playback strip share: their ids, their default place beside
// the main window, the pulsing indicator, the status text that shrinks into the strip, and the
// tint of their controls and indicator.
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CCanvasHighlightOverlayManager;
class CKV2Control;
class CTxWidget;
class CWidget;
struct WidgetLayout;

namespace strip_ids {
inline constexpr uint32_t kRecordStrip = 129700;
inline constexpr uint32_t kRecorder = 129750;
inline constexpr uint32_t kPlayer = 129800;
inline constexpr uint32_t kPlaybackStrip = 129850;
inline constexpr uint32_t kSaver = 129900;
inline constexpr uint32_t kBackdrop = 129701;
inline constexpr uint32_t kRecordButton = 129710;
inline constexpr uint32_t kStopButton = 129711;
inline constexpr uint32_t kWaitNoteButton = 129712;
inline constexpr uint32_t kNoteButton = 129713;
inline constexpr uint32_t kHighlightButton = 129714;
inline constexpr uint32_t kDismissHighlightButton = 129715;
inline constexpr uint32_t kIndicator = 129720;
inline constexpr uint32_t kStatus = 129721;
// A highlight on the canvas that stays: one fading out after its dismissal no longer counts.
bool HighlightShown(const CCanvasHighlightOverlayManager* overlay);

// The icon child of a push button, and the pooled list its images come from.
inline constexpr uint32_t kIconChild = 130303;
inline constexpr uint32_t kIconList = 120099;
inline constexpr uint32_t kRecordIcon = 120093;
inline constexpr uint32_t kStopIcon = 120094;
inline constexpr uint32_t kPlayIcon = 120095;
inline constexpr uint32_t kPauseIcon = 120096;
inline constexpr uint32_t kResumeIcon = 120097;
inline constexpr uint32_t kRed = 0xFFFF0000u;
inline constexpr uint32_t kBlack = 0xFF000000u;
// The indicator's colour when the tint has too little colour or light to show.
inline constexpr uint32_t kPaleIndicator = 0xFFD0D0D0u;
// Status texts.
inline constexpr uint32_t kTextIdle = 3000000607u;
inline constexpr uint32_t kTextRecording = 3000000608u;
inline constexpr uint32_t kTextPlaying = 3000000610u;
inline constexpr uint32_t kTextRecordingPaused = 3000000613u;
inline constexpr uint32_t kPauseButton = 129851;
inline constexpr uint32_t kProgress = 129853;
inline constexpr uint32_t kPlaybackStop = 129854;
inline constexpr uint32_t kSkipButton = 129855;
inline constexpr uint32_t kCountdown = 129857;
inline constexpr uint32_t kPlayCaption = 120095;
inline constexpr uint32_t kStopCaption = 3000000617u;
inline constexpr uint32_t kDoneCaption = 3000000586u;
inline constexpr uint32_t kTextNotPlaying = 3000000609u;
inline constexpr uint32_t kTextPlaybackPaused = 3000000611u;
inline constexpr uint32_t kTextWaiting = 3000000614u;
// Messages.
inline constexpr uint32_t kMsgScriptState = 0xFF001166u;
inline constexpr uint32_t kMsgCloseNotes = 0xFF001168u;
inline constexpr uint32_t kMsgLongWait = 0xFF001169u;
inline constexpr uint32_t kMsgPressOutside = 0xFF0010CEu;
inline constexpr uint32_t kMsgSound = 0xFF00001Fu;
// Commands the strips run.
inline constexpr uint32_t kCmdRecordScript = 0xB2DFA14Bu;
inline constexpr uint32_t kCmdShowNoteEditor = 0xB2DFA1C4u;
inline constexpr uint32_t kCmdShowHighlightEditor = 0xB2DFA1C5u;
// The opening parameter of a saver opened from the strip's close box.
inline constexpr uint32_t kFromCloseBox = 200011;
}  // namespace strip_ids

namespace strip_parts {

// The strip's top-left 10 pixels right of and 40 below the main window's (placement area 4
// places the centre): always answered (2).
uint32_t DefaultStripPlacement(int32_t width, int32_t height, WidgetLayout& layout,
                               uint32_t& areaMode);

// The indicator's track (attachment 0): 0 to 200 over 1000 ms, back and forth, in 200 steps.
void AttachPulseTrack(CWidget* indicator);
// Pulsing makes the track new (so it starts from 0) and polls it every heartbeat; stopped takes
// the heartbeat away and hides the indicator.
void StartPulse(CWidget* indicator);
void StopPulse(CWidget* indicator);
bool IsPulsing(const CWidget* indicator);
// The track's value (its end once it has stopped), rounded half away from zero, as opacity.
gCStatus PulseIndicatorHeartbeat(void* context, CWidget* widget);

// The status text at 14 points, shrunk a point at a time (at most six times, never below 9)
// while wider than `room`, with its vertical place by the size reached.
void FitStatusText(CTxWidget* label, const gCString& text, int32_t room);

// Every control takes the colour; the indicator takes it too unless its saturation or its
// lightness is at most 0.2, when it is pale grey instead.
void TintStrip(const gCArray<CKV2Control*>& controls, CWidget* indicator, uint32_t colour);
uint32_t IndicatorColourFor(uint32_t colour);

// A highlight on the canvas that stays: one fading out after its dismissal no longer counts.
bool HighlightShown(const CCanvasHighlightOverlayManager* overlay);

// The icon child of a push button shows the frame of its list whose image has the id, in
// the colour; a list without that image leaves the icon alone.
void ShowIcon(CWidget* button, uint32_t imageId, uint32_t colour, uint32_t redraw);

}  // namespace strip_parts
