// The recording panes as drawn, against pictures reviewed by eye: the recorder, the record
// strip stopped, recording and paused, and the saver without and with its preview.
#include <gtest/gtest.h>

#include "ScriptRecordWorld.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "script/language/ScriptStringVariable.h"
#include "ui/data/CKV3FileLocationManager.h"

namespace scriptrec {
namespace {

// These tests bring each recording or playback pane into a fixed state and compare the drawn
// window with a stored picture of that name. Some states are reached by real clicks and a real
// recording, others are set on the script by hand, and timed runs bring the pulsing indicator to a
// known point. The order of steps matters, because each picture shows whatever the steps before it
// have left in the window.
class ScriptRecordGoldenTest : public RecordWorld {
 protected:
  static constexpr int32_t kTallShot = 720;
  void SetUp() override {
    RecordWorld::SetUp();
    // The tests run without a file location manager. Only the preview test sets one, and takes it
    // away again.
    GetUiDataManagers().SetFileLocations(nullptr);
  }
  // A picture of our own: bands of colour the preview scales down.
  static CImage Bands() {
    CImage picture(120, 90);
    auto* pixels = reinterpret_cast<uint32_t*>(picture.GetPixels());
    // The stride is in bytes and a pixel takes four, so this is the step from one row to the next
    // in pixels.
    const int64_t stride = picture.GetStride() / 4;
    // The top 40 rows are flat; below them run diagonal stripes ten pixels wide. At y 40, x 0
    // gives 40 % 20 = 0 and the first stripe colour, while x 10 gives 50 % 20 = 10 and the second.
    for (int32_t y = 0; y < 90; ++y)
      for (int32_t x = 0; x < 120; ++x)
        pixels[y * stride + x] = y < 40              ? 0xFF7FB3E0u
                                 : (x + y) % 20 < 10 ? 0xFF2F6E9Au
                                                     : 0xFF3F86B8u;
    return picture;
  }
  // The global managers are handed only its address, so that must be cleared before the fixture
  // goes.
  CKV3FileLocationManager locations_;
};

TEST_F(ScriptRecordGoldenTest, TheRecorder) {
  auto* recorder = dynamic_cast<CKV3ScriptRecorder*>(
      paneHost_.GetPanel(recorder_ids::kPane, nullptr, 1, nullptr));
  ASSERT_NE(recorder, nullptr);
  ASSERT_EQ(recorder->Open(0, 1, 0, nullptr), 0u);
  EXPECT_TRUE(Matches("script_recorder.png"));
}

TEST_F(ScriptRecordGoldenTest, TheRecordStripInItsStates) {
  CKV3ScriptRecordControls* strip = OpenStrip();
  ASSERT_NE(strip, nullptr);
  EXPECT_TRUE(Matches("record_strip_stopped.png"));
  StartRecording();
  ShowHighlight();
  // The -1 stands in place of a state number and makes the strip refresh itself, so that the
  // button for removing the highlight is drawn as usable.
  strip->UpdateState(-1, 1);
  EXPECT_TRUE(Matches("record_strip_recording.png"));
  ASSERT_EQ(Script()->SetPaused(true), kStatusOk);
  Run(500);  // the indicator half way up its pulse
  EXPECT_TRUE(Matches("record_strip_paused.png"));
}

TEST_F(ScriptRecordGoldenTest, TheSaverWithoutAndWithItsPreview) {
  CKV3ScriptRecordControls* strip = OpenStrip();
  ASSERT_NE(strip, nullptr);
  StartRecording();
  (void)ClickStrip(strip_ids::kStopButton);
  CKV3ScriptSaver* saver = Saver();
  ASSERT_NE(saver, nullptr);
  EXPECT_TRUE(Matches("script_saver.png"));
  (void)saver->EditScriptName(gCString(u"Morning Sea"), 1);
  (void)saver->EditAuthorName(gCString(u"Ana"), 1);
  (void)saver->EditComment(gCString(u"Waves first, then the sky and the far shore."), 1);
  // Set only around SetPreviewImage, so both pictures are taken without a location manager.
  GetUiDataManagers().SetFileLocations(&locations_);
  const CImage bands = Bands();
  ASSERT_EQ(saver->SetPreviewImage(&bands), 0u);
  GetUiDataManagers().SetFileLocations(nullptr);
  // Checked before the picture, so that a missing preview is reported as such and not as a
  // mismatch.
  ASSERT_TRUE(saver->HasPreview());
  EXPECT_TRUE(Matches("script_saver_preview.png"));
}

TEST_F(ScriptRecordGoldenTest, ThePlaybackStripPlayingPausedAndCountingDown) {
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  // The state is set by hand, with no playback started, so nothing moves the progress on between
  // the pictures.
  Script()->SetScriptState(kScriptPlaying);
  strip->UpdateProgressText(0.42f, nullptr);
  EXPECT_TRUE(Matches("playback_strip_playing.png"));
  Script()->SetScriptState(kScriptPlaybackPaused);
  Run(250);  // a quarter of the way up the pulse
  EXPECT_TRUE(Matches("playback_strip_paused_rising.png"));
  // The runs add up: 250 and then 500 make 750 since the pause.
  Run(500);  // near the top
  EXPECT_TRUE(Matches("playback_strip_paused_high.png"));
  Script()->SetScriptState(kScriptPlaying);
  strip->StartWaitCountdown(3725.0f);
  EXPECT_TRUE(Matches("playback_strip_countdown.png"));
  // Undoes the states set by hand, so the test does not end on a script that claims to be playing.
  Script()->SetScriptState(kScriptLoaded);
}

TEST_F(ScriptRecordGoldenTest, ThePlayerForEachKindOfHeaderWithTheWarning) {
  SaveAndLoad(folder_.Path() + "/shown.kvs");
  const struct {
    uint32_t flags;
    const char* file;
  } rows[] = {
      {0u, "script_player_no_flags.png"},
      {0x34u, "script_player_short_start.png"},
      {0xFFFFu, "script_player_whole_painting.png"},
  };
  window_->SetSize(kWidth, kTallShot);  // the player is taller than the other panes' window
  scriptHost_.newer = true;
  Script()->header.scriptName = gCString(u"Morning Sea");
  Script()->header.authorName = gCString(u"Ana");
  Script()->header.comment = gCString(u"Waves first, then the sky and the far shore.");
  Script()->header.paintingWidth = 640;
  Script()->header.paintingHeight = 480;
  // The header owns this copy, so the one preview serves all three rows.
  Script()->header.previewImage = std::make_unique<CImage>(Bands());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.file);
    // Only the flags change from row to row, so the pictures differ just in what the flags decide.
    Script()->header.featureFlags = row.flags;
    auto* player =
        dynamic_cast<CKV3ScriptPlayer*>(paneHost_.GetPanel(player_ids::kPane, nullptr, 1, nullptr));
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->Open(0, 1, 0, nullptr), 0u);
    EXPECT_TRUE(Matches(row.file, kTallShot));
    (void)player->Dismiss(kControlPaneCancelId);
  }
}

