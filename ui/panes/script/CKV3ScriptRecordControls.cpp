/*
 * Turns clicks on a row of buttons into calls on the script manager, the saver and the editors,
 * and turns script states back into the strip's look. BuildContents fills controls_, which lookup,
 * tinting, click checks and deletion all read. OnWidgetEvent then sends clicks to OnControlClicked
 * and posted states to UpdateState, which applies one row of the state table. The saver and the
 * editors work on a paused recording, so their openers pause first; the editor paths remember the
 * earlier state and resume if the editor's command fails.
 */
#include "ui/panes/script/CKV3ScriptRecordControls.h"

#include "engine/backbone/uihost/UiHost.h"
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"
#include "framework/image/gCImageList.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/ScriptInterfaceHost.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/panes/detail/DialogSupport.h"
#include "ui/panes/script/CKV3BubbleAnnotationEditor.h"
#include "ui/panes/script/CKV3SpotlightAnnotationEditor.h"
#include "ui/panes/script/NotePaneSupport.h"
#include "ui/panes/script/ScriptPaneHooks.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace {

// One button to build. The first two rows pass an icon id as the caption; the other four pass the
// button's own id a second time.
struct RecordButtonRow {
  uint32_t id;
  uint32_t caption;
};
constexpr RecordButtonRow kRecordButtons[] = {
    {strip_ids::kRecordButton, strip_ids::kRecordIcon},
    {strip_ids::kStopButton, strip_ids::kStopIcon},
    {strip_ids::kWaitNoteButton, strip_ids::kWaitNoteButton},
    {strip_ids::kNoteButton, strip_ids::kNoteButton},
    {strip_ids::kHighlightButton, strip_ids::kHighlightButton},
    {strip_ids::kDismissHighlightButton, strip_ids::kDismissHighlightButton},
};

// What a state shows: -1 in an enable column leaves the button as it is.
struct RecordStateRow {
  // Also decides the colour: UpdateState draws kRecordIcon in red and the other icons in black.
  uint32_t icon;
  uint32_t text;
  int32_t record;
  int32_t stop;
  // Covers the wait note, note and highlight buttons. The dismiss button is not in the table,
  // because it also depends on whether a highlight is shown.
  int32_t annotate;
  int32_t pulse;  // 1 pulsing, 0 stopped, -1 unchanged
};

// Maps a script state to its row. kScriptRecordingPaused, for example, gives the resume icon,
// record and stop enabled, a running pulse, and -1 for annotate, so a pause that follows recording
// leaves the annotation buttons enabled as they were.
RecordStateRow RecordStateFor(uint32_t state) {
  using namespace strip_ids;  // NOLINT: the table reads as the ids
  switch (state) {
    case kScriptIdle:
    case kScriptLoaded:
    case kScriptEnded:
      return {kRecordIcon, kTextIdle, 1, 0, 0, 0};
    case kScriptRecordingOn:
      return {kPauseIcon, kTextRecording, 1, 1, 1, 0};
    case kScriptRecordingPaused:
      return {kResumeIcon, kTextRecordingPaused, 1, 1, -1, 1};
    case kScriptPlaying:
    case kScriptPlaybackPaused:
    case kScriptWaitNote:
    case kScriptWaitResumeAtPointer:
      return {kRecordIcon, kTextPlaying, 0, 0, 0, 0};
    // A state not listed above shows the idle icon and text but leaves the buttons the table
    // drives, and the pulse, untouched.
    default:
      return {kRecordIcon, kTextIdle, -1, -1, -1, -1};
  }
}

}  // namespace

CKV3ScriptRecordControls::CKV3ScriptRecordControls() {
  paneId = strip_ids::kRecordStrip;
  titleTextId = strip_ids::kRecordStrip;
  panelStateId = 0xFF003E9Cu;
  destroyWhenClosed = 1;
}

// kMsgPaneShutDown makes the same call; this one serves a strip that is deleted without that
// message.
CKV3ScriptRecordControls::~CKV3ScriptRecordControls() { dialogs::DeleteControls(controls_); }

