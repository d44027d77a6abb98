// The note editor's and highlight editor's command rows and the note boxes of the UI manager:
// what fails is reported and nothing is left behind.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "framework/core/gCCmdTarget.h"
#include "platform/headless/HeadlessBackend.h"
#include "script/language/ScriptBubbleRecord.h"
#include "ui/panes/script/CKV3BubbleAnnotationEditor.h"
#include "ui/panes/script/CKV3SpotlightAnnotationEditor.h"

namespace scriptnotecmds {
namespace {

class NoteCommandManager : public CKV3UIManager {
 public:
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back({static_cast<uint32_t>(code),
                      std::u16string(text.Text(), static_cast<size_t>(text.GetLength()))});
  }
  std::vector<std::pair<uint32_t, std::u16string>> errors;
};

class NoteCommandRows : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<CDWXApp>();
    SetEngineCommandTarget(&engine_);
    manager_ = std::make_unique<NoteCommandManager>();
  }
  void TearDown() override {
    manager_.reset();
    SetEngineCommandTarget(nullptr);
    app_.reset();
    plat::SetActiveBackend(nullptr);
  }
  plat::HeadlessBackend backend_;
  std::unique_ptr<CDWXApp> app_;
  gCCmdTarget engine_;
  std::unique_ptr<NoteCommandManager> manager_;
};

TEST_F(NoteCommandRows, TheHighlightEditorWithoutACanvasIsReportedAndDeleted) {
  CKV3SpotlightData record;
  record.newHighlight = 1;
  EXPECT_EQ(manager_->HandleScriptCommand(0xB2DFA1C5u, &record, nullptr), kStatusCreateFailed);
  ASSERT_EQ(manager_->errors.size(), 1u);
  EXPECT_EQ(manager_->errors[0].first, kStatusCreateFailed);
  EXPECT_EQ(manager_->GetHighlightEditor(), nullptr);
}

TEST_F(NoteCommandRows, ANoteEditorThatCannotBeBuiltIsReportedAndNotListed) {
  // Without its parameter block the editor refuses to build.
  EXPECT_EQ(manager_->HandleScriptCommand(0xB2DFA1C4u, nullptr, nullptr), kStatusCreateFailed);
  ASSERT_EQ(manager_->errors.size(), 1u);
  EXPECT_EQ(manager_->errors[0].first, kStatusCreateFailed);
  EXPECT_EQ(manager_->ListedPaneCount(), 0);
}

TEST_F(NoteCommandRows, ANullNoteRecordShowsNothing) {
  EXPECT_EQ(manager_->ShowBubbleAnnotation(nullptr), kStatusBadParameter);
  EXPECT_TRUE(manager_->errors.empty());
  EXPECT_EQ(manager_->ListedPaneCount(), 0);
  // A note whose pane cannot be made (no resources here) is reported and not listed.
  CKV3BubbleAnnotationData note(3, gCString(u"a note"));
  EXPECT_EQ(manager_->ShowBubbleAnnotation(&note), kStatusOk);
  EXPECT_EQ(manager_->errors.size(), 1u);
  EXPECT_EQ(manager_->ListedPaneCount(), 0);
}

}  // namespace
}  // namespace scriptnotecmds
