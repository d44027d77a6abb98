// The recording panes in the started program: "Record Script" opens the recorder and "Toggle
// Record Controls" the record strip, both made by the makers InstallHooks registers; the
// script manager's requests to show the strip and to close an open annotation editor reach
// them through the program's script interface host.
#include <gtest/gtest.h>

#include "app/AppScriptHost.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/InstallHooks.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CWindowBase.h"
#include "platform/headless/HeadlessBackend.h"
#include "script/recording/CScriptManager.h"
#include "support/ScopedEnvironment.h"
#include "ui/panes/script/CKV3BubbleAnnotationEditor.h"
#include "ui/panes/script/CKV3ScriptRecordControls.h"
#include "ui/panes/script/CKV3ScriptRecorder.h"
#include "ui/panes/script/ScriptStripParts.h"

namespace scriptpanecommands {

class ScriptPaneApp final : public CDWXApp {
 public:
  uint32_t GetUserLanguage() override { return 0; }
};

class ScriptPaneCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    InstallHooks();
    ASSERT_EQ(app_.InitInstance(), kStatusOk);
    SetMessageBoxHost(&boxes_);
    ASSERT_EQ(app_.StartUp(gCArray<gCString>()), kStatusOk);
    ui_ = app_.GetUiManager();
    ASSERT_NE(ui_, nullptr);
  }
  void TearDown() override {
    app_.ShutDownEngine();
    if (CWindowBase* main = GetMainWindow()) main->Destroy();
    SetMessageBoxHost(nullptr);
    plat::SetActiveBackend(nullptr);
    for (size_t slot = 0; slot < kUiManagerSlots; ++slot)
      SetUiManagerMaker(static_cast<UiManagerSlot>(slot), nullptr);
    for (uint32_t id = 0xB2DFA042u; id <= 0xB2DFA16Du; ++id)
      (void)SetUserCommandCase(id, {});  // an id in range: always kStatusOk
  }
  template <typename Pane>
  Pane* Listed(PaneId id) {
    return dynamic_cast<Pane*>(ui_->GetPanel(id, nullptr, 0, nullptr));
  }

  ScopedTempFolder folder_;
  ScopedEnvVar data_{"XDG_DATA_HOME", folder_.Path() + "/data"};
  ScopedEnvVar config_{"XDG_CONFIG_HOME", folder_.Path() + "/config"};
  ScopedEnvVar cache_{"XDG_CACHE_HOME", folder_.Path() + "/cache"};
  ScopedEnvVar home_{"HOME", folder_.Path()};
  ScopedEnvVar tmp_{"TMPDIR", folder_.Path()};
  plat::HeadlessBackend backend_;
  gCHeadlessMessageBoxes boxes_;
  ScriptPaneApp app_;
  CKV3UIManager* ui_ = nullptr;
};

TEST_F(ScriptPaneCommands, RecordScriptOpensTheRecorder) {
  EXPECT_EQ(ui_->HandleCommand(strip_ids::kCmdRecordScript, nullptr, nullptr), 0u);
  auto* recorder = Listed<CKV3ScriptRecorder>(strip_ids::kRecorder);
  ASSERT_NE(recorder, nullptr);
  EXPECT_EQ(recorder->open, 1u);
  EXPECT_EQ(recorder->modal, 1u);
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(ScriptPaneCommands, ToggleRecordControlsShowsAndHidesTheStrip) {
  constexpr uint32_t kToggle = 0xB2DFA14Du;
  EXPECT_EQ(ui_->HandleCommand(kToggle, nullptr, nullptr), 0u);
  auto* strip = Listed<CKV3ScriptRecordControls>(strip_ids::kRecordStrip);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->open, 1u);
  EXPECT_EQ(strip->panelStateId, 0xFF003E9Cu);
  EXPECT_EQ(ui_->HandleCommand(kToggle, nullptr, nullptr), 0u);
  CKV3ScriptRecordControls* after = Listed<CKV3ScriptRecordControls>(strip_ids::kRecordStrip);
  EXPECT_TRUE(after == nullptr || after->open == 0);
}

TEST_F(ScriptPaneCommands, TheScriptHostShowsTheStripOnceAndClosesTheNoteEditor) {
  AppScriptInterfaceHost& host = TheAppScriptInterfaceHost();
  host.ShowRecordStrip();
  auto* strip = Listed<CKV3ScriptRecordControls>(strip_ids::kRecordStrip);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->open, 1u);
  host.ShowRecordStrip();  // shown already: it stays
  EXPECT_EQ(strip->open, 1u);

  CKV3NoteEditorParams params{0, 2};
  ASSERT_EQ(ui_->ShowScriptNoteEditor(&params), kStatusOk);
  auto* editor = Listed<CKV3Pane>(note_ids::kEditorPane);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->open, 1u);
  host.CloseAnnotationEditor();
  CKV3Pane* left = Listed<CKV3Pane>(note_ids::kEditorPane);
  EXPECT_TRUE(left == nullptr || left->open == 0);
  host.CloseAnnotationEditor();  // nothing open: nothing happens
}

// At closing a playing script ends with the panes; a recording is left for the painting's
// closing to offer.
TEST_F(ScriptPaneCommands, ShuttingThePanesDownStopsAPlayingScript) {
  auto* engine = dynamic_cast<CDWXBackbone*>(GetEngineCommandTarget());
  ASSERT_NE(engine, nullptr);
  auto* scripts = dynamic_cast<CScriptManager*>(&engine->GetScriptManager());
  ASSERT_NE(scripts, nullptr);
  scripts->SetScriptState(kScriptWaitNote);
  ASSERT_EQ(ui_->ShutDownPanes(), kStatusOk);
  EXPECT_EQ(scripts->GetState(), kScriptLoaded);
}

}  // namespace scriptpanecommands
