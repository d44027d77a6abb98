// The recording panes as drawn, against pictures reviewed by eye: the recorder, the record
// strip stopped, recording and paused, and the saver without and with its preview.
#include <gtest/gtest.h>

#include "ScriptRecordWorld.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "ui/data/CKV3FileLocationManager.h"

namespace scriptrec {
namespace {

class ScriptRecordGoldenTest : public RecordWorld {
 protected:
  void SetUp() override {
    RecordWorld::SetUp();
    GetUiDataManagers().SetFileLocations(nullptr);
  }
  // A picture of our own: bands of colour the preview scales down.
  static CImage Bands() {
    CImage picture(120, 90);
    auto* pixels = reinterpret_cast<uint32_t*>(picture.GetPixels());
    const int64_t stride = picture.GetStride() / 4;
    for (int32_t y = 0; y < 90; ++y)
      for (int32_t x = 0; x < 120; ++x)
        pixels[y * stride + x] = y < 40              ? 0xFF7FB3E0u
                                 : (x + y) % 20 < 10 ? 0xFF2F6E9Au
                                                     : 0xFF3F86B8u;
    return picture;
  }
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
  GetUiDataManagers().SetFileLocations(&locations_);
  const CImage bands = Bands();
  ASSERT_EQ(saver->SetPreviewImage(&bands), 0u);
  GetUiDataManagers().SetFileLocations(nullptr);
  ASSERT_TRUE(saver->HasPreview());
  EXPECT_TRUE(Matches("script_saver_preview.png"));
}

TEST_F(ScriptRecordGoldenTest, ThePlaybackStripPlayingPausedAndCountingDown) {
  CKV3PlaybackControls* strip = OpenPlayback();
  ASSERT_NE(strip, nullptr);
  Script()->SetScriptState(kScriptPlaying);
  strip->UpdateProgressText(0.42f, nullptr);
  EXPECT_TRUE(Matches("playback_strip_playing.png"));
  Script()->SetScriptState(kScriptPlaybackPaused);
  Run(250);  // a quarter of the way up the pulse
  EXPECT_TRUE(Matches("playback_strip_paused_rising.png"));
  Run(500);  // near the top
  EXPECT_TRUE(Matches("playback_strip_paused_high.png"));
  Script()->SetScriptState(kScriptPlaying);
  strip->StartWaitCountdown(3725.0f);
  EXPECT_TRUE(Matches("playback_strip_countdown.png"));
  Script()->SetScriptState(kScriptLoaded);
}

}  // namespace
}  // namespace scriptrec
