/*
 * Checks the members of string and file variables by evaluating short script texts and comparing a
 * textual description of the result. String members run straight on a declared variable, which
 * shows both the returned value and any change in place. File members work on real files in a
 * temporary folder, while the test runtime takes dialog results and permission answers from lists
 * filled beforehand and records what it was asked. Statements on one file variable build on each
 * other, because its open file and position carry over from one to the next.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "ScriptTestSupport.h"
#include "script/language/ScriptFileVariable.h"
#include "support/ScopedEnvironment.h"

namespace {

using CVariable = CScriptVarDef::CVariable;

// Turns each byte into one unit, so it is right for ASCII text only.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an empty
// string, so tests check for existence separately.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Evaluates the text and describes the value, or "status N" on failure.
std::string Outcome(ScriptFixture& fixture, const std::u16string& text) {
  // The caller owns the evaluated value. It goes into the unique_ptr before the status is used, so
  // it is freed on failure too.
  CVariable* value = nullptr;
  const gCStatus status = fixture.Eval(text, &value);
  std::unique_ptr<CVariable> owned(value);
  return status != 0 ? "status " + std::to_string(status) : Describe(value);
}

// A member used as a statement: the result is dropped; the status or the changed variable.
std::string Member(ScriptFixture& fixture, const std::u16string& name, const std::u16string& text) {
  const gCString line(text.c_str());
  ScriptText view(line);
  ScriptLookup lookup = fixture.Lookup();
  CVariable* result = nullptr;
  // Calls the variable directly instead of going through the expression evaluator, so members that
  // give no result can be tested as well.
  const gCStatus status = fixture.Find(name)->EvalSuffix(&result, view, lookup);
  std::unique_ptr<CVariable> owned(result);
  if (status != 0) return "status " + std::to_string(status);
  // Two parts joined by " / " mean that the member returned a value; a single part means it
  // returned none and shows the variable afterwards. So Left(2) gives "string ab / string abc" but
  // ClipLeft(1) gives "string bc".
  return (result ? Describe(result) + " / " : "") + Describe(fixture.Find(name));
}

TEST(ScriptStringMembers, TheThreeLetterString) {
  struct Row {
    const char16_t* text;
    const char* expected;
  };
  // Counts beyond the end are cut to the text: Left(10) gives all of "abc" and ClipRight(5) leaves
  // nothing. Find leaves its first argument empty, and an empty search text is not found (-1)
  // rather than found at 0. SetHex writes a 0 and then 2, 4 or 8 digits: 255 becomes 0x0FF, 4660
  // becomes 0x01234 and 65536 becomes 0x000010000. An unknown name followed by () does nothing,
  // but missing parentheses or commas give status 6.
  for (Row row : {Row{u"Left(10)", "string abc / string abc"},
                  {u"Left(2)", "string ab / string abc"},
                  {u"Right(0)", "string  / string abc"},
                  {u"Right(2)", "string bc / string abc"},
                  {u"Mid(1, 10)", "string bc / string abc"},
                  {u"Mid(3, 1)", "string  / string abc"},
                  {u"Mid(0, 0)", "string  / string abc"},
                  {u"ClipLeft(1)", "string bc"},
                  {u"ClipRight(1)", "string ab"},
                  {u"ClipRight(5)", "string "},
                  {u"Find(, \"c\")", "int 2 / string abc"},
                  {u"Find(, \"x\")", "int -1 / string abc"},
                  {u"Find(, \"\")", "int -1 / string abc"},
                  {u"Find(\"c\")", "status 6"},
                  {u"Find(, 3)", "status 6"},
                  {u"Length()", "int 3 / string abc"},
                  {u"ToUpper()", "string ABC"},
                  {u"Trim()", "string abc"},
                  {u"Nothing()", "string abc"},
                  {u"Length", "status 6"},
                  {u"Left(1", "status 6"},
                  {u"Mid(1 2)", "status 6"},
                  {u"SetHex(255)", "string 0x0FF"},
                  {u"SetHex(4660)", "string 0x01234"},
                  {u"SetHex(65536)", "string 0x000010000"}}) {
    // A new fixture for each row, because some members change `s` and later rows expect "abc"
    // again.
    ScriptFixture fixture;
    ASSERT_EQ(fixture.Declare(ScriptVarKind::kString, u"s = \"abc\""), 0u);
    EXPECT_EQ(Member(fixture, u"s", row.text), row.expected) << Narrow(row.text);
  }
  ScriptFixture fixture;
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kString, u"e"), 0u);
  EXPECT_EQ(Member(fixture, u"e", u"Length()"), "int 0 / string ");
  // The C++ escapes put a real tab, carriage return and line feed into the script literal, and
  // Trim must remove them along with the blanks at both ends.
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kString, u"t = \" \t\u00E9T\u00C9 \r\n\""), 0u);
  EXPECT_EQ(Member(fixture, u"t", u"Trim()"), "string ?T?");
  EXPECT_EQ(Member(fixture, u"t", u"ToLower()"), "string ?t?");
  // The description shows both accented letters as "?", so only the value itself can prove that
  // the capital one kept its case.
  EXPECT_EQ(static_cast<CScriptVarDef::CStringVariable*>(fixture.Find(u"t"))->Value(),
            u"\u00E9t\u00C9");  // the framework changes the case of ASCII letters only
}

TEST(ScriptStringMembers, AssignmentsFromEveryKind) {
  ScriptFixture fixture;
  // The variable keeps its string kind whatever is assigned; the number or flag is turned into
  // text.
  ASSERT_EQ(fixture.Declare(ScriptVarKind::kString, u"s = 1.5"), 0u);
  EXPECT_EQ(Describe(fixture.Find(u"s")), "string 1.5");
  EXPECT_EQ(fixture.Statement(u"s", u"= 10"), 0u);
  EXPECT_EQ(Describe(fixture.Find(u"s")), "string 10");
  EXPECT_EQ(fixture.Statement(u"s", u"= true"), 0u);
  EXPECT_EQ(Describe(fixture.Find(u"s")), "string true");
  EXPECT_EQ(Outcome(fixture, u"s + 2"), "string true2");
  // Equality respects case, so "true" and "TRUE" differ. Ordering strings, as in the next check,
  // is an error and not a false result.
  EXPECT_EQ(Outcome(fixture, u"s == \"TRUE\""), "flag 0");
  EXPECT_EQ(Outcome(fixture, u"s < \"u\""), "status 6");
}

// Members are destroyed in reverse order, so the fixture with its file variables goes before the
// folder that holds the files.
class ScriptFileMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.Path().empty());
    ASSERT_EQ(fixture.Declare(ScriptVarKind::kFile, u"f"), 0u);
    ASSERT_EQ(fixture.Declare(ScriptVarKind::kFile, u"g"), 0u);
  }
  std::u16string PathOf(const char* name) { return Wide(folder.Path() + "/" + name); }
  std::string Open(const char* var, const char* name, const char* extra = "") {
    // The path is placed in a script string literal as it is, and `extra` is appended inside the
    // parentheses, for example ", true" to open for reading only.
    return Outcome(fixture, Wide(var) + u".Open(\"" + PathOf(name) + u"\"" + Wide(extra) + u")");
  }

  ScopedTempFolder folder;
  ScriptFixture fixture;
};

TEST_F(ScriptFileMembers, OpenWriteReadAndPositions) {
  fixture.runtime.fileChangeAnswers = {true};
  // Opening a missing file for reading fails with a false flag, not with an error status, and
  // creates nothing.
  EXPECT_EQ(Open("f", "missing.txt", ", true"), "flag 0");
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/missing.txt"));
  EXPECT_TRUE(fixture.runtime.questions.empty());  // reading needs no yes
  EXPECT_EQ(Open("f", "made.bin"), "flag 1");
  EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/made.bin"));
  EXPECT_EQ(Outcome(fixture, u"f.Pos()"), "string 0");
  EXPECT_EQ(Outcome(fixture, u"f.WriteString(\"ab\")"), "flag 1");
  // Two letters plus carriage return and line feed are four units of two bytes, hence position 8.
  // The position comes back as a string, while Length gives an int.
  EXPECT_EQ(Outcome(fixture, u"f.Pos()"), "string 8");
  EXPECT_EQ(Outcome(fixture, u"f.WriteAsciiString(\"ab\")"), "flag 1");
  EXPECT_EQ(Outcome(fixture, u"f.WriteUint16(0x1234)"), "flag 1");
  EXPECT_EQ(Outcome(fixture, u"f.WriteInt8(-2)"), "flag 1");
  // The 8 bytes so far, 4 for the 8-bit line, 2 for the 16-bit number and 1 for the last byte make
  // 15.
  EXPECT_EQ(Outcome(fixture, u"f.Length()"), "int 15");
  // A read at the end gives 0 with a good status, so a script cannot tell it from a stored zero
  // byte.
  EXPECT_EQ(Outcome(fixture, u"f.ReadUint8()"), "int 0");  // at the end
  // Offset 12 is just behind the two text lines. The bytes 34 12 there read as 0x1234, which is
  // 4660.
  EXPECT_EQ(Outcome(fixture, u"f.SetPos(12)"), "flag 1");
  EXPECT_EQ(Outcome(fixture, u"f.ReadUint16()"), "int 4660");
  EXPECT_EQ(Outcome(fixture, u"f.ReadInt8()"), "int -2");
  EXPECT_EQ(Outcome(fixture, u"f.SetPos(0)"), "flag 1");
  // Reading a string consumes the line end but does not return it, so the next read starts at byte
  // 8 with the 8-bit line.
  EXPECT_EQ(Outcome(fixture, u"f.ReadString()"), "string ab");
  EXPECT_EQ(Outcome(fixture, u"f.ReadAsciiString()"), "string ab");
  EXPECT_EQ(Outcome(fixture, u"f.SetPos(-1)"), "flag 0");
  EXPECT_EQ(Outcome(fixture, u"f.Name()"), "string made");
  EXPECT_EQ(Outcome(fixture, u"f.FullPath()"), "string " + Narrow(PathOf("made.bin")));
  EXPECT_EQ(Outcome(fixture, u"f.Close()"), "flag 1");
  // The explicit length is needed because the zero bytes would otherwise end the expected text
  // early. The file is closed first, so that its content is complete on disk.
  EXPECT_EQ(ReadAll(folder.Path() + "/made.bin"),
            std::string("a\0b\0\r\0\n\0ab\r\n\x34\x12\xFE", 15));
  EXPECT_EQ(fixture.runtime.questions.size(), 1u);

  // 8-bit text is Windows-1252 both ways.
  EXPECT_EQ(Open("g", "ansi.txt"), "flag 1");
  EXPECT_EQ(Outcome(fixture, u"g.WriteAsciiString(\"\u20AC\u00E9\")"), "flag 1");
  EXPECT_EQ(Outcome(fixture, u"g.SetPos(0)"), "flag 1");
  CVariable* text = nullptr;
  ASSERT_EQ(fixture.Eval(u"g.ReadAsciiString()", &text), 0u);
  std::unique_ptr<CVariable> ownedText(text);
  // Compares the value itself, since the description cannot show letters outside ASCII.
  EXPECT_EQ(static_cast<CScriptVarDef::CStringVariable*>(text)->Value(), u"\u20AC\u00E9");
  EXPECT_EQ(Outcome(fixture, u"g.Close()"), "flag 1");
  EXPECT_EQ(ReadAll(folder.Path() + "/ansi.txt"), "\x80\xE9\r\n");

  // A big-endian mark switches the byte order of what follows.
  std::ofstream(folder.Path() + "/be.txt", std::ios::binary)
      << std::string("\xFE\xFF\0h\0i\0\n", 8);
  EXPECT_EQ(Open("g", "be.txt", ", true"), "flag 1");
  EXPECT_EQ(Outcome(fixture, u"g.ReadString()"), "string hi");
}

TEST_F(ScriptFileMembers, CopiesAndDialogs) {
  fixture.TakeBoxes();
  EXPECT_EQ(Outcome(fixture, u"f = g"), "status 6");
  EXPECT_EQ(fixture.Statement(u"f", u"= g"), kStatusBadParameter);
  const gCString line(u"= g");
  ScriptText view(line);
  ScriptLookup lookup = fixture.Lookup();
  // Of the three refused copies only one shows a message box, as the count below demands.
  EXPECT_EQ(fixture.Find(u"f")->AssignExpression(view, lookup), kStatusBadParameter);
  const auto boxes = fixture.TakeBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find(u"Cannot copy a file variable"), std::u16string::npos);

  // A file declared from another shares its file; the clone owns nothing.
  const gCString name(u"h");
  ScriptText h(name);
  CVariable* f = fixture.Find(u"f");
  // Type number 6 declares a file variable, and passing `f` as the source makes `h` share the
  // file.
  ASSERT_EQ(DeclareScriptVariable(fixture.runtime.context.frame.current, 6, h, f, lookup), 0u);
  auto* shared = static_cast<CScriptVarDef::CFileVariable*>(fixture.Find(u"h"));
  EXPECT_EQ(shared->File(), static_cast<CScriptVarDef::CFileVariable*>(f)->File());
  EXPECT_FALSE(shared->OwnsStorage());

  std::ofstream(folder.Path() + "/chosen.txt") << "x";
  // The dialogs use these answers in order: the load takes the first, the first save takes the
  // empty one as a cancel, and the second save takes the last.
  fixture.runtime.dialogAnswers = {PathOf("chosen.txt"), u"", PathOf("saved.txt")};
  fixture.runtime.fileChangeAnswers = {true};
  EXPECT_EQ(Outcome(fixture, u"f.LoadDialog()"), "flag 1");
  EXPECT_EQ(Outcome(fixture, u"f.ReadUint8()"), "int 120");
  EXPECT_EQ(Outcome(fixture, u"g.SaveDialog(\"name.txt\")"), "flag 0");  // cancelled
  EXPECT_EQ(Outcome(fixture, u"g.SaveDialog(\"name.txt\")"), "flag 1");
  EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/saved.txt"));
  EXPECT_EQ(fixture.runtime.suggestedNames,
            (std::vector<std::u16string>{u"name.txt", u"name.txt"}));
  // Neither loading nor the cancelled save asks for permission; only the save that goes ahead
  // does.
  EXPECT_EQ(fixture.runtime.questions, std::vector<std::u16string>{PathOf("saved.txt")});
}

TEST_F(ScriptFileMembers, FileChangesAskOncePerPlayedScript) {
  struct Row {
    const char* what;
    bool answer;
    bool writes;
  };
  for (Row row : {Row{"yes", true, true}, {"no", false, true}, {"reading only", false, false}}) {
    ScriptFixture script;
    ASSERT_EQ(script.Declare(ScriptVarKind::kFile, u"a"), 0u);
    ASSERT_EQ(script.Declare(ScriptVarKind::kFile, u"b"), 0u);
    const std::string first = folder.Path() + "/" + row.what + "-1";
    const std::string second = folder.Path() + "/" + row.what + "-2";
    std::ofstream(second) << "0123456789";
    // Two answers are queued although one question is expected, so a second question would be
    // answered and show up in `questions`.
    script.runtime.fileChangeAnswers = {row.answer, row.answer};
    if (row.writes) {
      const std::string expected = row.answer ? "flag 1" : "flag 0";
      // The first change asks and its answer holds for both variables. After a no, Open,
      // WriteUint32 and SetLength all return false flags without asking again.
      EXPECT_EQ(Outcome(script, u"a.Open(\"" + Wide(first) + u"\")"), expected) << row.what;
      EXPECT_EQ(Outcome(script, u"a.WriteUint32(7)"), expected) << row.what;
      EXPECT_EQ(Outcome(script, u"b.Open(\"" + Wide(second) + u"\")"), expected) << row.what;
      EXPECT_EQ(Outcome(script, u"b.SetLength(4)"), expected) << row.what;
      // Close returns true even where Open was refused. It comes before the content checks so that
      // no write is still pending.
      EXPECT_EQ(Outcome(script, u"a.Close() && b.Close()"), "flag 1") << row.what;
      EXPECT_EQ(script.runtime.questions, std::vector<std::u16string>{Wide(first)}) << row.what;
      EXPECT_EQ(std::filesystem::exists(first), row.answer) << row.what;
      EXPECT_EQ(ReadAll(second), row.answer ? "0123" : "0123456789") << row.what;
      if (row.answer) {
        EXPECT_EQ(ReadAll(first), std::string("\x07\0\0\0", 4)) << row.what;
      }
    } else {
      EXPECT_EQ(Outcome(script, u"b.Open(\"" + Wide(second) + u"\", true)"), "flag 1");
      EXPECT_EQ(Outcome(script, u"b.ReadUint8()"), "int 48");
      EXPECT_TRUE(script.runtime.questions.empty());
    }
  }
  // A second played script on the same runtime asks again.
  fixture.runtime.fileChangeAnswers = {true, true};
  EXPECT_EQ(Open("f", "one"), "flag 1");
  EXPECT_EQ(Open("g", "two"), "flag 1");
  // Forgets the earlier answer: "two" was opened without a question, but "three" asks again.
  fixture.runtime.BeginPlayedScript();
  EXPECT_EQ(Open("g", "three"), "flag 1");
  EXPECT_EQ(fixture.runtime.questions,
            (std::vector<std::u16string>{PathOf("one"), PathOf("three")}));
}

}  // namespace

namespace {

// Without an interface to ask, a runtime refuses every file change and still reads.
TEST(ScriptFileChanges, TheBareRuntimeRefusesChanges) {
  ScopedTempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  CScriptRuntime runtime;
  ScriptLookup lookup = runtime.Lookup();
  const gCString declaration(u"f");
  ScriptText declared(declaration);
  ASSERT_EQ(DeclareScriptVariable(runtime.context.frame.current, 6, declared, nullptr, lookup), 0u);
  const std::string path = folder.Path() + "/x";
  std::ofstream(path) << "k";
  CVariable* file = FindScriptVariable(gCString(u"f"), lookup);
  struct Row {
    std::u16string member;
    const char* expected;
  };
  // The rows run in order on one variable: the second opens the file for reading, the third reads
  // "k" (107), and the last two try to change the open file. A refusal is a false flag with status
  // 0, so the script goes on.
  const Row rows[] = {{u"Open(\"" + Wide(path) + u"\")", "flag 0"},
                      {u"Open(\"" + Wide(path) + u"\", true)", "flag 1"},
                      {u"ReadUint8()", "int 107"},
                      {u"SetLength(0)", "flag 0"},
                      {u"WriteUint8(1)", "flag 0"}};
  for (const Row& row : rows) {
    const gCString text(row.member.c_str());
    ScriptText view(text);
    CVariable* result = nullptr;
    ASSERT_EQ(file->EvalSuffix(&result, view, lookup), 0u) << Narrow(row.member);
    std::unique_ptr<CVariable> owned(result);
    EXPECT_EQ(Describe(result), row.expected) << Narrow(row.member);
  }
  EXPECT_EQ(ReadAll(path), "k");
}

}  // namespace
