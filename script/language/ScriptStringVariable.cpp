#include "script/language/ScriptStringVariable.h"

#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptFailure.h"
#include "script/language/ScriptResults.h"

using CVariable = CScriptVarDef::CVariable;
using CStringVariable = CScriptVarDef::CStringVariable;

bool ScriptValueText(const CVariable* value, gCString* out) {
  switch (value->Kind()) {
    case ScriptVarKind::kReal:
      *out = gCString::FromReal(static_cast<const CScriptVarDef::CRealVariable*>(value)->Value());
      return true;
    case ScriptVarKind::kInt:
      *out = gCString::FromInt(static_cast<const CScriptVarDef::CIntVariable*>(value)->Value());
      return true;
    case ScriptVarKind::kFlag:
      *out = static_cast<const CScriptVarDef::CFlagVariable*>(value)->Value() ? u"true" : u"false";
      return true;
    case ScriptVarKind::kString:
      return out->Assign(static_cast<const CStringVariable*>(value)->Value()) == 0;
    default:
      return false;
  }
}

gCStatus BeginScriptMember(ScriptText& text, std::u16string_view* name) {
  const int64_t end = text.FindOneOf(kScriptNameSeparators);
  if (end < 0) {
    text.Clear();
    *name = {};
  } else {
    *name = std::u16string_view(text.Data(), static_cast<size_t>(end));
    text.Skip(end);
    text.TrimFront();
  }
  if (text.Front() != u'(') return kStatusBadParameter;
  text.Skip(1);
  text.TrimFront();
  return 0;
}

gCStatus ScriptMemberComma(ScriptText& text) {
  if (text.Front() != u',') return kStatusBadParameter;
  text.Skip(1);
  text.TrimFront();
  return 0;
}

gCStatus EndScriptMember(ScriptText& text) {
  if (text.Front() != u')') return kStatusBadParameter;
  text.Skip(1);
  text.TrimFront();
  return 0;
}

CVariable* CStringVariable::Clone() const {
  auto* copy = new CStringVariable(value_);
  if (copy && (copy->value_.GetLength() != value_.GetLength() || copy->SetName(name_) != 0)) {
    delete copy;
    return nullptr;
  }
  return copy;
}

bool ScriptTextFits(int64_t length) {
  if (length > CStringVariable::kMaxLength) {
    NoteScriptFailure(kStatusNoMemory,
                      gCString(u"A text may hold at most 16777216 characters; this one would hold ")
                          .Concat(gCString::FromUInt(
                              static_cast<uint32_t>(length > 0xFFFFFFFF ? 0xFFFFFFFF : length)))
                          .Concat(gCString(u".")));
    return false;
  }
  return ScriptMemory::Fits(ScriptTextBytes(length + 1));
}

bool ScriptStringTooLong(const CVariable* string, const CVariable* other) {
  if (!string || string->Kind() != ScriptVarKind::kString || !other) return false;
  gCString text;
  if (!ScriptValueText(other, &text)) return false;
  return !ScriptTextFits(static_cast<const CStringVariable*>(string)->Value().GetLength() +
                         text.GetLength());
}

CVariable* CStringVariable::BinaryOp(uint32_t code, const CVariable* other) {
  switch (static_cast<ScriptOpCode>(code)) {
    case ScriptOpCode::kAdd: {
      gCString text;
      if (!other || !ScriptValueText(other, &text)) return nullptr;
      if (!ScriptTextFits(value_.GetLength() + text.GetLength())) return nullptr;
      auto* result = new CStringVariable(value_.Concat(text));
      return result;
    }
    case ScriptOpCode::kEqual:
    case ScriptOpCode::kNotEqual: {
      if (!other || other->Kind() != ScriptVarKind::kString) return nullptr;
      const bool same = value_ == static_cast<const CStringVariable*>(other)->value_;
      return NewScriptFlag(code == static_cast<uint32_t>(ScriptOpCode::kEqual) ? same : !same);
    }
    case ScriptOpCode::kAssign:
    case ScriptOpCode::kAddAssign: {
      gCString text;
      if (!other || !ScriptValueText(other, &text)) return nullptr;
      const bool assign = code == static_cast<uint32_t>(ScriptOpCode::kAssign);
      if (!ScriptTextFits(assign ? text.GetLength() : value_.GetLength() + text.GetLength()))
        return nullptr;
      if (assign) {
        value_ = std::move(text);
      } else if (value_.Insert(text, value_.GetLength()) != 0) {
        return nullptr;
      }
      Settle();
      return this;
    }
    default:
      return nullptr;
  }
}

