#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "framework/core/gCMessageBox.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptStringVariable.h"
#include "support/TestScriptRuntime.h"

// A runtime with the headless boxes emptied, and helpers that evaluate a text against it.
class ScriptFixture {
 public:
  ScriptFixture() { HeadlessMessageBoxes().Clear(); }
  ~ScriptFixture() { HeadlessMessageBoxes().Clear(); }

  ScriptLookup Lookup() { return runtime.Lookup(); }

  // Declares `type name = value` in the current scope; the status of the declaration.
  gCStatus Declare(ScriptVarKind kind, const std::u16string& text) {
    const gCString line(text.c_str());
    ScriptText view(line);
    ScriptLookup lookup = Lookup();
    return DeclareScriptVariableByScope(runtime.context.frame.current, static_cast<uint32_t>(kind),
                                        view, nullptr, lookup);
  }
  CScriptVarDef::CVariable* Find(const std::u16string& name) {
    return FindScriptVariable(gCString(name.c_str()), Lookup());
  }
  // Evaluates and keeps what is left of the text in `rest`.
  gCStatus Eval(const std::u16string& text, CScriptVarDef::CVariable** out,
                std::u16string* rest = nullptr) {
    const gCString line(text.c_str());
    ScriptText view(line);
    ScriptLookup lookup = Lookup();
    const gCStatus status = ScriptEvalExpression(out, view, lookup);
    if (rest) rest->assign(view.Data(), static_cast<size_t>(view.Length()));
    return status;
  }
  gCStatus Statement(const std::u16string& name, const std::u16string& text) {
    const gCString line(text.c_str());
    ScriptText view(line);
    ScriptLookup lookup = Lookup();
    return ApplyAssignmentStatement(Find(name), view, lookup);
  }
  // Texts of the boxes shown since the last call.
  std::vector<std::u16string> TakeBoxes() {
    std::vector<std::u16string> texts;
    for (const auto& box : HeadlessMessageBoxes().Shown()) texts.push_back(box.text);
    HeadlessMessageBoxes().Clear();
    return texts;
  }

  TestScriptRuntime runtime;
};

// A readable form of a result: "real 3.5", "int 3", "flag 1", "string ab", "none"; arrays as
// "intarray 1 2 3".
std::string Describe(const CScriptVarDef::CVariable* value);
std::string Narrow(const std::u16string& text);

// A script in the test runtime's memory file, played step by step with its own calls, as the
// player would play it.
class PlayedScript {
 public:
  explicit PlayedScript(const std::vector<std::u16string>& lines) {
    HeadlessMessageBoxes().Clear();
    runtime.AddLines(lines);
    runtime.fakeCalls = false;
    runtime.state = 3;
  }
  ~PlayedScript() { HeadlessMessageBoxes().Clear(); }

  // Steps until one fails or playback leaves state 3; `last` is the last step's status.
  void Play(int maxSteps = 100000) {
    for (int i = 0; i < maxSteps && runtime.state == 3; ++i) {
      last = runtime.PlayStep();
      ++steps;
      if (last != kStatusOk && last != kStatusHandled) return;
    }
  }
  // A variable of the script's top level, also while a call stopped inside it still holds
  // its frame (until the reset).
  std::string Value(const char16_t* name) {
    ScriptLookup lookup = runtime.Lookup();
    if (runtime.context.frames.Count() > 0) {
      CScriptFrame& top = runtime.context.frames[0];
      lookup.scope = &top.current;
      lookup.savedScopes = &top.savedScopes;
    }
    return Describe(FindScriptVariable(gCString(name), lookup));
  }
  int Count(const std::string& call) const {
    return static_cast<int>(std::count(runtime.calls.begin(), runtime.calls.end(), call));
  }
  std::u16string Rest() const {
    return std::u16string(runtime.lineRest.Data(), static_cast<size_t>(runtime.lineRest.Length()));
  }
  bool Reported() const { return Count("ShowParserError") + Count("ShowReaderError") > 0; }

  TestScriptRuntime runtime;
  int steps = 0;
  gCStatus last = kStatusOk;
};
