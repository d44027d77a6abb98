// The script player and the input pane in the started program: a script the recorder saved,
// opened as a file, shows the player, whose OK makes the painting, puts the user's settings
// aside in the backup file and plays the script to its end, when the strip gives them back;
// the newer-build check against the program's own build; "InputBox" through the program's
// script interface host.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ScriptAppWorld.h"
#include "app/AppScriptHost.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/gCFPath.h"
#include "platform/headless/HeadlessDialogs.h"
#include "script/language/ScriptStringVariable.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/RecordingTestSupport.h"
#include "ui/controls/CKV4ToggleControl.h"
#include "ui/panes/script/CKV3PlaybackControls.h"
#include "ui/panes/script/CKV3ScriptInputPane.h"
#include "ui/panes/script/CKV3ScriptPlayer.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace scriptplayerapp {

gCString PlayerAppText(const std::string& text) {
  gCString out;
  EXPECT_EQ(out.AssignUtf8(text.c_str()), kStatusOk);
  return out;
}

class ScriptPlayerApp : public appworld::ScriptAppWorld {
 protected:
  // A short-start recording of a few dismissed highlights, saved by the manager to `path`.
  void Record(const std::string& path) {
    ASSERT_EQ(scripts->WriteScriptHeader(0x34u), kStatusOk);
    for (int i = 0; i < 5; ++i) (void)scripts->RecordDismissCanvasHighlight();
    plat::FileDialogAnswer answer;
    answer.chosen = true;
    answer.path = path;
    plat::HeadlessFileDialogs().QueueAnswer(answer);
    ASSERT_EQ(scripts->Stop(), kStatusOk);
    ASSERT_TRUE(std::filesystem::exists(path));
  }
  template <typename Pane>
  Pane* Listed(PaneId id) {
    return dynamic_cast<Pane*>(ui_->GetPanel(id, nullptr, 0, nullptr));
  }
};

TEST_F(ScriptPlayerApp, AnOpenedScriptShowsThePlayerAndPlaysToItsEnd) {
  const std::string path = folder_.Path() + "/lesson.ksr";
  Record(path);
  gCFRef file(PlayerAppText(path));
  gCArray<gCFRef*> files;
  ASSERT_EQ(files.Add(&file), kStatusOk);
  ASSERT_EQ(ui_->OpenDroppedFiles(files), kStatusOk);
  auto* player = Listed<CKV3ScriptPlayer>(player_ids::kPane);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->open, 1u);
  EXPECT_EQ(scripts->GetState(), static_cast<uint32_t>(kScriptLoaded));

  const std::string backup = app_.SettingsBackupPath().ToUtf8().CStr();
  std::filesystem::remove(backup);
  // Without the recorded pauses: the ticks below come faster than any clock.
  auto* skip = dynamic_cast<CKV4ToggleControl*>(player->FindControl(player_ids::kSkipWaits));
  ASSERT_NE(skip, nullptr);
  ASSERT_EQ(skip->SetChecked(1, 0), kStatusOk);
  ASSERT_EQ(player->Dismiss(kControlPaneOkId), 0u);
  EXPECT_EQ(scripts->honourWaits, 0u);
  EXPECT_TRUE(std::filesystem::exists(backup));
  EXPECT_EQ(engine_->GetCanvas()->GetCanvasWidth(),
            static_cast<int32_t>(scripts->header.paintingWidth));
  auto* strip = Listed<CKV3PlaybackControls>(strip_ids::kPlaybackStrip);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->open, 1u);
  EXPECT_EQ(scripts->GetState(), static_cast<uint32_t>(kScriptPlaying));
  EXPECT_EQ(scripts->applyStartupScale, 1u);

  // A setting changed while it plays comes back when it ends.
  const uint32_t mode = ui_->Settings().pickerMode;
  ui_->Settings().pickerMode = mode == 4 ? 1 : 4;
  for (int i = 0; i < 200 && scripts->GetState() == kScriptPlaying; ++i) (void)scripts->Tick();
  EXPECT_NE(scripts->GetState(), static_cast<uint32_t>(kScriptPlaying));
  EXPECT_EQ(ui_->Settings().pickerMode, mode);
  CKV3PlaybackControls* after = Listed<CKV3PlaybackControls>(strip_ids::kPlaybackStrip);
  EXPECT_TRUE(after == nullptr || after->open == 0);
}