gCStatus CStringVariable::AssignExpression(ScriptText& text, ScriptLookup& lookup) {
  CVariable* value = nullptr;
  gCStatus status = EvaluateAssigned(text, lookup, false, &value);
  if (status != 0) return status;
  gCString assigned;
  if (value->IsArray() || !ScriptValueText(value, &assigned)) {
    status = kStatusBadParameter;
  } else if (!ScriptTextFits(assigned.GetLength())) {
    status = kStatusNoMemory;
  } else {
    value_ = std::move(assigned);
    Settle();
  }
  delete value;
  return status;
}

gCStatus CStringVariable::EvalSuffix(CVariable** out, ScriptText& text, ScriptLookup& lookup) {
  *out = nullptr;
  std::u16string_view member;
  gCStatus status = BeginScriptMember(text, &member);
  if (status != 0) return status;
  const int64_t length = value_.GetLength();
  auto unsignedArgument = [&](uint32_t* n) { return ScriptEvalUInt(n, text, lookup); };
  auto newString = [&](const gCString& s) -> gCStatus {
    if (!ScriptTextFits(s.GetLength())) return kStatusNoMemory;
    *out = new CStringVariable(s);
    return *out ? kStatusOk : kStatusCreateFailed;
  };
  uint32_t n = 0;
  if (member == u"Left" || member == u"Right") {
    if ((status = unsignedArgument(&n)) != 0) return status;
    const int64_t take = n < length ? n : length;
    status = newString(member == u"Left" ? value_.Left(take) : value_.Right(take));
  } else if (member == u"Mid") {
    uint32_t count = 0;
    if ((status = unsignedArgument(&n)) != 0 || (status = ScriptMemberComma(text)) != 0 ||
        (status = unsignedArgument(&count)) != 0)
      return status;
    status = newString(n >= length || count == 0 ? gCString() : value_.Mid(n, count));
  } else if (member == u"ToUpper") {
    value_.MakeUpper();
  } else if (member == u"ToLower") {
    value_.MakeLower();
  } else if (member == u"Trim") {
    value_.TrimSet(gCString(kScriptBlanks));
  } else if (member == u"ClipLeft" || member == u"ClipRight") {
    if ((status = unsignedArgument(&n)) != 0) return status;
    if (n >= length) {
      value_.SetLength(0);
    } else if (member == u"ClipLeft") {
      value_.Delete(0, n);
    } else {
      value_.SetLength(length - n);
    }
  } else if (member == u"Find") {
    if ((status = ScriptMemberComma(text)) != 0) return status;
    CVariable* wanted = nullptr;
    status = ScriptEvalExpression(&wanted, text, lookup);
    if (status != 0) return status;
    if (!wanted || wanted->Kind() != ScriptVarKind::kString) {
      delete wanted;
      return kStatusBadParameter;
    }
    const gCString& needle = static_cast<CStringVariable*>(wanted)->value_;
    int64_t found = -1;
    const std::u16string_view hay(value_.Text(), static_cast<size_t>(length));
    if (!needle.IsEmpty() && length > 0) {
      const size_t at =
          hay.find(std::u16string_view(needle.Text(), static_cast<size_t>(needle.GetLength())));
      if (at != std::u16string_view::npos) found = static_cast<int64_t>(at);
    }
    delete wanted;
    *out = NewScriptInt(static_cast<int32_t>(found));
    if (!*out) status = kStatusCreateFailed;
  } else if (member == u"Length") {
    *out = NewScriptInt(static_cast<int32_t>(length));
    if (!*out) status = kStatusCreateFailed;
  } else if (member == u"SetHex") {
    if ((status = unsignedArgument(&n)) != 0) return status;
    const int digits = n < 256u ? 2 : (n < 65536u ? 4 : 8);
    char16_t hex[12] = u"0x0";
    for (int i = 0; i < digits; ++i) {
      hex[3 + i] = u"0123456789ABCDEF"[(n >> (4 * (digits - 1 - i))) & 15u];
    }
    if (value_.AssignN(hex, 3 + digits) != 0) return kStatusNoMemory;
  } else {
    return 0;  // not a member: no value
  }
  Settle();
  if (status != 0) return status;
  return EndScriptMember(text);
}
