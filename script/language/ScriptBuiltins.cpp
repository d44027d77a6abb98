#include <span>
#include <string_view>

#include "script/language/ScriptEvaluator.h"

namespace {

using BuiltinCall = gCStatus (*)(CScriptVarDef::CVariable** out, ScriptText& text,
                                 ScriptLookup& lookup);

struct BuiltinEntry {
  std::u16string_view name;
  BuiltinCall call;
};

// The built-in functions by name; the table fills as they are written.
constexpr std::span<const BuiltinEntry> kBuiltins{};

}  // namespace

gCStatus CallBuiltinFunction(CScriptVarDef::CVariable** out, const char16_t* name, int64_t length,
                             ScriptText& text, ScriptLookup& lookup) {
  *out = nullptr;
  const std::u16string_view wanted(name, static_cast<size_t>(length));
  for (const BuiltinEntry& entry : kBuiltins) {
    if (entry.name == wanted) return entry.call(out, text, lookup);
  }
  return 0;
}
