/*
 * Evaluates script expressions straight from their text, without building a tree first, and
 * returns heap values the caller owns. ScriptEvalExpression gathers operands and operators, then
 * reduces them by precedence; its operands come from ScriptEvalGroup or ScriptEvalOperand, and a
 * group recurses into ScriptEvalExpression. They share one ScriptText, eaten from the front, and
 * one ScriptLookup, whose depth counter bounds the recursion. An expression stops in front of a
 * closing unit and leaves it for the caller to check. Named variables are not owned here, so their
 * values are copied before prefixes apply.
 */
#include "script/language/ScriptEvaluator.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "framework/core/ErrorReporter.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptFailure.h"
#include "script/language/ScriptResults.h"
#include "script/language/ScriptStringVariable.h"

using CVariable = CScriptVarDef::CVariable;

namespace {

struct OperatorEntry {
  const char16_t* text;
  int32_t length;
  int32_t code;
};

// The order decides: the first match wins.
constexpr OperatorEntry kOperators[] = {
    {u"+=", 2, 19}, {u"-=", 2, 20}, {u"*=", 2, 21}, {u"/=", 2, 22},  {u"%=", 2, 23},
    {u"&=", 2, 24}, {u"|=", 2, 25}, {u"^=", 2, 26}, {u"<<=", 3, 27}, {u">>=", 3, 28},
    {u"++", 2, 29}, {u"--", 2, 30}, {u"+", 1, 0},   {u"-", 1, 1},    {u"*", 1, 2},
    {u"/", 1, 3},   {u"%", 1, 4},   {u"<<", 2, 8},  {u">>", 2, 9},   {u"==", 2, 10},
    {u"!=", 2, 11}, {u">=", 2, 14}, {u"<=", 2, 15}, {u"&&", 2, 16},  {u"||", 2, 17},
    {u">", 1, 12},  {u"<", 1, 13},  {u"&", 1, 5},   {u"|", 1, 6},    {u"^", 1, 7},
    {u"=", 1, 18},
};

// Lower binds tighter.
int32_t Precedence(int32_t code) {
  // Indexed by the codes in kOperators, so a new operator needs a matching entry here.
  // Multiplication (code 2) has 5 and addition (code 0) has 6, so the multiplication goes first.
  // The assignment forms, 18 to 28, share 16 and bind loosest.
  static constexpr int8_t kTable[31] = {6,  6,  5,  5,  5,  10, 12, 11, 7,  7,  9,  9,  8,  8, 8, 8,
                                        13, 14, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 2, 2};
  return code >= 0 && code <= 30 ? kTable[code] : 16;
}

bool IsExpressionEnd(char16_t unit) {
  return unit == u')' || unit == u']' || unit == u',' || unit == u'{' || unit == u'}' ||
         unit == u';';
}

bool IsQuote(char16_t unit) { return unit == u'"' || unit == u'\u201C' || unit == u'\u201D'; }

// Counts one nesting level for as long as it lives.
class NestingGuard {
 public:
  // The count sits in the shared lookup, not in the guard, so it spans the recursive calls; the
  // destructor gives the level back on early returns too.
  explicit NestingGuard(ScriptLookup& lookup) : lookup_(lookup) { ++lookup_.depth; }
  ~NestingGuard() { --lookup_.depth; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  // The outermost expression is level 1; each group, element or member read adds one.
  bool TooDeep() const {
    // With the outermost expression at level 1, level 257 still passes, which is 256 levels inside
    // it; level 258 fails.
    if (lookup_.depth <= kScriptMaxNesting + 1) return false;
    NoteScriptFailure(kStatusBadParameter, gCString(u"The expression nests more than 256 deep."));
    return true;
  }

 private:
  ScriptLookup& lookup_;
};

// Operands and operators of one expression. Most expressions are short, so they live on the
// stack; longer ones spill into arrays.
class OperandStack {
 public:
  OperandStack() = default;
  OperandStack(const OperandStack&) = delete;
  OperandStack& operator=(const OperandStack&) = delete;
  ~OperandStack() {
    // The stack owns what it holds, so an evaluation that returns early frees its operands here.
    // Slots set to null after a handover are harmless to delete.
    for (int32_t i = 0; i < count_; ++i) delete At(i);
  }
  int32_t Count() const { return count_; }
  // Indexes 0 to 15 are inline and index 16 is spill_[0]. The result is a reference, so callers
  // can replace or clear a slot in place.
  CVariable*& At(int32_t i) { return i < kInline ? inline_[i] : spill_[i - kInline]; }
  gCStatus Push(CVariable* v) {
    if (count_ < kInline) {
      inline_[count_++] = v;
      return 0;
    }
    // On failure the value was not taken over and the caller still has to delete it.
    if (spill_.Add(v) != 0) return kStatusNoMemory;
    ++count_;
    return 0;
  }
  CVariable* Pop() {
    // Ownership passes to the caller. The pointer is read before RemoveAt drops its slot, and the
    // stack must not be empty, or the index would be -1.
    CVariable* v = At(count_ - 1);
    if (count_ > kInline) spill_.RemoveAt(count_ - 1 - kInline);
    --count_;
    return v;
  }

