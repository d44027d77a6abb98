/*
 * Gives real, int and flag script values their operators, prefixes, assignments and clones, and
 * the defaults that a kind without its own version falls back on. BinaryOp dispatches on the kind
 * of the right operand, then on the operator code; it returns null for a pair it does not support
 * or a zero divisor. AssignExpression instead reads the right side from script text through
 * EvaluateAssigned, converts the result into the existing variable and deletes it.
 */
#include "script/language/ScriptVariable.h"

#include <cmath>

#include "framework/core/ErrorReporter.h"
#include "script/language/ScriptEvaluator.h"
#include "script/language/ScriptText.h"

using CVariable = CScriptVarDef::CVariable;
using CRealVariable = CScriptVarDef::CRealVariable;
using CIntVariable = CScriptVarDef::CIntVariable;
using CFlagVariable = CScriptVarDef::CFlagVariable;

namespace {

constexpr uint32_t C(ScriptOpCode code) { return static_cast<uint32_t>(code); }

// The kind tag alone decides the cast. A null or another kind gives null, which lets callers try
// one kind after another without checking the operand first.
const CRealVariable* AsReal(const CVariable* v) {
  return v && v->Kind() == ScriptVarKind::kReal ? static_cast<const CRealVariable*>(v) : nullptr;
}
const CIntVariable* AsInt(const CVariable* v) {
  return v && v->Kind() == ScriptVarKind::kInt ? static_cast<const CIntVariable*>(v) : nullptr;
}
const CFlagVariable* AsFlag(const CVariable* v) {
  return v && v->Kind() == ScriptVarKind::kFlag ? static_cast<const CFlagVariable*>(v) : nullptr;
}

bool IsDivision(uint32_t code) {
  return code == C(ScriptOpCode::kDivide) || code == C(ScriptOpCode::kRemainder) ||
         code == C(ScriptOpCode::kDivideAssign) || code == C(ScriptOpCode::kRemainderAssign);
}

// True (after the report) when a division's divisor is zero; a NaN divisor is not.
bool ReportsDivisionByZero(uint32_t code, float divisor) {
  // Negative zero equals 0.0f and is refused too. For ints this must run before IntArithmetic,
  // whose a / b and a % b are undefined for a zero b.
  if (!IsDivision(code) || divisor != 0.0f) return false;
  ReportError(kStatusBadParameter, gCString(u"Division by Zero"));
  return true;
}

// Real arithmetic of codes 0 to 4 (and their in-place forms 19 to 23).
float RealArithmetic(uint32_t code, float a, float b) {
  switch (code) {
    case 0:
    case 19:
      return a + b;
    case 1:
    case 20:
      return a - b;
    case 2:
    case 21:
      return a * b;
    case 3:
    case 22:
      return a / b;
    // Codes 4 and 23 land here, as callers pass nothing outside the two ranges: fmod(-7, 3) is -1,
    // not 2.
    default:
      return std::fmod(a, b);  // the remainder keeps the sign of a
  }
}

// Comparison codes 10 to 15; every comparison with a NaN is false but "!=".
bool RealCompare(uint32_t code, float a, float b) {
  switch (code) {
    case 10:
      return a == b;
    case 11:
      return !(a == b);
    case 12:
      return a > b;
    case 13:
      return a < b;
    case 14:
      return a >= b;
    default:
      return a <= b;
  }
}

bool IntCompare(uint32_t code, int32_t a, int32_t b) {
  switch (code) {
    case 10:
      return a == b;
    case 11:
      return a != b;
    case 12:
      return a > b;
    case 13:
      return a < b;
    case 14:
      return a >= b;
    default:
      return a <= b;
  }
}

bool RealTrue(float value) { return value != 0.0f; }  // a NaN is true

// Int arithmetic in unsigned 32 bits; the one quotient that does not fit gives itself.
int32_t IntArithmetic(uint32_t code, int32_t a, int32_t b) {
  // Signed overflow is undefined in C++ while unsigned wraps: 2147483647 + 1 becomes -2147483648.
  const uint32_t ua = static_cast<uint32_t>(a), ub = static_cast<uint32_t>(b);
  switch (code) {
    case 0:
    case 19:
      return static_cast<int32_t>(ua + ub);
    case 1:
    case 20:
      return static_cast<int32_t>(ua - ub);
    case 2:
    case 21:
      return static_cast<int32_t>(ua * ub);
    case 3:
    case 22:
      // INT32_MIN / -1 has no int32 result and is undefined, so -1 divides by wrapping negation: 5
      // gives -5. The remainder below avoids the same case by answering 0.
      return b == -1 ? static_cast<int32_t>(0u - ua) : a / b;
    case 4:
    case 23:
      return b == -1 ? 0 : a % b;
    case 5:
    case 24:
      return static_cast<int32_t>(ua & ub);
    case 6:
    case 25:
      return static_cast<int32_t>(ua | ub);
    case 7:
    case 26:
      return static_cast<int32_t>(ua ^ ub);
    case 8:
    case 27:
      // A shift by 32 or more is undefined, so only the low five bits of the count are used: 33
      // shifts by 1.
      return static_cast<int32_t>(ua << (ub & 31u));
    default:
      return a >> (ub & 31u);  // arithmetic: the sign bit is copied
  }
}

}  // namespace

