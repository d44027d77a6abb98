// The question a played script's first file change puts to the person: the program's yes/no
// dialog naming the file and what the script would do to it, answered while the interface runs
// from inside the script's step.
#include "app/AppScriptHost.h"
#include "app/CKV3UIManager.h"
#include "app/detail/UiManagerParts.h"
#include "engine/backbone/uihost/DialogRecords.h"
#include "framework/shell/CAppBase.h"
#include "script/language/ScriptFailure.h"
#include "ui/panes/CKV3Pane.h"

namespace {

constexpr PaneId kYesNoPane = 124800;
constexpr uint32_t kMsgDialogAnswer = 0xFF00112Eu;  // b: the answer (1 for the first button)
constexpr uint32_t kFileChangeTitle = 3000000940u;
// "|"-parted texts: the operation around the file (and the target).
constexpr uint32_t kFileChangeTexts[] = {3000000941u, 3000000942u, 3000000943u, 3000000944u,
                                         3000000945u};
constexpr uint32_t kFileChangeQuestion = 3000000946u;
constexpr uint32_t kAllowButtonText = 3000000947u;
constexpr uint32_t kRefuseButtonText = 3000000948u;

// Hears the dialog's answer; lives on the asking call's stack, which outlasts the dialog.
class FileChangeAnswer final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id != kMsgDialogAnswer) return 0;
    answered = true;
    yes = b == 1;
    return 1;
  }
  bool answered = false;
  bool yes = false;
};

gCString FileChangeText(uint32_t id, uint32_t part) {
  gCString text;
  if (CAppBase* app = GetApp()) app->GetString(text, id, part);
  return text;
}

CKV3Pane* OpenQuestion(CKV3UIManager* ui) {
  auto* pane = dynamic_cast<CKV3Pane*>(ui->GetPanel(kYesNoPane, nullptr, 0, nullptr));
  return pane != nullptr && pane->open != 0 ? pane : nullptr;
}

}  // namespace

bool AppScriptInterfaceHost::ConfirmFileChange(CScriptRuntime::FileChange change,
                                               const gCString& path, const gCString& target) {
  auto* ui = dynamic_cast<CKV3UIManager*>(GetUiHost());
  CAppBase* app = GetApp();
  if (ui == nullptr || app == nullptr || app->IsQuitting() != 0) return false;
  // Another question already up cannot be asked over: no change is the safe answer.
  if (OpenQuestion(ui) != nullptr) return false;
  const uint32_t id = kFileChangeTexts[static_cast<uint32_t>(change)];
  gCString question = FileChangeText(id, 0).Concat(ScriptQuotedPath(path));
  if (!target.IsEmpty())
    question = question.Concat(FileChangeText(id, 1)).Concat(ScriptQuotedPath(target));
  question = question.Concat(FileChangeText(id, target.IsEmpty() ? 1 : 2))
                 .Concat(gCString(u" "))
                 .Concat(FileChangeText(kFileChangeQuestion, 0));
  FileChangeAnswer answer;
  CKV3YesNoDialogSetup setup;
  setup.titleText = FileChangeText(kFileChangeTitle, 0);
  setup.questionText = question;
  setup.buttonTextIds[0] = kAllowButtonText;
  setup.buttonTextIds[1] = kRefuseButtonText;
  setup.owner = &answer;
  if (ui->HandleCommand(uim::kScriptShowYesNo, &setup, ui) != 0) return false;
  while (!answer.answered && OpenQuestion(ui) != nullptr && RunInterface()) {
  }
  // Left unanswered (the program is going): the dialog must not tell an owner that is gone.
  if (CKV3Pane* still = OpenQuestion(ui)) (void)still->Close(0, 1, 0);
  return answer.answered && answer.yes;
}
