/*
 * Runs the strip shown during playback: pause and stop buttons, status text, a progress percentage
 * and a skip button with a countdown for long waits. Script messages reach OnWidgetEvent, which
 * passes states to UpdateState and wait lengths to StartWaitCountdown, while button clicks go on
 * to the script manager. Between messages, heartbeat callbacks refresh the percentage and the
 * countdown, paced by timers attached to the widgets. Both the end of the script and the stop
 * button restore the playback settings and close the strip.
 */
#include "ui/panes/script/CKV3PlaybackControls.h"

#include <cmath>

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "ui/controls/CKV2Button.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/panes/detail/DialogSupport.h"
#include "ui/panes/script/NotePaneSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace {

// Used as both the attachment slot of the countdown's timer and the user data slot of its seconds,
// on the countdown's parent widget.
constexpr uint32_t kCountdownSlot = 6;
constexpr uint32_t kProgressEveryMs = 400;
constexpr uint32_t kCountdownEveryMs = 1000;
// The broadcasts of a press that lands outside a modal pane: left, middle, right.
constexpr uint32_t kPressOutsideFirst = 0xF0000005u;
constexpr uint32_t kPressOutsideLast = 0xF0000007u;

// What the strip shows for one script state; UpdateState applies it.
struct PlaybackStateRow {
  uint32_t icon;
  uint32_t text;
  int32_t pulse;  // 1 pulsing, 0 stopped, -1 unchanged
};

// The icon shows what a press will do, not what is happening: a paused script gets the play icon.
// States without a row of their own read as not playing but leave the pulse as it is. The ended
// state is dealt with in UpdateState before this is called.
PlaybackStateRow PlaybackStateFor(uint32_t state) {
  switch (state) {
    case kScriptIdle:
    case kScriptLoaded:
      return {strip_ids::kPlayIcon, strip_ids::kTextNotPlaying, 0};
    case kScriptPlaying:
      return {strip_ids::kPauseIcon, strip_ids::kTextPlaying, 0};
    case kScriptPlaybackPaused:
      return {strip_ids::kPlayIcon, strip_ids::kTextPlaybackPaused, 1};
    case kScriptWaitNote:
    case kScriptWaitResumeAtPointer:
      return {strip_ids::kPauseIcon, strip_ids::kTextWaiting, 0};
    default:
      return {strip_ids::kPlayIcon, strip_ids::kTextNotPlaying, -1};
  }
}

// Null for a missing widget, an empty slot or an attachment that is not a timer.
CTimer* TimerOf(const CWidget* widget, uint32_t slot) {
  return widget != nullptr ? dynamic_cast<CTimer*>(widget->GetAttachment(slot)) : nullptr;
}

// A timer hung on the widget when it has none; null when none can be made.
CTimer* EnsureTimer(CWidget* widget, uint32_t slot) {
  if (CTimer* timer = TimerOf(widget, slot)) return timer;
  auto* timer = new CTimer();
  if (timer == nullptr) return nullptr;
  // The widget refused the timer, so it still belongs to this function and has to be deleted here.
  if (widget->SetAttachment(slot, timer) == 0) {  // 1 once it holds it
    delete timer;
    return nullptr;
  }
  return timer;
}

// Rounds to the nearest second, so 2.5 gives 3 and 0.4 gives 0. Negative values also give 0, which
// keeps the conversion to unsigned in range.
uint32_t RoundedSeconds(float seconds) {
  const float rounded = std::round(seconds);
  return rounded > 0.0f ? static_cast<uint32_t>(rounded) : 0u;
}

}  // namespace

// The strip is modal, and OnRootBroadcast depends on that: the outside-press messages it listens
// for are those of a modal pane.
CKV3PlaybackControls::CKV3PlaybackControls() {
  paneId = strip_ids::kPlaybackStrip;
  titleTextId = strip_ids::kPlayer;
  panelStateId = 0xFF003E9Du;
  modal = 1;
  modalLive = 1;
  destroyWhenClosed = 1;
}

