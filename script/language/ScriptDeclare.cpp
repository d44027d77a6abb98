/*
 * Declares script variables and carries out assignment statements on ones that already exist. A
 * declaration chooses its list, cuts the name from the text, builds a variable of the wanted type,
 * adds it to the list and only then gives it a value. That value comes from the text after "=" or
 * from one the caller passes in. Text is consumed from the caller's ScriptText, and BinaryOp
 * reports success by returning the variable it was called on.
 */
#include "script/language/ScriptArrayVariable.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptFileVariable.h"
#include "script/language/ScriptStringVariable.h"

using CVariable = CScriptVarDef::CVariable;

namespace {

// A fresh variable of a declaration's type; *status says why there is none.
CVariable* NewDeclared(uint32_t type, CVariable* initial, bool* initialUsed, gCStatus* status) {
  *status = 0;
  *initialUsed = false;
  CVariable* made = nullptr;
  switch (static_cast<ScriptVarKind>(type)) {
    case ScriptVarKind::kReal:
      made = new CScriptVarDef::CRealVariable();
      break;
    case ScriptVarKind::kInt:
      made = new CScriptVarDef::CIntVariable();
      break;
    case ScriptVarKind::kString:
      made = new CScriptVarDef::CStringVariable();
      break;
    case ScriptVarKind::kFlag:
      made = new CScriptVarDef::CFlagVariable();
      break;
    case ScriptVarKind::kFile: {
      if (initial && initial->Kind() == ScriptVarKind::kFile) {
        // Shares the value's file without owning it.
        made = static_cast<CScriptVarDef::CFileVariable*>(initial)->Clone();
        *initialUsed = true;
        break;
      }
      auto* file = new CScriptVarDef::CFileVariable();
      if (file) {
        *status = file->CreateStorage();
        // Storage can fail for reasons of its own, so its status goes out as it is instead of
        // becoming kStatusNoMemory below.
        if (*status != 0) {
          delete file;
          return nullptr;
        }
      }
      made = file;
      break;
    }
    case ScriptVarKind::kRealArray:
    case ScriptVarKind::kIntArray:
    case ScriptVarKind::kStringArray:
    case ScriptVarKind::kFlagArray:
      made = NewScriptArray(static_cast<ScriptVarKind>(type));
      break;
    default:
      *status = kStatusBadParameter;
      return nullptr;
  }
  if (!made) *status = kStatusNoMemory;
  return made;
}

}  // namespace

gCStatus ApplyAssignmentStatement(CVariable* variable, ScriptText& text, ScriptLookup& lookup) {
  text.TrimFront();
  const int32_t code = MatchScriptOperator(text);
  if (code == static_cast<int32_t>(ScriptOpCode::kIncrement)) return variable->Increment();
  if (code == static_cast<int32_t>(ScriptOpCode::kDecrement)) return variable->Decrement();
  // A brace list is not an expression, so the variable reads it itself.
  if (code == static_cast<int32_t>(ScriptOpCode::kAssign) && text.Front() == u'{')
    return variable->AssignExpression(text, lookup);
  CVariable* value = nullptr;
  const gCStatus status = ScriptEvalExpression(&value, text, lookup);
  if (status != 0) return status;
  // Evaluation can succeed and still give nothing to assign.
  if (!value || value->Kind() == ScriptVarKind::kNone) {
    delete value;
    return kStatusBadParameter;
  }
  CVariable* result = variable->BinaryOp(static_cast<uint32_t>(code), value);
  // A text grown past its limit is refused as an exhausted allocation is.
  const bool tooLong = !result && code == static_cast<int32_t>(ScriptOpCode::kAddAssign) &&
                       ScriptStringTooLong(variable, value);
  // Only now may the operand go, because the length test above still reads it.
  delete value;
  // Any result other than the variable itself means the operator was refused, and a separate
  // object returned that way is freed here.
  if (result == variable) return 0;
  delete result;
  return tooLong ? kStatusNoMemory : kStatusBadParameter;
}

gCStatus DeclareScriptVariableByScope(CScriptVarList& scope, uint32_t type, ScriptText& text,
                                      CVariable* initial, ScriptLookup& lookup) {
  // Without a globals list, even a global name is declared in the given scope.
  const bool global = IsScriptGlobalName(text.Data(), text.Length()) && lookup.globals;
  return DeclareScriptVariable(global ? *lookup.globals : scope, type, text, initial, lookup);
}

gCStatus DeclareScriptVariable(CScriptVarList& list, uint32_t type, ScriptText& text,
                               CVariable* initial, ScriptLookup& lookup) {
  int64_t end = text.FindOneOf(kScriptNameSeparators);
  if (end < 0) end = text.Length();
  gCString name = text.Take(end);
  // A copy shorter than requested means its allocation failed.
  if (name.GetLength() != end) return kStatusNoMemory;
  text.Skip(end);
  text.TrimFront();

  bool initialUsed = false;
  gCStatus status = 0;
  CVariable* variable = NewDeclared(type, initial, &initialUsed, &status);
  if (!variable) return status;
  if (variable->SetName(name) != 0) {
    delete variable;
    return kStatusNoMemory;
  }
  status = list.AddKey(variable);
  if (status != 0) {
    // A variable the list refused still belongs to this function.
    delete variable;
    if (status != kStatusDuplicateKey || !list.reuseOnRedeclare) return kStatusNoMemory;
    // On an allowed redeclaration the existing variable takes the new one's place. With neither
    // "=" nor an initial value it keeps what it holds.
    variable = list.FindName(name);
    if (!variable) return kStatusNoMemory;
  }
  // An "=" in the text wins over the value passed in.
  if (text.Front() == u'=') return variable->AssignExpression(text, lookup);
  // The passed value is only read here and stays the caller's to free. A file variable cloned from
  // it needs no assignment.
  if (initial && !initialUsed) {
    CVariable* result = variable->BinaryOp(static_cast<uint32_t>(ScriptOpCode::kAssign), initial);
    if (result == variable) return 0;
    delete result;
    return kStatusBadParameter;
  }
  return 0;
}
