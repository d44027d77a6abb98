#include <gtest/gtest.h>

#include <algorithm>

#include "ScriptTestSupport.h"

namespace {

enum class SkipOp { kContent, kComment, kBlockOpen, kBlockUnopened, kStatement, kParenStatement };

// A runtime playing `lines` with the first one read, and `consumed` units of it already taken.
struct SkippingRuntime {
  explicit SkippingRuntime(const std::vector<std::u16string>& lines, int64_t consumed = 0) {
    for (const auto& l : lines) runtime.AddLine(l);
    runtime.state = 3;
    EXPECT_EQ(runtime.ReadLine(), 0u);
    runtime.lineRest.Skip(consumed);
  }
  gCStatus Run(SkipOp op) {
    switch (op) {
      case SkipOp::kContent:
        return runtime.SkipToContent();
      case SkipOp::kComment:
        return runtime.SkipCommentBlock();
      case SkipOp::kBlockOpen:
        return runtime.SkipBlock(true);
      case SkipOp::kBlockUnopened:
        return runtime.SkipBlock(false);
      case SkipOp::kStatement:
        return runtime.SkipStatement(false);
      case SkipOp::kParenStatement:
        return runtime.SkipStatement(true);
    }
    return kStatusFailure;
  }
  std::u16string Rest() const {
    return std::u16string(runtime.lineRest.Data(), static_cast<size_t>(runtime.lineRest.Length()));
  }
  TestScriptRuntime runtime;
};

struct SkipCase {
  const char* what;
  std::vector<std::u16string> lines;
  int64_t consumed;
  SkipOp op;
  gCStatus status;
  std::u16string rest;
  uint32_t lineNumber;
};

TEST(ScriptSkip, StepsOverTextWithoutRunningIt) {
  const SkipCase cases[] = {
      {"braces in straight, curly and escaped quotes",
       {u"{ s = \"}\"; t = \u201C}\u201D; u = \"\\\"}\"; } tail"},
       0,
       SkipOp::kBlockUnopened,
       0,
       u"tail",
       1},
      {"braces after // are ignored",
       {u"{ // } {", u"} after"},
       0,
       SkipOp::kBlockUnopened,
       0,
       u"after",
       2},
      {"a brace straight after */ counts",
       {u"{ /* } */} rest"},
       0,
       SkipOp::kBlockUnopened,
       0,
       u"rest",
       1},
      {"comment over lines inside a block",
       {u"{ /* start", u"still }", u"end */}"},
       0,
       SkipOp::kBlockUnopened,
       0,
       u"",
       3},
      {"nested braces, opened already",
       {u"{ if (a) { b; }", u"} done"},
       1,
       SkipOp::kBlockOpen,
       0,
       u"done",
       2},
      {"text before the brace",
       {u"x { }"},
       0,
       SkipOp::kBlockUnopened,
       kStatusBadParameter,
       u"x { }",
       1},
      {"statement through its semicolon",
       {u"a = b; c = d;"},
       0,
       SkipOp::kStatement,
       0,
       u"c = d;",
       1},
      {"semicolon in quotes", {u"s = \"a;b\"; t;"}, 0, SkipOp::kStatement, 0, u"t;", 1},
      {"statement without semicolon ends with its line",
       {u"a = b", u"next;"},
       0,
       SkipOp::kStatement,
       0,
       u"",
       1},
      {"statement ending with its block",
       {u"if (a) { b; } c;"},
       0,
       SkipOp::kStatement,
       0,
       u"c;",
       1},
      {"condition in parenthesis mode",
       {u"(i < 3); i++)"},
       0,
       SkipOp::kParenStatement,
       0,
       u"i++)",
       1},
      {"for step stops before the )",
       {u"i++) { body }"},
       0,
       SkipOp::kParenStatement,
       0,
       u") { body }",
       1},
      {"content after blank, // and comment lines",
       {u"", u"// c", u"/* x", u"*/ y"},
       0,
       SkipOp::kContent,
       0,
       u"y",
       4},
      {"a nested comment needs its own */",
       {u"/* outer", u"/* inner", u"*/ still outer", u"*/ out"},
       2,
       SkipOp::kComment,
       0,
       u"out",
       4},
      {"a // line inside a comment is dropped whole",
       {u"/* a", u"// */", u"*/ b"},
       2,
       SkipOp::kComment,
       0,
       u"b",
       3},
  };
  for (const SkipCase& c : cases) {
    SkippingRuntime skipping(c.lines, c.consumed);
    EXPECT_EQ(skipping.Run(c.op), c.status) << c.what;
    EXPECT_EQ(skipping.Rest(), c.rest) << c.what;
    EXPECT_EQ(skipping.runtime.currentLine, c.lineNumber) << c.what;
    EXPECT_TRUE(skipping.runtime.errorTexts.empty()) << c.what;
    EXPECT_EQ(skipping.runtime.state, 3u) << c.what;
  }
}

TEST(ScriptSkip, UnclosedTextIsReportedFromItsFirstLineAndEndsPlayback) {
  const SkipCase cases[] = {
      {"block",
       {u"{ a;", u"b;"},
       0,
       SkipOp::kBlockUnopened,
       kStatusCancelled,
       u"Line: 1  String: { a;\r\nBlock '{' not closed with '}'",
       0},
      {"comment",
       {u"x = 1; /* a", u"b"},
       9,
       SkipOp::kComment,
       kStatusCancelled,
       u"Line: 1  String: x = 1; /* a\r\nComment block '/*' not closed with '*/'",
       0},
      {"comment inside a block is reported once",
       {u"{", u"/* a", u"b"},
       1,
       SkipOp::kBlockOpen,
       kStatusCancelled,
       u"Line: 2  String: /* a\r\nComment block '/*' not closed with '*/'",
       0},
  };
  for (const SkipCase& c : cases) {
    SkippingRuntime skipping(c.lines, c.consumed);
    EXPECT_EQ(skipping.Run(c.op), c.status) << c.what;
    EXPECT_EQ(skipping.runtime.errorTexts, std::vector<std::u16string>{c.rest}) << c.what;
    EXPECT_EQ(skipping.runtime.state, 0u) << c.what;
    const auto& calls = skipping.runtime.calls;
    const auto shown = std::find(calls.begin(), calls.end(), "ShowReaderError");
    ASSERT_NE(shown, calls.end()) << c.what;
    // Nothing is read once the report has ended playback.
    EXPECT_EQ(std::find(shown, calls.end(), "ReadScriptLine"), calls.end()) << c.what;
    EXPECT_NE(std::find(shown, calls.end(), "ReleaseHeldCanvas"), calls.end()) << c.what;
  }
}

TEST(ScriptSkip, DeeplyNestedCommentsAreRefusedNotRecursedInto) {
  std::vector<std::u16string> lines(kScriptMaxNesting + 10, u"/*");
  SkippingRuntime skipping(lines, 2);
  EXPECT_EQ(skipping.runtime.SkipCommentBlock(), kStatusCancelled);
  ASSERT_EQ(skipping.runtime.errorTexts.size(), 1u);
  EXPECT_EQ(skipping.runtime.commentNesting, 0u);
}

TEST(ScriptSkip, SkipWordDropsTheFirstWord) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"1.5  rest of line", u"rest of line"}, {u"1.5", u""}, {u"2:3\tnext ", u"next"}};
  for (const auto& [text, rest] : cases) {
    TestScriptRuntime runtime;
    runtime.SetCurrentLine(gCString(text.c_str()));
    runtime.SkipWord();
    EXPECT_EQ(
        std::u16string(runtime.lineRest.Data(), static_cast<size_t>(runtime.lineRest.Length())),
        rest);
  }
}

