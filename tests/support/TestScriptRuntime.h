#pragma once
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "script/language/CScriptRuntime.h"

// A runtime whose script lines come from a memory stream the test writes, whose dialogs and
// file-change question answer from queues the test fills, and which records every hook called.
class TestScriptRuntime : public CScriptRuntime {
 public:
  TestScriptRuntime() { BeginPlayedScript(); }

  void AddLine(const std::u16string& line) {
    // A script file's line: UTF-16 units, then CR LF.
    units_ += line + u"\r\n";
  }

  // Reads as a script file is read: up to and through the CR, the LF after it skipped by the
  // next read, so a line's position is 2 bytes before its first character.
  gCStatus ReadScriptLine(gCString* line) override {
    calls.push_back("ReadScriptLine");
    size_t at = static_cast<size_t>(readAt_ / 2);
    if (at < units_.size() && units_[at] == u'\n') ++at;
    if (at >= units_.size()) return kStatusReadWrite;
    size_t end = at;
    while (end < units_.size() && units_[end] != u'\r') ++end;
    if (line->AssignN(units_.data() + at, static_cast<int64_t>(end - at))) return kStatusNoMemory;
    readAt_ = 2 * (end < units_.size() ? end + 1 : end);
    return kStatusOk;
  }
  gCStatus SeekPlayback(uint64_t position) override {
    calls.push_back("SeekPlayback " + std::to_string(position));
    if (position > 2 * units_.size()) return kStatusReadWrite;
    readAt_ = position;
    return kStatusOk;
  }
  int64_t TellPlayback() override { return static_cast<int64_t>(readAt_); }
  uint32_t GetScriptState() override {
    calls.push_back("GetScriptState");
    return state;
  }
  void SetScriptState(uint32_t value) override {
    calls.push_back("SetScriptState " + std::to_string(value));
    state = value;
  }
  uint32_t GetSavedScriptState() override {
    calls.push_back("GetSavedScriptState");
    return savedState;
  }
  void SetSavedScriptState(uint32_t value) override {
    calls.push_back("SetSavedScriptState " + std::to_string(value));
    savedState = value;
  }
  void StopScript() override { calls.push_back("StopScript"); }
  void ShowParserError(const gCString& text) override {
    calls.push_back("ShowParserError");
    errorTexts.emplace_back(text.Text(), static_cast<size_t>(text.GetLength()));
  }
  void ShowReaderError(const gCString& text) override {
    calls.push_back("ShowReaderError");
    errorTexts.emplace_back(text.Text(), static_cast<size_t>(text.GetLength()));
  }
  gCStatus ReadEventBlock(const gCString& line) override {
    calls.push_back("ReadEventBlock");
    return CScriptRuntime::ReadEventBlock(line);
  }
  gCStatus ReadDataBlock(const gCString& line) override {
    calls.push_back("ReadDataBlock");
    return CScriptRuntime::ReadDataBlock(line);
  }
  gCStatus PlayStroke() override {
    calls.push_back("PlayStroke");
    return CScriptRuntime::PlayStroke();
  }
  void FinishHeldSelectionEdit() override { calls.push_back("FinishHeldSelectionEdit"); }
  void RebuildHeldClones() override { calls.push_back("RebuildHeldClones"); }
  void FlushHeldUndoRecord() override { calls.push_back("FlushHeldUndoRecord"); }
  void ReleaseHeldCanvas() override { calls.push_back("ReleaseHeldCanvas"); }
  bool IsApplicationQuitting() override { return quitting; }
  gCStatus OnBlockOpened() override {
    calls.push_back("OnBlockOpened");
    return CScriptRuntime::OnBlockOpened();
  }
  gCStatus OnBlockClosing() override {
    calls.push_back("OnBlockClosing");
    return CScriptRuntime::OnBlockClosing();
  }
  // Records the arguments' texts; entering fails when `enterStatus` says so.
  gCStatus EnterScriptFunction(CScriptVarDef::CFunction* function,
                               gCArray<CScriptVarDef::CVariable*>& arguments) override {
    calls.push_back("EnterScriptFunction " +
                    std::string(function->Name().Text(),
                                function->Name().Text() + function->Name().GetLength()));
    for (CScriptVarDef::CVariable* v : arguments) {
      gCString text;
      argumentTexts.emplace_back(
          ScriptValueText(v, &text)
              ? std::u16string(text.Text(), static_cast<size_t>(text.GetLength()))
              : u"?");
      delete v;
    }
    (void)arguments.RemoveAll();  // always kStatusOk
    return enterStatus;
  }
  // Stores `functionResult` (when set) where the current frame awaits the value.
  gCStatus RunFunctionForValue() override {
    calls.push_back("RunFunctionForValue");
    if (functionResult && context.frame.returnSlot) {
      *context.frame.returnSlot = new CScriptVarDef::CIntVariable(*functionResult);
    }
    return 0;
  }
  int64_t CallInterface(uint32_t id, uint64_t a, uint64_t b) override {
    calls.push_back("CallInterface " + std::to_string(id));
    return CScriptRuntime::CallInterface(id, a, b);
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

  uint32_t state = 0;
  bool quitting = false;
  uint32_t savedState = 0;
  gCStatus enterStatus = 0;
  std::optional<int32_t> functionResult;
  std::vector<std::u16string> argumentTexts;
  // Empty text stands for a cancelled dialog.
  std::deque<std::u16string> dialogAnswers;
  std::deque<bool> fileChangeAnswers;
  std::vector<std::u16string> questions;
  // The texts of both error boxes, in order.
  std::vector<std::u16string> errorTexts;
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

  std::u16string units_;
  uint64_t readAt_ = 0;
};
