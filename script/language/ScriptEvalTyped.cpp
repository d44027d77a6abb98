/*
 * Evaluates script text into plain C++ values, expands variables inside strings and calls script
 * functions for their result. The typed entry points share one path: evaluate to a temporary
 * variable, convert it by its kind, then delete it. The parts call each other in a circle, since a
 * string's array index is evaluated as an integer expression. Each evaluation advances the
 * ScriptText it is given, so the caller goes on from where it stopped.
 */
#include <cmath>

#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptResults.h"
#include "script/language/ScriptStringVariable.h"

using CVariable = CScriptVarDef::CVariable;

namespace {

constexpr int64_t kMaxExpandedLength = 9999;

// One value for a typed entry point: a leading group alone, else a whole expression.
gCStatus EvalTypedValue(CVariable** out, ScriptText& text, ScriptLookup& lookup) {
  // A status of 0 here means no group was taken, so the whole expression is read next.
  // kStatusHandled means the group already gave the value.
  gCStatus status = ScriptEvalGroup(out, text, lookup);
  if (status == 0) status = ScriptEvalExpression(out, text, lookup);
  if (status == kStatusHandled) status = 0;
  // Success therefore promises a value, and the callers look at its kind without a null test.
  if (status == 0 && !*out) status = kStatusBadParameter;
  return status;
}

// Returns the index of the first "%%" at or after from, or -1. In "a%%b" a search from 0 gives 1
// and a search from 2 gives -1.
int64_t FindPercentPair(const gCString& text, int64_t from) {
  const char16_t* t = text.Text();
  for (int64_t i = from; i + 1 < text.GetLength(); ++i) {
    if (t[i] == u'%' && t[i + 1] == u'%') return i;
  }
  return -1;
}

bool IsNameSeparator(char16_t unit) {
  for (const char16_t* s = kScriptNameSeparators; *s; ++s) {
    if (*s == unit) return true;
  }
  return false;
}

}  // namespace

gCStatus ExpandScriptString(gCString& value, ScriptLookup& lookup) {
  static constexpr const char16_t* kEscapes[][2] = {
      {u"\\\"", u"\""}, {u"\\t", u"\t"}, {u"\\n", u"\n"}, {u"\\r", u"\r"}, {u"\\\\", u"\\"}};
  // Escapes are replaced before variables are put in, so a "\n" written out in a variable's value
  // is not turned into a line break.
  for (const auto& e : kEscapes) (void)value.Replace(gCString(e[0]), gCString(e[1]));
  int64_t at = FindPercentPair(value, 0);
  // The length is tested before each replacement, so the last one may carry the text past the
  // limit. Pairs after that stay as written.
  while (at >= 0 && value.GetLength() <= kMaxExpandedLength) {
    const int64_t nameStart = at + 2;
    // A pair at the very end names nothing and is an error, while a pair followed by a separator
    // has an empty name and stays in the text.
    if (nameStart >= value.GetLength()) return kStatusBadParameter;
    int64_t nameEnd = nameStart;
    while (nameEnd < value.GetLength() && !IsNameSeparator(value.CharAt(nameEnd))) ++nameEnd;
    CVariable* variable = nameEnd > nameStart ? FindScriptVariable(value.Text() + nameStart,
                                                                   nameEnd - nameStart, lookup)
                                              : nullptr;
    gCString replacement;
    int64_t replacedEnd = nameEnd;
    bool replaced = false;
    if (variable && variable->IsArray()) {
      // The index is read from a copy: the text it comes from is about to change.
      const gCString rest = value.MidToEnd(nameEnd);
      ScriptText after(rest);
      after.TrimFront();
      if (after.Front() != u'[') return kStatusBadParameter;
      after.Skip(1);
      after.TrimFront();
      uint32_t index = 0;
      gCStatus status = ScriptEvalInt(&index, after, lookup);
      if (status != 0) return status;
      if (after.Front() != u']') return kStatusBadParameter;
      after.Skip(1);
      // The end is counted back from what is left after "]". In "x%%a[1]y", with the name ending
      // at "[", the length is 8 and 1 unit is left, so the end is 7 and the 6 units from index 1
      // are replaced. Taking it before the trim keeps blanks after "]" in the text.
      replacedEnd = value.GetLength() - after.Length();
      after.TrimFront();
      CVariable* element = nullptr;
      status = variable->ReadElement(&element, static_cast<int32_t>(index));
      // The element belongs to this function, so each way out from here deletes it.
      if (status != 0) {
        delete element;
        return status;
      }
      if (!element) return kStatusBadParameter;
      replaced = ScriptValueText(element, &replacement);
      delete element;
      if (!replaced) return kStatusBadParameter;
    } else if (variable) {
      // Unlike an array element, a plain variable without a text form is no error: its pair is
      // left in place.
      replaced = ScriptValueText(variable, &replacement);
    }
    if (replaced) {
      if (value.ReplaceAt(at, replacedEnd - at, replacement) != 0) return kStatusNoMemory;
      // The search goes on behind the inserted text, so a "%%" inside a variable's value is not
      // expanded again.
      at = FindPercentPair(value, at + replacement.GetLength());
    } else {
      at = FindPercentPair(value, at + 2);
    }
  }
  (void)value.Replace(gCString(u"\\%"), gCString(u"%"));
  return 0;
}

