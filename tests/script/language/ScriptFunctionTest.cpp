/*
 * Drives a script runtime line by line to check how functions are defined, entered and returned
 * from. A test builds a runtime that stands on a definition line, has the definition parsed or
 * recorded there, reads on to the calling line and then enters the body with ready-made arguments.
 * These steps share one position: the current line number, the unread rest of that line and the
 * frames of the callers. The order of reads, declarations and calls therefore decides what each
 * later check sees.
 */
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace {

using CVariable = CScriptVarDef::CVariable;

// A runtime that has read `lines` up to and including line `upTo`, in the top-level block.
struct CallingRuntime {
  CallingRuntime(const std::vector<std::u16string>& lines, uint32_t upTo) {
    for (const auto& l : lines) runtime.AddLine(l);
    runtime.state = 3;
    runtime.context.frame.current.blockId = 0;
    for (uint32_t i = 0; i < upTo; ++i) EXPECT_EQ(runtime.ReadLine(), 0u);
  }
  // Declares or defines after the type keyword of `keywordLength` units.
  gCStatus Declare(uint32_t type, int64_t keywordLength) {
    // The length includes the blank after the keyword, so 4 for "int " leaves `lineRest` at the
    // name.
    runtime.lineRest.Skip(keywordLength);
    return runtime.DeclareOrDefine(type, nullptr);
  }
  // The function must have been defined before, since it is looked up by name. The qualified call
  // further down bypasses any override in the test runtime.
  gCStatus Call(const char16_t* name, std::vector<int32_t> values) {
    CScriptVarDef::CFunction* function = runtime.context.functions.Find(gCString(name));
    EXPECT_NE(function, nullptr);
    if (!function) return kStatusFailure;
    gCArray<CVariable*> arguments;
    for (int32_t v : values) EXPECT_EQ(arguments.Add(new CScriptVarDef::CIntVariable(v)), 0u);
    const gCStatus status = runtime.CScriptRuntime::EnterScriptFunction(function, arguments);
    // The array has to come back empty whether the call was entered or refused, as both kinds of
    // test pass through here.
    EXPECT_EQ(arguments.Count(), 0);
    return status;
  }
  std::u16string Rest() const {
    return std::u16string(runtime.lineRest.Data(), static_cast<size_t>(runtime.lineRest.Length()));
  }
  TestScriptRuntime runtime;
};

const std::vector<std::u16string> kScript = {
    u"// functions",         // 1
    u"int twice(int n) {",   // 2
    u"  return n * 2; }",    // 3
    u"int after;",           // 4
    u"x = twice(4, 9); y;",  // 5
    u"next line",            // 6
};

TEST(ScriptFunctions, DefinitionIsRecordedAndItsBodySteppedOver) {
  CallingRuntime c(kScript, 2);
  ASSERT_EQ(c.Declare(2, 4), 0u);
  CScriptVarDef::CFunction* twice = c.runtime.context.functions.Find(gCString(u"twice"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->Line(), 2u);
  EXPECT_EQ(twice->ResultKind(), 2u);
  EXPECT_EQ(c.runtime.currentLine, 3u);
  EXPECT_TRUE(c.runtime.lineRest.IsEmpty());
  EXPECT_EQ(c.runtime.context.frame.current.FindName(gCString(u"twice")), nullptr);
  // The same name again cannot be defined.
  CallingRuntime again(kScript, 2);
  ASSERT_EQ(again.Declare(2, 4), 0u);
  ASSERT_EQ(again.runtime.SeekPlayback(0), 0u);
  again.runtime.currentLine = 0;
  ASSERT_EQ(again.runtime.ReadLine(), 0u);
  ASSERT_EQ(again.runtime.ReadLine(), 0u);
  EXPECT_EQ(again.Declare(2, 4), kStatusNoMemory);
}

TEST(ScriptFunctions, DeclarationsAndRefusedDefinitions) {
  struct Case {
    const char* what;
    std::u16string line;
    uint32_t type;
    int64_t keyword;
    int32_t block;
    gCStatus status;
    std::u16string box;
  };
  // A parenthesis alone does not make a definition: in block 7 `int a = (3)` still declares `a`. A
  // leading one is skipped together with the keyword, hence length 5 for "(int ". A missing `)` is
  // refused without a message box, a file result with one.
  const Case cases[] = {
      {"a variable", u"int a = 3;", 2, 4, 0, 0, u""},
      {"a ( first on the line declares", u"(int a = 3", 2, 5, 0, 0, u""},
      {"a definition outside the top level or events declares", u"int a = (3)", 2, 4, 7, 0, u""},
      {"a file function", u"file f(int a) {}", 6, 5, 0, kStatusBadParameter,
       u"file f(int a) {} : Not a valid function type."},
      {"a definition without )", u"int f(int a", 2, 4, 4, kStatusBadParameter, u""},
  };
  for (const Case& k : cases) {
    CallingRuntime c({k.line}, 1);
    c.runtime.context.frame.current.blockId = k.block;
    HeadlessMessageBoxes().Clear();
    EXPECT_EQ(c.Declare(k.type, k.keyword), k.status) << k.what;
    if (k.status == 0) {
      EXPECT_NE(c.runtime.context.frame.current.FindName(gCString(u"a")), nullptr) << k.what;
    }
    const auto& shown = HeadlessMessageBoxes().Shown();
    if (k.box.empty()) {
      EXPECT_TRUE(shown.empty()) << k.what;
    } else {
      ASSERT_EQ(shown.size(), 1u) << k.what;
      EXPECT_NE(shown[0].text.find(k.box), std::u16string::npos) << k.what;
    }
    HeadlessMessageBoxes().Clear();
  }
}

TEST(ScriptFunctions, CallEntersTheBodyAndReturnsAfterTheCallingLine) {
  CallingRuntime c(kScript, 2);
  ASSERT_EQ(c.Declare(2, 4), 0u);
  ASSERT_EQ(c.runtime.ReadLine(), 0u);  // line 4
  ASSERT_EQ(c.runtime.ReadLine(), 0u);  // line 5, the call
  {
    const gCString declaration(u"caller = 1");
    ScriptText view(declaration);
    ScriptLookup lookup = c.runtime.Lookup();
    ASSERT_EQ(
        DeclareScriptVariableByScope(c.runtime.context.frame.current, 2, view, nullptr, lookup),
        0u);
  }
  // Skipping these 15 units leaves "; y;", the text that the call has to put aside and the return
  // has to bring back.
  c.runtime.lineRest.Skip(15);  // "x = twice(4, 9)" read by the evaluator
  // The function has one parameter, so 4 becomes `n` and the surplus 9 is accepted without an
  // error.
  ASSERT_EQ(c.Call(u"twice", {4, 9}), 0u);

  CScriptExecContext& context = c.runtime.context;
  EXPECT_EQ(c.runtime.currentLine, 2u);
  EXPECT_EQ(context.frames.Count(), 1);
  EXPECT_EQ(std::u16string(context.frame.callerText.Text()), u"; y;");
  ASSERT_EQ(context.frame.savedScopes.Count(), 1);
  // This reference points into `savedScopes`, which the return empties, so it is read only before
  // ParseScript runs.
  const CScriptVarList& parameters = context.frame.savedScopes[0];
  EXPECT_EQ(parameters.controlState, 6);
  EXPECT_EQ(parameters.resumeLine, 5u);
  ScriptLookup lookup = c.runtime.Lookup();
  EXPECT_EQ(Describe(FindScriptVariable(gCString(u"n"), lookup)), "int 4");
  EXPECT_EQ(FindScriptVariable(gCString(u"caller"), lookup), nullptr);

  // The return closes the body and the call: the caller's text comes back under the calling
  // line's number, and reading goes on after that line.
  ASSERT_EQ(c.runtime.ReadLine(), 0u);
  EXPECT_EQ(c.Rest(), u"  return n * 2; }");
  ASSERT_EQ(c.runtime.ParseScript(), 0u);
  EXPECT_EQ(c.Rest(), u"; y;");
  EXPECT_EQ(c.runtime.currentLine, 5u);
  EXPECT_EQ(context.frames.Count(), 0);
  EXPECT_EQ(context.frame.savedScopes.Count(), 0);
  c.runtime.lineRest.Clear();
  ASSERT_EQ(c.runtime.ReadLine(), 0u);
  EXPECT_EQ(c.Rest(), u"next line");
  EXPECT_EQ(c.runtime.currentLine, 6u);
}

TEST(ScriptFunctions, RefusedCallsNameTheCallingLineAndLeaveNoScope) {
  struct Case {
    const char* what;
    std::u16string definition;
    std::u16string body;
    std::vector<int32_t> arguments;
    gCStatus status = kStatusBadParameter;
  };
  // The first case proves that the setup itself can be called, so the refusals below it come from
  // what each case changes.
  const Case cases[] = {
      {"the same setup, called rightly", u"int f(int a, int b) {", u"}", {1, 2}, kStatusOk},
      {"too few arguments", u"int f(int a) {", u"}", {}},
      {"too few for the second parameter", u"int f(int a, int b) {", u"}", {1}},
      {"an unknown parameter type", u"int f(void a) {", u"}", {1}},
      {"a list that goes on to the next line", u"int f(int a,", u"int b) {", {1, 2}},
      {"a body without a brace", u"int f(int a)", u"return a;", {1}},
  };
  for (const Case& k : cases) {
    CallingRuntime c({u"// f", k.definition, k.body, u"f(1);"}, 2);
    // Recorded directly: a list cut at the line's end is no definition the parser would take.
    const auto paren = static_cast<int64_t>(k.definition.find(u'('));
    // Positions count bytes and a unit takes two. In `int f(int a) {` the parenthesis has index 5,
    // which gives `linePosition` + 12, the first unit after it.
    const auto position = static_cast<uint64_t>(c.runtime.linePosition + 2 * paren + 2);
    ASSERT_EQ(DefineScriptFunction(c.runtime.context.functions, 2,
                                   gCString(k.definition.c_str() + 4), position, 2),
              0u)
        << k.what;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(c.runtime.ReadLine(), 0u) << k.what;
    ASSERT_EQ(c.Call(u"f", k.arguments), k.status) << k.what;
    if (k.status == kStatusOk) {
      EXPECT_EQ(c.runtime.context.frames.Count(), 1) << k.what;
      continue;
    }
    // A refused call must leave the line number and the raw text at the calling line, and no frame
    // or parameter scope behind.
    EXPECT_EQ(c.runtime.currentLine, 4u) << k.what;
    EXPECT_EQ(std::u16string(c.runtime.rawLine.Text()), u"f(1);") << k.what;
    EXPECT_EQ(c.runtime.context.frame.savedScopes.Count(), 0) << k.what;
    EXPECT_EQ(c.runtime.context.frames.Count(), 0) << k.what;
  }
}

}  // namespace
