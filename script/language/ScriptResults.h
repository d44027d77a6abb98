#pragma once
#include <cstdint>

#include "script/language/ScriptVariable.h"

// New unnamed values for results; null when memory runs out.
inline CScriptVarDef::CVariable* NewScriptReal(float value) {
  return new CScriptVarDef::CRealVariable(value);
}
inline CScriptVarDef::CVariable* NewScriptInt(int32_t value) {
  return new CScriptVarDef::CIntVariable(value);
}
inline CScriptVarDef::CVariable* NewScriptFlag(bool value) {
  return new CScriptVarDef::CFlagVariable(value ? 1u : 0u);
}

// Shows "<name> : No such variable or function name." and answers 6.
gCStatus ReportScriptUnknownName(const char16_t* name, int64_t length);
