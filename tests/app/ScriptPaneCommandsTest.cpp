// The recording panes in the started program: "Record Script" opens the recorder and "Toggle
// Record Controls" the record strip, both made by the makers InstallHooks registers; the
// script manager's requests to show the strip and to close an open annotation editor reach
// them through the program's script interface host.
#include <gtest/gtest.h>

#include "HeadlessAppWorld.h"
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

class ScriptPaneCommands : public appworld::HeadlessAppWorld {
 protected:
  template <typename Pane>
  Pane* Listed(PaneId id) {
    return dynamic_cast<Pane*>(ui_->GetPanel(id, nullptr, 0, nullptr));
  }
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