TEST(ScriptSkip, EndBlockSendsLoopsAndCallsBackToTheirLine) {
  const std::pair<int32_t, bool> cases[] = {{2, true},  {3, true},  {6, true},
                                            {4, false}, {5, false}, {-1, false}};
  for (const auto& [controlState, seeks] : cases) {
    SkippingRuntime skipping({u"first", u"second", u"third"});
    TestScriptRuntime& runtime = skipping.runtime;
    const int64_t secondAt = runtime.TellPlayback();
    ASSERT_EQ(runtime.ReadLine(), 0u);
    CScriptFrame& frame = runtime.context.frame;
    frame.current.controlState = controlState;
    frame.current.resumePosition = static_cast<uint64_t>(secondAt);
    frame.current.resumeLine = 2;
    ASSERT_EQ(frame.PushScope(gCString(u"body")), 0u);
    ASSERT_EQ(runtime.ReadLine(), 0u);
    ASSERT_EQ(runtime.EndBlock(), 0u) << controlState;
    EXPECT_EQ(frame.savedScopes.Count(), 0);
    EXPECT_EQ(frame.current.controlState, controlState);
    EXPECT_EQ(runtime.currentLine, seeks ? 1u : 3u) << controlState;
    if (seeks) {
      EXPECT_TRUE(runtime.lineRest.IsEmpty());
    }
    ASSERT_EQ(runtime.ReadLine(), seeks ? kStatusOk : kStatusCancelled) << controlState;
    if (seeks) {
      EXPECT_EQ(skipping.Rest(), u"second");
      EXPECT_EQ(runtime.currentLine, 2u);
    }
  }
}

TEST(ScriptSkip, EndBlockWithNothingToClose) {
  SkippingRuntime skipping({u"}"});
  EXPECT_EQ(skipping.runtime.EndBlock(), kStatusCancelled);
  EXPECT_EQ(skipping.runtime.errorTexts,
            std::vector<std::u16string>{u"Line: 1  String: }\r\nUnexpected block end. "});
  // The playback state is let go, then playback stops.
  const std::vector<std::string>& calls = skipping.runtime.calls;
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "ReleaseHeldCanvas");
  EXPECT_EQ(calls.back(), "StopScript");
}

}  // namespace

namespace {

TEST(ScriptPlaybackState, HoldingsAreReleasedInOrderAndTheCanvasKeptWhileQuitting) {
  for (const bool quitting : {false, true}) {
    TestScriptRuntime runtime;
    runtime.quitting = quitting;
    runtime.ReleasePlaybackState();
    std::vector<std::string> expected = {"FinishHeldSelectionEdit", "RebuildHeldClones",
                                         "FlushHeldUndoRecord"};
    if (!quitting) expected.push_back("ReleaseHeldCanvas");
    EXPECT_EQ(runtime.calls, expected) << quitting;
  }
}

}  // namespace
