// Reads arbitrary bytes as one line of script text through every typed entry point and as an
// assignment statement to a variable of each kind. No input may crash, overflow the stack, leak
// or reach an undefined conversion; the runtime refuses every file change.
#include <cstddef>
#include <cstdint>

#include "ScriptFuzzSupport.h"
#include "framework/core/gCMessageBox.h"
#include "script/language/CScriptRuntime.h"
#include "script/language/ScriptEvaluator.h"

namespace {

void WriteSeeds() {
  // Whole expressions sit beside bare tails such as "= 0.9" and "++", which suit the assignment
  // pass, where the variable is already chosen and only the rest of the statement is read. The
  // names in the rows are those declared for each run; s holds "abc", so s.Mid(1, 10) asks for
  // more characters than there are.
  const char16_t* rows[] = {
      u"2 + 3 * 4",
      u"10 - 4 - 3",
      u"1 < 2 && 2 < 3",
      u"5%3",
      u"x%3",
      u"1.5e-3",
      u"12.5e-3",
      u"0x1F",
      u"-!x",
      u"--f",
      u"~1.5",
      u"\"%%n items\" + s",
      u"\"100\\%\"",
      u"s.Mid(1, 10)",
      u"s.Find(, \"c\")",
      u"s.SetHex(4660)",
      u"(1) + 2",
      u"= 0.9",
      u"+= 2.5",
      u"++",
      u"1 / 0",
      u"\u201Ctyped\u201D",
      u"f.Pos()",
      u"((((1))))[2].Length()",
  };
  int i = 0;
  for (const char16_t* row : rows) WriteScriptFuzzSeed("row" + std::to_string(i++), row);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gCString text = ScriptFuzzText(data, size);
  CScriptRuntime runtime;
  ScriptLookup lookup = runtime.Lookup();
  // The single character of the first string is the numeric type code passed on as d[0][0]; the
  // second is the declaration without its type word. Code 6, the file variable, has no initial
  // value.
  const char16_t* declarations[][2] = {{u"\1", u"r = 2.5"},  {u"\2", u"x = 7"},
                                       {u"\2", u"n = 3"},    {u"\3", u"s = \"abc\""},
                                       {u"\4", u"f = true"}, {u"\6", u"file"}};
  for (const auto& d : declarations) {
    const gCString line(d[1]);
    ScriptText view(line);
    (void)DeclareScriptVariable(runtime.context.frame.current, d[0][0], view, nullptr, lookup);
  }
  float real;
  uint32_t word;
  gCString string;
  {
    // Reading moves a view forward, so each entry point gets a new one and starts at the first
    // character.
    ScriptText view(text);
    (void)ScriptEvalReal(&real, view, lookup);
  }
  {
    ScriptText view(text);
    (void)ScriptEvalInt(&word, view, lookup);
  }
  {
    ScriptText view(text);
    (void)ScriptEvalUInt(&word, view, lookup);
  }
  {
    ScriptText view(text);
    (void)ScriptEvalFlag(&word, view, lookup);
  }
  {
    ScriptText view(text);
    (void)ScriptEvalString(&string, view, lookup);
  }
  // One variable of each declared kind. They share one frame, so a value assigned in one pass is
  // visible to the text in the next.
  for (const char16_t* name : {u"r", u"x", u"s", u"f", u"file"}) {
    ScriptText view(text);
    if (CScriptVarDef::CVariable* v = FindScriptVariable(gCString(name), lookup))
      (void)ApplyAssignmentStatement(v, view, lookup);
  }
  HeadlessMessageBoxes().Clear();
  return 0;
}
