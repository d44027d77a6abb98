#include "script/language/ScriptBuiltinCommands.h"

#include <string_view>

#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptStringVariable.h"

using CVariable = CScriptVarDef::CVariable;

namespace {

// Each separator must stand at the front; it goes with the blanks after it.
bool TakeSeparator(ScriptText& text, char16_t unit) {
  if (text.Front() != unit) return false;
  text.Skip(1);
  text.TrimFront();
  return true;
}

// A string argument: any other kind, or none, is a bad parameter.
gCStatus EvalStringArgument(gCString* out, ScriptText& text, ScriptLookup& lookup) {
  CVariable* value = nullptr;
  gCStatus status = ScriptEvalExpression(&value, text, lookup);
  if (status == kStatusOk) {
    if (value && value->Kind() == ScriptVarKind::kString) {
      status = out->Assign(static_cast<CScriptVarDef::CStringVariable*>(value)->Value()) != 0
                   ? kStatusNoMemory
                   : kStatusOk;
    } else {
      status = kStatusBadParameter;
    }
  }
  delete value;
  return status;
}

gCStatus RunScriptFile(ScriptText& text, ScriptLookup& lookup) {
  if (!TakeSeparator(text, u'(')) return kStatusBadParameter;
  gCString path;
  const gCStatus status = EvalStringArgument(&path, text, lookup);
  if (status != kStatusOk) return status;
  if (!TakeSeparator(text, u')')) return kStatusBadParameter;
  if (!lookup.runtime) return kStatusBadParameter;
  return lookup.runtime->PushIncludeFile(path);
}

using CommandCall = gCStatus (*)(ScriptText& text, ScriptLookup& lookup);
struct CommandEntry {
  std::u16string_view name;
  CommandCall call;
};
// The commands by name, compared whole and case-sensitively.
constexpr CommandEntry kCommands[] = {
    {u"ScriptFile", RunScriptFile},
};

}  // namespace

gCStatus RunBuiltinCommand(const gCString& name, int32_t nameLength, ScriptText& text,
                           ScriptLookup& lookup) {
  if (nameLength == -1 || name.IsEmpty()) return kStatusOk;
  const std::u16string_view wanted(name.Text(), static_cast<size_t>(name.GetLength()));
  for (const CommandEntry& entry : kCommands) {
    if (entry.name != wanted) continue;
    text.Skip(nameLength);
    text.TrimFront();
    const gCStatus status = entry.call(text, lookup);
    return status == kStatusOk ? kStatusHandled : status;
  }
  // The file functions run as statements too.
  if (!IsScriptFileFunction(name)) return kStatusOk;
  text.Skip(nameLength);
  text.TrimFront();
  const gCStatus status = RunBuiltinFileFunction(name, text, lookup);
  return status == kStatusOk ? kStatusHandled : status;
}
