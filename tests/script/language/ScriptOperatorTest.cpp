/*
 * Calls the operators of script variables directly, without any script text, to fix the result for
 * each pairing of kinds. An operator either returns a new value, changes its left operand and
 * returns that same object, or returns null when it cannot be applied. The tables turn these
 * outcomes into text, and every row gets a fixture of its own so that message boxes are counted
 * per row. The tests at the end cover division by zero, prefix operators, single steps and the
 * ordering of names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"

namespace {

using CVariable = CScriptVarDef::CVariable;
using Ptr = std::unique_ptr<CVariable>;

Ptr Real(float v) { return Ptr(new CScriptVarDef::CRealVariable(v)); }
Ptr Int(int32_t v) { return Ptr(new CScriptVarDef::CIntVariable(v)); }
Ptr Flag(uint32_t v) { return Ptr(new CScriptVarDef::CFlagVariable(v)); }
Ptr Str(const char16_t* v) { return Ptr(new CScriptVarDef::CStringVariable(gCString(v))); }

// One operator applied to fresh operands: the result's description, "self <value>" when the
// left operand was changed in place.
std::string Apply(Ptr left, ScriptOpCode code, Ptr right) {
  CVariable* result = left->BinaryOp(static_cast<uint32_t>(code), right.get());
  // An operator that changes its left operand returns that operand itself. It must not go into a
  // second unique_ptr, or it would be deleted twice.
  if (result == left.get()) return "self " + Describe(result);
  Ptr owned(result);
  return Describe(result);
}

// The operation is stored as a function, so it runs only when RunTable calls it, after the fixture
// exists.
struct Row {
  const char* what;
  std::function<std::string()> run;
  const char* expected;
};

void RunTable(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    ScriptFixture fixture;
    EXPECT_EQ(row.run(), row.expected) << row.what;
    // An operator that does not fit its operands has to give no result silently; in these tables
    // no row may open a message box.
    EXPECT_TRUE(fixture.TakeBoxes().empty()) << row.what;
  }
}

// NaN equals nothing, itself included, and every ordering comparison with it is false. The tables
// use it to tell a real comparison from a shortcut such as treating "not less" as "greater or
// equal".
const float kNaN = std::numeric_limits<float>::quiet_NaN();
using Op = ScriptOpCode;

TEST(ScriptOperators, RealOnTheLeft) {
  // An int on the right is taken as a real. The remainder keeps the sign of the left operand, so
  // -5.5 % 2 is -1.5. A real on the left refuses logical and bit operators, flags and strings,
  // even in a plain assignment. The increment code is not a binary operator and gives none.
  RunTable({
      {"1.5 + 2", [] { return Apply(Real(1.5f), Op::kAdd, Int(2)); }, "real 3.5"},
      {"1.5 - 0.5", [] { return Apply(Real(1.5f), Op::kSubtract, Real(0.5f)); }, "real 1"},
      {"1.5 * 2", [] { return Apply(Real(1.5f), Op::kMultiply, Int(2)); }, "real 3"},
      {"7.0 / 2", [] { return Apply(Real(7), Op::kDivide, Int(2)); }, "real 3.5"},
      {"5.5 % 2", [] { return Apply(Real(5.5f), Op::kRemainder, Int(2)); }, "real 1.5"},
      {"-5.5 % 2", [] { return Apply(Real(-5.5f), Op::kRemainder, Int(2)); }, "real -1.5"},
      {"1.0 & 1", [] { return Apply(Real(1), Op::kBitAnd, Int(1)); }, "none"},
      {"1.0 << 1", [] { return Apply(Real(1), Op::kShiftLeft, Int(1)); }, "none"},
      {"1.0 == 1", [] { return Apply(Real(1), Op::kEqual, Int(1)); }, "flag 1"},
      {"NaN == NaN", [] { return Apply(Real(kNaN), Op::kEqual, Real(kNaN)); }, "flag 0"},
      {"NaN != 1", [] { return Apply(Real(kNaN), Op::kNotEqual, Real(1)); }, "flag 1"},
      {"NaN < 1", [] { return Apply(Real(kNaN), Op::kLess, Real(1)); }, "flag 0"},
      {"NaN > 1", [] { return Apply(Real(kNaN), Op::kGreater, Real(1)); }, "flag 0"},
      {"2.0 >= 2", [] { return Apply(Real(2), Op::kGreaterEqual, Int(2)); }, "flag 1"},
      {"2.0 <= 1", [] { return Apply(Real(2), Op::kLessEqual, Int(1)); }, "flag 0"},
      {"1.0 && f", [] { return Apply(Real(1), Op::kLogicalAnd, Flag(1)); }, "none"},
      {"1.0 || 1", [] { return Apply(Real(1), Op::kLogicalOr, Int(1)); }, "none"},
      {"1.0 + f", [] { return Apply(Real(1), Op::kAdd, Flag(1)); }, "none"},
      {"1.0 + s", [] { return Apply(Real(1), Op::kAdd, Str(u"1")); }, "none"},
      {"x = 2", [] { return Apply(Real(1), Op::kAssign, Int(2)); }, "self real 2"},
      {"x = f", [] { return Apply(Real(1), Op::kAssign, Flag(1)); }, "none"},
      {"x += 2.5", [] { return Apply(Real(5), Op::kAddAssign, Real(2.5f)); }, "self real 7.5"},
      {"x -= 2.5", [] { return Apply(Real(5), Op::kSubtractAssign, Real(2.5f)); }, "self real 2.5"},
      {"x *= 2", [] { return Apply(Real(5), Op::kMultiplyAssign, Int(2)); }, "self real 10"},
      {"x /= 2", [] { return Apply(Real(5), Op::kDivideAssign, Int(2)); }, "self real 2.5"},
      {"x %= 2", [] { return Apply(Real(5), Op::kRemainderAssign, Int(2)); }, "self real 1"},
      {"x &= 2", [] { return Apply(Real(5), Op::kAndAssign, Int(2)); }, "none"},
      {"x ++ 1", [] { return Apply(Real(5), Op::kIncrement, Int(1)); }, "none"},
  });
}

TEST(ScriptOperators, IntOnTheLeft) {
  // A real on the right makes the arithmetic real: 7 / 2 is 3 but 7 / 2.0 is 3.5. Int overflow
  // wraps, and the lowest int divided by -1 stays as it is, which plain C++ leaves undefined.
  // Shift counts use their low five bits, so 33 shifts by 1. Storing a real cuts towards zero,
  // with NaN and 3e9 giving the lowest int. Adding in place converts the right side first: 5 +=
  // -2.5 is 5 - 2 = 3. Subtracting computes in real first: 5 -= 2.5 is 2.5, stored as 2.
  RunTable({
      {"7 / 2", [] { return Apply(Int(7), Op::kDivide, Int(2)); }, "int 3"},
      {"7 / 2.0", [] { return Apply(Int(7), Op::kDivide, Real(2)); }, "real 3.5"},
      {"-7 / 2", [] { return Apply(Int(-7), Op::kDivide, Int(2)); }, "int -3"},
      {"-7 % 2", [] { return Apply(Int(-7), Op::kRemainder, Int(2)); }, "int -1"},
      {"5 % 2.5", [] { return Apply(Int(5), Op::kRemainder, Real(2.5f)); }, "real 0"},
      {"1 << 33", [] { return Apply(Int(1), Op::kShiftLeft, Int(33)); }, "int 2"},
      {"-8 >> 1", [] { return Apply(Int(-8), Op::kShiftRight, Int(1)); }, "int -4"},
      {"max + 1", [] { return Apply(Int(INT32_MAX), Op::kAdd, Int(1)); }, "int -2147483648"},
      {"min - 1", [] { return Apply(Int(INT32_MIN), Op::kSubtract, Int(1)); }, "int 2147483647"},
      {"big * big", [] { return Apply(Int(65536), Op::kMultiply, Int(65536)); }, "int 0"},
      {"min / -1", [] { return Apply(Int(INT32_MIN), Op::kDivide, Int(-1)); }, "int -2147483648"},
      {"min % -1", [] { return Apply(Int(INT32_MIN), Op::kRemainder, Int(-1)); }, "int 0"},
      {"2 + 0.5", [] { return Apply(Int(2), Op::kAdd, Real(0.5f)); }, "real 2.5"},
      {"6 & 3", [] { return Apply(Int(6), Op::kBitAnd, Int(3)); }, "int 2"},
      {"6 | 3", [] { return Apply(Int(6), Op::kBitOr, Int(3)); }, "int 7"},
      {"6 ^ 3", [] { return Apply(Int(6), Op::kBitXor, Int(3)); }, "int 5"},
      {"6 & 3.0", [] { return Apply(Int(6), Op::kBitAnd, Real(3)); }, "none"},
      {"2 < 3", [] { return Apply(Int(2), Op::kLess, Int(3)); }, "flag 1"},
      {"2 != 2", [] { return Apply(Int(2), Op::kNotEqual, Int(2)); }, "flag 0"},
      {"2 == 2.5", [] { return Apply(Int(2), Op::kEqual, Real(2.5f)); }, "flag 0"},
      {"2 < NaN", [] { return Apply(Int(2), Op::kLess, Real(kNaN)); }, "flag 0"},
      {"2 == f", [] { return Apply(Int(1), Op::kEqual, Flag(1)); }, "none"},
      {"2 && f", [] { return Apply(Int(2), Op::kLogicalAnd, Flag(1)); }, "flag 1"},
      {"0 || f", [] { return Apply(Int(0), Op::kLogicalOr, Flag(0)); }, "flag 0"},
      {"1 && NaN", [] { return Apply(Int(1), Op::kLogicalAnd, Real(kNaN)); }, "flag 1"},
      {"1 && 0", [] { return Apply(Int(1), Op::kLogicalAnd, Int(0)); }, "flag 0"},
      {"2 + s", [] { return Apply(Int(2), Op::kAdd, Str(u"x")); }, "none"},
      {"x = 2.9", [] { return Apply(Int(0), Op::kAssign, Real(2.9f)); }, "self int 2"},
      {"x = -2.9", [] { return Apply(Int(0), Op::kAssign, Real(-2.9f)); }, "self int -2"},
      {"x = NaN", [] { return Apply(Int(0), Op::kAssign, Real(kNaN)); }, "self int -2147483648"},
      {"x = 3e9", [] { return Apply(Int(0), Op::kAssign, Real(3e9f)); }, "self int -2147483648"},
      {"x = f", [] { return Apply(Int(0), Op::kAssign, Flag(1)); }, "self int 1"},
      {"x += 2.5", [] { return Apply(Int(5), Op::kAddAssign, Real(2.5f)); }, "self int 7"},
      {"x += -2.5", [] { return Apply(Int(5), Op::kAddAssign, Real(-2.5f)); }, "self int 3"},
      {"x -= 2.5", [] { return Apply(Int(5), Op::kSubtractAssign, Real(2.5f)); }, "self int 2"},
      {"x *= 1.5", [] { return Apply(Int(5), Op::kMultiplyAssign, Real(1.5f)); }, "self int 7"},
      {"x /= 2.0", [] { return Apply(Int(5), Op::kDivideAssign, Real(2)); }, "self int 2"},
      {"x %= 1.5", [] { return Apply(Int(5), Op::kRemainderAssign, Real(1.5f)); }, "self int 0"},
      {"x += f", [] { return Apply(Int(5), Op::kAddAssign, Flag(1)); }, "none"},
      {"x <<= 33", [] { return Apply(Int(5), Op::kShiftLeftAssign, Int(33)); }, "self int 10"},
      {"x >>= 1", [] { return Apply(Int(-5), Op::kShiftRightAssign, Int(1)); }, "self int -3"},
      {"x ^= 1", [] { return Apply(Int(5), Op::kXorAssign, Int(1)); }, "self int 4"},
      {"x &= 1.0", [] { return Apply(Int(5), Op::kAndAssign, Real(1)); }, "none"},
  });
}

TEST(ScriptOperators, FlagOnTheLeft) {
  // Flags compare only with flags, while && and || also take numbers. A logical operator tests a
  // real against zero, so 0.5 counts as true, as does NaN. Assignment cuts the real to an int
  // first, so 0.9 becomes 0 and gives false, whereas NaN gives true. Any other nonzero number is
  // stored as 1, as with 5.
  RunTable({
      {"f == f", [] { return Apply(Flag(1), Op::kEqual, Flag(1)); }, "flag 1"},
      {"f != f", [] { return Apply(Flag(1), Op::kNotEqual, Flag(0)); }, "flag 1"},
      {"f == 1", [] { return Apply(Flag(1), Op::kEqual, Int(1)); }, "none"},
      {"f == 1.0", [] { return Apply(Flag(1), Op::kEqual, Real(1)); }, "none"},
      {"f && 2", [] { return Apply(Flag(1), Op::kLogicalAnd, Int(2)); }, "flag 1"},
      {"f && 0.5", [] { return Apply(Flag(1), Op::kLogicalAnd, Real(0.5f)); }, "flag 1"},
      {"f && NaN", [] { return Apply(Flag(1), Op::kLogicalAnd, Real(kNaN)); }, "flag 1"},
      {"f || f", [] { return Apply(Flag(0), Op::kLogicalOr, Flag(0)); }, "flag 0"},
      {"f || 0.0", [] { return Apply(Flag(0), Op::kLogicalOr, Real(0)); }, "flag 0"},
      {"f + 1", [] { return Apply(Flag(0), Op::kAdd, Int(1)); }, "none"},
      {"f < f", [] { return Apply(Flag(0), Op::kLess, Flag(1)); }, "none"},
      {"f = 0.9", [] { return Apply(Flag(1), Op::kAssign, Real(0.9f)); }, "self flag 0"},
      {"f = NaN", [] { return Apply(Flag(0), Op::kAssign, Real(kNaN)); }, "self flag 1"},
      {"f = 5", [] { return Apply(Flag(0), Op::kAssign, Int(5)); }, "self flag 1"},
      {"f = f", [] { return Apply(Flag(0), Op::kAssign, Flag(1)); }, "self flag 1"},
      {"f = s", [] { return Apply(Flag(0), Op::kAssign, Str(u"true")); }, "none"},
      {"f += 1", [] { return Apply(Flag(0), Op::kAddAssign, Int(1)); }, "none"},
  });
}

TEST(ScriptOperators, StringOnTheLeft) {
  // Adding turns the right operand into text, whatever its kind, and assignment does the same.
  // Comparison takes only strings, only for equality, and respects case. A large real is written
  // with a three-digit exponent, as in 1e+020.
  RunTable({
      {"s + 2", [] { return Apply(Str(u"abc"), Op::kAdd, Int(2)); }, "string abc2"},
      {"s + 1.5", [] { return Apply(Str(u"a"), Op::kAdd, Real(1.5f)); }, "string a1.5"},
      {"s + f", [] { return Apply(Str(u"a"), Op::kAdd, Flag(1)); }, "string atrue"},
      {"s + s", [] { return Apply(Str(u"a"), Op::kAdd, Str(u"b")); }, "string ab"},
      {"s == ABC", [] { return Apply(Str(u"abc"), Op::kEqual, Str(u"ABC")); }, "flag 0"},
      {"empty == empty", [] { return Apply(Str(u""), Op::kEqual, Str(u"")); }, "flag 1"},
      {"empty != a", [] { return Apply(Str(u""), Op::kNotEqual, Str(u"a")); }, "flag 1"},
      {"s == 1", [] { return Apply(Str(u"1"), Op::kEqual, Int(1)); }, "none"},
      {"s < s", [] { return Apply(Str(u"a"), Op::kLess, Str(u"b")); }, "none"},
      {"s - s", [] { return Apply(Str(u"a"), Op::kSubtract, Str(u"a")); }, "none"},
      {"s = 1.5", [] { return Apply(Str(u"abc"), Op::kAssign, Real(1.5f)); }, "self string 1.5"},
      {"s = 10", [] { return Apply(Str(u"abc"), Op::kAssign, Int(10)); }, "self string 10"},
      {"s = true", [] { return Apply(Str(u"abc"), Op::kAssign, Flag(1)); }, "self string true"},
      {"s = 1e20", [] { return Apply(Str(u""), Op::kAssign, Real(1e20f)); }, "self string 1e+020"},
      {"s += 7", [] { return Apply(Str(u"a"), Op::kAddAssign, Int(7)); }, "self string a7"},
      {"s -= 7", [] { return Apply(Str(u"a"), Op::kSubtractAssign, Int(7)); }, "none"},
  });
}

TEST(ScriptOperators, DivisionByZeroReportsOnceAndKeepsTheVariable) {
  struct Case {
    const char* what;
    Ptr left;
    Op code;
    Ptr right;
  };
  // A plain array is used because the unique_ptr members cannot be copied, as filling a vector
  // from a braced list would require. Zero counts as int or real, and negative zero is included
  // because it compares equal to zero.
  Case cases[] = {{"1 / 0", Int(1), Op::kDivide, Int(0)},
                  {"1 / 0.0", Int(1), Op::kDivide, Real(0)},
                  {"1.0 / 0", Real(1), Op::kDivide, Int(0)},
                  {"1.0 % -0.0", Real(1), Op::kRemainder, Real(-0.0f)},
                  {"x /= 0", Int(7), Op::kDivideAssign, Int(0)},
                  {"x %= 0.0", Int(7), Op::kRemainderAssign, Real(0)},
                  {"r /= 0", Real(7), Op::kDivideAssign, Int(0)}};
  for (Case& c : cases) {
    ScriptFixture fixture;
    const std::string before = Describe(c.left.get());
    // The null result alone looks like an unsupported operator; the single message box is what
    // sets division by zero apart.
    EXPECT_EQ(c.left->BinaryOp(static_cast<uint32_t>(c.code), c.right.get()), nullptr) << c.what;
    // An in-place division must check the divisor before it stores anything, so 7 is still there
    // after x /= 0.
    EXPECT_EQ(Describe(c.left.get()), before) << c.what;
    const auto boxes = fixture.TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u) << c.what;
    EXPECT_NE(boxes[0].find(u"Division by Zero"), std::u16string::npos) << c.what;
  }
  ScriptFixture fixture;
  Ptr x = Real(1);
  // A NaN divisor is not equal to zero, so it passes the check and yields NaN without a message
  // box.
  Ptr nanDivisor = Real(kNaN);
  Ptr quotient(x->BinaryOp(static_cast<uint32_t>(Op::kDivide), nanDivisor.get()));
  // Stops the test before the cast and the Value call below would use a null pointer.
  ASSERT_NE(quotient, nullptr);
  EXPECT_TRUE(std::isnan(static_cast<CScriptVarDef::CRealVariable*>(quotient.get())->Value()));
  EXPECT_TRUE(fixture.TakeBoxes().empty());
}

TEST(ScriptOperators, UnaryPrefixesApplyInTheirFixedOrder) {
  struct Case {
    const char* what;
    Ptr value;
    ScriptPrefixes prefixes;
    gCStatus status;
    const char* expected;
  };
  // hasNot, hasComplement, negate, logicalNot, complement
  Case cases[] = {
      {"-!0 on an int", Int(0), {1, 0, 1, 1, 0}, 0, "int 1"},
      {"-!5 on an int", Int(5), {1, 0, 1, 1, 0}, 0, "int 0"},
      {"!!5 on an int", Int(5), {1, 0, 0, 0, 0}, 0, "int 1"},
      {"~5 on an int", Int(5), {0, 1, 0, 0, 1}, 0, "int -6"},
      {"-~5 on an int", Int(5), {0, 1, 1, 0, 1}, 0, "int 4"},
      {"~~ on an int", Int(5), {0, 1, 0, 0, 0}, 0, "int 5"},
      {"- on a real", Real(1.5f), {0, 0, 1, 0, 0}, 0, "real -1.5"},
      {"~ on a real", Real(1.5f), {0, 1, 0, 0, 1}, kStatusBadParameter, "real 1.5"},
      {"!! on a real", Real(1.5f), {1, 0, 0, 0, 0}, kStatusBadParameter, "real 1.5"},
      {"-- on a flag", Flag(1), {0, 0, 0, 0, 0}, 0, "flag 1"},
      {"- on a flag", Flag(1), {0, 0, 1, 0, 0}, kStatusBadParameter, "flag 1"},
      {"! on a flag", Flag(1), {1, 0, 0, 1, 0}, 0, "flag 0"},
      {"~~ on a flag", Flag(1), {0, 1, 0, 0, 0}, kStatusBadParameter, "flag 1"},
      {"- on a string", Str(u"a"), {0, 0, 1, 0, 0}, kStatusBadParameter, "string a"},
      {"!! on a string", Str(u"a"), {1, 0, 0, 0, 0}, 0, "string a"},
  };
  for (Case& c : cases) {
    EXPECT_EQ(c.value->ApplyUnary(c.prefixes), c.status) << c.what;
    // Checked for the refused cases as well: the operand must keep its old value when a prefix
    // does not fit its kind.
    EXPECT_EQ(Describe(c.value.get()), c.expected) << c.what;
  }
}

TEST(ScriptOperators, StepsAndNamesOrder) {
  // The int starts at its highest value, so one step up wraps to the lowest and one step down
  // wraps back.
  Ptr r = Real(1.5f), i = Int(INT32_MAX), f = Flag(1), s = Str(u"a");
  EXPECT_EQ(r->Increment(), 0u);
  EXPECT_EQ(Describe(r.get()), "real 2.5");
  EXPECT_EQ(i->Increment(), 0u);
  EXPECT_EQ(Describe(i.get()), "int -2147483648");
  EXPECT_EQ(i->Decrement(), 0u);
  EXPECT_EQ(Describe(i.get()), "int 2147483647");
  // Flags and strings have no steps. The status reports it, and the descriptions below show that
  // the values are untouched.
  EXPECT_EQ(f->Increment(), kStatusBadParameter);
  EXPECT_EQ(s->Decrement(), kStatusBadParameter);
  EXPECT_EQ(Describe(f.get()), "flag 1");
  EXPECT_EQ(Describe(s.get()), "string a");

  // The result is exactly -1, 0 or 1, not just a sign. A name that is the beginning of another
  // sorts before it, so the empty name comes first.
  EXPECT_EQ(CompareScriptNames(gCString(u""), gCString(u"")), 0);
  EXPECT_EQ(CompareScriptNames(gCString(u""), gCString(u"a")), -1);
  EXPECT_EQ(CompareScriptNames(gCString(u"ab"), gCString(u"a")), 1);
  // Case matters: the capital N has the lower code and sorts before n.
  EXPECT_EQ(CompareScriptNames(gCString(u"Name"), gCString(u"name")), -1);
  // Units compare as unsigned numbers. Taken as a signed 16-bit value, 0xFFFF would be -1 and sort
  // before "z".
  EXPECT_EQ(CompareScriptNames(gCString(u"\uFFFF"), gCString(u"z")), 1);
}

}  // namespace
