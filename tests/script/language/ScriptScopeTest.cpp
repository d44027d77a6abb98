#include <gtest/gtest.h>

#include "ScriptTestSupport.h"

namespace {

using CVariable = CScriptVarDef::CVariable;

// Counts the live instances so each test can prove every variable went exactly once.
class CountedInt final : public CVariable {
 public:
  explicit CountedInt(int* live) : CVariable(ScriptVarKind::kInt), live_(live) { ++*live_; }
  ~CountedInt() override { --*live_; }

 private:
  int* live_;
};

CVariable* Counted(int* live, const char16_t* name) {
  auto* v = new CountedInt(live);
  EXPECT_EQ(v->SetName(gCString(name)), 0u);
  return v;
}

TEST(ScriptScopes, TwoHundredAndOneSavedScopesThenStackOverflow) {
  ScriptFixture fixture;
  CScriptFrame& frame = fixture.runtime.context.frame;
  for (int i = 0; i < kScriptMaxSavedScopes; ++i)
    ASSERT_EQ(frame.PushScope(gCString(u"b")), 0u) << i;
  EXPECT_TRUE(fixture.TakeBoxes().empty());
  EXPECT_EQ(frame.PushScope(gCString(u"b")), kStatusBadParameter);
  EXPECT_EQ(frame.savedScopes.Count(), kScriptMaxSavedScopes);
  const auto& shown = HeadlessMessageBoxes().Shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"Stack overflow");
  EXPECT_EQ(shown[0].caption, u"Message");
  fixture.TakeBoxes();

  CScriptExecContext& context = fixture.runtime.context;
  for (int i = 0; i < kScriptMaxSavedFrames; ++i) ASSERT_EQ(context.PushFrame(), 0u) << i;
  EXPECT_EQ(context.PushFrame(), kStatusBadParameter);
  EXPECT_EQ(context.frames.Count(), kScriptMaxSavedFrames);
  EXPECT_EQ(fixture.TakeBoxes(), std::vector<std::u16string>{u"Stack overflow"});
}

TEST(ScriptScopes, LookupOrderAndGlobalNames) {
  ScriptFixture fixture;
  CScriptFrame& frame = fixture.runtime.context.frame;
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"a = 1"), 0u);
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"global_g = 5"), 0u);
  ASSERT_EQ(frame.PushScope(gCString()), 0u);
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"a = 2"), 0u);
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"b = 3"), 0u);
  ASSERT_EQ(frame.PushScope(gCString()), 0u);
  // Saved scopes are searched oldest first.
  EXPECT_EQ(Describe(fixture.Find(u"a")), "int 1");
  EXPECT_EQ(Describe(fixture.Find(u"b")), "int 3");
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"a = 9"), 0u);
  EXPECT_EQ(Describe(fixture.Find(u"a")), "int 9");
  // A "global_" name lives only in the global list, whatever a scope holds.
  auto* hidden = new CScriptVarDef::CIntVariable(77);
  ASSERT_EQ(hidden->SetName(gCString(u"global_h")), 0u);
  ASSERT_EQ(frame.current.AddKey(hidden), 0u);
  EXPECT_EQ(fixture.Find(u"global_h"), nullptr);
  EXPECT_EQ(Describe(fixture.Find(u"global_g")), "int 5");
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"global = 4"), 0u);
  EXPECT_EQ(Describe(fixture.Find(u"global")), "int 4");
  EXPECT_EQ(fixture.runtime.globals.Count(), 1);

  // A new scope starts from the block data of the one it was opened from.
  frame.current.blockId = 4;
  frame.current.openLine = 12;
  frame.current.resumePosition = 300;
  frame.current.controlState = 2;
  ASSERT_EQ(frame.PushScope(gCString(u"inner")), 0u);
  EXPECT_EQ(frame.current.blockId, 4);
  EXPECT_EQ(frame.current.openLine, 12u);
  EXPECT_EQ(frame.current.resumePosition, 300u);
  EXPECT_EQ(frame.current.controlState, -1);
  EXPECT_EQ(frame.current.name, u"inner");
  EXPECT_EQ(frame.current.Count(), 0);
  frame.PopScope();
  EXPECT_EQ(frame.current.controlState, 2);
  EXPECT_TRUE(frame.current.name.IsEmpty());
  frame.PopScope();
  EXPECT_EQ(Describe(fixture.Find(u"a")), "int 2");  // the current scope comes first
  frame.PopScope();
  EXPECT_EQ(fixture.Find(u"b"), nullptr);
  frame.PopScope();  // nothing saved: nothing happens
  EXPECT_EQ(Describe(fixture.Find(u"a")), "int 1");
}

