#pragma once
#include <string>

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

// A readable form of a result: "real 3.5", "int 3", "flag 1", "string ab", "none".
std::string Describe(const CScriptVarDef::CVariable* value);
std::string Narrow(const std::u16string& text);
