// Plays arbitrary bytes as a script file, step by step as the player does, for at most 10000
// parse calls; then Escape is held, which must end every step and every call waiting for a
// value. No input may crash, overflow the stack, leak or hang. Include files come from memory:
// an included file's text is its own path, so nothing outside is opened.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ScriptFuzzSupport.h"
#include "framework/core/gCMessageBox.h"
#include "support/TestScriptRuntime.h"

namespace {

// Number of Escape polls answered with "not held" before the key counts as down; the step limit of
// a run is derived from it.
constexpr int kParseCalls = 10000;

// Bounds a run by counting Escape polls and serves includes from memory. The count belongs to the
// object, so a new runtime per input gives every input the full allowance.
class FuzzRuntime final : public TestScriptRuntime {
 public:
  // Polls 1 to 10000 return false; poll 10001 and those after it return true, so once held, Escape
  // stays held for the rest of the run.
  bool EscapeKeyDown() override { return ++parses_ > kParseCalls; }
  // The requested path becomes the file's only text, so a script can nest includes by quoting. In
  // the seed with global_n, the outer path is itself a script that calls ScriptFile with the path
  // "int q;", and that inner file then reads as a declaration. The explicit length keeps zero
  // units inside the path.
  gCStatus OpenIncludeFile(const gCString& path, ScriptFileReader& reader) override {
    reader.SetUnits(std::u16string(path.Text(), static_cast<size_t>(path.GetLength())) + u"\r\n");
    return kStatusOk;
  }

