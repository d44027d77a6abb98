#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "ScriptTestSupport.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/core/gCCmdTarget.h"
#include "platform/Clock.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

// One script with the outcome it must have. A case in error can still list values, which are then
// what the variables held when playback stopped.
struct FlowCase {
  const char* what;
  std::vector<std::u16string> lines;
  // Variable name to its type and value as one text, the form that PlayedScript::Value returns,
  // such as "int 2".
  std::map<std::u16string, std::string> values;
  // A script in error is reported and stopped.
  bool fails = false;
};

TEST(ScriptStatements, ControlFlowLeavesTheVariables) {
  // Many cases rely on a declared int starting at 0. In the counting loop global_tests gains one
  // digit, v + 1, per test: below(0) gives 1, then 12, 123, and below(3) gives 1234 and fails. So
  // the digits show both how often the condition ran and with which i. In the break and continue
  // case the sum is 0 + 1 + 3 + 4 = 8, with 2 skipped and 5 never added.
  const FlowCase cases[] = {
      {"two statements on a line",
       {u"int a; int b;", u"a = 1; b = a + 1;"},
       {{u"a", "int 1"}, {u"b", "int 2"}}},
      {"an if chain with blocks takes only its first true branch",
       {u"int r; int x = 2;",
        u"if (x == 1) { r = 1; } else if (x == 2) { r = 2; } else if (x == 2) { r = 3; } else "
        u"{ r = 4; }"},
       {{u"r", "int 2"}}},
      {"an if chain over lines with single statements",
       {u"int r; int x = 7;", u"if (x == 1) {", u"  r = 1;", u"}", u"else if (x == 2) r = 20;",
        u"else r = 30;", u"if (x > 5) r = r + 1; else r = 0;"},
       {{u"r", "int 31"}}},
      {"a blank line and a comment between an if and its else",
       {u"int r;", u"if (r == 1) { r = 1; }", u"", u"// between", u"else { r = 5; }"},
       {{u"r", "int 5"}}},
      {"a lone semicolon between an if and its else",
       {u"int r;", u"if (r == 1) { r = 1; } ;", u"else { r = 5; }"},
       {{u"r", "int 0"}},
       true},
      {"a for loop counting to 3 runs its init once and its step before the later tests",
       {u"int global_inits; int global_tests; int i; int n;",
        u"int start() { global_inits = global_inits + 1; return 0; }",
        u"int below(int v) { global_tests = global_tests * 10 + v + 1; return v < 3; }",
        u"for (i = start(); below(i); i++) { n = n + 1; }"},
       {{u"global_inits", "int 1"},
        {u"global_tests", "int 1234"},
        {u"i", "int 3"},
        {u"n", "int 3"}}},
      {"a for loop with a single-statement body",
       {u"int i; int n;", u"for (i = 0; i < 4; i++) n = n + 2;"},
       {{u"i", "int 4"}, {u"n", "int 8"}}},
      {"a for loop whose condition fails at once, then another",
       {u"int i; int j; int n;", u"for (i = 5; i < 3; i++) { n = 100; }",
        u"for (j = 0; j < 2; j++) { n = n + 1; }"},
       {{u"n", "int 2"}, {u"j", "int 2"}}},
      {"a while loop", {u"int k;", u"while (k < 4) {", u"  k = k + 1;", u"}"}, {{u"k", "int 4"}}},
      {"break and continue inside ifs inside a braced body",
       {u"int i; int sum;", u"for (i = 0; i < 10; i++) {", u"  if (i == 2) { continue; }",
        u"  if (i == 5) break;", u"  sum = sum + i;", u"}"},
       {{u"i", "int 5"}, {u"sum", "int 8"}}},
      {"break in a while on one line",
       {u"int k;", u"while (1) { k = k + 1; if (k == 3) { break; } }"},
       {{u"k", "int 3"}}},
      {"nested loops",
       {u"int a; int b; int c;", u"for (a = 0; a < 3; a++) {",
        u"  for (b = 0; b < 2; b++) { c = c + 1; }", u"}"},
       {{u"a", "int 3"}, {u"c", "int 6"}}},
      {"functions as statements and in expressions, a surplus argument dropped",
       {u"int global_out;", u"int twice(int n) { return n * 2; }", u"void store(int n) {",
        u"  global_out = n;", u"}", u"int a = twice(4);", u"store(7); twice(5);",
        u"int b = twice(3, 99) + 1;"},
       {{u"a", "int 8"}, {u"global_out", "int 7"}, {u"b", "int 7"}}},
      {"a function called with too few arguments",
       {u"int twice(int n) { return n * 2; }", u"int c = twice();"},
       {},
       true},
      {"a function that calls another as a statement still returns its value",
       {u"int global_seen;", u"void mark() { global_seen = 1; }",
        u"int outer() { mark(); return 9; }", u"int v = outer();"},
       {{u"v", "int 9"}, {u"global_seen", "int 1"}}},
      {"recursion 200 deep",
       {u"int depth(int n) {", u"  if (n <= 1) { return 1; }", u"  return 1 + depth(n - 1);", u"}",
        u"int d = depth(200);"},
       {{u"d", "int 200"}}},
      {"a function sees the globals but not its caller's variables",
       {u"int mine = 5; int global_g = 6;", u"int peekg() { return global_g; }",
        u"int v = peekg();", u"int peek() { return mine; }", u"int w = peek();"},
       {{u"v", "int 6"}, {u"mine", "int 5"}},
       true},
      {"a value function that ends without return",
       {u"int none() {", u"}", u"int v = none();"},
       {},
       true},
      {"an else without an if", {u"int r;", u"else { r = 1; }"}, {{u"r", "int 0"}}, true},
  };
  // Every case gets a new PlayedScript, so variables and functions of one script cannot reach the
  // next.
  for (const FlowCase& c : cases) {
    PlayedScript script(c.lines);
    script.Play();
    // Compared with the flag rather than tested for true, so an unexpected report fails a good
    // script just as a missing one fails a bad script.
    EXPECT_EQ(script.Reported(), c.fails) << c.what;
    EXPECT_EQ(script.runtime.state, 5u) << c.what;  // ended, or stopped on the error
    for (const auto& [name, value] : c.values) {
      EXPECT_EQ(script.Value(name.c_str()), value)
          << c.what << ": " << Narrow(std::u16string(name));
    }
  }
}

