// The recorder and the record strip over a real engine and its script manager: the header the
// recorder's OK writes, the strip's state table, its clicks in each state, the note and
// highlight editors it runs, the dismissal line and the shared strip parts.
#include <gtest/gtest.h>

#include "ScriptRecordWorld.h"
#include "framework/image/gCImageList.h"
#include "framework/widgets/WidgetTypes.h"
#include "framework/widgets/classes/CMaskWidget.h"
#include "framework/widgets/classes/CTxWidget.h"
#include "ui/controls/CKV3PushButton.h"
#include "ui/controls/CKV4ToggleControl.h"

namespace scriptrec {
namespace {

// The recorder and the record strip are driven here through their controls, and the results are
// read from the script's state, the recorded text, the strip's widgets and the requests that the
// fake pane host has logged. The recorder's OK starts the recording and opens the strip; the
// strip's buttons then pause or resume it and ask the host for the note editor, the highlight
// editor or the saver. Logs and canned answers live in the fixture and last through a whole test,
// so loops clear or set them again for each row. The last two tests call the shared strip helpers
// directly.
std::u16string TextOf(CWidget* widget) {
  gCString text;
  if (auto* label = dynamic_cast<CTxWidget*>(widget)) label->GetText(text);
  return text.Text();
}

// Expected wording is looked up by id, so the tests check which text is shown and do not break
// when its wording changes.
std::u16string AppString(uint32_t id) { return dialogs::AppText(id).Text(); }

class ScriptRecordStripTest : public RecordWorld {
 protected:
  // EXPECT is used because a function that returns a value cannot hold an ASSERT, so callers check
  // for null themselves.
  CKV3ScriptRecorder* OpenRecorder() {
    auto* recorder = dynamic_cast<CKV3ScriptRecorder*>(
        paneHost_.GetPanel(recorder_ids::kPane, nullptr, 1, nullptr));
    EXPECT_NE(recorder, nullptr) << paneHost_.lastCreate;
    if (recorder != nullptr) {
      EXPECT_EQ(recorder->Open(0, 1, 0, nullptr), 0u);
    }
    return recorder;
  }
  // The strip must be open, since Strip() is used without a null check. The answer is null when
  // the button is missing or its icon is not a mask widget.
  CMaskWidget* RecordIcon() {
    CKV2Control* record = Strip()->FindControl(strip_ids::kRecordButton);
    return record != nullptr ? dynamic_cast<CMaskWidget*>(
                                   record->GetWidget()->FindChildById(strip_ids::kIconChild))
                             : nullptr;
  }
  // Needs an open strip too. A missing label reads as an empty string, which a comparison with a
  // real text then reports.
  std::u16string Status() {
    return TextOf(Strip()->GetRootWidget()->FindChildById(strip_ids::kStatus));
  }
  // Counts exact matches only; a call logged with more text after its name is not included.
  size_t Count(const std::string& call) {
    size_t n = 0;
    for (const std::string& c : scriptHost_.calls) n += c == call ? 1 : 0;
    return n;
  }
};

TEST_F(ScriptRecordStripTest, RecorderOkWritesTheHeaderWithTheToggleAndOpensTheStrip) {
  const struct {
    const char* name;
    bool whole;
    uint32_t flags;
  } rows[] = {{"short start", false, 0x34u}, {"whole painting", true, 0xFFFFu}};
  // The whole painting has to stay the last row, because the check after the loop reads the
  // recording which that row leaves running.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    (void)Script()->CloseScript();
    CKV3ScriptRecorder* recorder = OpenRecorder();
    ASSERT_NE(recorder, nullptr);
    auto* toggle =
        dynamic_cast<CKV4ToggleControl*>(recorder->FindControl(recorder_ids::kWholeState));
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->IsChecked(), 0u);  // off at first
    if (row.whole) (void)toggle->SetChecked(1, 0);
    EXPECT_EQ(recorder->Dismiss(kControlPaneOkId), 0u);
    EXPECT_EQ(Script()->GetState(), kScriptRecordingOn);
    EXPECT_EQ(Script()->header.featureFlags, row.flags);
    ASSERT_NE(Strip(), nullptr);
    EXPECT_EQ(Strip()->open, 1u);
    EXPECT_EQ(Recorder(), nullptr);  // closed and handed back
    EXPECT_EQ(Status(), AppString(strip_ids::kTextRecording));
  }
  // The whole state goes into the header as a startup block; the short start carries none.
  EXPECT_NE(RecordedText().find(u"Script Startup Features: {"), std::u16string::npos);
}