 private:
  static constexpr int32_t kInline = 16;
  CVariable* inline_[kInline] = {};
  gCArray<CVariable*> spill_;
  int32_t count_ = 0;
};

// Same inline-then-spill scheme as OperandStack, for plain operator codes that need no freeing.
// Top and Pop require a non-empty stack.
class CodeStack {
 public:
  int32_t Count() const { return count_; }
  int32_t Top() const { return At(count_ - 1); }
  int32_t At(int32_t i) const { return i < kInline ? inline_[i] : spill_[i - kInline]; }
  gCStatus Push(int32_t code) {
    if (count_ < kInline) {
      inline_[count_++] = code;
      return 0;
    }
    if (spill_.Add(code) != 0) return kStatusNoMemory;
    ++count_;
    return 0;
  }
  void Pop() {
    if (count_ > kInline) spill_.RemoveAt(count_ - 1 - kInline);
    --count_;
  }

 private:
  static constexpr int32_t kInline = 16;
  int32_t inline_[kInline] = {};
  gCArray<int32_t> spill_;
  int32_t count_ = 0;
};

// Applies the newest operator to the two newest operands; false when it yields nothing.
bool ReduceTop(OperandStack& operands, CodeStack& codes) {
  // Needs at least two operands and one code. The right one leaves the stack, while the left one
  // stays in its slot and so remains owned if the operation fails.
  CVariable* right = operands.Pop();
  CVariable* left = operands.At(operands.Count() - 1);
  CVariable* result = left->BinaryOp(static_cast<uint32_t>(codes.Top()), right);
  codes.Pop();
  // Freed whether or not there is a result, so BinaryOp must never return its right operand.
  delete right;
  if (!result) return false;
  // BinaryOp may work in place and return left itself; deleting it then would leave a dangling
  // pointer in the slot.
  if (result != left) {
    delete left;
    operands.At(operands.Count() - 1) = result;
  }
  return true;
}

gCStatus ReadOneOperand(CVariable** out, ScriptText& text, ScriptLookup& lookup) {
  // A status of 0 from the group means the text has no "(" at its front, so a plain operand is
  // tried. kStatusHandled means the group already filled *out, and callers see that as plain
  // success.
  gCStatus status = ScriptEvalGroup(out, text, lookup);
  if (status == 0) status = ScriptEvalOperand(out, text, lookup);
  return status == kStatusHandled ? kStatusOk : status;
}

// The value of a named variable (or element or member) with the operand's prefixes.
gCStatus PrefixedCopy(const CVariable* value, const ScriptPrefixes& p, CVariable** out) {
  *out = nullptr;
  // The source is const and stays untouched; each accepted kind yields a new value. The has...
  // fields say that a prefix was written at all, the others whether it was written an odd number
  // of times.
  switch (value->Kind()) {
    case ScriptVarKind::kReal: {
      // Tests presence, not parity, so "!!" before a real is refused although two nots cancel out.
      if (p.hasNot || p.hasComplement) return kStatusBadParameter;
      const float v = static_cast<const CScriptVarDef::CRealVariable*>(value)->Value();
      *out = NewScriptReal(p.negate ? -v : v);
      break;
    }
    case ScriptVarKind::kInt: {
      // Unsigned arithmetic lets the smallest integer be negated by wrapping round, where signed
      // negation would be undefined.
      uint32_t v =
          static_cast<uint32_t>(static_cast<const CScriptVarDef::CIntVariable*>(value)->Value());
      if (p.negate) v = 0u - v;
      if (p.complement) v = ~v;
      // Any "!" turns the result into a flag, even an even number of them: !!5 gives true, not 5,
      // and !0 gives true.
      if (p.hasNot) {
        *out = NewScriptFlag((v != 0) != (p.logicalNot != 0));
      } else {
        *out = NewScriptInt(static_cast<int32_t>(v));
      }
      break;
    }
    case ScriptVarKind::kString:
      if (p.negate || p.hasNot || p.hasComplement) return kStatusBadParameter;
      *out = new CScriptVarDef::CStringVariable(
          static_cast<const CScriptVarDef::CStringVariable*>(value)->Value());
      break;
    case ScriptVarKind::kFlag: {
      if (p.negate || p.hasComplement) return kStatusBadParameter;
      const uint32_t v = static_cast<const CScriptVarDef::CFlagVariable*>(value)->Value();
      *out = NewScriptFlag(p.logicalNot ? v == 0 : v != 0);
      break;
    }
    default:
      // Arrays can be copied whole but take no prefixes; other remaining kinds have no value to
      // copy.
      if (!value->IsArray()) return kStatusBadParameter;
      if (p.negate || p.hasNot || p.hasComplement) return kStatusBadParameter;
      *out = value->Clone();
      return *out ? kStatusOk : kStatusNoMemory;
  }
  return *out ? kStatusOk : kStatusCreateFailed;
}

}  // namespace

gCStatus ReportScriptUnknownName(const char16_t* name, int64_t length) {
  gCString detail;
  // The name is a stretch of the script text with a length, so it is copied before the message is
  // added behind it. If the copy fails, the error is still reported, with empty detail.
  if (detail.AssignN(name, length) == 0) {
    (void)detail.Insert(gCString(u" : No such variable or function name."), length);
  }
  ReportError(kStatusBadParameter, detail);
  return kStatusBadParameter;
}

namespace {

// "[index]" after a name or group: the element replaces *value.
gCStatus ReadIndexedElement(CVariable* source, CVariable** element, ScriptText& text,
                            ScriptLookup& lookup) {
  *element = nullptr;
  text.Skip(1);
  text.TrimFront();
  uint32_t index = 0;
  // The index may be a whole expression: "]" ends it and is left in the text, which is why it is
  // checked next.
  const gCStatus status = ScriptEvalInt(&index, text, lookup);
  if (status != 0) return status;
  if (text.Front() != u']') return kStatusBadParameter;
  text.Skip(1);
  text.TrimFront();
  // The source is neither changed hands nor freed here; it stays with the caller.
  return source->ReadElement(element, static_cast<int32_t>(index));
}

gCStatus ReadStringLiteral(CVariable** out, ScriptText& text, ScriptLookup& lookup) {
  text.Skip(1);
  int64_t end = 0;
  // The closing quote may be any of the three quote units, whichever one opened the literal. A
  // quote after a backslash does not close it: in a\"b" the scan passes index 2 and stops at 4.
  while (end < text.Length() && !(IsQuote(text.At(end)) && (end == 0 || text.At(end - 1) != u'\\')))
    ++end;
  if (end >= text.Length()) return kStatusBadParameter;
  auto* value = new CScriptVarDef::CStringVariable(text.Take(end));
  // A length other than the one asked for shows that copying the text failed.
  if (!value || value->Value().GetLength() != end) {
    delete value;
    return kStatusCreateFailed;
  }
  text.Skip(end + 1);
  text.TrimFront();
  // The text has already moved past the literal, and the expansion works on the value's own copy,
  // with its backslashes still in place.
  const gCStatus status = ExpandScriptString(value->MutableValue(), lookup);
  // Runs after the expansion has written through MutableValue, on failure as well.
  value->Settle();
  if (status != 0) {
    delete value;
    return status;
  }
  *out = value;
  return 0;
}

gCStatus ReadNumber(CVariable** out, ScriptText& text, const ScriptPrefixes& prefixes) {
  int64_t end = text.FindOneOf(kScriptNumberSeparators);
  // The minus of an exponent would otherwise end the token as a subtraction. In 1.5e-3 the first
  // separator is at 4, right after the "e" at 3, so the search resumes at 5. This applies where
  // the point is the second unit.
  if (text.Length() >= 4 && text.At(1) == u'.') {
    const int64_t e = text.FindOneOf(u"e");
    if (e >= 0 && (end < 0 || e < end) && end == e + 1 && text.At(end) == u'-')
      end = text.FindOneOf(kScriptNumberSeparators, e + 2);
  }
  if (end < 0) end = text.Length();
  // One buffer per thread holds the token, so reading a number allocates nothing once warm.
  static thread_local gCString token;
  if (token.AssignN(text.Data(), end) != 0) return kStatusNoMemory;
  text.Skip(end);
  text.TrimFront();
  // Stack temporaries: PrefixedCopy makes the heap value from whichever one is set, so literals
  // and variables follow the same prefix rules.
  CScriptVarDef::CIntVariable asInt;
  CScriptVarDef::CRealVariable asReal;
  const CVariable* value;
  if (token.IsNumber()) {
    asInt.SetValue(token.ToInt());
    value = &asInt;
  } else if (token.IsReal()) {
    // The real test let only ASCII digits, ".", "e" and "-" through.
    std::string digits(static_cast<size_t>(end), '0');
    for (size_t i = 0; i < digits.size(); ++i)
      digits[i] = static_cast<char>(token.CharAt(static_cast<int64_t>(i)));
    double number = 0.0;
    // from_chars ignores the locale, so the point is read the same on every machine. It leaves
    // number unchanged when out of range, hence the separate test for the negative exponent:
    // 1.0e-400 becomes 0, 1.0e400 is refused.
    const auto read = std::from_chars(digits.data(), digits.data() + digits.size(),
                                      number);  // a bad tail reads 0
    // Too small to tell from 0 reads 0; too large for a real is a fault, not infinity.
    const bool under =
        read.ec == std::errc::result_out_of_range && digits.find("e-") != std::string::npos;
    if (under) number = 0.0;
    // What rounds to the largest real still is one; from halfway to the next power on it is not.
    const double largest = std::ldexp(16777215.5, 104);
    if ((read.ec == std::errc::result_out_of_range && !under) || std::fabs(number) >= largest) {
      NoteScriptFailure(kStatusBadParameter,
                        ScriptQuoted(token).Concat(gCString(
                            u" is out of range: a real lies between -3.4e38 and 3.4e38.")));
      return kStatusBadParameter;
    }
    asReal.SetValue(static_cast<float>(number));
    value = &asReal;
  } else {
    NoteScriptFailure(kStatusBadParameter,
                      ScriptQuoted(token).Concat(gCString(
                          u" is not a number the script can read: a real is written with a "
                          u"point, as 1.5 or 1.5e3.")));
    return kStatusBadParameter;
  }
  return PrefixedCopy(value, prefixes, out);
}

// The "[...]" and "." that may follow a variable's name; *derived is null when neither does.
gCStatus ReadVariableSuffix(CVariable* variable, CVariable** derived, bool* suffixed,
                            ScriptText& text, ScriptLookup& lookup) {
  *derived = nullptr;
  *suffixed = text.Front() == u'[' || text.Front() == u'.';
  // Held while the index or member is read, so expressions nested inside a suffix count towards
  // the limit.
  NestingGuard guard(lookup);
  if (guard.TooDeep()) return kStatusBadParameter;
  CVariable* base = variable;
  if (text.Front() == u'[') {
    const gCStatus status = ReadIndexedElement(variable, derived, text, lookup);
    if (status != 0) {
      delete *derived;
      *derived = nullptr;
      return status;
    }
    if (!*derived) return kStatusBadParameter;
    base = *derived;
  }
  if (text.Front() == u'.') {
    text.Skip(1);
    text.TrimFront();
    CVariable* member = nullptr;
    // In list[2].name the member is read from the element, so the element may be freed after this
    // call, not before. With no index, *derived is still null and the delete does nothing.
    const gCStatus status = base->EvalSuffix(&member, text, lookup);
    delete *derived;
    *derived = member;
    if (status != 0) {
      delete *derived;
      *derived = nullptr;
      return status;
    }
  }
  return 0;
}

}  // namespace

int32_t MatchScriptOperator(ScriptText& text) {
  // Longer operators stand ahead of their own beginnings: for "<<= 2" the entry "<<=" is met
  // before "<<" and "<", giving 27 and leaving "2".
  for (const OperatorEntry& op : kOperators) {
    if (text.StartsWith(op.text)) {
      text.Skip(op.length);
      text.TrimFront();
      return op.code;
    }
  }
  return -1;
}

// Since operands are read first, "&&" and "||" do not skip their right side: in f() && g() both
// functions are called.
gCStatus ScriptEvalExpression(CVariable** out, ScriptText& text, ScriptLookup& lookup) {
  *out = nullptr;
  NestingGuard guard(lookup);
  if (guard.TooDeep()) return kStatusBadParameter;
  CVariable* first = nullptr;
  gCStatus status = ReadOneOperand(&first, text, lookup);
  // An operand may succeed without a value, and that cannot take part in an expression, so it
  // counts as a bad parameter.
  if (status != 0 || !first || first->Kind() == ScriptVarKind::kNone) {
    delete first;
    return status != 0 ? status : kStatusBadParameter;
  }
  // A lone operand that uses up the text needs no stacks.
  if (text.IsEmpty()) {
    *out = first;
    return 0;
  }
  // Every operand is read before any operator applies; the reduction then takes operators
  // left to right, an operator waiting while the next one binds at least as tightly.
  OperandStack operands;
  (void)operands.Push(first);  // the first push lands on the stack, never fails
  OperandStack pending;
  CodeStack codes;
  CodeStack pendingCodes;
  while (!text.IsEmpty()) {
    // The closing unit stays in the text, since the caller that opened the bracket or list has to
    // see it.
    if (IsExpressionEnd(text.Front())) break;
    // Must come before the operator match, which would take the first slash of a comment as a
    // division.
    if (text.StartsWith(u"//")) {
      text.Clear();
      break;
    }
    const int32_t code = MatchScriptOperator(text);
    // Text that starts no operator ends the expression without an error and is left for the
    // caller.
    if (code < 0) break;
    CVariable* next = nullptr;
    status = ReadOneOperand(&next, text, lookup);
    if (status != 0 || !next || next->Kind() == ScriptVarKind::kNone) {
      delete next;
      // Failures after the first operand are reported as a bad parameter, whatever their own
      // status was. The stacks free what was read so far.
      return kStatusBadParameter;
    }
    if (pending.Push(next) != 0) {
      delete next;
      return kStatusNoMemory;
    }
    // Nothing to delete here: pending already owns next.
    if (pendingCodes.Push(code) != 0) return kStatusNoMemory;
  }
  for (int32_t i = 0; i < pending.Count(); ++i) {
    const int32_t code = pendingCodes.At(i);
    // For 2+3*4, "+" has 6 and "*" has 5, so "+" waits and 3*4 is reduced first, giving 14. For
    // 8-3-2 both have 6, so 8-3 is reduced before the second minus is pushed, giving 3.
    while (codes.Count() > 0 && Precedence(codes.Top()) <= Precedence(code)) {
      if (!ReduceTop(operands, codes)) return kStatusBadParameter;
    }
    if (codes.Push(code) != 0) return kStatusNoMemory;
    // operands now owns the value, so pending's slot is cleared next; otherwise both destructors
    // would delete it. If this push fails, pending still owns it.
    if (operands.Push(pending.At(i)) != 0) return kStatusNoMemory;
    pending.At(i) = nullptr;
  }
  while (codes.Count() > 0) {
    if (!ReduceTop(operands, codes)) return kStatusBadParameter;
  }
  *out = operands.Pop();
  return 0;
}

gCStatus ScriptEvalGroup(CVariable** out, ScriptText& text, ScriptLookup& lookup) {
  *out = nullptr;
  text.TrimFront();
  // Catches a missing operand, as after the plus in "1 +".
  if (text.IsEmpty()) return kStatusBadParameter;
  if (text.Front() != u'(') return 0;
  text.Skip(1);
  text.TrimFront();
  CVariable* value = nullptr;
  gCStatus status = ScriptEvalExpression(&value, text, lookup);
  // Nothing to free: ScriptEvalExpression leaves its output null when it fails.
  if (status != 0) return status;
  text.TrimFront();
  // The inner expression also stops at units such as a comma, so "(1, 2)" fails here.
  if (text.Front() != u')') {
    delete value;
    return kStatusBadParameter;
  }
  text.Skip(1);
  text.TrimFront();
  CVariable* derived = nullptr;
  bool suffixed = false;
  // A suffix may follow the bracket as it may follow a name. It reads from value, which therefore
  // has to outlive the call and is deleted here afterwards.
  status = ReadVariableSuffix(value, &derived, &suffixed, text, lookup);
  if (status != 0) {
    delete value;
    return status;
  }
  if (suffixed) {
    delete value;
    value = derived;
  }
  *out = value;
  // Distinct from 0, which tells the caller that no group was there.
  return kStatusHandled;
}

// Tries a string literal, then prefixes, and after them a group, a number, a truth word, a
// built-in function, a variable and a script function. The first that matches wins, so this order
// decides which meaning a shared name gets.
gCStatus ScriptEvalOperand(CVariable** out, ScriptText& text, ScriptLookup& lookup) {
  *out = nullptr;
  if (IsQuote(text.Front())) return ReadStringLiteral(out, text, lookup);
  ScriptPrefixes prefixes;
  int32_t minus = 0, nots = 0, tildes = 0;
  for (;;) {
    const char16_t unit = text.Front();
    if (unit == u'-') {
      ++minus;
    } else if (unit == u'!') {
      ++nots;
    } else if (unit == u'~') {
      ++tildes;
    } else {
      break;
    }
    // Blanks between prefixes are skipped, so "- -5" counts two minuses, which cancel out to 5.
    text.Skip(1);
    text.TrimFront();
  }
  prefixes.hasNot = nots > 0;
  prefixes.hasComplement = tildes > 0;
  prefixes.negate = minus & 1;
  prefixes.logicalNot = nots & 1;
  prefixes.complement = tildes & 1;

  CVariable* value = nullptr;
  gCStatus status = ScriptEvalGroup(&value, text, lookup);
  if (status == kStatusHandled) {
    if (!value) return kStatusBadParameter;
    // The group's value is a temporary owned here, so the prefixes may change it in place: -(1+2)
    // turns 3 into -3.
    status = value->ApplyUnary(prefixes);
    if (status != 0) {
      delete value;
      return status;
    }
    *out = value;
    return 0;
  }
  if (status != 0) return status;

  const char16_t first = text.Front();
  if (first == u'.' || (first >= u'0' && first <= u'9')) return ReadNumber(out, text, prefixes);

  int64_t end = text.FindOneOf(kScriptNameSeparators);
  if (end < 0) end = text.Length();
  // Points into the script text and is used after text has moved on, down to the error report, so
  // those characters must stay alive until then.
  const char16_t* name = text.Data();
  text.Skip(end);
  text.TrimFront();
  const std::u16string_view token(name, static_cast<size_t>(end));

  if (token == u"true" || token == u"yes" || token == u"false" || token == u"no") {
    const bool truth = token == u"true" || token == u"yes";
    *out = NewScriptFlag(truth != (prefixes.logicalNot != 0));
    return *out ? kStatusOk : kStatusCreateFailed;
  }

  // No value with status 0 means the name is not a built-in, and the search goes on. text already
  // stands behind the name, where the arguments would begin.
  status = CallBuiltinFunction(&value, name, end, text, lookup);
  if (status != 0) return status;
  if (value) {
    status = value->ApplyUnary(prefixes);
    if (status != 0) {
      delete value;
      return status;
    }
    *out = value;
    return 0;
  }

  if (CVariable* variable = FindScriptVariable(name, end, lookup)) {
    CVariable* derived = nullptr;
    bool suffixed = false;
    status = ReadVariableSuffix(variable, &derived, &suffixed, text, lookup);
    if (status != 0) return status;
    // The variable itself must not change, so its value is copied with the prefixes applied,
    // unlike the temporaries that go through ApplyUnary.
    if (!suffixed) return PrefixedCopy(variable, prefixes, out);
    if (derived) {
      status = PrefixedCopy(derived, prefixes, out);
      // The element or member was a temporary of this call; the result is a separate copy.
      delete derived;
      return status;
    }
  }

  // The function table is optional; without one the name is reported as unknown.
  if (lookup.functions) {
    gCString wanted;
    if (wanted.AssignN(name, end) != 0) return kStatusNoMemory;
    if (lookup.functions->Find(wanted)) {
      status = CallScriptFunctionForValue(&value, wanted, text, lookup);
      if (status != 0) return status;
      if (value) {
        status = value->ApplyUnary(prefixes);
        if (status != 0) {
          delete value;
          return status;
        }
        *out = value;
        return 0;
      }
    }
  }
  return ReportScriptUnknownName(name, end);
}