TEST(ScriptStatements, TheCallStackRefusesThe202ndFrame) {
  // depth(n) calls itself down to 1 and so needs n frames at once: 201 fit, and the call with 202
  // needs one more than the stack takes.
  const std::vector<std::u16string> lines = {u"int depth(int n) {",
                                             u"  if (n <= 1) { return 1; }",
                                             u"  return 1 + depth(n - 1);",
                                             u"}",
                                             u"int d;",
                                             u"d = depth(201);",
                                             u"d = depth(202);"};
  PlayedScript script(lines);
  script.Play();
  // The refused call never reaches its assignment, so d keeps the result of the line before.
  EXPECT_EQ(script.Value(u"d"), "int 201");
  // Asserted, not just expected, because front() on an empty list is undefined.
  ASSERT_FALSE(HeadlessMessageBoxes().Shown().empty());
  EXPECT_EQ(HeadlessMessageBoxes().Shown().front().text, u"Stack overflow");
  EXPECT_TRUE(script.Reported());
}

TEST(ScriptStatements, EachCallTakesOneUnitAndKeepsTheRest) {
  PlayedScript script({u"int a; a = 4; a++;"});
  // Reading only loads the line into lineRest; nothing of it runs until ParseScript is called.
  ASSERT_EQ(script.runtime.ReadLine(), 0u);
  // A declaration ends the step; the ";" after it is a unit of its own.
  EXPECT_EQ(script.runtime.ParseScript(), kStatusOk);
  EXPECT_EQ(script.Rest(), u"; a = 4; a++;");
  EXPECT_EQ(script.runtime.ParseScript(), kStatusHandled);
  EXPECT_EQ(script.Rest(), u"a = 4; a++;");
  EXPECT_EQ(script.runtime.ParseScript(), kStatusHandled);
  EXPECT_EQ(script.Rest(), u"; a++;");
  // Three units are left in "; a++;": the first semicolon, the increment and the last semicolon.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(script.runtime.ParseScript(), kStatusHandled);
  EXPECT_TRUE(script.runtime.lineRest.IsEmpty());
  EXPECT_EQ(script.Value(u"a"), "int 5");
  // A name alone is the whole line; a name without a statement form is malformed.
  script.runtime.SetCurrentLine(gCString(u"a"));
  EXPECT_EQ(script.runtime.ParseScript(), kStatusBadParameter);
  // The malformed line is used up even though the call fails, so the next call does not meet the
  // same text again.
  EXPECT_TRUE(script.runtime.lineRest.IsEmpty());
  // A missing parenthesis or bracket.
  for (const char16_t* line : {u"if a == 1) a = 2;", u"while (a < 9 a++;", u"a[0 = 1;"}) {
    // The text is put in place directly, without the line reader, which is why the count of read
    // lines below is still 1 from the one ReadLine.
    script.runtime.SetCurrentLine(gCString(line));
    EXPECT_EQ(script.runtime.ParseScript(), kStatusBadParameter) << Narrow(line);
  }
  EXPECT_EQ(script.runtime.linesRead, 1);
}

