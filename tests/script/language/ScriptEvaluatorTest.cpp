/*
 * Feeds small pieces of text to the script expression evaluator and checks the status, the value,
 * the unread rest and the message boxes that come out. The fixture declares a fixed set of
 * variables before each test, and Check runs table rows through Eval, which hands the caller a
 * value to delete. The typed entry points and the assignment statements have tests of their own,
 * because they convert values and stop reading by different rules than a full expression. The
 * function tests use a runtime that logs calls and returns a preset result, so no script body has
 * to run.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ScriptTestSupport.h"

namespace {

using CVariable = CScriptVarDef::CVariable;

// An int array stand-in with three elements, so substitution and element reads can be driven
// before the array kinds exist.
class ThreeInts final : public CVariable {
 public:
  ThreeInts() : CVariable(ScriptVarKind::kIntArray) {}
  // The elements are computed from the index, so a fresh object has the same ones. The name is not
  // carried over.
  CVariable* Clone() const override { return new ThreeInts(); }
  // Gives a new int variable that the caller must delete: indexes 0, 1 and 2 yield 10, 20 and 30.
  // The result is set to null before the range check, so a failed read leaves nothing to free.
  gCStatus ReadElement(CVariable** out, int32_t index) override {
    *out = nullptr;
    if (index < 0 || index > 2) return kStatusBadParameter;
    *out = new CScriptVarDef::CIntVariable(10 * (index + 1));
    return 0;
  }
};

// The value is written the way Describe prints it, with "none" for no value at all. The rest is
// the text the evaluator left unread.
struct EvalRow {
  const char16_t* text;
  gCStatus status;
  const char* value;
  const char16_t* rest;
};

class ScriptEvaluator : public ::testing::Test {
 protected:
  // Runs before every test, so a change one test makes to x or s does not reach another.
  void SetUp() override {
    ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"x = 7"), 0u);
    ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"n = 3"), 0u);
    ASSERT_EQ(fixture.Declare(ScriptVarKind::kReal, u"r = 2.5"), 0u);
    ASSERT_EQ(fixture.Declare(ScriptVarKind::kFlag, u"f = true"), 0u);
    ASSERT_EQ(fixture.Declare(ScriptVarKind::kString, u"s = \"abc\""), 0u);
    auto* array = new ThreeInts();
    ASSERT_EQ(array->SetName(gCString(u"arr")), 0u);
    // Goes straight into the current frame, where name lookup finds it like a declared variable.
    ASSERT_EQ(fixture.runtime.context.frame.current.AddKey(array), 0u);
    // Empties the box list so that a test counts only its own.
    fixture.TakeBoxes();
  }

  // Rows share one fixture and run in order. A mismatch is reported with its expression and the
  // remaining rows still run.
  void Check(const std::vector<EvalRow>& rows) {
    for (const EvalRow& row : rows) {
      const std::string what = Narrow(row.text);
      CVariable* value = nullptr;
      std::u16string rest;
      EXPECT_EQ(fixture.Eval(row.text, &value, &rest), row.status) << what;
      // Takes over the value at once, so it is freed at the end of the row whatever the checks
      // say; null is fine here.
      std::unique_ptr<CVariable> owned(value);
      EXPECT_EQ(Describe(value), row.value) << what;
      EXPECT_EQ(Narrow(rest), Narrow(row.rest)) << what;
    }
  }

  ScriptFixture fixture;
};

TEST_F(ScriptEvaluator, PrecedenceAssociativityAndEnds) {
  // The numbers are picked so that wrong grouping shows: 10 - 4 - 3 is 3 from the left but 9 from
  // the right, and 1 << 2 + 1 is 8 because the sum comes first, not 5. A closing bracket, comma,
  // brace or semicolon ends the expression successfully and stays in the rest, while a trailing //
  // comment is consumed.
  Check({
      {u"2 + 3 * 4", 0, "int 14", u""},
      {u"2 * 3 + 4", 0, "int 10", u""},
      {u"10 - 4 - 3", 0, "int 3", u""},
      {u"1 < 2 && 2 < 3", 0, "flag 1", u""},
      {u"1 << 2 + 1", 0, "int 8", u""},
      {u"6 & 3 == 3", kStatusBadParameter, "none", u""},  // 3 == 3 first: int & flag fails
      {u"6 ^ 3 & 5", 0, "int 7", u""},                    // & binds tighter than ^: 6 ^ 1
      {u"5 & 3 ^ 6", 0, "int 7", u""},                    // 1 ^ 6
      {u"(2 + 3) * 4", 0, "int 20", u""},
      {u"x * 2 + n", 0, "int 17", u""},
      {u"x = 5", 0, "int 5", u""},
      {u"2 + 3) tail", 0, "int 5", u") tail"},
      {u"2 ] x", 0, "int 2", u"] x"},
      {u"2, 3", 0, "int 2", u", 3"},
      {u"2 { a }", 0, "int 2", u"{ a }"},
      {u"2 ; next", 0, "int 2", u"; next"},
      {u"2 + 3 // comment", 0, "int 5", u""},
      {u"x n", 0, "int 7", u"n"},
      {u"2 ++ 3", kStatusBadParameter, "none", u""},
  });
  // The expression read a copy: the named variable is untouched by "x = 5".
  EXPECT_EQ(Describe(fixture.Find(u"x")), "int 7");
}

// A percent sign that touches a number literal spoils it, though x%3 and 5 % 3 both work. An
// exponent is read in 1.5e-3, but 12.5e-3 comes out as 12.5 minus 3, which is 9.5, and 1.5e+3 as
// 1.5 plus 3, which is 4.5.
TEST_F(ScriptEvaluator, NumberTokensAndPrefixes) {
  // The operand decides what a prefix gives: !0 is a flag, yet !(0) on a group stays an int. Minus
  // on a flag fails, but in --f the two signs cancel and the flag comes through unchanged.
  Check({
      {u"5%3", kStatusBadParameter, "none", u""},
      {u"5 % 3", 0, "int 2", u""},
      {u"x%3", 0, "int 1", u""},
      {u"1.5e-3", 0, "real 0.0015", u""},
      {u"12.5e-3", 0, "real 9.5", u""},
      {u"1.5e+3", 0, "real 4.5", u""},
      {u"0x1F", 0, "int 31", u""},
      {u".5 * 2", 0, "real 1", u""},
      {u"-5", 0, "int -5", u""},
      {u"!0", 0, "flag 1", u""},
      {u"!!5", 0, "flag 1", u""},
      {u"~0", 0, "int -1", u""},
      {u"-1.5", 0, "real -1.5", u""},
      {u"!1.5", kStatusBadParameter, "none", u""},
      {u"~1.5", kStatusBadParameter, "none", u""},
      {u"-!x", 0, "flag 0", u""},
      {u"!-x", 0, "flag 0", u""},
      {u"--f", 0, "flag 1", u""},
      {u"-f", kStatusBadParameter, "none", u""},
      {u"!f", 0, "flag 0", u""},
      {u"-(2 + 1)", 0, "int -3", u""},
      {u"!(0)", 0, "int 1", u""},
      {u"true && yes", 0, "flag 1", u""},
      {u"!no", 0, "flag 1", u""},
      {u"-s", kStatusBadParameter, "none", u""},
  });
}

// In a literal, %% followed by a known name is replaced by its value, and an index may be an
// expression: with n = 3, %%arr[n - 1] reads element 2, which is 30. An unknown name or a blank
// after %% leaves the text as written, but a literal of nothing but %% fails.
TEST_F(ScriptEvaluator, LiteralsEscapesAndSubstitution) {
  // Methods and indexes also apply to a group in parentheses. An index fails on a plain int,
  // outside the array, or without its closing bracket.
  Check({
      {u"\"a\" + \"b\"", 0, "string ab", u""},
      {u"\u201Ctyped\u201D", 0, "string typed", u""},
      {u"\"say \\\"hi\\\"\"", 0, "string say \"hi\"", u""},
      {u"\"%%n items\"", 0, "string 3 items", u""},
      {u"\"100\\%\"", 0, "string 100%", u""},
      {u"\"%%\"", kStatusBadParameter, "none", u""},
      {u"\"%%arr[1] and %%arr[n - 1]\"", 0, "string 20 and 30", u""},
      {u"\"%%r %%f %%s %%unknown\"", 0, "string 2.5 true abc %%unknown", u""},
      {u"\"%%s%%n\"", 0, "string abc3", u""},
      {u"\"%%%%n\"", 0, "string %%3", u""},
      {u"\"%% n\"", 0, "string %% n", u""},
      {u"\"no end", kStatusBadParameter, "none", u"no end"},
      // A backslash before the closing quote keeps it inside the literal.
      {u"\"ends\\\"", kStatusBadParameter, "none", u"ends\\\""},
      {u"s.Length() + 1", 0, "int 4", u""},
      {u"arr[2] + 1", 0, "int 31", u""},
      {u"(\"abc\").Length() * 2", 0, "int 6", u""},
      {u"(s).Left(1) + \"!\"", 0, "string a!", u""},
      {u"(arr)[1]", 0, "int 20", u""},
      {u"(x)[0]", kStatusBadParameter, "none", u""},
      {u"arr[3]", kStatusBadParameter, "none", u""},
      {u"arr[1", kStatusBadParameter, "none", u""},
  });
  // Substituted text is not read again.
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kString, u"p"), 0u);
  // Set directly, because a literal holding %%n would already be replaced by 3 when it was read.
  static_cast<CScriptVarDef::CStringVariable*>(fixture.Find(u"p"))->MutableValue() = u"%%n";
  Check({{u"\"%%p.\"", 0, "string %%n.", u""}});
  // Substitution runs while the whole text has at most 9999 characters.
  for (int64_t length : {9999, 10000}) {
    // The filler is three characters short to make room for %%n, so the text between the quotes
    // has exactly the wanted length: 9996 letters for 9999.
    const std::u16string literal =
        u"\"" + std::u16string(static_cast<size_t>(length - 3), u'a') + u"%%n\"";
    CVariable* expanded = nullptr;
    ASSERT_EQ(fixture.Eval(literal, &expanded), 0u);
    std::unique_ptr<CVariable> owned(expanded);
    const gCString& text = static_cast<CScriptVarDef::CStringVariable*>(expanded)->Value();
    // The last character tells the outcome: 3 when n was substituted, n when the text was left
    // alone.
    EXPECT_EQ(text.CharAt(text.GetLength() - 1), length == 9999 ? u'3' : u'n') << length;
  }
  CVariable* value = nullptr;
  // The script text holds the two characters \t and a doubled backslash; the value must hold one
  // tab and one backslash.
  EXPECT_EQ(fixture.Eval(u"\"a\\tb\\\\c\"", &value), 0u);
  std::unique_ptr<CVariable> owned(value);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(static_cast<CScriptVarDef::CStringVariable*>(value)->Value(), u"a\tb\\c");
}

TEST_F(ScriptEvaluator, UnknownNamesReportOnce) {
  CVariable* value = nullptr;
  EXPECT_EQ(fixture.Eval(u"1 + missing * 2", &value), kStatusBadParameter);
  EXPECT_EQ(value, nullptr);
  const auto boxes = fixture.TakeBoxes();
  // One box for the whole expression: the operators around the unknown name must not report it
  // again.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(u"missing : No such variable or function name."), std::u16string::npos);
  // A name beginning "global_" is not looked for in the scopes.
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"global_n = 4"), 0u);
  // The prefix alone sends the declaration to the globals instead of the current frame.
  EXPECT_EQ(fixture.runtime.globals.Count(), 1);
  EXPECT_EQ(fixture.Eval(u"global_n", &value), 0u);
  EXPECT_EQ(Describe(value), "int 4");
  delete value;
}

// Each typed reader moves its view past what it consumed and writes a converted result. A literal
// or a group at the start counts as the whole argument, unlike in Eval.
TEST_F(ScriptEvaluator, TypedEntryPoints) {
  ScriptLookup lookup = fixture.Lookup();
  struct IntRow {
    const char16_t* text;
    uint32_t asInt;
    uint32_t asUInt;
  };
  for (IntRow row : {IntRow{u"3e9", 0, 0},
                     {u"3000000000.0", 0xB2D05E00u, 0x80000000u},
                     {u"-1.5", 0xFFFFFFFFu, 0xFFFFFFFFu},
                     {u"0x10", 16, 16}}) {
    const gCString text(row.text);
    // An expected value of 0 marks the row that must fail, so a row whose true result is 0 cannot
    // be added here.
    if (row.asInt == 0) {  // "3e9" is no number token
      ScriptText view(text);
      uint32_t v = 0;
      EXPECT_EQ(ScriptEvalInt(&v, view, lookup), kStatusBadParameter);
      continue;
    }
    // Two views over the same text, because the first evaluation uses its view up.
    ScriptText a(text), b(text);
    uint32_t i = 0, u = 0;
    EXPECT_EQ(ScriptEvalInt(&i, a, lookup), 0u);
    EXPECT_EQ(ScriptEvalUInt(&u, b, lookup), 0u);
    EXPECT_EQ(i, row.asInt) << Narrow(row.text);
    EXPECT_EQ(u, row.asUInt) << Narrow(row.text);
  }
  // Drops whatever boxes the failing row raised.
  fixture.TakeBoxes();

  const gCString two(u"\"a\" + \"b\"");
  ScriptText view(two);
  gCString joined;
  // Reading stops after the first literal, where Eval would have joined the two into "ab".
  EXPECT_EQ(ScriptEvalString(&joined, view, lookup), 0u);
  EXPECT_EQ(joined, u"a");
  EXPECT_EQ(view.Rest(), u"+ \"b\"");

  const gCString group(u"(1) + 2");
  ScriptText g(group);
  float real = 0;
  // The group ends the value, giving 1; the same kind of sum without parentheses is read to its
  // end and gives 3.
  EXPECT_EQ(ScriptEvalReal(&real, g, lookup), 0u);
  EXPECT_EQ(real, 1.0f);
  const gCString sum(u"1 + 2");
  ScriptText s(sum);
  EXPECT_EQ(ScriptEvalReal(&real, s, lookup), 0u);
  EXPECT_EQ(real, 3.0f);

  const gCString texts[] = {gCString(u"0.0"), gCString(u"f"), gCString(u"s")};
  // Starts at 7 so that the 0 expected next must have been written.
  uint32_t flag = 7;
  ScriptText t0(texts[0]), t1(texts[1]), t2(texts[2]);
  EXPECT_EQ(ScriptEvalFlag(&flag, t0, lookup), 0u);
  EXPECT_EQ(flag, 0u);
  EXPECT_EQ(ScriptEvalFlag(&flag, t1, lookup), 0u);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(ScriptEvalFlag(&flag, t2, lookup), kStatusBadParameter);
  gCString text;
  ScriptText t3(texts[0]);
  // The string reader also accepts a number and turns it into text: 0.0 becomes "0".
  EXPECT_EQ(ScriptEvalString(&text, t3, lookup), 0u);
  EXPECT_EQ(text, u"0");
  const gCString empty;
  ScriptText e(empty);
  // Empty text is an error, not zero.
  EXPECT_EQ(ScriptEvalReal(&real, e, lookup), kStatusBadParameter);
}

TEST_F(ScriptEvaluator, AssignmentStatements) {
  struct Row {
    const char16_t* name;
    const char16_t* text;
    gCStatus status;
    const char* after;
  };
  // The rows build on one another: 5, plus 5 is 10, up to 11, back to 10, shifted left by 2 is 40,
  // shifted right by 3 is 5. A refused statement, division by zero included, must leave the
  // variable as it was, so inserting or moving a row changes the later expectations.
  for (Row row : {Row{u"x", u"= 5", 0, "int 5"},
                  {u"x", u"+= 5", 0, "int 10"},
                  {u"x", u"++", 0, "int 11"},
                  {u"x", u" --", 0, "int 10"},
                  {u"x", u"+ 5", kStatusBadParameter, "int 10"},
                  {u"x", u"== 5", kStatusBadParameter, "int 10"},
                  {u"x", u"5", kStatusBadParameter, "int 10"},
                  {u"x", u"/= 0", kStatusBadParameter, "int 10"},
                  {u"x", u"<<= 2", 0, "int 40"},
                  {u"x", u">>= 3", 0, "int 5"},
                  {u"f", u"= 0.9", 0, "flag 0"},
                  {u"s", u"+= n", 0, "string abc3"},
                  {u"s", u"++", kStatusBadParameter, "string abc3"}}) {
    EXPECT_EQ(fixture.Statement(row.name, row.text), row.status) << Narrow(row.text);
    EXPECT_EQ(Describe(fixture.Find(row.name)), row.after) << Narrow(row.text);
  }
  // A declared flag takes 0.9 as true, where "=" truncated it.
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kFlag, u"g = 0.9"), 0u);
  EXPECT_EQ(Describe(fixture.Find(u"g")), "flag 1");
}

TEST_F(ScriptEvaluator, DeepNestingFailsWithoutCrashing) {
  CVariable* value = nullptr;
  // The depth limit has to stop this before recursion uses up the stack.
  EXPECT_EQ(fixture.Eval(std::u16string(100000, u'('), &value), kStatusBadParameter);
  EXPECT_EQ(value, nullptr);
  // 200 levels pass and 300 are refused, so the limit lies between them; the exact depth is not
  // fixed by this test.
  std::u16string nested = std::u16string(200, u'(') + u"1" + std::u16string(200, u')');
  EXPECT_EQ(fixture.Eval(nested, &value), 0u);
  EXPECT_EQ(Describe(value), "int 1");
  delete value;
  nested = std::u16string(300, u'(') + u"1" + std::u16string(300, u')');
  EXPECT_EQ(fixture.Eval(nested, &value), kStatusBadParameter);
  // Minus signs are counted, not nested.
  EXPECT_EQ(fixture.Eval(std::u16string(100000, u'-') + u"1", &value), 0u);
  // An even number of minus signs cancels out, leaving 1.
  EXPECT_EQ(Describe(value), "int 1");
  delete value;
}

}  // namespace

namespace {

TEST(ScriptFunctionValues, CallsGoThroughTheRuntime) {
  ScriptFixture fixture;
  TestScriptRuntime& runtime = fixture.runtime;
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"x = 4"), 0u);
  ASSERT_EQ(DefineScriptFunction(runtime.context.functions, 2, gCString(u"twice(int v)"), 10, 1),
            0u);
  ASSERT_EQ(DefineScriptFunction(runtime.context.functions, 0, gCString(u"nothing()"), 20, 2), 0u);
  // Stands in for the function's return value, as no body is run.
  runtime.functionResult = 8;
  CScriptVarDef::CVariable* value = nullptr;
  std::u16string rest;
  // The minus applies to the call before the sum: -8 + 1 = -7.
  EXPECT_EQ(fixture.Eval(u"-twice(x, \"a\" + 1) + 1 ; tail", &value, &rest), 0u);
  EXPECT_EQ(Describe(value), "int -7");
  EXPECT_EQ(Narrow(rest), "; tail");
  delete value;
  // Arguments are evaluated before the call: x arrives as 4 and "a" + 1 as a1. Two are passed on
  // although the signature declares one parameter, so the evaluator itself does not compare the
  // counts.
  EXPECT_EQ(runtime.argumentTexts, (std::vector<std::u16string>{u"4", u"a1"}));
  // The function is entered first and run for its value second.
  EXPECT_EQ(runtime.calls,
            (std::vector<std::string>{"EnterScriptFunction twice", "RunFunctionForValue"}));
  struct Row {
    const char16_t* text;
    std::optional<int32_t> result;
    gCStatus enter;
    size_t boxes;
  };
  for (Row row : {Row{u"nothing()", 1, 0, 0},         // a void function has no value
                  {u"twice(1", 1, 0, 0},              // the list runs out
                  {u"twice 1", 1, 0, 0},              // no "("
                  {u"twice(1)", std::nullopt, 0, 1},  // returned without a value
                  {u"twice(1)", 1, kStatusCancelled, 0}}) {
    runtime.functionResult = row.result;
    runtime.enterStatus = row.enter;
    value = nullptr;
    const gCStatus status = fixture.Eval(row.text, &value);
    // A status from entering the function is passed on unchanged; the other rows end as a bad
    // parameter. Only the function that returns without a value raises a box.
    EXPECT_EQ(status, row.enter ? row.enter : kStatusBadParameter) << Narrow(row.text);
    EXPECT_EQ(value, nullptr) << Narrow(row.text);
    EXPECT_EQ(fixture.TakeBoxes().size(), row.boxes) << Narrow(row.text);
  }
}

TEST(ScriptFunctionValues, LinesComeFromTheTestStream) {
  TestScriptRuntime runtime;
  runtime.AddLine(u"int x = 1");
  runtime.AddLine(u"x += 2");
  gCString line;
  ASSERT_EQ(runtime.ReadScriptLine(&line), 0u);
  EXPECT_EQ(line, u"int x = 1");
  // Added while a line is still unread, so it must queue up behind that line. Reading past the
  // last line gives a failure status.
  runtime.AddLine(u"end");
  ASSERT_EQ(runtime.ReadScriptLine(&line), 0u);
  EXPECT_EQ(line, u"x += 2");
  ASSERT_EQ(runtime.ReadScriptLine(&line), 0u);
  EXPECT_EQ(line, u"end");
  EXPECT_NE(runtime.ReadScriptLine(&line), 0u);
}

}  // namespace