CKV3PlaybackControls::~CKV3PlaybackControls() { dialogs::DeleteControls(controls_); }

CKV2Control* CKV3PlaybackControls::FindControl(uint32_t id) const {
  for (CKV2Control* control : controls_)
    if (control->GetControlId() == id) return control;
  return nullptr;
}

CWidget* CKV3PlaybackControls::Child(uint32_t id) const {
  CWidget* tree = const_cast<CKV3PlaybackControls*>(this)->GetRootWidget();
  return tree != nullptr ? tree->FindChildById(id) : nullptr;
}

// Only the tree and the pause button are required. The other parts are looked up and skipped when
// absent, which is why later methods check them for null again.
gCStatus CKV3PlaybackControls::BuildContents(uint64_t) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return kStatusCreateFailed;
  if (tree->FindChildById(strip_ids::kPauseButton) == nullptr) return kStatusCreateFailed;
  dialogs::FitFrameToTree(*this);
  tree->SetMessageCallback(&CKV3PlaybackControls::OnRootBroadcast, this);
  if (CWidget* backdrop = tree->FindChildById(strip_ids::kBackdrop))
    (void)AddShadedBackdrop(nullptr, nullptr, 0, backdrop);
  if (CKV3PushButton* pause = dialogs::AddPushButton(tree, strip_ids::kPauseButton,
                                                     strip_ids::kPlayCaption, this, controls_))
    if (auto* icon =
            dynamic_cast<CMaskWidget*>(pause->GetWidget()->FindChildById(strip_ids::kIconChild)))
      if (gCImageList8* list = gCImageList8::GetFromRes(strip_ids::kIconList, nullptr, nullptr))
        (void)icon->SetImageList(list);
  (void)dialogs::AddPushButton(tree, strip_ids::kPlaybackStop, strip_ids::kStopCaption, this,
                               controls_);
  if (CWidget* progress = tree->FindChildById(strip_ids::kProgress)) {
    // Started here so that the first refresh comes once more than 400 ms have passed; a later
    // heartbeat finds this same timer in slot 0.
    if (CTimer* timer = EnsureTimer(progress, 0)) timer->Start();
    progress->SetHeartbeatCallback(&CKV3PlaybackControls::OnProgressHeartbeat, this);
    // The label takes no input (it is inactive), and the heartbeat passes by inactive widgets:
    // its parent hears it for the label, or the progress stood at 0 until the end.
    if (CWidget* parent = progress->GetParent();
        parent != nullptr && progress->IsActive() == 0 &&
        parent->CallbackPair(WidgetCallbackKind::kHeartbeat).function == nullptr) {
      parent->SetHeartbeatCallback(&CKV3PlaybackControls::OnProgressParentHeartbeat, this);
      parent->SetEventMask(widget_event::kHeartbeat, 1);
    }
    UpdateProgressText(0.0f, progress);
  }
  strip_parts::AttachPulseTrack(tree->FindChildById(strip_ids::kIndicator));
  if (CWidget* skip = tree->FindChildById(strip_ids::kSkipButton)) {
    (void)AddNoteButton(tree, strip_ids::kSkipButton, this, controls_);
    // Kept because the countdown is rewritten on each tick. The pointer belongs to the tree and is
    // cleared on shutdown; the skip button stays hidden until a long wait starts.
    countdown_ = skip->FindChildById(strip_ids::kCountdown);
    skip->SetVisible(0, 0);
  }
  return kStatusOk;
}

gCStatus CKV3PlaybackControls::GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return 0;
  return strip_parts::DefaultStripPlacement(tree->GetWidth(), tree->GetHeight(), layout, areaMode);
}

// The state is read from the script manager (-1), as no state message need have arrived yet. The
// record strip is closed if it is open, so the two are not shown together.
gCStatus CKV3PlaybackControls::OnOpening(uint32_t, uint32_t, uint64_t) {
  (void)SetColour(dialogs::TintColour(), 0);
  (void)UpdateState(-1, 0);
  if (UiHost* host = GetUiHost())
    if (auto* strip =
            dynamic_cast<CKV3Pane*>(host->GetPanel(strip_ids::kRecordStrip, nullptr, 0, nullptr)))
      if (strip->open != 0) (void)strip->Close(1, 1, 0);
  return 0;
}