gCStatus CallScriptFunctionForValue(CVariable** out, const gCString& name, ScriptText& text,
                                    ScriptLookup& lookup) {
  *out = nullptr;
  CScriptVarDef::CFunction* function = lookup.functions ? lookup.functions->Find(name) : nullptr;
  if (!function) return ReportScriptUnknownName(name.Text(), name.GetLength());
  // A function without a result kind cannot stand in an expression, and running one needs a
  // runtime.
  if (function->ResultKind() == 0 || !lookup.runtime) return kStatusBadParameter;
  if (text.Front() != u'(') return kStatusBadParameter;
  text.Skip(1);
  text.TrimFront();
  gCArray<CVariable*> arguments;
  // The array holds bare pointers, so the values must be deleted one by one before it is emptied.
  auto dropArguments = [&arguments] {
    for (CVariable* v : arguments) delete v;
    (void)arguments.RemoveAll();  // always kStatusOk
  };
  while (text.Front() != u')') {
    CVariable* argument = nullptr;
    gCStatus status = ScriptEvalExpression(&argument, text, lookup);
    if (status == 0 && !argument) status = kStatusBadParameter;
    if (status == 0 && arguments.Add(argument) != 0) {
      // An argument that was not added is unknown to dropArguments and has to be freed separately.
      delete argument;
      status = kStatusNoMemory;
    }
    if (status != 0) {
      dropArguments();
      return status;
    }
    if (text.Front() == u',') {
      text.Skip(1);
      text.TrimFront();
    }
    // Text that runs out before ")" would otherwise keep the loop from meeting its end.
    if (text.IsEmpty()) {
      dropArguments();
      return kStatusBadParameter;
    }
  }
  text.Skip(1);
  text.TrimFront();
  gCStatus status = lookup.runtime->EnterScriptFunction(function, arguments);
  // The arguments are freed whether or not the function was entered, so the callee must not hold
  // on to these pointers.
  dropArguments();
  if (status != 0) return status;
  // The slot goes into the frame just entered, so it can be set only after entry. A "return"
  // stores its value there and clears the slot; a body that ends with the slot still set fails in
  // EndFunctionBody.
  lookup.runtime->context.frame.returnSlot = out;
  return lookup.runtime->RunFunctionForValue(out);
}

gCStatus ScriptEvalReal(float* out, ScriptText& text, ScriptLookup& lookup) {
  CVariable* value = nullptr;
  gCStatus status = EvalTypedValue(&value, text, lookup);
  if (status != 0) return status;
  if (value->Kind() == ScriptVarKind::kInt) {
    *out = static_cast<float>(static_cast<CScriptVarDef::CIntVariable*>(value)->Value());
  } else if (value->Kind() == ScriptVarKind::kReal) {
    *out = static_cast<CScriptVarDef::CRealVariable*>(value)->Value();
  } else {
    // Flags, strings and arrays are refused, and *out keeps its old content.
    status = kStatusBadParameter;
  }
  delete value;
  return status;
}