// Two ways to nest deeply: 20000 ifs on one line, and parentheses multiplied by recursion. In the
// second, f(150) down to f(1) each open 200 groups around the next call, about 30000 levels in
// all, while the depth of calls stays under the 201 frames that the call stack accepts. The frame
// limit alone would therefore not stop it.
TEST(ScriptStatements, NestingWithoutEndIsRefusedBeforeTheStackRunsOut) {
  std::u16string ifs;
  for (int i = 0; i < 20000; ++i) ifs += u"if (1) ";
  std::u16string groups = u"a = ";
  for (int i = 0; i < 200; ++i) groups += u"(";
  // The recursive call sits in the innermost group, so all 200 groups of one call are still open
  // when the next call starts.
  groups += u"f(n - 1)";
  for (int i = 0; i < 200; ++i) groups += u")";
  for (const std::vector<std::u16string>& lines :
       {std::vector<std::u16string>{u"int a;", ifs + u"a = 1;"},
        std::vector<std::u16string>{u"int a; int global_n;", u"int f(int n) {",
                                    u"  if (n < 1) { return 0; }", u"  int a; " + groups + u";",
                                    u"  return a; }", u"a = f(150);"}}) {
    PlayedScript script(lines);
    script.Play();
    // Both scripts must end in an ordinary report and a stopped state; running out of native stack
    // would take down the whole test process.
    EXPECT_TRUE(script.Reported());
    EXPECT_EQ(script.runtime.state, 5u);
  }
}

// The interface as the parser reaches it: the messages it was sent.
class HeardUi final : public gCCmdTarget {
 public:
  // Records the id and the third argument, drops the others, and returns 0 for every message.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    heard.emplace_back(id, b);
    return 0;
  }
  // In order of arrival and with repeats kept, so that a case can count how often a message came.
  std::vector<std::pair<uint32_t, uint64_t>> heard;
};

TEST(ScriptStatements, ExitStopsAndTellsTheInterface) {
  HeardUi ui;
  // The target is process-wide and ui lives on this function's stack, so the earlier target is
  // kept here and put back as soon as playback is over, before ui is destroyed.
  gCCmdTarget* before = GetUICommandTarget();
  SetUICommandTarget(&ui);
  PlayedScript script({u"int a = 1;", u"exit", u"a = 2;"});
  script.Play();
  SetUICommandTarget(before);
  EXPECT_EQ(script.last, kStatusOk);
  EXPECT_EQ(script.runtime.state, 5u);
  // The line after exit did not run, or a would be 2.
  EXPECT_EQ(script.Value(u"a"), "int 1");
  EXPECT_EQ(script.Count("StopScript"), 1);
  EXPECT_FALSE(script.Reported());
  // The script state 9 goes to the interface, once.
  EXPECT_EQ(
      std::count(ui.heard.begin(), ui.heard.end(), std::pair<uint32_t, uint64_t>{0xFF001166u, 9u}),
      1);
}

TEST(ScriptStatements, ExitInsideAFunctionCalledFromAnExpressionReturns) {
  PlayedScript script(
      {u"int a = 1;", u"int leave() { exit", u"  return 3; }", u"a = leave();", u"a = 7;"});
  // The limit on steps turns a wait that never ends into a failed check instead of a hang; ending
  // below 1000 shows that playback stopped by itself.
  script.Play(1000);
  EXPECT_LT(script.steps, 1000);
  EXPECT_EQ(script.runtime.state, 5u);
  // Neither the assignment waiting for leave() nor the line after it took effect; they would have
  // left 3 or 7.
  EXPECT_EQ(script.Value(u"a"), "int 1");
  // A return without a value, in an expression, ends the wait too: the assignment fails and
  // playback goes on.
  PlayedScript empty(
      {u"int a = 1;", u"int nothing() { return; }", u"a = nothing();", u"a = a + 1;"});
  empty.Play(1000);
  EXPECT_LT(empty.steps, 1000);
  // The failed assignment leaves a at 1, and the following line then adds 1.
  EXPECT_EQ(empty.Value(u"a"), "int 2");
}