TEST(ScriptScopes, RedeclaringInScopesAndInTheGlobalList) {
  ScriptFixture fixture;
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"n = 1"), 0u);
  EXPECT_EQ(fixture.Declare(ScriptVarKind::kInt, u"n = 2"), kStatusNoMemory);
  EXPECT_EQ(Describe(fixture.Find(u"n")), "int 1");
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kInt, u"global_n = 1"), 0u);
  CVariable* first = fixture.Find(u"global_n");
  EXPECT_EQ(fixture.Declare(ScriptVarKind::kInt, u"global_n"), 0u);
  EXPECT_EQ(fixture.Find(u"global_n"), first);
  EXPECT_EQ(Describe(first), "int 1");
  EXPECT_EQ(fixture.Declare(ScriptVarKind::kInt, u"global_n = 5"), 0u);
  EXPECT_EQ(fixture.Find(u"global_n"), first);
  EXPECT_EQ(Describe(first), "int 5");
  for (uint32_t type : {0u, 5u, 11u}) {
    const gCString line(u"z");
    ScriptText view(line);
    ScriptLookup lookup = fixture.Lookup();
    EXPECT_EQ(
        DeclareScriptVariable(fixture.runtime.context.frame.current, type, view, nullptr, lookup),
        kStatusBadParameter)
        << type;
  }
  // An initial value from a caller is assigned with "=".
  const gCString line(u"p");
  ScriptText view(line);
  ScriptLookup lookup = fixture.Lookup();
  CScriptVarDef::CRealVariable initial(2.9f);
  EXPECT_EQ(DeclareScriptVariable(fixture.runtime.context.frame.current, 2, view, &initial, lookup),
            0u);
  EXPECT_EQ(Describe(fixture.Find(u"p")), "int 2");
}

// The call sequence: parameter scope, frame, body scope; then back.
void EnterCall(CScriptExecContext& context, int* live) {
  ASSERT_EQ(context.frame.PushScope(gCString()), 0u);
  ASSERT_EQ(context.frame.current.AddKey(Counted(live, u"param")), 0u);
  ASSERT_EQ(context.PushFrame(), 0u);
  context.frame.current.controlState = 6;
  ASSERT_EQ(context.frame.PushScope(gCString()), 0u);
  ASSERT_EQ(context.frame.current.AddKey(Counted(live, u"local")), 0u);
}

TEST(ScriptScopes, CallsAndClearsDeleteEachVariableOnce) {
  int live = 0;
  {
    CScriptExecContext context;
    ASSERT_EQ(context.frame.current.AddKey(Counted(&live, u"outer")), 0u);
    EnterCall(context, &live);
    EXPECT_EQ(live, 3);
    // Inside the call only the parameters and the body's own names are seen.
    ScriptLookup lookup;
    lookup.scope = &context.frame.current;
    lookup.savedScopes = &context.frame.savedScopes;
    EXPECT_NE(FindScriptVariable(gCString(u"param"), lookup), nullptr);
    EXPECT_EQ(FindScriptVariable(gCString(u"outer"), lookup), nullptr);
    // Return: close the body, restore the frame, close the parameters.
    context.frame.PopScope();
    EXPECT_EQ(live, 2);
    context.PopFrame();
    EXPECT_EQ(live, 2);
    EXPECT_NE(context.frame.current.FindName(gCString(u"param")), nullptr);
    context.frame.PopScope();
    EXPECT_EQ(live, 1);
    EXPECT_NE(context.frame.current.FindName(gCString(u"outer")), nullptr);

    // Cleared in the middle of two nested calls, then cleared again.
    EnterCall(context, &live);
    EnterCall(context, &live);
    EXPECT_EQ(live, 5);
    context.Clear();
    EXPECT_EQ(live, 0);
    context.Clear();
    EXPECT_EQ(live, 0);

    // Destroyed in the middle of a call.
    ASSERT_EQ(context.frame.current.AddKey(Counted(&live, u"outer")), 0u);
    EnterCall(context, &live);
    EXPECT_EQ(live, 3);
  }
  EXPECT_EQ(live, 0);
  // A frame popped with its body still open deletes that body and keeps the parameters.
  {
    CScriptExecContext context;
    EnterCall(context, &live);
    context.PopFrame();
    EXPECT_EQ(live, 1);
    EXPECT_NE(context.frame.current.FindName(gCString(u"param")), nullptr);
  }
  EXPECT_EQ(live, 0);
}

TEST(ScriptScopes, FunctionsAndTheTextRestorer) {
  CScriptFuncList functions;
  EXPECT_EQ(DefineScriptFunction(functions, 2, gCString(u"twice (int a)"), 40, 3), 0u);
  EXPECT_EQ(DefineScriptFunction(functions, 0, gCString(u"apply\t(x)"), 80, 9), 0u);
  EXPECT_EQ(DefineScriptFunction(functions, 2, gCString(u"twice()"), 90, 12), kStatusNoMemory);
  EXPECT_EQ(DefineScriptFunction(functions, 2, gCString(u"noparens"), 0, 0), kStatusHandled);
  EXPECT_EQ(DefineScriptFunction(functions, 2, gCString(u"value = 3"), 0, 0), kStatusHandled);
  ASSERT_EQ(functions.Count(), 2);
  const CScriptVarDef::CFunction* twice = functions.Find(gCString(u"twice"));
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->Position(), 40u);
  EXPECT_EQ(twice->Line(), 3u);
  EXPECT_EQ(twice->ResultKind(), 2u);
  EXPECT_EQ(functions.Find(gCString(u"Twice")), nullptr);
  CScriptVarDef::CFunction duplicate(gCString(u"apply"), 1, 1, 1);
  CScriptVarDef::CFunction* pointer = &duplicate;
  EXPECT_EQ(functions.AddKey(pointer), kStatusDuplicateKey);

  gCString line(u"before");
  {
    ScriptTextRestorer restorer(&line);
    line = u"changed";
  }
  EXPECT_EQ(line, u"before");
  {
    ScriptTextRestorer restorer(&line);
    restorer.SetRestore(false);
    line = u"kept";
  }
  EXPECT_EQ(line, u"kept");
  gCString empty;
  {
    ScriptTextRestorer restorer(&empty);
    empty = u"filled";
  }
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
