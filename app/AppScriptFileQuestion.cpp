// The question a played script's first file change puts to the person: the program's yes/no
// box naming the file and what the script would do to it. The box runs the interface until it
// is answered; the script's own tick stays out meanwhile.
#include "app/AppScriptHost.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/CAppBase.h"
#include "script/language/ScriptFailure.h"

namespace {

constexpr uint32_t kFileChangeTitle = 3000000940u;
// "|"-parted texts: the operation around the file (and the target).
constexpr uint32_t kFileChangeTexts[] = {3000000941u, 3000000942u, 3000000943u, 3000000944u,
                                         3000000945u};
constexpr uint32_t kFileChangeQuestion = 3000000946u;

gCString FileChangeText(CAppBase& app, uint32_t id, uint32_t part) {
  gCString text;
  app.GetString(text, id, part);
  return text;
}

}  // namespace

bool AppScriptInterfaceHost::ConfirmFileChange(CScriptRuntime::FileChange change,
                                               const gCString& path, const gCString& target) {
  CAppBase* app = GetApp();
  if (app == nullptr || app->IsQuitting() != 0) return false;
  const uint32_t id = kFileChangeTexts[static_cast<uint32_t>(change)];
  gCString question = FileChangeText(*app, id, 0).Concat(ScriptQuotedPath(path));
  if (!target.IsEmpty())
    question = question.Concat(FileChangeText(*app, id, 1)).Concat(ScriptQuotedPath(target));
  question = question.Concat(FileChangeText(*app, id, target.IsEmpty() ? 1 : 2))
                 .Concat(gCString(u" "))
                 .Concat(FileChangeText(*app, kFileChangeQuestion, 0));
  const gCString title = FileChangeText(*app, kFileChangeTitle, 0);
  return AskYesNo(std::u16string_view(question.Text(), static_cast<size_t>(question.GetLength())),
                  std::u16string_view(title.Text(), static_cast<size_t>(title.GetLength())));
}