TEST_F(ScriptRecordGoldenTest, TheInputPaneWithFourRows) {
  SaveAndLoad(folder_.Path() + "/asked.kvs");
  // The list below holds pointers to these locals, so they have to outlive the pane that asks for
  // them.
  CScriptVarDef::CRealVariable size(2.5f);
  CScriptVarDef::CIntVariable count(12);
  CScriptVarDef::CStringVariable who(gCString(u"Ann"));
  CScriptVarDef::CFlagVariable again(1);
  ASSERT_EQ(size.SetName(gCString(u"size")), kStatusOk);
  ASSERT_EQ(count.SetName(gCString(u"count")), kStatusOk);
  ASSERT_EQ(who.SetName(gCString(u"who")), kStatusOk);
  ASSERT_EQ(again.SetName(gCString(u"again")), kStatusOk);
  gCArray<CScriptVarDef::CVariable*> list;
  // The casts give the braces one common pointer type; four different ones could not form a list
  // to loop over.
  for (CScriptVarDef::CVariable* v : {static_cast<CScriptVarDef::CVariable*>(&size),
                                      static_cast<CScriptVarDef::CVariable*>(&count),
                                      static_cast<CScriptVarDef::CVariable*>(&who),
                                      static_cast<CScriptVarDef::CVariable*>(&again)})
    ASSERT_EQ(list.Add(v), kStatusOk);
  ASSERT_EQ(Script()->StartPlayback(1), kStatusOk);
  Script()->SetSavedScriptState(kScriptPlaying);
  Script()->SetScriptState(kScriptWaitNote);
  // Each $$ mark names a variable in the list, and the first line has none, so it is plain text
  // above the four rows.
  ASSERT_EQ(Script()->ShowScriptInputPane(
                gCString(u"A few questions before the painting starts.\nBrush size $$size\n"
                         u"How many strokes $$count\nYour name: $$who\nPaint it again $$again"),
                list),
            kStatusOk);
  EXPECT_TRUE(Matches("script_input_four_rows.png"));
  // The pane is dismissed here, while the variables it was given still exist.
  auto* pane = paneHost_.Live<CKV3ScriptInputPane>(input_ids::kPane);
  ASSERT_NE(pane, nullptr);
  (void)pane->Dismiss(kControlPaneOkId);
}

}  // namespace
}  // namespace scriptrec