TEST(ScriptStatements, HeldEscapeRefusesEveryUnitAndEndsTheEndlessLoop) {
  PlayedScript held({u"int a = 1;"});
  // Set straight in the runtime, so this half checks the refusal alone, without the platform's key
  // input.
  held.runtime.escapeDown = true;
  ASSERT_EQ(held.runtime.ReadLine(), 0u);
  EXPECT_EQ(held.runtime.ParseScript(), kStatusCancelled);
  // The refused unit is not consumed: the whole line is still there.
  EXPECT_EQ(held.Rest(), u"int a = 1;");

  // The key arrives through the platform while the step runs; the step takes it in itself.
  plat::HeadlessBackend backend;
  plat::Backend* before = plat::ActiveBackend();
  // The backend is installed before the endless script plays because the key below is injected
  // into it and has to reach the runtime through the platform.
  plat::SetActiveBackend(&backend);
  // Under the manual clock time moves only when the test moves it, which the read hook does, so
  // the result does not depend on the speed of the machine.
  plat::SetManualClock(true, 1'000'000);
  PlayedScript endless({u"while (true) {}"});
  // Runs on the script's line reads with their running number. The loop goes back to its line for
  // each round, so this is the one place where the test can act while PlayStep has not returned.
  endless.runtime.onRead = [&backend, &endless](int read) {
    plat::AdvanceManualClock(30'000);
    // 27 is the Escape key's code. It goes down at the 50th read and is not released until the
    // step has ended.
    if (read == 50) backend.InjectKey(27, true);
    // A step that took no notice of the key would loop for ever: long after it, the test's own
    // stand-in ends the step, so the case fails at once rather than at the suite's time limit.
    if (read == 500) endless.runtime.escapeDown = true;
  };
  EXPECT_EQ(endless.runtime.PlayStep(), kStatusCancelled);
  EXPECT_GE(endless.runtime.linesRead, 50);
  // The step may take a few more rounds to notice the key, at most nine after the 50th read. The
  // fallback at read 500 would break this bound, so it cannot make the case pass.
  EXPECT_LT(endless.runtime.linesRead, 60);
  // The key is released while the backend is still the active one; then the real clock and the
  // earlier backend return before the local backend is destroyed.
  backend.InjectKey(27, false);
  plat::SetManualClock(false);
  plat::SetActiveBackend(before);
}

TEST(ScriptStatements, AParseReportEndsTheStepWithNothingReadAfterIt) {
  PlayedScript script({u"int a;", u"if (a == 1) {", u"  a = 2;"});
  // The step ends after the declaration, so the unclosed block is met by the second step and its
  // result can be checked alone.
  EXPECT_EQ(script.runtime.PlayStep(), kStatusOk);  // the declaration
  EXPECT_EQ(script.runtime.PlayStep(), kStatusOk);
  // The report does not cancel this step or move the state to 5, unlike the stray text in the
  // event lines case below.
  EXPECT_EQ(script.runtime.state, 0u);
  ASSERT_EQ(script.runtime.errorTexts.size(), 1u);
  EXPECT_EQ(script.runtime.errorTexts[0],
            u"Line: 2  String: if (a == 1) {\r\nBlock '{' not closed with '}'");
  const auto report =
      std::find(script.runtime.calls.begin(), script.runtime.calls.end(), "ShowReaderError");
  // Counting starts at the report, because the lines before it had to be read in the search for
  // the closing brace.
  EXPECT_EQ(std::count(report, script.runtime.calls.end(), "ReadScriptLine"), 0);
  EXPECT_EQ(script.Value(u"a"), "int 0");
}

// --- blocks, waits and events ------------------------------------------------------------

TEST(ScriptBlocks, StrokeBlocksRunTheirActionsInOrder) {
  PlayedScript script({u"<Events>", u"<StrokeEvent>", u"<StrokeHeader>", u"\tPos: (1, 2)",
                       u"<Smooth>", u"</Smooth>", u"</StrokeHeader>", u"</StrokeEvent>",
                       u"</Events>"});
  // What a stroke before left in the record.
  script.runtime.playbackStroke.down.corner = 7;
  // These leftovers must be gone after the step; a header that kept them would mix the last stroke
  // into the new one.
  script.runtime.playbackStroke.flag = 0;
  ASSERT_EQ(script.runtime.playbackStroke.stepWindow.Add(StrokeSample{}), 0u);
  script.runtime.smoothSamplesRead = 3;
  script.runtime.strokePlaybackOpen = 1;
  // The pen up of the stroke event ends the step.
  EXPECT_EQ(script.runtime.PlayStep(), kStatusOk);
  std::vector<std::string> hooks;
  for (const std::string& call : script.runtime.calls) {
    // Line reads and state queries are left out, so the list shows the order of the block and
    // stroke actions alone.
    if (call != "ReadScriptLine" && call != "GetScriptState") hooks.push_back(call);
  }
  // Blocks open from the outside in and close from the inside out. Closing the smoothing block
  // plays nothing, closing the header plays sample 0, and closing the stroke event plays sample 1.
  EXPECT_EQ(hooks,
            (std::vector<std::string>{"OnBlockOpened", "OnBlockOpened", "ForgetHeldCanvasAndPaper",
                                      "OnBlockOpened", "ReadStrokeEventLine", "OnBlockOpened",
                                      "OnBlockClosing", "OnBlockClosing", "PlayStrokeSample 0",
                                      "OnBlockClosing", "PlayStrokeSample 1"}));
  // The expected values come from the reset function itself, so this check keeps following it if
  // the defaults change.
  CStrokeRecord fresh;
  CToolBase::ResetStrokeRecord(&fresh);
  const CStrokeRecord& played = script.runtime.playbackStroke;
  EXPECT_EQ(played.down.corner, fresh.down.corner);
  EXPECT_EQ(played.flag, fresh.flag);
  EXPECT_EQ(played.stepWindow.Count(), fresh.stepWindow.Count());
  EXPECT_EQ(script.runtime.smoothSamplesRead, 0u);
  EXPECT_EQ(script.runtime.strokePlaybackOpen, 0u);
  // The step stopped with the stroke blocks closed and the events block, id 4, still open.
  EXPECT_EQ(script.runtime.context.frame.current.blockId, 4);
  EXPECT_EQ(script.runtime.PlayStep(), kStatusCancelled);  // the events close, the script ends
  EXPECT_FALSE(script.Reported());
}

TEST(ScriptBlocks, MisplacedTagsAndSmoothingStopPlayback) {
  const struct {
    const char* what;
    std::vector<std::u16string> lines;
    std::u16string error;
  } cases[] = {
      {"a stroke header straight in the events",
       {u"<Events>", u"<StrokeHeader>", u"int a;"},
       u"Line: 2  String: <StrokeHeader>\r\nBlock cant be nested here."},
      {"too few smoothing samples",
       {u"<Events>", u"<StrokeEvent>", u"<StrokeHeader>", u"<Smooth>", u"</Smooth>"},
       u"Line: 5  String: </Smooth>\r\nToo few points in smoothing block?"},
      {"a stray closing tag, reported at the end",
       {u"</Foo> skipped", u"int a;"},
       u"\r\nat file end:  </Foo> block not closed.  Was opened on line: 1"},
      {"a closing brace with nothing to close",
       {u"}", u"int a;"},
       u"Line: 1  String: }\r\nUnexpected block end. "},
  };
  // A stray closing tag is reported as if it had opened a block of that name: the rest of the
  // script is passed over and the report comes only at the end. The other cases are reported on
  // the line at fault.
  for (const auto& c : cases) {
    PlayedScript script(c.lines);
    // The stroke reader would have announced two smoothing samples.
    script.runtime.onRead = [&script](int read) {
      // The fifth line is the closing smoothing tag, so two samples are announced just before it
      // is handled, while none have been read.
      if (read == 5) script.runtime.announcedSmoothCount = 2;
    };
    script.Play();
    // The whole list is compared, so a second report after the first fails the case too.
    EXPECT_EQ(script.runtime.errorTexts, std::vector<std::u16string>{c.error}) << c.what;
    EXPECT_EQ(script.runtime.state, 5u) << c.what;
    // "none" means that no such variable exists: the declaration after the error was never run.
    EXPECT_EQ(script.Value(u"a"), "none") << c.what;
  }
}

TEST(ScriptBlocks, UnknownBlocksAreSteppedOverAndTheEventsCloseABraceScope) {
  // The closing tag inside the comment does not end the unknown block, and neither the if nor the
  // stroke header in it is parsed. Text after the real closing tag on the same line still runs: a
  // becomes 4, then 5 in the brace scope, then 5 * 2 = 10.
  PlayedScript script({u"<Events>", u"int a;", u"<Mystery>", u"if ( <StrokeHeader> {",
                       u"/* a comment", u"</Mystery> in the comment */ still skipped",
                       u"</Mystery> a = 4;", u"{ a = a + 1;", u"</Events>", u"a = a * 2;"});
  script.Play();
  EXPECT_FALSE(script.Reported());
  // The closing tag closed the brace scope the events stood in; the events stay open.
  EXPECT_EQ(script.Value(u"a"), "int 10");
  // The saved scope is the one around the events; a second one would mean that the brace scope was
  // still open.
  EXPECT_EQ(script.runtime.context.frame.savedScopes.Count(), 1);
  EXPECT_EQ(script.runtime.context.frame.current.blockId, 4);
  EXPECT_EQ(script.runtime.state, 5u);
}

TEST(ScriptBlocks, EventLinesGoToTheirReaders) {
  PlayedScript script({u"<Events>", u"Wait: 1.5\tEvType: Command\tName: x", u"Wait: 2:3.25",
                       u"Wait: 0.0004", u"Wait: (0.5)", u"Stray text"});
  EXPECT_EQ(script.runtime.PlayStep(), kStatusOk);
  // Waits are written in seconds and kept in thousandths: 1.5 gives 1500. The wait ends the step,
  // and the rest of its line stays for the next one.
  EXPECT_EQ(script.runtime.pendingWait, 1500u);
  EXPECT_EQ(script.Rest(), u"EvType: Command\tName: x");
  EXPECT_EQ(script.runtime.PlayStep(), kStatusOk);  // the command reader takes the rest
  EXPECT_EQ(script.Count("ReadCommandEvent"), 1);
  // The step that handled the command went on to the next line, where 2:3.25 is minutes and
  // seconds: (2 * 60 + 3.25) * 1000 = 123250.
  EXPECT_EQ(script.runtime.pendingWait, 123250u);  // a step ends only at a wait or event
  EXPECT_EQ(script.runtime.PlayStep(), kStatusOk);
  // 0.0004 seconds is 0.4 thousandths, less than one unit, and becomes 0; the step still ends
  // there.
  EXPECT_EQ(script.runtime.pendingWait, 0u);
  EXPECT_EQ(script.runtime.PlayStep(), kStatusOk);
  EXPECT_EQ(script.runtime.pendingWait, 500u);
  // A line that is nothing at all in the events.
  EXPECT_EQ(script.runtime.PlayStep(), kStatusCancelled);
  EXPECT_TRUE(script.Reported());
  EXPECT_EQ(script.runtime.state, 5u);
}

class PaintingEngine : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    // A query with a nonzero flag is left unanswered and nothing is written.
    if (flag != 0) return 0;
    if (id == 0xFF000005) {
      *reinterpret_cast<CProjectInfo**>(b) = &painting;
      return 2;
    }
    if (id == 0xFF00107A) {
      *reinterpret_cast<float*>(b) = 0.25f;
      return 2;
    }
    if (id == 0xFF001174) {
      // Only red is written; the other channels keep what the caller had put there.
      reinterpret_cast<CColourValue*>(b)->red = 0.5f;
      return 2;
    }
    return 0;
  }
  // Handed out by address and not copied, so the engine has to outlive its use as the command
  // target.
  CProjectInfo painting;
};

