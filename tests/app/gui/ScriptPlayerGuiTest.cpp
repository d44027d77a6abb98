// The script player and the input pane in the running program, driven at the X server: a script
// the recorder saved, opened as a file, shows the player, whose OK button makes the painting
// and plays the script to its end on the program's own tick, when the strip closes and the
// user's settings come back; a played script's input pane takes a name typed into its field,
// Enter leaves the field and a second Enter is the pane's OK; a script that never ends by
// itself, spinning at its top level or inside a function run for its value, is paused by an
// instant Escape tap, resumed by the strip's button and stopped by its Stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ScriptWindowApp.h"
#include "WindowTestStart.h"
#include "app/AppScriptHost.h"
#include "app/CKV3UIManager.h"
#include "framework/core/gCFPath.h"
#include "framework/textwidgets/CTxEdWidget.h"
#include "script/language/ScriptScopes.h"
#include "script/language/ScriptStringVariable.h"
#include "script/recording/CScriptManager.h"
#include "script/recording/RecordingTestSupport.h"
#include "ui/panes/script/CKV3PlaybackControls.h"
#include "ui/panes/script/CKV3ScriptInputPane.h"
#include "ui/panes/script/CKV3ScriptPlayer.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace scriptplayergui {

using appgui::ScriptStep;

class PlayerApp final : public appgui::ScriptWindowApp {
 public:
  PlayerApp() : ScriptWindowApp(120'000'000) {}
  // A short-start recording saved by the script manager itself, its file dialog answered by a
  // host of the test's own for the moment of the save.
  bool RecordScript(const std::string& path) {
    CScriptManager* scripts = Scripts();
    if (scripts == nullptr || scripts->WriteScriptHeader(0x34u) != kStatusOk) return false;
    for (int i = 0; i < 8; ++i) (void)scripts->RecordDismissCanvasHighlight();
    return SaveRecording(path);
  }
};

TEST(ScriptPlayerGui, ASavedScriptOpenedInThePlayerPlaysToItsEnd) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  start.BeforeApp();
  PlayerApp app;
  app.input = &start.Input();
  start.AppMade();
  const std::string path = start.Folder() + "/lesson.ksr";
  bool recorded = false, played = false, stripGone = false;
  uint32_t mode = 0, restored = 99;
  std::vector<ScriptStep>& s = app.script;
  s.push_back(appgui::ScriptRun([&] {
    recorded = app.RecordScript(path);
    if (recorded) app.OpenFile(path);
  }));
  s.push_back(appgui::ScriptWait(
      [&] { return !recorded || app.Shown<CKV3ScriptPlayer>(player_ids::kPane) != nullptr; }));
  s.push_back(appgui::ScriptPause(20));
  s.push_back(appgui::ScriptMove([&] {
    CKV3ScriptPlayer* player = app.Shown<CKV3ScriptPlayer>(player_ids::kPane);
    CKV2Control* ok = player != nullptr ? player->FindControl(kControlPaneOkId) : nullptr;
    return PlayerApp::MiddleOf(ok != nullptr ? ok->GetWidget() : nullptr);
  }));
  s.push_back(appgui::ScriptButton(1, true));
  s.push_back(appgui::ScriptButton(1, false));
  s.push_back(appgui::ScriptWait([&] {
    return app.Shown<CKV3PlaybackControls>(strip_ids::kPlaybackStrip) != nullptr ||
           app.Scripts()->GetState() == kScriptPlaying;
  }));
  s.push_back(appgui::ScriptRun([&] {
    played = true;
    // A setting the user would not see changed while the script plays comes back at its end.
    mode = app.GetUiManager()->Settings().pickerMode;
    app.GetUiManager()->Settings().pickerMode = mode == 4 ? 1 : 4;
  }));
  s.push_back(appgui::ScriptWait([&] {
    return app.Scripts()->GetState() != kScriptPlaying &&
           app.Shown<CKV3PlaybackControls>(strip_ids::kPlaybackStrip) == nullptr;
  }));
  s.push_back(appgui::ScriptRun([&] {
    stripGone = true;
    restored = app.GetUiManager()->Settings().pickerMode;
  }));
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  EXPECT_FALSE(app.timedOut) << "stopped at step " << app.failedStep;
  EXPECT_TRUE(recorded);
  EXPECT_TRUE(played) << "the player's OK did not start playback";
  EXPECT_TRUE(stripGone) << "the script did not play to its end";
  EXPECT_EQ(restored, mode) << "the user's settings did not come back";
}

