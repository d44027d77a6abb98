#pragma once
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptBubbleRecord.h"

// A runtime whose script lines come from a memory stream the test writes, whose dialogs and
// file-change question answer from queues the test fills, and which records every hook called.
class TestScriptRuntime : public CScriptRuntime {
 public:
  // As playback starts: in the top-level block, the script's file changes not yet asked.
  TestScriptRuntime() {
    BeginPlayedScript();
    context.frame.current.blockId = 0;
  }

  void AddLine(const std::u16string& line) {
    // A script file: a byte-order mark, then each line's UTF-16 units and CR LF.
    if (units_.empty()) units_ = u"\uFEFF";
    units_ += line + u"\r\n";
  }
  void AddLines(const std::vector<std::u16string>& lines) {
    for (const auto& line : lines) AddLine(line);
  }
  // Units as they stand in the file, without a mark or line ends added.
  void AddUnits(const std::u16string& units) { units_ += units; }

  // Reads as a script file is read: up to and through the CR, the LF after it skipped by the
  // next read, so a line's position is 2 bytes before its first character.
  gCStatus ReadScriptLine(gCString* line) override {
    calls.push_back("ReadScriptLine");
    ++linesRead;
    if (onRead) onRead(linesRead);
    size_t at = static_cast<size_t>(readAt_ / 2);
    if (at < units_.size() && (units_[at] == u'\n' || units_[at] == u'\uFEFF')) ++at;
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
  // As the script manager's stop: loaded and stopped.
  void StopScript() override {
    calls.push_back("StopScript");
    state = 5;
  }
  void ShowParserError(const gCString& text) override {
    calls.push_back("ShowParserError");
    errorTexts.emplace_back(text.Text(), static_cast<size_t>(text.GetLength()));
  }
  void ShowReaderError(const gCString& text) override {
    calls.push_back("ShowReaderError");
    errorTexts.emplace_back(text.Text(), static_cast<size_t>(text.GetLength()));
  }
  // The block readers take their line whole and answer `readerStatus`.
  gCStatus ReadBinaryLine() override { return Reader("ReadBinaryLine"); }
  gCStatus ReadBinaryData() override { return Reader("ReadBinaryData"); }
  gCStatus ReadPointsArrayLine() override { return Reader("ReadPointsArrayLine"); }
  gCStatus FinishPointsArray() override { return Reader("FinishPointsArray"); }
  gCStatus ReadStrokeEventLine() override { return Reader("ReadStrokeEventLine"); }
  gCStatus ReadCommandEvent() override { return Reader("ReadCommandEvent"); }
  gCStatus PlayStrokeSample(uint32_t mode) override {
    calls.push_back("PlayStrokeSample " + std::to_string(mode));
    return strokeStatus;
  }
  void ForgetHeldCanvasAndPaper() override { calls.push_back("ForgetHeldCanvasAndPaper"); }
  void PrepareWorkImage() override { calls.push_back("PrepareWorkImage"); }
  void FreeBlockData() override { calls.push_back("FreeBlockData"); }
  bool EscapeKeyDown() override { return escapeDown || CScriptRuntime::EscapeKeyDown(); }
  // The interface's turn from inside a step: `onInterface` plays what the user does then (its
  // answer is whether an interface ran); none at all without it.
  bool RunInterface() override {
    ++interfaceRuns;
    return onInterface ? onInterface(interfaceRuns) : false;
  }
  // What the script manager's stop does: stopped, the runtime reset (once no step stands).
  void UserStops() {
    StopScript();
    ResetRuntime();
  }
  void ShowScriptToolTip(const gCString& text) override {
    calls.push_back("ShowScriptToolTip");
    (void)text;
  }
  // Records the prompt and the names of the variables it lists.
  gCStatus ShowScriptInputPane(const gCString& prompt,
                               const gCArray<CScriptVarDef::CVariable*>& variables) override {
    std::string entry =
        "ShowScriptInputPane " + std::string(prompt.Text(), prompt.Text() + prompt.GetLength());
    for (const CScriptVarDef::CVariable* v : variables)
      entry += " " + std::string(v->Name().Text(), v->Name().Text() + v->Name().GetLength());
    calls.push_back(entry);
    return kStatusOk;
  }
  void SetScriptHighlight(const FPoint& centre, float radius, uint32_t colour) override {
    char text[96];
    std::snprintf(text, sizeof text, "SetScriptHighlight %g %g %g %08X",
                  static_cast<double>(centre.x), static_cast<double>(centre.y),
                  static_cast<double>(radius), colour);
    calls.push_back(text);
  }
  void DismissScriptHighlight() override { calls.push_back("DismissScriptHighlight"); }
  gCStatus PlayScriptAudioFile(const gCString& path) override {
    calls.push_back("PlayScriptAudioFile " +
                    std::string(path.Text(), path.Text() + path.GetLength()));
    return kStatusOk;
  }
  // A copy of every record shown.
  void ShowBubbleAnnotation(const CKV3BubbleAnnotationData& record) override {
    calls.push_back("ShowBubbleAnnotation");
    bubbles.push_back(std::make_unique<CKV3BubbleAnnotationData>(0u, gCString()));
    (void)bubbles.back()->Assign(record);  // the test compares the text
  }
  std::vector<std::unique_ptr<CKV3BubbleAnnotationData>> bubbles;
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
  // Unless `fakeCalls` is off: records the arguments' texts; entering fails when
  // `enterStatus` says so.
  gCStatus EnterScriptFunction(CScriptVarDef::CFunction* function,
                               gCArray<CScriptVarDef::CVariable*>& arguments) override {
    if (!fakeCalls) return CScriptRuntime::EnterScriptFunction(function, arguments);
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
  gCStatus RunFunctionForValue(CScriptVarDef::CVariable** result) override {
    if (!fakeCalls) return CScriptRuntime::RunFunctionForValue(result);
    calls.push_back("RunFunctionForValue");
    if (functionResult) *result = new CScriptVarDef::CIntVariable(*functionResult);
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
  bool ConfirmFileChange(FileChange change, const gCString& path, const gCString& target) override {
    calls.push_back("ConfirmFileChange");
    questions.emplace_back(path.Text(), static_cast<size_t>(path.GetLength()));
    questionChanges.push_back(change);
    questionTargets.emplace_back(target.Text(), static_cast<size_t>(target.GetLength()));
    const bool yes = !fileChangeAnswers.empty() && fileChangeAnswers.front();
    if (!fileChangeAnswers.empty()) fileChangeAnswers.pop_front();
    return yes;
  }

  bool fakeCalls = true;
  bool escapeDown = false;
  gCStatus readerStatus = kStatusHandled;
  gCStatus strokeStatus = kStatusOk;
  // Called before each line is read, with the count of lines read so far.
  std::function<void(int)> onRead;
  int linesRead = 0;
  std::function<bool(int)> onInterface;
  int interfaceRuns = 0;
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
  std::vector<FileChange> questionChanges;
  std::vector<std::u16string> questionTargets;
  // The texts of both error boxes, in order.
  std::vector<std::u16string> errorTexts;
  std::vector<std::u16string> suggestedNames;
  std::vector<std::string> calls;

 private:
  gCStatus Reader(const char* name) {
    calls.push_back(name);
    lineRest.Clear();
    return readerStatus;
  }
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