TEST(ScriptBlocks, HeaderVersionAndStartupBlocks) {
  const struct {
    const char* what;
    uint32_t apply;
    uint32_t features;
    float scaleX;
    float scaleY;
  } cases[] = {
      {"scaled to the playing painting", 1, 0x34, 2.0f, 0.5f},
      {"not asked", 0, 0x34, 1.0f, 1.0f},
      {"a full startup state keeps the recorded size", 1, 0xFFFF, 1.0f, 1.0f},
  };
  // The scale is the painting's size over the recorded size: 800 / 400 = 2 across and 300 / 600 =
  // 0.5 down. The factors differ, so swapped axes would show.
  PaintingEngine engine;
  engine.painting.width = 800;
  engine.painting.height = 300;
  SetEngineCommandTarget(&engine);
  for (const auto& c : cases) {
    PlayedScript script({u"<Version>", u"\tVersion: 3", u"</Version>", u"<Header>", u"\tAuthor: me",
                         u"\tWidth: 400", u"</Header>", u"<StartupFeatures>",
                         u"Script Startup Features: { 01 02"});
    script.runtime.applyStartupScale = c.apply;
    script.runtime.featureFlags = c.features;
    // The recorded size is set directly in the runtime, and the same numbers serve all three
    // cases, so only the two flags decide whether scaling takes place.
    script.runtime.recordedWidth = 400;
    script.runtime.recordedHeight = 600;
    script.runtime.readerStatus = kStatusOk;  // the data's reader ends the step
    EXPECT_EQ(script.runtime.PlayStep(), kStatusOk) << c.what;
    EXPECT_FLOAT_EQ(script.runtime.playbackScaleX, c.scaleX) << c.what;
    EXPECT_FLOAT_EQ(script.runtime.playbackScaleY, c.scaleY) << c.what;
    // Still inside the startup block, id 5, because the step ended at the data line before any
    // closing tag.
    EXPECT_EQ(script.runtime.context.frame.current.blockId, 5) << c.what;
    // The kind is the text before the colon.
    EXPECT_EQ(std::u16string(script.runtime.binaryKind.Text()), u"Script Startup Features");
    EXPECT_EQ(script.Count("ReadBinaryLine"), 1) << c.what;
    ASSERT_NE(script.runtime.progress, nullptr);
    EXPECT_FALSE(script.Reported()) << c.what;
  }
  // Cleared while the engine still exists; the last script plays without an engine target.
  SetEngineCommandTarget(nullptr);
  // Here no brace follows the colon, and the step is cancelled with a report instead of passing
  // the data on.
  PlayedScript broken({u"<StartupFeatures>", u"Script Startup Features: 01"});
  EXPECT_EQ(broken.runtime.PlayStep(), kStatusCancelled);
  EXPECT_TRUE(broken.Reported());
}