TEST(ScriptPlayerGui, AnInputPaneAnsweredByTypingAndEnter) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  const std::string path = start.Folder() + "/asks.ksr";
  // A script without a header plays at once; it rests at the pointer wait after its question.
  std::ofstream(path, std::ios::binary) << kvrec::ScriptBytes(
      {u"<Events>", u"string who = \"Ann\";", u"InputBox(\"Your name: $$who\");",
       u"WaitResumeAtMouse();", u"Wait: 0"});
  start.BeforeApp();
  PlayerApp app;
  app.input = &start.Input();
  start.AppMade();
  std::u16string answered, typed;
  bool focused = false;
  std::vector<ScriptStep>& s = app.script;
  s.push_back(appgui::ScriptRun([&] { app.OpenFile(path); }));
  s.push_back(appgui::ScriptWait(
      [&] { return app.Shown<CKV3ScriptInputPane>(input_ids::kPane) != nullptr; }));
  s.push_back(appgui::ScriptPause(20));
  // The pointer over the pane, so that its window has the keys.
  s.push_back(appgui::ScriptMove([&] {
    CKV3ScriptInputPane* pane = app.Shown<CKV3ScriptInputPane>(input_ids::kPane);
    return PlayerApp::MiddleOf(
        pane != nullptr && pane->FocusList().Count() > 0 ? pane->FocusList()[0] : nullptr);
  }));
  appgui::ScriptTap(s, {"b", "o", "b"});
  s.push_back(appgui::ScriptPause(10));
  s.push_back(appgui::ScriptRun([&] {
    CKV3ScriptInputPane* pane = app.Shown<CKV3ScriptInputPane>(input_ids::kPane);
    if (pane == nullptr || pane->FocusList().Count() == 0) return;
    gCString text;
    dynamic_cast<CTxEdWidget*>(pane->FocusList()[0])->GetText(text);
    typed = text.Text();
    focused = pane->FocusList()[0]->GetParent()->GetFocusChild() == pane->FocusList()[0];
  }));
  appgui::ScriptTap(s, {"Return"});
  s.push_back(appgui::ScriptPause(10));
  appgui::ScriptTap(s, {"Return"});
  s.push_back(appgui::ScriptWait([&] {
    return app.Shown<CKV3ScriptInputPane>(input_ids::kPane) == nullptr &&
           app.Scripts()->GetState() == kScriptWaitResumeAtPointer;
  }));
  s.push_back(appgui::ScriptRun([&] {
    CScriptManager* scripts = app.Scripts();
    ScriptLookup lookup = scripts->Lookup();
    if (scripts->context.frames.Count() > 0) {
      lookup.scope = &scripts->context.frames[0].current;
      lookup.savedScopes = &scripts->context.frames[0].savedScopes;
    }
    if (auto* who = dynamic_cast<CScriptVarDef::CStringVariable*>(
            FindScriptVariable(gCString(u"who"), lookup)))
      answered = who->Value().Text();
  }));
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  EXPECT_FALSE(app.timedOut) << "stopped at step " << app.failedStep;
  EXPECT_EQ(typed, u"bob");
  EXPECT_TRUE(focused);
  EXPECT_EQ(answered, u"bob");
}

// Plays the runaway script: an Escape tap pauses it, the strip's Resume plays it on, and its
// Stop stops it, each seen in the script's state.
void StopARunaway(const std::vector<std::u16string>& lines) {
  appgui::WindowTestStart start;
  if (!start.SkipReason().empty()) GTEST_SKIP() << start.SkipReason();
  const std::string path = start.Folder() + "/runaway.ksr";
  std::ofstream(path, std::ios::binary) << kvrec::ScriptBytes(lines);
  start.BeforeApp();
  PlayerApp app;
  app.input = &start.Input();
  start.AppMade();
  bool playing = false, pausedByTap = false, resumed = false, stopped = false;
  const auto state = [&app] { return app.Scripts()->GetState(); };
  const auto strip = [&app] { return app.Shown<CKV3PlaybackControls>(strip_ids::kPlaybackStrip); };
  const auto button = [strip](uint32_t id) {
    return [strip, id] {
      CKV3PlaybackControls* shown = strip();
      CKV2Control* control = shown != nullptr ? shown->FindControl(id) : nullptr;
      return PlayerApp::MiddleOf(control != nullptr ? control->GetWidget() : nullptr);
    };
  };
  std::vector<ScriptStep>& s = app.script;
  s.push_back(appgui::ScriptRun([&] { app.OpenFile(path); }));
  s.push_back(appgui::ScriptWait([&] { return state() == kScriptPlaying && strip() != nullptr; }));
  s.push_back(appgui::ScriptRun([&] { playing = true; }));
  // The pointer over the canvas, so that the main window has the keys.
  s.push_back(appgui::ScriptMove([&] { return app.CanvasPoint(0, 0); }));
  s.push_back(appgui::ScriptPause(20));
  appgui::ScriptTap(s, {"Escape"});
  s.push_back(appgui::ScriptWait([&] { return state() == kScriptPlaybackPaused; }));
  s.push_back(appgui::ScriptRun([&] { pausedByTap = true; }));
  appgui::ScriptClick(s, button(strip_ids::kPauseButton));
  s.push_back(appgui::ScriptWait([&] { return state() == kScriptPlaying; }));
  s.push_back(appgui::ScriptRun([&] { resumed = true; }));
  s.push_back(appgui::ScriptPause(20));
  appgui::ScriptClick(s, button(strip_ids::kPlaybackStop));
  s.push_back(
      appgui::ScriptWait([&] { return state() == kScriptLoaded && !app.Scripts()->IsBusy(); }));
  s.push_back(appgui::ScriptRun([&] { stopped = true; }));
  EXPECT_EQ(app.Run(gCString(), 1), 0u);
  EXPECT_FALSE(app.timedOut) << "stopped at step " << app.failedStep;
  EXPECT_TRUE(playing);
  EXPECT_TRUE(pausedByTap) << "the Escape tap did not pause the script";
  EXPECT_TRUE(resumed) << "the strip's button did not resume it";
  EXPECT_TRUE(stopped) << "the strip's Stop did not stop it";
}

TEST(ScriptPlayerGui, AnEndlessLoopIsPausedByAnEscapeTapAndStoppedByTheStrip) {
  StopARunaway({u"<Events>", u"int i = 0;", u"while (1) { i = i + 1; }", u"Wait: 0"});
}

TEST(ScriptPlayerGui, AFunctionSpinningForItsValueIsPausedAndStoppedTheSameWay) {
  StopARunaway({u"<Events>", u"int spin() {", u"  while (1) { }", u"  return 1;", u"}",
                u"int r = spin();", u"Wait: 0"});
}

}  // namespace scriptplayergui