gCStatus CKV3PlaybackControls::OnButton(uint64_t) {
  (void)ForwardToUI(strip_ids::kMsgCloseNotes, 0, static_cast<uint64_t>(-1));
  if (CCanvasHighlightOverlayManager* overlay = NoteHighlightOverlay())
    if (overlay->IsVisible()) (void)overlay->StartAnimation();
  return 0;
}

gCStatus CKV3PlaybackControls::SetColour(uint32_t colour, uint32_t redraw) {
  strip_parts::TintStrip(controls_, Child(strip_ids::kIndicator), colour);
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
  return kStatusOk;
}

// The arguments depend on the message: a click carries the control in `a`, a state message the
// state in `b`, and a long wait a pointer to its seconds in `b`, which is read during the call and
// not kept.
int64_t CKV3PlaybackControls::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case kMsgControlClick:
      return a != 0 ? OnControlClicked(reinterpret_cast<CKV2Control*>(a)) : 0;
    case kMsgPaneShutDown:
      // Controls go before the contents, and countdown_ is cleared because it points into the tree
      // being released.
      dialogs::DeleteControls(controls_);
      countdown_ = nullptr;
      ReleaseContents();
      return 0;
    case strip_ids::kMsgScriptState:
      return UpdateState(static_cast<int32_t>(b), 1);
    case strip_ids::kMsgLongWait:
      if (b != 0) StartWaitCountdown(*reinterpret_cast<const float*>(b));
      return 0;
    default:
      return 0;
  }
}

// A negative state means the script manager's current one, or idle when there is no manager. The
// ended state takes its own path and closes the strip; the others just refresh icon, text and
// pulse.
gCStatus CKV3PlaybackControls::UpdateState(int32_t state, uint32_t redraw) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return 0;
  CScriptManager* script = NoteScriptManager();
  uint32_t shown = kScriptIdle;
  if (state >= 0)
    shown = static_cast<uint32_t>(state);
  else if (script != nullptr)
    shown = script->GetState();
  CWidget* indicator = Child(strip_ids::kIndicator);
  if (shown == kScriptEnded) {
    if (CKV2Control* pause = FindControl(strip_ids::kPauseButton)) (void)pause->SetEnabled(0, 1, 1);
    strip_parts::StopPulse(indicator);
    UpdateProgressText(1.0f, nullptr);
    if (auto* stop = dynamic_cast<CKV3PushButton*>(FindControl(strip_ids::kPlaybackStop)))
      (void)stop->SetCaptionFitted(dialogs::AppText(strip_ids::kDoneCaption), 1);
    (void)ForwardToUI(strip_ids::kMsgSound, 0, 0);
    // The message can say ended while the manager still reports playing, so the script is stopped
    // before the playback settings are put back.
    if (script != nullptr && script->GetState() == kScriptPlaying) (void)script->Stop();
    GetScriptInterfaceHost()->RestorePlaybackSettings();
    // Close comes last since destroyWhenClosed is set: no member is used after it.
    return Close(1, 1, 0);
  }
  const PlaybackStateRow row = PlaybackStateFor(shown);
  // A pulse of -1 matches neither test, so the indicator carries on as it was.
  if (row.pulse == 1) strip_parts::StartPulse(indicator);
  if (row.pulse == 0) strip_parts::StopPulse(indicator);
  if (CKV2Control* pause = FindControl(strip_ids::kPauseButton))
    strip_parts::ShowIcon(pause->GetWidget(), row.icon, strip_ids::kBlack, 0);
  strip_parts::FitStatusText(dynamic_cast<CTxWidget*>(tree->FindChildById(strip_ids::kStatus)),
                             dialogs::AppText(row.text), tree->GetWidth() - 8);
  if (redraw != 0) tree->Update();
  return 0;
}