 private:
  int parses_ = 0;
};

// Adjacent literals join into one script and only a comma ends it, so a dropped comma silently
// merges two seeds. Well-formed scripts are mixed with broken ones: a call with too many
// arguments, array indexes past the end, and a closing tag that was never opened.
const char16_t* const kSeedScripts[] = {
    u"int a; int b;\r\na = 1; b = a + 1;\r\n",
    u"int r; int x = 2;\r\nif (x == 1) { r = 1; } else if (x == 2) { r = 2; } else { r = 4; }\r\n"
    u"if (x > 5) r = r + 1; else r = 0;\r\n",
    u"int r;\r\nif (r == 1) {\r\n  r = 1;\r\n}\r\n\r\n// between\r\nelse r = 5;\r\n",
    u"int global_t; int i; int n;\r\nint below(int v) { global_t = global_t + 1; return v < 3; "
    u"}\r\nfor (i = 0; below(i); i++) { n = n + 1; }\r\n",
    u"int i; int sum;\r\nfor (i = 0; i < 10; i++) {\r\n  if (i == 2) { continue; }\r\n"
    u"  if (i == 5) break;\r\n  sum = sum + i;\r\n}\r\nwhile (sum > 0) sum = sum - 3;\r\n",
    u"int depth(int n) {\r\n  if (n <= 1) { return 1; }\r\n  return 1 + depth(n - 1);\r\n}\r\n"
    u"int d = depth(300);\r\nvoid store(int n) { global_o = n; }\r\nstore(d, 4); exit\r\n",
    u"<Events>\r\n<StrokeEvent>\r\n<StrokeHeader>\r\n\tPos: (1, 2)\r\n<Smooth>\r\n</Smooth>\r\n"
    u"</StrokeHeader>\r\n</StrokeEvent>\r\nWait: 1.5\tEvType: Command\tName: x\r\n</Events>\r\n",
    u"<Version>\r\n\tVersion: 3\r\n</Version>\r\n<Header>\r\n\tWidth: 400\r\n</Header>\r\n"
    u"<StartupFeatures>\r\nScript Startup Features: { 01 02\r\n}\r\n</StartupFeatures>\r\n",
    u"<Mystery>\r\nif ( <StrokeHeader> {\r\n/* a\r\n</Mystery> */ x\r\n</Mystery> int a = 4;\r\n"
    u"{ a = a + 1;\r\n</Foo> skipped\r\n",
    u"int global_n; ScriptFile(\"global_n = global_n + 1; ScriptFile(\\\"int q;\\\");\"); "
    u"global_n = global_n * 10;\r\n",
    u"string s = \"}\"; real r = 0.5; flag f = YES;\r\nWait: (r * 2)\r\nWait: 2:3.25\r\n",
    u"intarray a = {1, 2,\r\n// more\r\n3};\r\na.InsertAt(5, 9); a.Move(0, 99); a.RemoveAt(1, 10);"
    u"\r\nstringarray t; t.SetSize(3); t[1] = \"x %%a[0]\"; a[0] += 5; a[1]++;\r\n"
    u"realarray r = {2}; r.Add(a); int n = a.GetSize(); flag same = a == a + a;\r\n",
    u"real v = abs(-2.7) + fabs(-2.7) + mod(7, 3) + fmod(7.5, 2) + sqrt(4) + pow(2, 3);\r\n"
    u"v = atan2(1, 1) + sin(v) + Random() + Random(10) + Random(5, 6) + Noise(0.5, 2);\r\n"
    u"v = Cloud(1, 2) + TransScaleX() + ColourR() + MouseX(); int w = PaintingWidth();\r\n"
    u"flag e = FileExists(\"/nonexistent\"); string l = LayerName(0);\r\n",
    u"SetTransScale(0, 5000); SetTransCentre(1, 2); SetTransRotation((1) * 2);\r\n"
    u"SetColourHLS(1.25, 2, -1); SetColourRGB(0.5, 2, -3); SetColourMetal(3); PushState();"
    u"\r\nPopState(); PopState(); Randomize(); DismissNoteBox(-1); Assert(1);\r\n",
    u"SampleMouse(); real x = MouseX(); SampleMouse(1);\r\n",
};

// Words the parser knows, for the mutator to splice in.
const char* const kDictionary[] = {
    "if",
    "else",
    "for",
    "while",
    "break",
    "continue",
    "return",
    "exit",
    "int ",
    "real ",
    "string ",
    "flag ",
    "file ",
    "void ",
    "intarray ",
    "realarray ",
    "stringarray ",
    "flagarray ",
    "global_",
    "ScriptFile",
    "<Events>",
    "</Events>",
    "<StrokeEvent>",
    "</StrokeEvent>",
    "<StrokeHeader>",
    "</StrokeHeader>",
    "<Smooth>",
    "</Smooth>",
    "<Header>",
    "</Header>",
    "<Version>",
    "<StartupFeatures>",
    "<BinaryData>",
    "<PointsArray>",
    "Script Startup Features:",
    "Wait:",
    "EvType:",
    "Command",
    "{",
    "}",
    "(",
    ")",
    ";",
    "//",
    "/*",
    "*/",
    "==",
    "!=",
    "<=",
    ">=",
    "&&",
    "||",
    "++",
    "--",
    "+=",
    "\"",
    "\r\n",
    "SetSize",
    "GetSize",
    "Add",
    "Copy",
    "InsertAt",
    "RemoveAt",
    "Move",
    "Left",
    "Right",
    "Mid",
    "Find",
    "Length",
    "Trim",
    "%%",
    "[",
    "]",
    ".",
    "sin",
    "sqrt",
    "abs",
    "fabs",
    "mod",
    "fmod",
    "pow",
    "atan2",
    "Random",
    "Noise",
    "Cloud",
    "TransScaleX",
    "ColourR",
    "PaintingWidth",
    "MouseX",
    "LayerName",
    "LayerCount",
    "CurrentToolSetting",
    "FileExists",
    "SetTransScale",
    "SetTransCentre",
    "SetTransOffset",
    "SetTransRotation",
    "SetColourHLS",
    "SetColourRGB",
    "SetColourMetal",
    "SampleColour",
    "MessageBox",
    "DismissNoteBox",
    "Randomize",
    "PushState",
    "PopState",
    "Assert",
    "SampleMouse",
};

// Each UTF-16 unit as its two bytes, the way libFuzzer's dictionary escapes them.
std::string DictionaryEntry(const char* word) {
  // Every byte is escaped, so quotes and line breaks in a word need no special case. The word "if"
  // becomes "\x69\x00\x66\x00", low byte first. The high byte is fixed at zero, so words must be
  // plain ASCII.
  std::string out = "\"";
  char hex[16];
  for (const char* p = word; *p; ++p) {
    // The unsigned cast stops a negative char from widening to eight hex digits. One unit then
    // takes eight characters and a terminator, which fits the 16 bytes.
    std::snprintf(hex, sizeof hex, "\\x%02X\\x00", static_cast<unsigned char>(*p));
    out += hex;
  }
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  int i = 0;
  for (const char16_t* script : kSeedScripts)
    WriteScriptFuzzSeed("script" + std::to_string(i++), script);
  // The dictionary is written beside the corpus and handed to the driver, which reads its
  // flags after this call.
  const char* dir = std::getenv("KOLVANE_FUZZ_SEED_DIR");
  // Without the directory the run goes ahead with the arguments unchanged and no dictionary.
  if (!dir || !*dir) return 0;
  // Static because the argument list handed back points into this string after the call returns.
  static std::string flag;
  // One level above the seed directory, so the dictionary is not picked up as a corpus input.
  const std::string path = std::string(dir) + "/../fuzz_script_run.dict";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    for (const char* word : kDictionary) std::fprintf(f, "%s\n", DictionaryEntry(word).c_str());
    std::fclose(f);
    // Set before its data pointer is taken below; changing the string afterwards could leave that
    // pointer dangling.
    flag = "-dict=" + path;
    // Also static, since the driver goes on using the array itself.
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    // Goes in after the program name, which must stay first. Two arguments, program and corpus,
    // become program, flag and corpus.
    args.insert(args.begin() + 1, flag.data());
    // Keeps the list null-terminated as argv must be. The count leaves this entry out: four
    // elements give an argc of 3. Nothing may be added once the data pointer is handed over.
    args.push_back(nullptr);
    *argv = args.data();
    *argc = static_cast<int>(args.size()) - 1;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const gCString text = ScriptFuzzText(data, size);
  FuzzRuntime runtime;
  // Built with an explicit length, so a zero unit in the input does not cut the script short.
  runtime.AddUnits(std::u16string(text.Text(), static_cast<size_t>(text.GetLength())));
  runtime.fakeCalls = false;
  // The loop below plays steps only while the state is 3, so a script that leaves this state ends
  // the run.
  runtime.state = 3;
  runtime.honourWaits = 1;
  // Steps end at the latest once Escape is held; a step that returns at once then ends it all.
  for (int step = 0; step < 2 * kParseCalls && runtime.state == 3; ++step) {
    const gCStatus status = runtime.PlayStep();
    // Both statuses mean that playing can go on; a step that returns any other ends the run early.
    if (status != kStatusOk && status != kStatusHandled) break;
    // Emptied after each step so that the list cannot grow across as many as 20000 steps.
    runtime.calls.clear();
  }
  // Reached however the loop ended, including in the middle of a block or an include. It comes
  // before the message boxes are cleared, so a message raised here would not carry over to the
  // next input.
  runtime.ResetRuntime();
  HeadlessMessageBoxes().Clear();
  return 0;
}
