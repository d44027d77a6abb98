/*
 * Runs short scripts on arrays and strings and checks what they leave behind. The table test plays
 * each row in a script of its own and compares the failure flag, the named variable written out as
 * text and, where the row gives one, the message box. Since the text starts with the variable's
 * kind, a wrong kind fails as a wrong element does. The other two tests use a fixture without
 * playback, because there the exact status matters: going past a size limit has to come back as
 * kStatusNoMemory and leave the old value in place.
 */
#include <gtest/gtest.h>

#include "ScriptTestSupport.h"
#include "script/language/ScriptArrayVariable.h"

namespace {

// The last two members default to success, so a plain row ends with its value. A row may fail and
// still leave the box text empty, and then nothing is checked about a box.
struct ArrayCase {
  const char* what;
  // One entry is one script line. A statement may run over several entries, as the list with the
  // comment in it does.
  std::vector<std::u16string> lines;
  // The variable looked at and what it holds afterwards.
  std::u16string name;
  // The kind, then the elements, so an empty array is the kind alone. A declaration whose
  // initializer fails still leaves its variable, at zero: "int 0".
  std::string value;
  // The error box's text, when one must show; a failure also stops playback.
  std::u16string box = u"";
  bool fails = false;
};

// Reading and assigning out of bounds give different messages, and the assignment's shows the
// subscript as unsigned 32 bits, so -1 appears as 4294967295. Removing and moving clamp instead of
// failing: RemoveAt(1, 10) leaves only the first element, and Move(0, 99) ends like Move(0, 2).
// InsertAt past the end grows the array: 9 put at 5 in an array of three fills places 3 and 4 with
// 0.
TEST(ScriptArrays, DeclarationsElementsMembersAndOperators) {
  // Shared by many rows. Its elements are all different, so a wrong order or a wrong element
  // removed shows in the result.
  const std::u16string abc = u"intarray a = {1, 2, 3};";
  // In the size rows, 4000000000 does not fit a signed 32-bit number but does fit an unsigned one,
  // and 16777217 is 2^24 + 1.
  const ArrayCase cases[] = {
      {"a list of three", {abc}, u"a", "intarray 1 2 3"},
      {"an empty list", {u"realarray e = {};"}, u"e", "realarray"},
      {"a list over two lines with a comment between",
       {u"intarray b = {1,", u"// the rest", u"  2 };", u"int after = 7;"},
       u"after",
       "int 7"},
      {"the same list's elements",
       {u"intarray b = {1,", u"// the rest", u"  2 };"},
       u"b",
       "intarray 1 2"},
      {"an int in a real list is stored as a real",
       {u"realarray r = {2};", u"real x = r[0] / 4;"},
       u"x",
       "real 0.5"},
      {"a string in a real list", {u"realarray r = {\"a\"};"}, u"r", "realarray 0", u"", true},
      {"an element read at -1",
       {abc, u"int v = a[-1];"},
       u"v",
       "int 0",
       u"a: Array out of bounds. Index = -1",
       true},
      {"an element read at the count",
       {abc, u"int v = a[3];"},
       u"v",
       "int 0",
       u"a: Array out of bounds. Index = 3",
       true},
      {"an assignment at the count",
       {abc, u"a[3] = 1;"},
       u"a",
       "intarray 1 2 3",
       u"a: Bad array subscript: 3",
       true},
      {"an assignment at -1",
       {abc, u"a[-1] = 1;"},
       u"a",
       "intarray 1 2 3",
       u"a: Bad array subscript: 4294967295",
       true},
      {"RemoveAt one", {abc, u"a.RemoveAt(1);"}, u"a", "intarray 1 3"},
      {"RemoveAt more than there are", {abc, u"a.RemoveAt(1, 10);"}, u"a", "intarray 1"},
      {"RemoveAt past the end", {abc, u"a.RemoveAt(5);"}, u"a", "intarray 1 2 3"},
      {"Move forward", {abc, u"a.Move(0, 2);"}, u"a", "intarray 2 3 1"},
      {"Move back", {abc, u"a.Move(2, 0);"}, u"a", "intarray 3 1 2"},
      {"Move past the end", {abc, u"a.Move(0, 99);"}, u"a", "intarray 2 3 1"},
      {"InsertAt a value", {abc, u"a.InsertAt(0, 9);"}, u"a", "intarray 9 1 2 3"},
      {"InsertAt an array",
       {abc, u"intarray b = {7, 8};", u"a.InsertAt(1, b);"},
       u"a",
       "intarray 1 7 8 2 3"},
      {"InsertAt past the end fills the gap with 0",
       {abc, u"a.InsertAt(5, 9);"},
       u"a",
       "intarray 1 2 3 0 0 9"},
      {"Add a value and an array",
       {abc, u"intarray b = {7};", u"a.Add(4); a.Add(b);"},
       u"a",
       "intarray 1 2 3 4 7"},
      {"Copy from another kind",
       {u"realarray r = {1.5};", abc, u"r.Copy(a);"},
       u"r",
       "realarray 1.5",
       u"Arrays of different types",
       true},
      {"int and flag arrays are different kinds",
       {u"flagarray f = {1};", abc, u"f.Copy(a);"},
       u"f",
       "flagarray 1",
       u"Arrays of different types",
       true},
      {"Copy from the same kind", {abc, u"intarray b;", u"b.Copy(a);"}, u"b", "intarray 1 2 3"},
      {"a + b is a new array",
       {abc, u"intarray b = {4};", u"intarray c = a + b;"},
       u"c",
       "intarray 1 2 3 4"},
      {"a + b leaves a",
       {abc, u"intarray b = {4};", u"intarray c = a + b;"},
       u"a",
       "intarray 1 2 3"},
      {"equal arrays",
       {abc, u"intarray b = {1, 2, 3};", u"flag same = a == b;"},
       u"same",
       "flag 1"},
      {"arrays of different counts",
       {abc, u"intarray b = {1, 2};", u"flag same = a != b;"},
       u"same",
       "flag 1"},
      {"an array against a scalar has no result",
       {abc, u"flag same = a == 1;"},
       u"same",
       "flag 0",
       u"",
       true},
      {"SetSize(0), then GetSize", {abc, u"a.SetSize(0);", u"int n = a.GetSize();"}, u"n", "int 0"},
      {"a string array grown by SetSize holds empty texts",
       {u"stringarray t = {\"x\"};", u"t.SetSize(3);",
        u"string all = t[0] + \"|\" + t[1] + "
        u"\"|\" + t[2];"},
       u"all",
       "string x||"},
      {"an element incremented in a real array",
       {u"realarray r = {1.5};", u"r[0]++;"},
       u"r",
       "realarray 2.5"},
      {"an element incremented in a string array",
       {u"stringarray t = {\"x\"};", u"t[0]++;"},
       u"t",
       "stringarray x",
       u"",
       true},
      {"a compound assignment combines with the old element",
       {abc, u"a[1] += 5;"},
       u"a",
       "intarray 1 7 3"},
      {"an element in a substituted text",
       {abc, u"string s = \"second %%a[1] end\";"},
       u"s",
       "string second 2 end"},
      {"an assignment of a whole list", {abc, u"a = {5, 6};"}, u"a", "intarray 5 6"},
      {"a size beyond the limit",
       {abc, u"a.SetSize(4000000000);"},
       u"a",
       "intarray 1 2 3",
       u"",
       true},
      {"a string array sized beyond the limit",
       {u"stringarray t;", u"t.SetSize(16777217);"},
       u"t",
       "stringarray",
       u"",
       true},
  };
  for (const ArrayCase& c : cases) {
    PlayedScript script(c.lines);
    script.Play();
    EXPECT_EQ(script.Reported(), c.fails) << c.what;
    // Compared after a failure too: a failing statement must leave its target as it was.
    EXPECT_EQ(script.Value(c.name.c_str()), c.value) << c.what;
    // The assertion guards front(), which is undefined on an empty list. Rows give only the part
    // of the text after the common first line.
    if (!c.box.empty()) {
      ASSERT_FALSE(HeadlessMessageBoxes().Shown().empty()) << c.what;
      EXPECT_EQ(HeadlessMessageBoxes().Shown().front().text,
                u"Bad parameter has been passed.\n" + c.box)
          << c.what;
    }
  }
}

TEST(ScriptArrays, ASizeBeyondTheLimitFailsWithNoMemory) {
  ScriptFixture f;
  ASSERT_EQ(f.Declare(ScriptVarKind::kStringArray, u"t"), 0u);
  CScriptVarDef::CVariable* t = f.Find(u"t");
  ASSERT_NE(t, nullptr);
  // The text begins after the dot, as the variable itself is the one asked to evaluate the suffix.
  const gCString text(u"SetSize(4000000000)");
  ScriptText view(text);
  ScriptLookup lookup = f.Lookup();
  CScriptVarDef::CVariable* out = nullptr;
  EXPECT_EQ(t->EvalSuffix(&out, view, lookup), kStatusNoMemory);
  // A failed call hands back no value, so there is nothing to delete here.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Describe(t), "stringarray");
}

}  // namespace

namespace {

TEST(ScriptStrings, ADoublingTextStopsAtItsLimitWithNoMemory) {
  ScriptFixture f;
  ASSERT_EQ(f.Declare(ScriptVarKind::kString, u"s = \"ab\""), 0u);
  gCStatus status = kStatusOk;
  int doublings = 0;
  // The cap of 40 ends the loop if no limit ever stops it. The refused attempt is counted as well,
  // hence 24 and not 23.
  while (status == kStatusOk && doublings < 40) {
    status = f.Statement(u"s", u"+= s");
    ++doublings;
  }
  EXPECT_EQ(status, kStatusNoMemory);
  // 2 units doubled 23 times is 2^24, the limit itself; the 24th doubling is refused.
  EXPECT_EQ(doublings, 24);
  // The refused append must leave the text at its last good length, 16777216 units. The cast fits
  // because s was declared as a string above.
  const auto* s = static_cast<const CScriptVarDef::CStringVariable*>(f.Find(u"s"));
  EXPECT_EQ(s->Value().GetLength(), int64_t{1} << 24);
}

}  // namespace