// Null when no button with that id was built; callers check for it and skip the button.
CKV2Control* CKV3ScriptRecordControls::FindControl(uint32_t id) const {
  for (CKV2Control* control : controls_)
    if (control->GetControlId() == id) return control;
  return nullptr;
}

CWidget* CKV3ScriptRecordControls::GetIndicator() const {
  CWidget* tree = const_cast<CKV3ScriptRecordControls*>(this)->GetRootWidget();
  return tree != nullptr ? tree->FindChildById(strip_ids::kIndicator) : nullptr;
}

uint32_t CKV3ScriptRecordControls::CurrentState() const {
  CScriptManager* script = NoteScriptManager();
  return script != nullptr ? script->GetState() : kScriptIdle;
}

// Needs the root widget, since every button and the indicator is looked up under it. The results
// of the single buttons are dropped: the strip still opens when one fails.
gCStatus CKV3ScriptRecordControls::BuildContents(uint64_t) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return kStatusCreateFailed;
  dialogs::FitFrameToTree(*this);
  if (CWidget* backdrop = tree->FindChildById(strip_ids::kBackdrop))
    (void)AddShadedBackdrop(nullptr, nullptr, 0, backdrop);
  for (const RecordButtonRow& row : kRecordButtons)
    (void)dialogs::AddPushButton(tree, row.id, row.caption, this, controls_);
  // The record button is the one whose icon changes with the state, so its icon child is given the
  // image list.
  if (CKV2Control* record = FindControl(strip_ids::kRecordButton))
    if (auto* icon =
            dynamic_cast<CMaskWidget*>(record->GetWidget()->FindChildById(strip_ids::kIconChild)))
      if (gCImageList8* list = gCImageList8::GetFromRes(strip_ids::kIconList, nullptr, nullptr))
        (void)icon->SetImageList(list);
  strip_parts::AttachPulseTrack(GetIndicator());
  return kStatusOk;
}

gCStatus CKV3ScriptRecordControls::GetSizeLimits(WidgetLayout& layout, uint32_t& areaMode) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return 0;
  return strip_parts::DefaultStripPlacement(tree->GetWidth(), tree->GetHeight(), layout, areaMode);
}

gCStatus CKV3ScriptRecordControls::OnOpening(uint32_t, uint32_t, uint64_t) {
  (void)SetColour(dialogs::TintColour(), 0);
  // -1 reads the manager's state, as no state message comes with the opening. CKV3ScriptRecorder
  // opens the strip before it writes the header, so the state shown here can be the one from
  // before recording; later ones arrive through kMsgScriptState.
  UpdateState(-1, 0);
  return 0;
}

gCStatus CKV3ScriptRecordControls::SetColour(uint32_t colour, uint32_t redraw) {
  strip_parts::TintStrip(controls_, GetIndicator(), colour);
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Update();
  return kStatusOk;
}

// The meaning of a and b depends on the message: a click carries the control's pointer in a, a
// state message the new state in b. A click's result is passed back unchanged, because 2 tells the
// frame to leave the strip open.
int64_t CKV3ScriptRecordControls::OnWidgetEvent(uint32_t id, uint64_t a, uint64_t b, int32_t) {
  switch (id) {
    case kMsgControlClick:
      return a != 0 ? OnControlClicked(reinterpret_cast<CKV2Control*>(a)) : 0;
    case kMsgPaneShutDown:
      // Controls go before the contents, as they work on widgets of that tree.
      dialogs::DeleteControls(controls_);
      ReleaseContents();
      return 0;
    case strip_ids::kMsgScriptState:
      UpdateState(static_cast<int32_t>(b), 1);
      return 0;
    default:
      return 0;
  }
}