gCStatus ScriptEvalInt(uint32_t* out, ScriptText& text, ScriptLookup& lookup) {
  CVariable* value = nullptr;
  gCStatus status = EvalTypedValue(&value, text, lookup);
  if (status != 0) return status;
  if (value->Kind() == ScriptVarKind::kInt) {
    *out = static_cast<uint32_t>(static_cast<CScriptVarDef::CIntVariable*>(value)->Value());
  } else if (value->Kind() == ScriptVarKind::kReal) {
    // The fraction is cut toward zero and the low 32 bits are kept: -1.5 becomes -1 and then
    // 0xFFFFFFFF, while 4294967296.0 becomes 0. NaN fails both comparisons and also gives 0.
    const double v = static_cast<CScriptVarDef::CRealVariable*>(value)->Value();
    // Through 64 bits; what does not fit there keeps no low bits (as the hardware's 0x8000...).
    const bool fits = v >= -9223372036854775808.0 && v < 9223372036854775808.0;
    *out = fits ? static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v))) : 0u;
  } else {
    status = kStatusBadParameter;
  }
  delete value;
  return status;
}

// Differs from ScriptEvalInt only for reals, which ScriptRealToInt converts.
gCStatus ScriptEvalUInt(uint32_t* out, ScriptText& text, ScriptLookup& lookup) {
  CVariable* value = nullptr;
  gCStatus status = EvalTypedValue(&value, text, lookup);
  if (status != 0) return status;
  if (value->Kind() == ScriptVarKind::kInt) {
    *out = static_cast<uint32_t>(static_cast<CScriptVarDef::CIntVariable*>(value)->Value());
  } else if (value->Kind() == ScriptVarKind::kReal) {
    *out = static_cast<uint32_t>(
        ScriptRealToInt(static_cast<CScriptVarDef::CRealVariable*>(value)->Value()));
  } else {
    status = kStatusBadParameter;
  }
  delete value;
  return status;
}

// The conditions of "if", "for" and "while" are read through here. Numbers count as true when they
// are not zero, so 0.5 gives 1, and strings are refused.
gCStatus ScriptEvalFlag(uint32_t* out, ScriptText& text, ScriptLookup& lookup) {
  CVariable* value = nullptr;
  gCStatus status = EvalTypedValue(&value, text, lookup);
  if (status != 0) return status;
  if (value->Kind() == ScriptVarKind::kInt) {
    *out = static_cast<CScriptVarDef::CIntVariable*>(value)->Value() != 0 ? 1u : 0u;
  } else if (value->Kind() == ScriptVarKind::kReal) {
    *out = static_cast<CScriptVarDef::CRealVariable*>(value)->Value() != 0.0f ? 1u : 0u;
  } else if (value->Kind() == ScriptVarKind::kFlag) {
    *out = static_cast<CScriptVarDef::CFlagVariable*>(value)->Value();
  } else {
    status = kStatusBadParameter;
  }
  delete value;
  return status;
}

gCStatus ScriptEvalString(gCString* out, ScriptText& text, ScriptLookup& lookup) {
  CVariable* value = nullptr;
  gCStatus status;
  if (text.Front() == u'"') {
    // A literal stands alone here: what follows it stays for the caller.
    status = ScriptEvalOperand(&value, text, lookup);
    if (status == 0 && (!value || value->Kind() != ScriptVarKind::kString))
      status = kStatusBadParameter;
  } else {
    status = EvalTypedValue(&value, text, lookup);
  }
  // Both branches above leave a value whenever the status is 0, so it can be used here without a
  // null test.
  if (status == 0 && (value->IsArray() || !ScriptValueText(value, out)))
    status = kStatusBadParameter;
  // Failed evaluations come through here too; value starts as null, and deleting null does
  // nothing.
  delete value;
  return status;
}