TEST_F(ScriptRecordStripTest, RecordAndCancelReadInTheSameType) {
  CKV3ScriptRecorder* recorder = OpenRecorder();
  ASSERT_NE(recorder, nullptr);
  CTxWidget* captions[2] = {};
  const uint32_t buttons[2] = {kControlPaneOkId, kControlPaneCancelId};
  for (int i = 0; i < 2; ++i) {
    CKV2Control* button = recorder->FindControl(buttons[i]);
    ASSERT_NE(button, nullptr);
    captions[i] =
        dynamic_cast<CTxWidget*>(button->GetWidget()->FindChildById(CKV3PushButton::kCaptionId));
    ASSERT_NE(captions[i], nullptr);
  }
  EXPECT_EQ(TextOf(captions[0]), AppString(recorder_ids::kStartCaption));
  // Equal sizes alone would also be found if both captions had stayed at 14 points, so this first
  // asks that the size really came down.
  EXPECT_LT(captions[0]->GetPointSize(), 14.0f) << "left at the fitted size";
  EXPECT_EQ(captions[0]->GetPointSize(), captions[1]->GetPointSize());
  EXPECT_EQ(captions[0]->GetPosition().y, captions[1]->GetPosition().y);
  // Six pixels of the button's width must stay free: on a button 100 wide the caption may take 94.
  EXPECT_LE(captions[0]->GetWidth(),
            recorder->FindControl(kControlPaneOkId)->GetWidget()->GetWidth() - 6)
      << "the caption still fits its button";
}

TEST_F(ScriptRecordStripTest, RecorderCancelLeavesEverythingAsItWas) {
  CKV3ScriptRecorder* recorder = OpenRecorder();
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(recorder->Dismiss(kControlPaneCancelId), 0u);
  EXPECT_EQ(Script()->GetState(), kScriptIdle);
  EXPECT_EQ(Strip(), nullptr);
  // An empty path shows that Cancel did not even begin a recording file.
  EXPECT_TRUE(Script()->GetRecordingPath().IsEmpty());
}