TEST_F(ScriptPlayerApp, TheNewerBuildCheckUsesTheProgramsBuild) {
  gCString build;
  GetApp()->GetString(build, 100, 1);
  ASSERT_EQ(build, gCString(u"2.0.0"));
  const struct {
    const char16_t* scriptVersion;
    const char16_t* build;
    bool newer;
  } rows[] = {
      {u"1.5", u"1.0.0", true}, {u" 1 ", u"2.0.0", false}, {u"", u"2.1", true},
      {u"", u"2.0.1", true},    {u"", u"10.0.0", true},    {u"", u"1.99.99", false},
      {u"", u"2.0", false},     {u"1.0", u"", false},
  };
  for (const auto& row : rows) {
    ScriptHeaderInfo header;
    header.scriptVersionText = gCString(row.scriptVersion);
    header.buildText = gCString(row.build);
    EXPECT_EQ(host.IsScriptFromNewerBuild(header), row.newer)
        << gCString(row.scriptVersion).ToUtf8().CStr() << " / "
        << gCString(row.build).ToUtf8().CStr();
  }
}

TEST_F(ScriptPlayerApp, InputBoxOpensTheInputPaneAndTheManagerClosesIt) {
  CScriptVarDef::CStringVariable who(gCString(u"Ann"));
  ASSERT_EQ(who.SetName(gCString(u"who")), kStatusOk);
  gCArray<CScriptVarDef::CVariable*> list;
  ASSERT_EQ(list.Add(&who), kStatusOk);
  EXPECT_EQ(host.ShowScriptInputPane(gCString(u"Name: $$who"), list), kStatusOk);
  auto* pane = Listed<CKV3ScriptInputPane>(input_ids::kPane);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->open, 1u);
  ASSERT_EQ(pane->RowControls().Count(), 1);
  host.CloseScriptInputPane();  // the pane may be gone after this
  CKV3ScriptInputPane* left = Listed<CKV3ScriptInputPane>(input_ids::kPane);
  EXPECT_TRUE(left == nullptr || left->open == 0);
  // An empty prompt cannot be asked: reported, 24.
  boxes_.Clear();
  EXPECT_EQ(host.ShowScriptInputPane(gCString(u" "), list), kStatusCreateFailed);
  EXPECT_EQ(boxes_.Shown().size(), 1u);
}

}  // namespace scriptplayerapp

namespace scriptplayerapp {

// A script without feature flags plays at once from the play operation; only one that a newer
// build made asks first. The builds compared are the script's and the program's (2.0.0).
class PlainScriptApp : public ScriptPlayerApp {
 protected:
  void OpenPlain(const char16_t* build) {
    const std::string path = folder_.Path() + "/plain.ksr";
    std::ofstream(path, std::ios::binary) << kvrec::ScriptBytes(
        {u"<Version>", u"    Kolvane Version: Kolvane 2.0 Standard",
         std::u16string(u"    Kolvane Build: ") + build, u"    Script Version: 1", u"</Version>",
         u"<Events>", u"int a = 1;", u"Wait: 0"});
    gCFRef file(PlayerAppText(path));
    gCArray<gCFRef*> files;
    ASSERT_EQ(files.Add(&file), kStatusOk);
    ASSERT_EQ(ui_->OpenDroppedFiles(files), kStatusOk);
  }
  bool StripOpen() {
    auto* strip = Listed<CKV3PlaybackControls>(strip_ids::kPlaybackStrip);
    return strip != nullptr && strip->open != 0;
  }
};

TEST_F(PlainScriptApp, TheProgramsOwnBuildPlaysAtOnce) {
  OpenPlain(u"2.0.0");
  EXPECT_EQ(scripts->GetState(), static_cast<uint32_t>(kScriptPlaying));
  EXPECT_TRUE(StripOpen());
}

TEST_F(PlainScriptApp, AnOlderBuildPlaysAtOnce) {
  OpenPlain(u"1.9.9");
  EXPECT_EQ(scripts->GetState(), static_cast<uint32_t>(kScriptPlaying));
  EXPECT_TRUE(StripOpen());
}

TEST_F(PlainScriptApp, ANewerBuildAsksFirst) {
  OpenPlain(u"2.1.0");
  EXPECT_EQ(scripts->GetState(), static_cast<uint32_t>(kScriptLoaded));
  EXPECT_FALSE(StripOpen());
}

}  // namespace scriptplayerapp