void CKV3ScriptRecordControls::UpdateState(int32_t state, uint32_t redraw) {
  CWidget* tree = GetRootWidget();
  if (tree == nullptr) return;
  const uint32_t shown = state < 0 ? CurrentState() : static_cast<uint32_t>(state);
  const RecordStateRow row = RecordStateFor(shown);
  // A column of -1 returns early, which is how a row leaves a button alone.
  const auto enable = [this](uint32_t id, int32_t on) {
    if (on < 0) return;
    if (CKV2Control* control = FindControl(id))
      (void)control->SetEnabled(static_cast<uint32_t>(on), 1, 1);
  };
  enable(strip_ids::kRecordButton, row.record);
  enable(strip_ids::kStopButton, row.stop);
  for (uint32_t id :
       {strip_ids::kWaitNoteButton, strip_ids::kNoteButton, strip_ids::kHighlightButton})
    enable(id, row.annotate);
  // Two separate tests rather than an else, so -1 neither starts nor stops the pulse.
  if (row.pulse == 1) strip_parts::StartPulse(GetIndicator());
  if (row.pulse == 0) strip_parts::StopPulse(GetIndicator());
  if (CKV2Control* record = FindControl(strip_ids::kRecordButton))
    strip_parts::ShowIcon(record->GetWidget(), row.icon,
                          row.icon == strip_ids::kRecordIcon ? strip_ids::kRed : strip_ids::kBlack,
                          0);
  // Gets the state as it was passed in, so -1 is resolved again there. No redraw is asked for,
  // since the update at the end covers the whole strip.
  UpdateDismissHighlightButton(state, 0);
  // The text may use the strip's width less 8: 292 on a strip 300 wide.
  strip_parts::FitStatusText(dynamic_cast<CTxWidget*>(tree->FindChildById(strip_ids::kStatus)),
                             dialogs::AppText(row.text), tree->GetWidth() - 8);
  if (redraw != 0) tree->Update();
}

void CKV3ScriptRecordControls::UpdateDismissHighlightButton(int32_t state, uint32_t redraw) {
  CKV2Control* button = FindControl(strip_ids::kDismissHighlightButton);
  if (button == nullptr) return;
  uint32_t shown = kScriptIdle;
  if (state >= 0)
    shown = static_cast<uint32_t>(state);
  else if (NoteScriptManager() != nullptr)
    shown = CurrentState();
  // Both conditions must hold: a paused recording with a highlight shown enables the button, while
  // playback with one shown does not.
  const bool on = (shown == kScriptRecordingOn || shown == kScriptRecordingPaused) &&
                  strip_parts::HighlightShown(NoteHighlightOverlay());
  (void)button->SetEnabled(on ? 1 : 0, 1, redraw);
}

// Leaves a recording that is already paused alone. A caller that means to resume must read the
// state before this call, since afterwards both cases look the same.
void CKV3ScriptRecordControls::PauseIfRecording(CScriptManager* script) {
  if (script != nullptr && script->GetState() == kScriptRecordingOn) (void)script->SetPaused(true);
}

// openParameter tells the saver who opened it: kFromCloseBox makes it close this strip when it
// goes, 0 from the stop button leaves the strip open.
void CKV3ScriptRecordControls::OpenSaver(uint32_t openParameter) {
  GetScriptInterfaceHost()->CloseAnnotationEditor();
  PauseIfRecording(NoteScriptManager());
  UiHost* host = GetUiHost();
  if (host == nullptr) return;
  if (auto* saver = dynamic_cast<CKV3Pane*>(host->GetPanel(strip_ids::kSaver, nullptr, 1, nullptr)))
    (void)saver->Open(1, 1, openParameter, nullptr);
}

void CKV3ScriptRecordControls::RunNoteEditor(uint32_t waitNote) {
  CScriptManager* script = NoteScriptManager();
  // Taken before the pause, both for the editor and for the test after the command.
  const uint32_t before = CurrentState();
  PauseIfRecording(script);
  CKV3NoteEditorParams params{waitNote, before};
  UiHost* host = GetUiHost();
  const uint32_t result =
      host != nullptr ? host->HandleCommand(strip_ids::kCmdShowNoteEditor, &params, this) : 24u;
  // Zero leaves the recording paused with the editor, which got the earlier state in params.
  // Otherwise only a pause made here is undone: a recording that was paused before the click stays
  // paused. Without a host the 24 above counts as a failure too.
  if (result != 0 && before == kScriptRecordingOn && script != nullptr)
    (void)script->SetPaused(false);
}