// A negative fraction asks the script manager for the progress, and a null label is looked up in
// the tree. The percentage is rounded, so 0.456 shows as 46%.
void CKV3PlaybackControls::UpdateProgressText(float fraction, CWidget* label) {
  if (label == nullptr) label = Child(strip_ids::kProgress);
  auto* text = dynamic_cast<CTxWidget*>(label);
  if (text == nullptr) return;
  if (fraction < 0.0f) {
    CScriptManager* script = NoteScriptManager();
    fraction = script != nullptr ? script->GetPlaybackProgress() : 0.0f;
  }
  const auto percent = static_cast<int32_t>(std::lround(fraction * 100.0f));
  (void)text->SetText(gCString::FromInt(percent).Concat(gCString(u"%")), 1, 1);
}

gCStatus CKV3PlaybackControls::OnProgressHeartbeat(void* strip, CWidget* label) {
  auto* self = static_cast<CKV3PlaybackControls*>(strip);
  CScriptManager* script = NoteScriptManager();
  CTimer* timer = TimerOf(label, 0);
  if (self == nullptr || script == nullptr || timer == nullptr) return 0;
  // Heartbeats come more often than the text needs changing, so it is rewritten once more than 400
  // ms have passed. While the script is not playing, the last percentage stays up.
  if (script->GetState() != kScriptPlaying || timer->ElapsedMilliseconds() <= kProgressEveryMs)
    return 0;
  self->UpdateProgressText(script->GetPlaybackProgress(), label);
  timer->Start();
  return 0;
}

gCStatus CKV3PlaybackControls::OnProgressParentHeartbeat(void* strip, CWidget* parent) {
  CWidget* label = parent != nullptr ? parent->FindChildById(strip_ids::kProgress) : nullptr;
  if (label == nullptr) return kStatusOk;
  // The label is passed on instead of the parent, because the timer hangs on the label.
  return OnProgressHeartbeat(strip, label);
}

// Gives hours, minutes and seconds without leading zeros. For 3725, m is 62 and s is 5, then h is
// 1 and m is 2, so the text is "1:2:5"; 45 gives "0:0:45".
gCString CKV3PlaybackControls::CountdownText(uint32_t seconds) {
  uint32_t h = 0, m = 0, s = seconds;
  if (s > 59) {
    m = s / 60;
    s %= 60;
    if (m > 59) {
      h = m / 60;
      m %= 60;
    }
  }
  const gCString colon(u":");
  return gCString::FromInt(static_cast<int32_t>(h))
      .Concat(colon)
      .Concat(gCString::FromInt(static_cast<int32_t>(m)))
      .Concat(colon)
      .Concat(gCString::FromInt(static_cast<int32_t>(s)));
}

void CKV3PlaybackControls::ShowCountdown(uint32_t seconds, uint32_t redraw) {
  if (auto* text = dynamic_cast<CTxWidget*>(countdown_))
    (void)text->SetText(CountdownText(seconds), 1, redraw);
}

// Swaps the indicator for the skip button and starts the ticking. A negative length asks the
// script manager for the remaining wait. A new wait during a running countdown reuses the timer
// and overwrites the seconds.
void CKV3PlaybackControls::StartWaitCountdown(float seconds) {
  CKV2Control* skip = FindControl(strip_ids::kSkipButton);
  if (skip == nullptr || countdown_ == nullptr) return;
  CWidget* parent = countdown_->GetParent();
  CTimer* timer = parent != nullptr ? EnsureTimer(parent, kCountdownSlot) : nullptr;
  if (timer == nullptr) return;
  if (seconds < 0.0f) {
    CScriptManager* script = NoteScriptManager();
    seconds = script != nullptr ? script->GetRemainingWaitSeconds() : 0.0f;
  }
  const uint32_t whole = RoundedSeconds(seconds);
  (void)parent->SetUserData(kCountdownSlot, whole);
  // Set at each start because EndWaitCountdown takes it off again.
  parent->SetHeartbeatCallback(&CKV3PlaybackControls::OnCountdownHeartbeat, this);
  ShowCountdown(whole, 0);
  (void)skip->ResetState();
  skip->GetWidget()->SetVisible(1, 1);
  if (CWidget* indicator = Child(strip_ids::kIndicator)) indicator->SetVisible(0, 1);
  // Started last, so the first number stands for a full second before the first tick.
  timer->Start();
}