// --- include files and reset -------------------------------------------------------------

class IncludeFolder {
 public:
  // The process id in the name keeps test processes that run side by side out of each other's
  // files. Cases in one process share the name, which works because each folder is removed at the
  // end of its case.
  IncludeFolder() {
    folder_ = std::filesystem::temp_directory_path() /
              ("kv-script-includes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  // Takes the files with it, so the folder has to live until the script has finished reading its
  // includes.
  ~IncludeFolder() { std::filesystem::remove_all(folder_); }
  // A script file as ours are written: a byte-order mark, UTF-16 lines ending in CR LF.
  std::u16string Write(const std::string& name, const std::vector<std::u16string>& lines) {
    const std::filesystem::path path = folder_ / name;
    std::u16string units = u"\uFEFF";
    for (const auto& line : lines) units += line + u"\r\n";
    // Binary mode keeps the stream from changing line ends, which would break up the two-byte
    // units.
    std::ofstream out(path, std::ios::binary);
    for (char16_t unit : units) {
      // Low byte first, so the byte-order mark lands in the file as FF FE.
      out.put(static_cast<char>(unit & 0xFF));
      out.put(static_cast<char>(unit >> 8));
    }
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
  }
  // Builds the path without creating the file, so a script can name one that is written later or
  // does not exist.
  std::u16string Path(const std::string& name) const {
    const std::string text = (folder_ / name).string();
    return std::u16string(text.begin(), text.end());
  }

 private:
  std::filesystem::path folder_;
};

TEST(ScriptIncludes, ElevenDeepAndTheTwelfthRefused) {
  IncludeFolder folder;
  // Each file adds 1 to the shared counter and then includes the next. All of them declare their
  // own "mine", which does not clash because variables without the global_ prefix stay within
  // their file.
  for (int depth = 1; depth <= 12; ++depth) {
    const std::string next = "inc" + std::to_string(depth + 1) + ".ksc";
    folder.Write("inc" + std::to_string(depth) + ".ksc",
                 {u"global_n = global_n + 1;", u"int mine = 1;",
                  u"ScriptFile(\"" + folder.Path(next) + u"\");"});
  }
  // Had the chain run to its end, the counter would show 100 or more.
  folder.Write("inc13.ksc", {u"global_n = 100;"});
  PlayedScript script(
      {u"int global_n; ScriptFile(\"" + folder.Path("inc1.ksc") + u"\"); global_n = global_n * 10;",
       u"int after = global_n;"});
  script.Play();
  // Eleven files ran; the eleventh's include was refused and stopped playback there.
  EXPECT_EQ(script.Value(u"global_n"), "int 11");
  ASSERT_EQ(HeadlessMessageBoxes().Shown().size(), 1u);
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].text, u"File Stack overflow");
  EXPECT_EQ(HeadlessMessageBoxes().Shown()[0].caption, u"Message");
  // The stack holds the files that are waiting: the main script and the first ten includes. The
  // eleventh is the current one and is not on it.
  EXPECT_EQ(script.runtime.includeStack.Count(), 11);
  script.runtime.ResetRuntime();
  EXPECT_EQ(script.runtime.includeStack.Count(), 0);
  EXPECT_EQ(script.Value(u"global_n"), "none");
}