void CKV3ScriptRecordControls::RunHighlightEditor() {
  CCanvasHighlightOverlayManager* overlay = NoteHighlightOverlay();
  if (overlay == nullptr) return;
  CScriptManager* script = NoteScriptManager();
  const uint32_t before = CurrentState();
  PauseIfRecording(script);
  CKV3SpotlightData record;
  record.colour = strip_ids::kBlack;
  record.sourceFlag = 1;
  record.scriptState = before;
  // A shown highlight is handed over for editing with its own centre, radius and colour; otherwise
  // the record starts black and is marked as new.
  if (strip_parts::HighlightShown(overlay)) {
    const FPoint centre = overlay->GetCentre();
    record.centreX = centre.x;
    record.centreY = centre.y;
    record.radius = overlay->GetSize();
    record.colour = overlay->GetColour();
  } else {
    record.newHighlight = 1;
  }
  UiHost* host = GetUiHost();
  const uint32_t result =
      host != nullptr ? host->HandleCommand(strip_ids::kCmdShowHighlightEditor, &record, this)
                      : 24u;
  if (result != 0 && before == kScriptRecordingOn && script != nullptr)
    (void)script->SetPaused(false);
}

void CKV3ScriptRecordControls::DismissHighlight() {
  CScriptManager* script = NoteScriptManager();
  CCanvasHighlightOverlayManager* overlay = NoteHighlightOverlay();
  if (script == nullptr || !strip_parts::HighlightShown(overlay)) return;
  const uint32_t before = script->GetState();
  // The line goes in only while recording runs, so a paused recording resumes for it and
  // pauses again; the window's updates are held meanwhile, so neither change shows.
  GetScriptInterfaceHost()->LockRootUpdates();
  if (before == kScriptRecordingPaused) (void)script->SetPaused(false);
  // The state is read again instead of trusting the resume: if that failed, no line is recorded.
  if (script->GetState() == kScriptRecordingOn) (void)script->RecordDismissCanvasHighlight();
  if (before == kScriptRecordingPaused) (void)script->SetPaused(true);
  // Must be reached whenever the lock was taken, so no return may come between the two.
  GetScriptInterfaceHost()->UnlockRootUpdates();
  (void)overlay->StartAnimation();
  GetScriptInterfaceHost()->CloseAnnotationEditor();
  UpdateDismissHighlightButton(-1, 1);
}

int64_t CKV3ScriptRecordControls::OnControlClicked(CKV2Control* control) {
  // The null test keeps a null control from matching a strip that has no close button.
  const bool closeBox = control == GetCloseButtonControl() && control != nullptr;
  // Checked before the control is used, so a click from a control outside this strip is ignored.
  if (!closeBox && !IsOwnControl(controls_, control)) return 0;
  const uint32_t state = CurrentState();
  const bool recording = state == kScriptRecordingOn || state == kScriptRecordingPaused;
  if (closeBox) {
    if (!recording) return 0;  // the frame closes the strip as usual
    OpenSaver(strip_ids::kFromCloseBox);
    return 2;
  }
  switch (control->GetControlId()) {
    case strip_ids::kRecordButton:
      if (state == kScriptIdle || state == kScriptLoaded) {
        if (UiHost* host = GetUiHost())
          (void)host->HandleCommand(strip_ids::kCmdRecordScript, nullptr, this);
      } else if (recording) {
        // Toggles: a running recording is paused, a paused one resumes.
        if (CScriptManager* script = NoteScriptManager())
          (void)script->SetPaused(state == kScriptRecordingOn);
      }
      return 0;
    case strip_ids::kStopButton:
      if (recording) OpenSaver(0);
      return 0;
    case strip_ids::kWaitNoteButton:
    case strip_ids::kNoteButton:
      if (recording) RunNoteEditor(control->GetControlId() == strip_ids::kWaitNoteButton ? 1 : 0);
      return 0;
    case strip_ids::kHighlightButton:
      if (recording) RunHighlightEditor();
      return 0;
    case strip_ids::kDismissHighlightButton:
      if (recording) DismissHighlight();
      return 0;
    default:
      return 0;
  }
}
