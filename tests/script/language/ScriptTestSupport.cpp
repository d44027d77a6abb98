#include "ScriptTestSupport.h"

#include <cstdio>

#include "script/language/ScriptArrayVariable.h"

std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

namespace {

template <typename A>
std::string DescribeArray(const char* kind, const A* array) {
  std::string out = kind;
  for (int32_t i = 0; i < array->Elements().Count(); ++i) {
    CScriptVarDef::CVariable* element = array->GetElement(i);
    const std::string text = Describe(element);
    out += " " + text.substr(text.find(' ') + 1);
    delete element;
  }
  return out;
}

}  // namespace

std::string Describe(const CScriptVarDef::CVariable* value) {
  if (!value) return "none";
  char buffer[64];
  switch (value->Kind()) {
    case ScriptVarKind::kReal:
      std::snprintf(
          buffer, sizeof buffer, "real %g",
          static_cast<double>(static_cast<const CScriptVarDef::CRealVariable*>(value)->Value()));
      return buffer;
    case ScriptVarKind::kInt:
      return "int " +
             std::to_string(static_cast<const CScriptVarDef::CIntVariable*>(value)->Value());
    case ScriptVarKind::kFlag:
      return "flag " +
             std::to_string(static_cast<const CScriptVarDef::CFlagVariable*>(value)->Value());
    case ScriptVarKind::kString: {
      const gCString& s = static_cast<const CScriptVarDef::CStringVariable*>(value)->Value();
      return "string " + Narrow(std::u16string(s.Text(), static_cast<size_t>(s.GetLength())));
    }
    case ScriptVarKind::kRealArray:
      return DescribeArray("realarray",
                           static_cast<const CScriptVarDef::CRealArrayVariable*>(value));
    case ScriptVarKind::kIntArray:
      return DescribeArray("intarray", static_cast<const CScriptVarDef::CIntArrayVariable*>(value));
    case ScriptVarKind::kStringArray:
      return DescribeArray("stringarray",
                           static_cast<const CScriptVarDef::CStringArrayVariable*>(value));
    case ScriptVarKind::kFlagArray:
      return DescribeArray("flagarray",
                           static_cast<const CScriptVarDef::CFlagArrayVariable*>(value));
    default:
      return "kind " + std::to_string(static_cast<uint32_t>(value->Kind()));
  }
}