gCStatus CKV3PlaybackControls::OnCountdownHeartbeat(void* strip, CWidget* parent) {
  auto* self = static_cast<CKV3PlaybackControls*>(strip);
  CTimer* timer = TimerOf(parent, kCountdownSlot);
  if (self == nullptr || timer == nullptr || timer->ElapsedMilliseconds() <= kCountdownEveryMs)
    return 0;
  CScriptManager* script = NoteScriptManager();
  // The remaining time is read from the script again rather than counted down, so late heartbeats
  // do not add up to an error. Under half a second rounds to 0 and ends the countdown: 0.4 ends
  // it, 0.6 still shows 1.
  const uint32_t left = RoundedSeconds(script != nullptr ? script->GetRemainingWaitSeconds() : 0);
  if (left < 1) {
    self->EndWaitCountdown();
    return 0;
  }
  (void)parent->SetUserData(kCountdownSlot, left);
  self->ShowCountdown(left, 1);
  timer->Start();
  return 0;
}

// Undoes StartWaitCountdown, both when the time runs out and when the user skips. Taking the
// heartbeat off stops the ticks; the timer stays attached for the next wait.
void CKV3PlaybackControls::EndWaitCountdown() {
  if (CWidget* indicator = Child(strip_ids::kIndicator)) indicator->SetVisible(1, 1);
  if (CKV2Control* skip = FindControl(strip_ids::kSkipButton)) skip->GetWidget()->SetVisible(0, 1);
  if (countdown_ != nullptr)
    if (CWidget* parent = countdown_->GetParent()) parent->SetHeartbeatCallback(nullptr, nullptr);
}

// The pointer is checked against our own controls before anything is read through it. Without a
// script manager the state counts as idle, and the stop button still restores the settings and
// closes the strip.
int64_t CKV3PlaybackControls::OnControlClicked(CKV2Control* control) {
  if (!IsOwnControl(controls_, control)) return 0;
  CScriptManager* script = NoteScriptManager();
  const uint32_t state = script != nullptr ? script->GetState() : kScriptIdle;
  switch (control->GetControlId()) {
    case strip_ids::kPauseButton:
      // A paused or merely loaded script is set going; in any other state, waits included, the
      // press asks for a pause.
      if (script != nullptr)
        (void)script->SetPaused(!(state == kScriptPlaybackPaused || state == kScriptLoaded));
      return 0;
    case strip_ids::kPlaybackStop:
      // Every playing state stops: a paused script, a waiting note or input pane and a pointer
      // wait too, or playback would go on under the user's settings with no strip to stop it.
      if (script != nullptr && state >= kScriptPlaying && state <= kScriptWaitPointerSample &&
          state != kScriptLoaded)
        (void)script->Stop();
      GetScriptInterfaceHost()->RestorePlaybackSettings();
      return Close(1, 1, 0);
    case strip_ids::kSkipButton:
      EndWaitCountdown();
      // Clearing the pending wait is what lets the script go on; it is left alone when no time
      // remains.
      if (script != nullptr && script->GetRemainingWaitSeconds() > 0.0f) script->pendingWait = 0;
      return 0;
    default:
      return 0;
  }
}

// Passes a left, middle or right press outside the strip on to the UI as a single message, without
// saying which button it was. The result is 0 for other broadcasts too.
uint32_t CKV3PlaybackControls::OnRootBroadcast(void* strip, CWidget*, uint32_t message, uint64_t,
                                               uint64_t) {
  auto* self = static_cast<CKV3PlaybackControls*>(strip);
  if (self != nullptr && message >= kPressOutsideFirst && message <= kPressOutsideLast)
    (void)self->ForwardToUI(strip_ids::kMsgPressOutside, 0, 0);
  return 0;
}