TEST_F(ScriptRecordStripTest, AHeaderThatCannotBeWrittenLeavesStateZeroWithOnlyRecordEnabled) {
  // The recording's temporary file cannot be made in a folder that does not exist.
  ScopedEnvVar nowhere("TMPDIR", folder_.Path() + "/missing");
  CKV3ScriptRecorder* recorder = OpenRecorder();
  ASSERT_NE(recorder, nullptr);
  // Dismiss answers 0 and the strip still opens, although no recording could be started. The
  // failure shows in the idle state and in the strip's buttons.
  EXPECT_EQ(recorder->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(Script()->GetState(), kScriptIdle);
  CKV3ScriptRecordControls* strip = Strip();
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(Enabled(*strip, strip_ids::kRecordButton), 1u);
  // Everything that needs a recording is off, while Record stays usable so that another attempt
  // can be made.
  for (uint32_t id : {strip_ids::kStopButton, strip_ids::kWaitNoteButton, strip_ids::kNoteButton,
                      strip_ids::kHighlightButton, strip_ids::kDismissHighlightButton})
    EXPECT_EQ(Enabled(*strip, id), 0u) << id;
  EXPECT_EQ(Status(), AppString(strip_ids::kTextIdle));
}

TEST_F(ScriptRecordStripTest, TheStateTableSetsButtonsIconTextAndIndicator) {
  CKV3ScriptRecordControls* strip = OpenStrip();
  ASSERT_NE(strip, nullptr);
  gCImageList8* list = RecordIcon() != nullptr ? RecordIcon()->GetImageList() : nullptr;
  ASSERT_NE(list, nullptr);
  // The notes column stands for three buttons at once: waiting note, note and highlight. Pulsing
  // is expected only while a recording is paused, not while playback is.
  const struct {
    uint32_t state;
    uint32_t icon;
    uint32_t colour;
    uint32_t text;
    uint32_t record, stop, notes;
    bool pulsing;
  } rows[] = {
      {kScriptIdle, strip_ids::kRecordIcon, strip_ids::kRed, strip_ids::kTextIdle, 1, 0, 0, false},
      {kScriptRecordingOn, strip_ids::kPauseIcon, strip_ids::kBlack, strip_ids::kTextRecording, 1,
       1, 1, false},
      {kScriptRecordingPaused, strip_ids::kResumeIcon, strip_ids::kBlack,
       strip_ids::kTextRecordingPaused, 1, 1, 1, true},
      {kScriptPlaying, strip_ids::kRecordIcon, strip_ids::kRed, strip_ids::kTextPlaying, 0, 0, 0,
       false},
      {kScriptPlaybackPaused, strip_ids::kRecordIcon, strip_ids::kRed, strip_ids::kTextPlaying, 0,
       0, 0, false},
      {kScriptLoaded, strip_ids::kRecordIcon, strip_ids::kRed, strip_ids::kTextIdle, 1, 0, 0,
       false},
      {kScriptWaitNote, strip_ids::kRecordIcon, strip_ids::kRed, strip_ids::kTextPlaying, 0, 0, 0,
       false},
      {kScriptWaitResumeAtPointer, strip_ids::kRecordIcon, strip_ids::kRed, strip_ids::kTextPlaying,
       0, 0, 0, false},
      {kScriptEnded, strip_ids::kRecordIcon, strip_ids::kRed, strip_ids::kTextIdle, 1, 0, 0, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.state);
    // From state 1, so every column of the row has something to change.
    strip->UpdateState(kScriptRecordingOn, 0);
    strip->UpdateState(static_cast<int32_t>(row.state), 0);
    // The icon shows a frame by its index in the image list, so the icon id has to be turned into
    // an index before the two can be compared.
    EXPECT_EQ(RecordIcon()->GetFrame(), list->IndexOfId(static_cast<int32_t>(row.icon)));
    uint32_t colour = 0;
    EXPECT_EQ(RecordIcon()->GetColour(colour), row.colour);
    EXPECT_EQ(Status(), AppString(row.text));
    EXPECT_EQ(Enabled(*strip, strip_ids::kRecordButton), row.record);
    EXPECT_EQ(Enabled(*strip, strip_ids::kStopButton), row.stop);
    for (uint32_t id :
         {strip_ids::kWaitNoteButton, strip_ids::kNoteButton, strip_ids::kHighlightButton})
      EXPECT_EQ(Enabled(*strip, id), row.notes) << id;
    EXPECT_EQ(strip_parts::IsPulsing(strip->GetIndicator()), row.pulsing);
    // An indicator at rest must be fully transparent. While it pulses its opacity keeps changing,
    // so no fixed value is asked for.
    if (!row.pulsing) {
      EXPECT_EQ(strip->GetIndicator()->GetOpacity(), 0u);
    }
  }
  // State 8 changes no button and no indicator, and shows the idle text.
  strip->UpdateState(kScriptRecordingPaused, 0);
  // Coming from a paused recording makes this visible: Stop is enabled and the indicator pulses,
  // and both would be lost if this state were treated like the idle one.
  strip->UpdateState(kScriptWaitPointerSample, 0);
  EXPECT_EQ(Enabled(*strip, strip_ids::kStopButton), 1u);
  EXPECT_TRUE(strip_parts::IsPulsing(strip->GetIndicator()));
  EXPECT_EQ(Status(), AppString(strip_ids::kTextIdle));
}

TEST_F(ScriptRecordStripTest, TheStripFollowsThePostedStatesAndPulsesWhilePaused) {
  CKV3ScriptRecordControls* strip = OpenStrip();
  ASSERT_NE(strip, nullptr);
  StartRecording();
  // The test itself never calls UpdateState here, so the text can only have changed because the
  // strip heard of the script's new state.
  EXPECT_EQ(Status(), AppString(strip_ids::kTextRecording));
  ASSERT_EQ(Script()->SetPaused(true), kStatusOk);
  EXPECT_EQ(Status(), AppString(strip_ids::kTextRecordingPaused));
  CWidget* dot = strip->GetIndicator();
  ASSERT_NE(dot, nullptr);
  std::vector<uint32_t> seen;
  // Six runs of 150 take samples from 150 up to 900, all within the one second that the pulse is
  // watched.
  for (int i = 0; i < 6; ++i) {
    Run(150);
    seen.push_back(dot->GetOpacity());
  }
  // Up from 0 towards 200 and back again over the second.
  EXPECT_GT(*std::max_element(seen.begin(), seen.end()), 100u);
  // The first and last samples must differ, which rules out an indicator that merely stands at one
  // bright value.
  EXPECT_NE(seen.front(), seen.back());
  for (uint32_t o : seen) {
    EXPECT_LE(o, 200u);
  }
  ASSERT_EQ(Script()->SetPaused(false), kStatusOk);
  // Resuming clears the indicator at once, with no further run needed to fade it out.
  EXPECT_EQ(dot->GetOpacity(), 0u);
  EXPECT_FALSE(strip_parts::IsPulsing(dot));
}

TEST_F(ScriptRecordStripTest, RecordPausesResumesOrOpensTheRecorderByState) {
  CKV3ScriptRecordControls* strip = OpenStrip();
  ASSERT_NE(strip, nullptr);
  // Only stopped states open the recorder, and they keep their state while it is open. During
  // playback the click is accepted but has no effect.
  const struct {
    const char* name;
    uint32_t before;
    uint32_t after;
    bool recorder;
  } rows[] = {
      {"stopped opens the recorder", kScriptIdle, kScriptIdle, true},
      {"a loaded script opens the recorder", kScriptLoaded, kScriptLoaded, true},
      {"recording pauses", kScriptRecordingOn, kScriptRecordingPaused, false},
      {"paused resumes", kScriptRecordingPaused, kScriptRecordingOn, false},
      {"playing does nothing", kScriptPlaying, kScriptPlaying, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The recorder may still be open from the row before, and would make a later row look as if it
    // had opened one.
    if (CKV3ScriptRecorder* open = Recorder()) (void)open->Dismiss(kControlPaneCancelId);
    paneHost_.asked.clear();
    // Pausing and resuming act on a real recording, so these two states are reached through one.
    // The others are simply set after closing whatever script is there.
    if (row.before == kScriptRecordingOn || row.before == kScriptRecordingPaused) {
      RecordingIn(row.before);
    } else {
      (void)Script()->CloseScript();
      Script()->SetScriptState(row.before);
    }
    EXPECT_EQ(ClickStrip(strip_ids::kRecordButton), 0);
    EXPECT_EQ(Script()->GetState(), row.after);
    EXPECT_EQ(Recorder() != nullptr, row.recorder);
    // The log was cleared above, so its first entry belongs to this click. The check for an empty
    // log comes first, because rows that open nothing may leave no entry to read.
    EXPECT_EQ(!paneHost_.asked.empty() && paneHost_.asked[0].id == strip_ids::kCmdRecordScript,
              row.recorder);
  }
}

TEST_F(ScriptRecordStripTest, StopAndTheCloseBoxPauseAndOpenTheSaver) {
  CKV3ScriptRecordControls* strip = OpenStrip();
  ASSERT_NE(strip, nullptr);
  StartRecording();
  EXPECT_EQ(ClickStrip(strip_ids::kStopButton), 0);
  // An open annotation editor is closed before the saver takes over, and only once.
  EXPECT_EQ(Count("CloseAnnotationEditor"), 1u);
  EXPECT_EQ(Script()->GetState(), kScriptRecordingPaused);
  ASSERT_NE(Saver(), nullptr);
  EXPECT_EQ(Saver()->open, 1u);
  // The saver is told where it was opened from: 0 for the Stop button, kFromCloseBox for the close
  // box.
  EXPECT_EQ(Saver()->GetOpeningParameter(), 0u);
  // Close is used and not Dismiss, so neither OK nor Cancel is answered and the recording is still
  // there for the second half of the test.
  ASSERT_EQ(Saver()->Close(0, 1, 0), 0u);

  // The close box while recording: handled (2), so the frame leaves the strip open.
  CKV2Control* closeBox = strip->GetCloseButtonControl();
  ASSERT_NE(closeBox, nullptr);
  EXPECT_EQ(strip->HandleMessage(kMsgControlClick, reinterpret_cast<uint64_t>(closeBox), 0, 1), 2);
  ASSERT_NE(Saver(), nullptr);
  EXPECT_EQ(Saver()->GetOpeningParameter(), strip_ids::kFromCloseBox);
  EXPECT_EQ(strip->open, 1u);
  // Cancel there ends the recording and closes the strip with the saver.
  ASSERT_EQ(Saver()->Dismiss(kControlPaneCancelId), 0u);
  EXPECT_EQ(Script()->GetState(), kScriptIdle);
  EXPECT_EQ(Strip(), nullptr);
}

TEST_F(ScriptRecordStripTest, TheCloseBoxWithoutARecordingClosesTheStrip) {
  CKV3ScriptRecordControls* strip = OpenStrip();
  ASSERT_NE(strip, nullptr);
  // The close box belongs to the strip, so the pointer must not be used after the click below,
  // which closes the strip.
  CKV2Control* closeBox = strip->GetCloseButtonControl();
  ASSERT_NE(closeBox, nullptr);
  (void)strip->HandleMessage(kMsgControlClick, reinterpret_cast<uint64_t>(closeBox), 0, 1);
  // With nothing recorded there is nothing to keep, so the saver is not asked for.
  EXPECT_EQ(Saver(), nullptr);
  EXPECT_EQ(Strip(), nullptr);  // closed and handed back
}

TEST_F(ScriptRecordStripTest, NoteButtonsPauseRunTheEditorAndResumeOnlyWhatWasRunning) {
  CKV3ScriptRecordControls* strip = OpenStrip();
  ASSERT_NE(strip, nullptr);
  StartRecording();
  // An answer of 0 means that the editor opened, and the recording then stays paused behind it.
  // With 24 the editor failed, and the strip goes back to the state from before the click.
  const struct {
    const char* name;
    uint32_t button;
    uint32_t before;
    uint32_t answer;
    uint32_t waitNote;
    uint32_t after;
  } rows[] = {
      {"waiting note opens", strip_ids::kWaitNoteButton, kScriptRecordingOn, 0, 1,
       kScriptRecordingPaused},
      {"plain note opens", strip_ids::kNoteButton, kScriptRecordingOn, 0, 0,
       kScriptRecordingPaused},
      {"a failure resumes a running recording", strip_ids::kNoteButton, kScriptRecordingOn, 24, 0,
       kScriptRecordingOn},
      {"a failure keeps a paused recording paused", strip_ids::kWaitNoteButton,
       kScriptRecordingPaused, 24, 1, kScriptRecordingPaused},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingIn(row.before);
    paneHost_.notes.clear();
    // Answers stay in force until they are changed, so the rows that expect success must write
    // their 0 as well.
    paneHost_.answers[strip_ids::kCmdShowNoteEditor] = row.answer;
    EXPECT_EQ(ClickStrip(row.button), 0);
    ASSERT_EQ(paneHost_.notes.size(), 1u);
    EXPECT_EQ(paneHost_.notes[0].waitNote, row.waitNote);
    // The note carries the state from before the strip paused the recording, not the paused state
    // it is in by the time the editor is asked for.
    EXPECT_EQ(paneHost_.notes[0].scriptState, row.before);
    EXPECT_EQ(Script()->GetState(), row.after);
  }
}

TEST_F(ScriptRecordStripTest, TheHighlightButtonHandsTheShownHighlightOrANewOne) {
  CKV3ScriptRecordControls* strip = OpenStrip();
  ASSERT_NE(strip, nullptr);
  StartRecording();
  // No highlight is on the canvas yet, so the strip has to make up a new one with its own starting
  // values.
  EXPECT_EQ(ClickStrip(strip_ids::kHighlightButton), 0);
  ASSERT_EQ(paneHost_.spots.size(), 1u);
  EXPECT_EQ(paneHost_.spots[0].newHighlight, 1u);
  EXPECT_EQ(paneHost_.spots[0].colour, 0xFF000000u);
  EXPECT_EQ(paneHost_.spots[0].sourceFlag, 1u);
  EXPECT_EQ(paneHost_.spots[0].scriptState, kScriptRecordingOn);
  EXPECT_EQ(Script()->GetState(), kScriptRecordingPaused);  // the editor resumes it

  ShowHighlight();
  // The first click left the recording paused, so it is set running again before the second.
  // Otherwise the running state at the end could not show that the failed editor caused a resume.
  paneHost_.answers[strip_ids::kCmdShowHighlightEditor] = 24;
  (void)Script()->SetPaused(false);
  EXPECT_EQ(ClickStrip(strip_ids::kHighlightButton), 0);
  ASSERT_EQ(paneHost_.spots.size(), 2u);
  // Now a highlight is shown, so the editor gets that one to change, with the place, radius and
  // colour it has on the canvas.
  EXPECT_EQ(paneHost_.spots[1].newHighlight, 0u);
  EXPECT_EQ(paneHost_.spots[1].centreX, 150.0f);
  EXPECT_EQ(paneHost_.spots[1].centreY, 100.0f);
  EXPECT_EQ(paneHost_.spots[1].radius, 40.0f);
  EXPECT_EQ(paneHost_.spots[1].colour, 0xFF102030u);
  EXPECT_EQ(Script()->GetState(), kScriptRecordingOn);  // failed: resumed at once
}

TEST_F(ScriptRecordStripTest, RemovingTheHighlightWritesOneLineAndKeepsAPausedRecordingPaused) {
  CKV3ScriptRecordControls* strip = OpenStrip();
  ASSERT_NE(strip, nullptr);
  StartRecording();
  EXPECT_EQ(Enabled(*strip, strip_ids::kDismissHighlightButton), 0u);  // nothing shown
  ShowHighlight();
  // A refresh without a state number is enough for the strip to notice the highlight and enable
  // its button.
  strip->UpdateState(-1, 0);
  EXPECT_EQ(Enabled(*strip, strip_ids::kDismissHighlightButton), 1u);
  // Both passes must end in the state they began in: removing a highlight neither resumes a paused
  // recording nor pauses a running one.
  for (uint32_t before : {kScriptRecordingPaused, kScriptRecordingOn}) {
    SCOPED_TRACE(before);
    // The first pass removes the highlight, so the second needs a new one.
    if (!Highlight()->IsVisible()) ShowHighlight();
    RecordingIn(before);
    const std::u16string was = RecordedText();
    // Cleared after the setup, so the exact list compared below holds only what the click caused.
    scriptHost_.calls.clear();
    EXPECT_EQ(ClickStrip(strip_ids::kDismissHighlightButton), 0);
    EXPECT_EQ(Script()->GetState(), before);
    // The manager hands out its stream only while recording runs.
    RecordingIn(kScriptRecordingOn);
    // The recorded text only grows, so cutting off its earlier length leaves just what this pass
    // has added.
    const std::u16string added = RecordedText().substr(was.size());
    EXPECT_NE(added.find(u"\tDismissCanvasHighlight()"), std::u16string::npos);
    // The second search starts one past the first match, so finding nothing means a single line.
    // With no match at all, npos + 1 wraps to 0 and this check would pass too, which is why the
    // one above must stay.
    EXPECT_EQ(added.find(u"DismissCanvasHighlight", added.find(u"DismissCanvasHighlight") + 1),
              std::u16string::npos);
    // The order counts as well: the lock is taken and released before the annotation editor is
    // closed.
    EXPECT_EQ(scriptHost_.calls,
              (std::vector<std::string>{"Lock", "Unlock", "CloseAnnotationEditor"}));
    // The highlight fades out instead of vanishing, so it is hidden and its button disabled only
    // after the fade has run.
    RunFade(600);
    EXPECT_FALSE(Highlight()->IsVisible());
    EXPECT_EQ(Enabled(*strip, strip_ids::kDismissHighlightButton), 0u);
  }
}

TEST_F(ScriptRecordStripTest, TheStripStandsBesideTheMainWindowsCorner) {
  CKV3ScriptRecordControls* strip = OpenStrip();
  ASSERT_NE(strip, nullptr);
  WidgetLayout layout{};
  uint32_t area = 0;
  EXPECT_EQ(strip->GetSizeLimits(layout, area), 2u);
  EXPECT_EQ(area, 4u);
  // The offset is half the strip's size plus a margin, so a strip 200 by 60 stands at 110, 70.
  // Halving is done in whole numbers, so a width of 201 gives 110 as well.
  EXPECT_EQ(layout.x, static_cast<float>(strip->GetRootWidget()->GetWidth() / 2 + 10));
  EXPECT_EQ(layout.y, static_cast<float>(strip->GetRootWidget()->GetHeight() / 2 + 40));
}

// A plain function is tested, so no engine or pane is needed. Equal channels mean no saturation,
// and in 0xFF200808 even the brightest channel is 32 of 255, about 0.13 and below the limit of a
// fifth. Such tints give way to the light grey 0xFFD0D0D0, and the others pass through unchanged.
TEST(ScriptStripParts, TheIndicatorTakesTheTintUnlessItIsGreyOrDark) {
  const struct {
    uint32_t tint;
    uint32_t indicator;
  } rows[] = {
      {0xFF3366CCu, 0xFF3366CCu},  // a clear blue keeps its colour
      {0xFF808080u, 0xFFD0D0D0u},  // grey: no saturation
      {0xFF200808u, 0xFFD0D0D0u},  // darker than a fifth
      {0xFFFFFFFFu, 0xFFD0D0D0u},  // white: no saturation
      {0xFFE0C040u, 0xFFE0C040u},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(strip_parts::IndicatorColourFor(row.tint), row.indicator) << std::hex << row.tint;
  }
}

TEST_F(ScriptRecordStripTest, TheStatusTextShrinksIntoTheStrip) {
  CKV3ScriptRecordControls* strip = OpenStrip();
  ASSERT_NE(strip, nullptr);
  auto* label = dynamic_cast<CTxWidget*>(strip->GetRootWidget()->FindChildById(strip_ids::kStatus));
  ASSERT_NE(label, nullptr);
  const gCString text(u"Recording paused while the note box is being written");
  // The label is set to 14 points before measuring, because the width depends on its current size.
  // This width is then exactly the room that the text needs at 14.
  const int32_t full = [&] {
    (void)label->SetPointSize(14.0f, 0, 0);
    return label->GetTextRenderer().Measure(text);
  }();
  // One pixel too little costs one point. A room of 10 is far too narrow at any size tried, so the
  // shrinking stops at 9 points and the text is left wider than its room.
  const struct {
    const char* name;
    int32_t room;
    float points;
    int32_t y;
  } rows[] = {
      {"room enough", full, 14.0f, 7},
      {"a point less", full - 1, 13.0f, 7},
      {"never below nine", 10, 9.0f, 9},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    strip_parts::FitStatusText(label, text, row.room);
    EXPECT_EQ(label->GetPointSize(), row.points);
    EXPECT_EQ(label->GetPosition().y, row.y);
    // Only the size changes: the text is never cut, not even when it does not fit at 9 points.
    EXPECT_EQ(TextOf(label), std::u16string(text.Text()));
  }
  // In between, the size reached sets the place: 11 or 12 points stand at 8.
  for (float points = 14.0f; points >= 9.0f; points -= 1.0f) {
    (void)label->SetPointSize(points, 0, 0);
    // The room is just the width at this size, so the fit should get at least this far. The check
    // below goes by the size reached and not by the loop's value, since two sizes may measure the
    // same width in whole pixels.
    const int32_t width = label->GetTextRenderer().Measure(text);
    strip_parts::FitStatusText(label, text, width);
    if (label->GetPointSize() == 11.0f || label->GetPointSize() == 12.0f) {
      EXPECT_EQ(label->GetPosition().y, 8);
    }
  }
}

}  // namespace
}  // namespace scriptrec
