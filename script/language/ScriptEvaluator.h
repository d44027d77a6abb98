#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "script/language/ScriptScopes.h"
#include "script/language/ScriptText.h"
#include "script/language/ScriptVariable.h"

// Groups, element reads and member reads may nest this deep within one expression.
inline constexpr uint32_t kScriptMaxNesting = 256;

// The operator at the front of the text (taken with the blanks after it), or -1 with the text
// unchanged.
int32_t MatchScriptOperator(ScriptText& text);

// Each reads from the front of the text and leaves the rest. On success *out is a new value
// owned by the caller, or null where the operation allows none.
gCStatus ScriptEvalExpression(CScriptVarDef::CVariable** out, ScriptText& text,
                              ScriptLookup& lookup);
// 0 when the text does not begin with "(", 2 when a group was read.
gCStatus ScriptEvalGroup(CScriptVarDef::CVariable** out, ScriptText& text, ScriptLookup& lookup);
gCStatus ScriptEvalOperand(CScriptVarDef::CVariable** out, ScriptText& text, ScriptLookup& lookup);
// Escapes and "%%name" substitution in a literal's text.
gCStatus ExpandScriptString(gCString& value, ScriptLookup& lookup);
gCStatus CallScriptFunctionForValue(CScriptVarDef::CVariable** out, const gCString& name,
                                    ScriptText& text, ScriptLookup& lookup);

// Typed entry points.
gCStatus ScriptEvalReal(float* out, ScriptText& text, ScriptLookup& lookup);
gCStatus ScriptEvalInt(uint32_t* out, ScriptText& text, ScriptLookup& lookup);
gCStatus ScriptEvalUInt(uint32_t* out, ScriptText& text, ScriptLookup& lookup);
gCStatus ScriptEvalFlag(uint32_t* out, ScriptText& text, ScriptLookup& lookup);
gCStatus ScriptEvalString(gCString* out, ScriptText& text, ScriptLookup& lookup);

// The statement form "name op value"; the text is what follows the name.
gCStatus ApplyAssignmentStatement(CScriptVarDef::CVariable* variable, ScriptText& text,
                                  ScriptLookup& lookup);
// Declares the variable whose name begins the text. `initial` is a value the caller keeps.
gCStatus DeclareScriptVariableByScope(CScriptVarList& scope, uint32_t type, ScriptText& text,
                                      CScriptVarDef::CVariable* initial, ScriptLookup& lookup);
gCStatus DeclareScriptVariable(CScriptVarList& list, uint32_t type, ScriptText& text,
                               CScriptVarDef::CVariable* initial, ScriptLookup& lookup);

// The five file functions, which also run as statements, their value dropped.
bool IsScriptFileFunction(const gCString& name);
gCStatus RunBuiltinFileFunction(const gCString& name, ScriptText& text, ScriptLookup& lookup);

// The built-in functions' table: 0 and no value for a name it does not hold.
gCStatus CallBuiltinFunction(CScriptVarDef::CVariable** out, const char16_t* name, int64_t length,
                             ScriptText& text, ScriptLookup& lookup);
