#pragma once
#include <deque>
#include <string>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "script/language/CScriptRuntime.h"

// A runtime whose script lines come from a memory stream the test writes, whose dialogs and
// file-change question answer from queues the test fills, and which records every hook called.
class TestScriptRuntime : public CScriptRuntime {
 public:
  TestScriptRuntime() { BeginPlayedScript(); }

  void AddLine(const std::u16string& line) {
    (void)lines_.WriteString(gCString(line.c_str()), 1);  // memory grows or the test fails
    (void)lines_.Seek(readAt_);                           // the reader continues where it stopped
  }

  gCStatus ReadScriptLine(gCString* line) override {
    calls.push_back("ReadScriptLine");
    (void)lines_.Seek(readAt_);
    const gCStatus status = lines_.ReadLine(line);
    readAt_ = static_cast<uint64_t>(lines_.Tell());
    return status;
  }
  bool AskOpenPath(gCString* path) override {
    calls.push_back("AskOpenPath");
    return Answer(path);
  }
  bool AskSavePath(const gCString& suggested, gCString* path) override {
    calls.push_back("AskSavePath");
    suggestedNames.emplace_back(suggested.Text(), static_cast<size_t>(suggested.GetLength()));
    return Answer(path);
  }
  bool ConfirmFileChange(const gCString& path) override {
    calls.push_back("ConfirmFileChange");
    questions.emplace_back(path.Text(), static_cast<size_t>(path.GetLength()));
    const bool yes = !fileChangeAnswers.empty() && fileChangeAnswers.front();
    if (!fileChangeAnswers.empty()) fileChangeAnswers.pop_front();
    return yes;
  }

  // Empty text stands for a cancelled dialog.
  std::deque<std::u16string> dialogAnswers;
  std::deque<bool> fileChangeAnswers;
  std::vector<std::u16string> questions;
  std::vector<std::u16string> suggestedNames;
  std::vector<std::string> calls;

 private:
  bool Answer(gCString* path) {
    if (dialogAnswers.empty()) return false;
    const std::u16string answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    if (answer.empty()) return false;
    return path->Assign(answer.c_str()) == 0;
  }

  gCMemFile lines_;
  uint64_t readAt_ = 0;
};