TEST(ScriptIncludes, TheIncludersRestAndNextLineRunAfterTheIncludedFile) {
  IncludeFolder folder;
  folder.Write("part.ksc",
               {u"int mine = 3;", u"global_n = global_n + mine;", u"int helper() { return 1; }"});
  // The include sits in the middle of a line. The included file makes global_n 1 + 3 = 4, the rest
  // of the line makes it 40, and the next line adds the includer's own local for 42.
  PlayedScript script({u"int global_n = 1; int local = 2; ScriptFile(\"" + folder.Path("part.ksc") +
                           u"\"); global_n = global_n * 10;",
                       u"int after = global_n + local;"});
  script.Play();
  EXPECT_FALSE(script.Reported());
  EXPECT_EQ(script.Value(u"global_n"), "int 40");
  EXPECT_EQ(script.Value(u"after"), "int 42");
  // The included file's own variables and functions went with it.
  EXPECT_EQ(script.Value(u"mine"), "none");
  EXPECT_EQ(script.runtime.context.functions.Count(), 0);
  // The line number is the includer's again, not the included file's count of 3.
  EXPECT_EQ(script.runtime.currentLine, 2u);
}

TEST(ScriptIncludes, AnIncludeThatCannotBeOpened) {
  IncludeFolder folder;
  PlayedScript script(
      {u"int a = 1; ScriptFile(\"" + folder.Path("missing.ksc") + u"\");", u"a = 2;"});
  script.Play();
  EXPECT_TRUE(script.Reported());
  EXPECT_EQ(script.runtime.state, 5u);
  // The includer had already been put on the stack when the file failed to open, and it stays
  // there until the reset.
  EXPECT_EQ(script.runtime.includeStack.Count(), 1);
  // The reset gives the includer's context back and deletes it.
  script.runtime.ResetRuntime();
  EXPECT_EQ(script.runtime.includeStack.Count(), 0);
  EXPECT_EQ(script.Value(u"a"), "none");
}