int32_t CompareScriptNames(const gCString& a, const gCString& b) {
  const int64_t na = a.GetLength(), nb = b.GetLength();
  const char16_t* ta = a.Text();
  const char16_t* tb = b.Text();
  for (int64_t i = 0; i < na && i < nb; ++i) {
    if (ta[i] != tb[i]) return ta[i] < tb[i] ? -1 : 1;
  }
  return na == nb ? 0 : (na < nb ? -1 : 1);
}

int32_t ScriptRealToInt(float value) {
  // Written in the negative so that a NaN fails it as well, since casting a NaN or an out-of-range
  // real is undefined. The upper bound is exclusive because 2147483648.0f is one past the largest
  // int. In range the fraction is cut: -2.7 gives -2.
  if (!(value >= -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// --- base -----------------------------------------------------------------------------------

CVariable* CVariable::Named(CVariable* copy) const {
  if (copy && copy->name_.Assign(name_) != 0) {
    delete copy;
    return nullptr;
  }
  return copy;
}

CVariable* CVariable::Clone() const { return Named(new CVariable(kind_)); }

CVariable* CVariable::BinaryOp(uint32_t, const CVariable*) { return nullptr; }

gCStatus CVariable::AssignExpression(ScriptText&, ScriptLookup&) { return kStatusBadParameter; }

gCStatus CVariable::ApplyUnary(const ScriptPrefixes& p) {
  // Only odd counts matter here, so an even run such as "--x" or "!!x" passes and leaves the value
  // as it is.
  return p.negate || p.logicalNot || p.complement ? kStatusBadParameter : kStatusOk;
}

gCStatus CVariable::EvalSuffix(CVariable** out, ScriptText&, ScriptLookup&) {
  *out = nullptr;
  return kStatusBadParameter;
}

gCStatus CVariable::Subscript(uint32_t, ScriptText&, ScriptLookup&) { return kStatusBadParameter; }

gCStatus CVariable::ReadElement(CVariable** out, int32_t) {
  *out = nullptr;
  return kStatusBadParameter;
}

gCStatus CVariable::EvaluateAssigned(ScriptText& text, ScriptLookup& lookup, bool acceptHandled,
                                     CVariable** value) {
  *value = nullptr;
  text.Trim();
  if (text.IsEmpty()) return kStatusBadParameter;
  // The sign is optional, so "= 5" and "5" read alike, but "=" with nothing after it is refused.
  if (text.Front() == u'=') {
    text.Skip(1);
    text.TrimFront();
    if (text.IsEmpty()) return kStatusBadParameter;
  }
  CVariable* result = nullptr;
  const gCStatus status = ScriptEvalExpression(&result, text, lookup);
  // A value left behind with an error status is freed here, as the caller owns nothing unless 0 is
  // returned. An accepted kStatusHandled becomes 0.
  if (status != 0 && !(acceptHandled && status == kStatusHandled)) {
    delete result;
    return status;
  }
  if (!result) return kStatusBadParameter;
  *value = result;
  return 0;
}

// --- real -----------------------------------------------------------------------------------

CVariable* CRealVariable::Clone() const { return Named(new CRealVariable(value_)); }

// An int operand is widened to float and can lose low bits: 16777217 becomes 16777216. Flags are
// refused, and the bitwise, shift and logical codes match no range below and end in null.
CVariable* CRealVariable::BinaryOp(uint32_t code, const CVariable* other) {
  float b;
  if (const CRealVariable* r = AsReal(other)) {
    b = r->Value();
  } else if (const CIntVariable* i = AsInt(other)) {
    b = static_cast<float>(i->Value());
  } else {
    return nullptr;
  }
  if (ReportsDivisionByZero(code, b)) return nullptr;
  if (code <= 4) return new CRealVariable(RealArithmetic(code, value_, b));
  if (code >= 10 && code <= 15) return new CFlagVariable(RealCompare(code, value_, b) ? 1 : 0);
  if (code == C(ScriptOpCode::kAssign)) {
    value_ = b;
    // The in-place codes return this, so a caller must compare the result with the left operand
    // before freeing it.
    return this;
  }
  if (code >= 19 && code <= 23) {
    value_ = RealArithmetic(code, value_, b);
    return this;
  }
  return nullptr;
}

// Passes acceptHandled as true, unlike the int and flag versions, so a value that arrives with
// kStatusHandled is still assigned. A flag is refused, and on failure the old value stays.
gCStatus CRealVariable::AssignExpression(ScriptText& text, ScriptLookup& lookup) {
  CVariable* value = nullptr;
  gCStatus status = EvaluateAssigned(text, lookup, true, &value);
  if (status != 0) return status;
  if (const CRealVariable* r = AsReal(value)) {
    value_ = r->Value();
  } else if (const CIntVariable* i = AsInt(value)) {
    value_ = static_cast<float>(i->Value());
  } else {
    status = kStatusBadParameter;
  }
  delete value;
  return status;
}

gCStatus CRealVariable::Increment() {
  value_ += 1.0f;
  return 0;
}

gCStatus CRealVariable::Decrement() {
  value_ -= 1.0f;
  return 0;
}

gCStatus CRealVariable::ApplyUnary(const ScriptPrefixes& p) {
  // Testing hasNot and hasComplement refuses even a doubled "!!" or "~~", whose even count leaves
  // logicalNot or complement at 0.
  if (p.hasNot || p.hasComplement || p.logicalNot || p.complement) return kStatusBadParameter;
  if (p.negate) value_ = -value_;
  return 0;
}

// --- int ------------------------------------------------------------------------------------

CVariable* CIntVariable::Clone() const { return Named(new CIntVariable(value_)); }

// The right operand's kind picks the arithmetic: a real makes it real (7 / 2.0 is 3.5), an int
// keeps it integral (7 / 2 is 3), and a flag allows only "&&", "||" and "=".
CVariable* CIntVariable::BinaryOp(uint32_t code, const CVariable* other) {
  if (const CRealVariable* r = AsReal(other)) {
    const float b = r->Value();
    const float a = static_cast<float>(value_);
    if (ReportsDivisionByZero(code, b)) return nullptr;
    if (code <= 4) return new CRealVariable(RealArithmetic(code, a, b));
    if (code >= 10 && code <= 15) return new CFlagVariable(RealCompare(code, a, b) ? 1 : 0);
    if (code == C(ScriptOpCode::kLogicalAnd)) return new CFlagVariable(value_ != 0 && RealTrue(b));
    if (code == C(ScriptOpCode::kLogicalOr)) return new CFlagVariable(value_ != 0 || RealTrue(b));
    if (code == C(ScriptOpCode::kAssign)) {
      value_ = ScriptRealToInt(b);
    } else if (code == C(ScriptOpCode::kAddAssign)) {
      // The addend is cut to an int before the sum, so 3 += 0.5 stays 3. Codes 20 to 23 compute in
      // float and cut afterwards: 3 -= 0.5 is 2.5, stored as 2.
      value_ = IntArithmetic(0, value_, ScriptRealToInt(b));
    } else if (code >= 20 && code <= 23) {
      value_ = ScriptRealToInt(RealArithmetic(code, a, b));
    } else {
      return nullptr;
    }
    return this;
  }
  if (const CIntVariable* i = AsInt(other)) {
    const int32_t b = i->Value();
    if (ReportsDivisionByZero(code, static_cast<float>(b))) return nullptr;
    if (code <= 9) return new CIntVariable(IntArithmetic(code, value_, b));
    // Has no lower bound of its own and relies on codes up to 9 having returned above.
    if (code <= 15) return new CFlagVariable(IntCompare(code, value_, b) ? 1 : 0);
    if (code == C(ScriptOpCode::kLogicalAnd)) return new CFlagVariable(value_ != 0 && b != 0);
    if (code == C(ScriptOpCode::kLogicalOr)) return new CFlagVariable(value_ != 0 || b != 0);
    if (code == C(ScriptOpCode::kAssign)) {
      value_ = b;
      return this;
    }
    if (code >= 19 && code <= 28) {
      value_ = IntArithmetic(code, value_, b);
      return this;
    }
    return nullptr;
  }
  if (const CFlagVariable* f = AsFlag(other)) {
    const uint32_t b = f->Value();
    if (code == C(ScriptOpCode::kLogicalAnd)) return new CFlagVariable(value_ != 0 && b != 0);
    if (code == C(ScriptOpCode::kLogicalOr)) return new CFlagVariable(value_ != 0 || b != 0);
    if (code == C(ScriptOpCode::kAssign)) {
      value_ = static_cast<int32_t>(b);
      return this;
    }
  }
  return nullptr;
}

// A real is cut toward zero (2.9 gives 2) and a flag gives 0 or 1. The temporary is deleted
// whether or not its kind fits.
gCStatus CIntVariable::AssignExpression(ScriptText& text, ScriptLookup& lookup) {
  CVariable* value = nullptr;
  gCStatus status = EvaluateAssigned(text, lookup, false, &value);
  if (status != 0) return status;
  if (const CRealVariable* r = AsReal(value)) {
    value_ = ScriptRealToInt(r->Value());
  } else if (const CIntVariable* i = AsInt(value)) {
    value_ = i->Value();
  } else if (const CFlagVariable* f = AsFlag(value)) {
    value_ = static_cast<int32_t>(f->Value());
  } else {
    status = kStatusBadParameter;
  }
  delete value;
  return status;
}

gCStatus CIntVariable::Increment() {
  value_ = IntArithmetic(0, value_, 1);
  return 0;
}

gCStatus CIntVariable::Decrement() {
  value_ = IntArithmetic(1, value_, 1);
  return 0;
}

gCStatus CIntVariable::ApplyUnary(const ScriptPrefixes& p) {
  uint32_t v = static_cast<uint32_t>(value_);
  // The record counts the prefixes but not their order, so a fixed order applies: negation,
  // complement, then "!". With value 5, one "-" and one "~" give -5 and then 4.
  if (p.negate) v = 0u - v;
  if (p.complement) v = ~v;
  // An even count of "!" still reduces the value to 0 or 1: "!!5" is 1.
  if (p.hasNot) v = p.logicalNot ? (v == 0 ? 1u : 0u) : (v != 0 ? 1u : 0u);
  value_ = static_cast<int32_t>(v);
  return 0;
}

// --- flag -----------------------------------------------------------------------------------

CVariable* CFlagVariable::Clone() const { return Named(new CFlagVariable(value_)); }

// Equality exists only between two flags; against an int or a real it falls through to null. The
// logical codes and "=" take all three kinds.
CVariable* CFlagVariable::BinaryOp(uint32_t code, const CVariable* other) {
  bool b;
  if (const CFlagVariable* f = AsFlag(other)) {
    if (code == C(ScriptOpCode::kEqual)) return new CFlagVariable(value_ == f->Value());
    if (code == C(ScriptOpCode::kNotEqual)) return new CFlagVariable(value_ != f->Value());
    b = f->Value() != 0;
  } else if (const CIntVariable* i = AsInt(other)) {
    b = i->Value() != 0;
  } else if (const CRealVariable* r = AsReal(other)) {
    // "=" truncates first (0.9 is false); the logical operators take any non-zero real.
    b = code == C(ScriptOpCode::kAssign) ? ScriptRealToInt(r->Value()) != 0 : RealTrue(r->Value());
  } else {
    return nullptr;
  }
  if (code == C(ScriptOpCode::kLogicalAnd)) return new CFlagVariable(value_ && b);
  if (code == C(ScriptOpCode::kLogicalOr)) return new CFlagVariable(value_ || b);
  if (code == C(ScriptOpCode::kAssign)) {
    value_ = b ? 1u : 0u;
    return this;
  }
  return nullptr;
}

gCStatus CFlagVariable::AssignExpression(ScriptText& text, ScriptLookup& lookup) {
  CVariable* value = nullptr;
  gCStatus status = EvaluateAssigned(text, lookup, false, &value);
  if (status != 0) return status;
  if (const CRealVariable* r = AsReal(value)) {
    // A real is not truncated here: 0.9 sets the flag, whereas the "=" of BinaryOp clears it.
    value_ = RealTrue(r->Value()) ? 1u : 0u;
  } else if (const CIntVariable* i = AsInt(value)) {
    value_ = i->Value() != 0 ? 1u : 0u;
  } else if (const CFlagVariable* f = AsFlag(value)) {
    value_ = f->Value();
  } else {
    status = kStatusBadParameter;
  }
  delete value;
  return status;
}

gCStatus CFlagVariable::ApplyUnary(const ScriptPrefixes& p) {
  if (p.hasComplement || p.negate || p.complement) return kStatusBadParameter;
  // Flipping bit 0 is a logical not only because value_ is kept at 0 or 1 wherever it is set.
  if (p.logicalNot) value_ ^= 1u;
  return 0;
}