TEST(ScriptReset, EverythingGoesAndTheOriginIsThePaintingsCentre) {
  IncludeFolder folder;
  // The exit sits in a loop in a function in an included file that is itself included from a brace
  // scope, so playback stops with as much as possible still open.
  folder.Write("deep.ksc", {u"int global_kept = 4;", u"int inner(int v) {", u"  int local = v;",
                            u"  while (1) { exit", u"  }", u"}", u"int x = inner(2);"});
  PlayedScript script({u"real global_r = 1.5;", u"int f(int n) { return n; }", u"{ int a = 3;",
                       u"ScriptFile(\"" + folder.Path("deep.ksc") + u"\");", u"}"});
  // Every value set here differs from the one expected after the reset, so a field that the reset
  // passed over would show.
  script.runtime.playbackScaleX = 2.0f;
  script.runtime.playbackScaleY = 0.5f;
  script.runtime.pendingWait = 700;
  script.runtime.placeNextStroke = 1;
  ASSERT_EQ(script.runtime.stateStack.Add(ScriptStateRecord{}), 0u);
  script.Play();
  // Stopped inside the include, with frames and scopes open in both contexts.
  ASSERT_EQ(script.runtime.includeStack.Count(), 1);
  ASSERT_GT(script.runtime.context.frames.Count(), 0);

  PaintingEngine engine;
  engine.painting.width = 640;
  engine.painting.height = 480;
  SetEngineCommandTarget(&engine);
  // The hook calls of the playback are dropped, leaving those of the reset alone.
  script.runtime.calls.clear();
  script.runtime.ResetRuntime();
  SetEngineCommandTarget(nullptr);
  CScriptRuntime& r = script.runtime;
  EXPECT_EQ(r.includeStack.Count(), 0);
  EXPECT_EQ(r.context.frames.Count(), 0);
  EXPECT_EQ(r.context.frame.savedScopes.Count(), 0);
  EXPECT_EQ(r.context.frame.current.Count(), 0);
  EXPECT_EQ(r.context.functions.Count(), 0);
  EXPECT_EQ(r.globals.Count(), 0);
  EXPECT_EQ(r.stateStack.Count(), 0);
  EXPECT_EQ(r.context.frame.current.blockId, 0);
  EXPECT_TRUE(r.lineRest.IsEmpty());
  EXPECT_EQ(r.currentLine, 0u);
  EXPECT_EQ(r.pendingWait, 0u);
  EXPECT_EQ(r.placeNextStroke, 0u);
  EXPECT_EQ(r.placePoint.x, -1e20f);
  EXPECT_EQ(r.playbackScaleX, 1.0f);
  EXPECT_EQ(r.playbackScaleY, 1.0f);
  // Half the painting's size: 640 / 2 = 320 and 480 / 2 = 240.
  EXPECT_EQ(r.scriptState.transform.centreX, 320.0f);
  EXPECT_EQ(r.scriptState.transform.centreY, 240.0f);
  EXPECT_EQ(r.scriptState.transform.scaleX, 1.0f);
  EXPECT_EQ(r.scriptState.metallic, 0.25f);
  EXPECT_EQ(r.scriptState.colour.red, 0.5f);
  EXPECT_EQ(r.scriptState.colour.alpha, 1.0f);
  const std::vector<std::string> expected = {"PrepareWorkImage",      "FreeBlockData",
                                             "SetSavedScriptState 0", "FinishHeldSelectionEdit",
                                             "RebuildHeldClones",     "FlushHeldUndoRecord",
                                             "ReleaseHeldCanvas"};
  std::vector<std::string> hooks;
  for (const std::string& call : script.runtime.calls) {
    // rfind with position 0 matches only at the start of the text, so this drops the seek calls
    // whatever follows their name.
    if (call.rfind("SeekPlayback", 0) != 0 && call != "GetScriptState") hooks.push_back(call);
  }
  EXPECT_EQ(hooks, expected);
  // The reset runtime plays a script again from its start.
  script.runtime.state = 3;
  script.runtime.context.frame.current.blockId = 0;
  script.Play();
  EXPECT_EQ(script.Value(u"global_r"), "real 1.5");
}

}  // namespace
