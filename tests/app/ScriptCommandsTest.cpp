// The script commands: the command lines written while recording, the "CID_" handler's
// messages and records, playback only in each command's own form, and the cases of the file,
// layer, edit, selection and filter commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/AppLayerCommands.h"
#include "app/AppScriptHost.h"
#include "app/CDWXApp.h"
#include "app/CKV3UIManager.h"
#include "app/ScriptCommandLines.h"
#include "app/UiManagerEditCommands.h"
#include "engine/backbone/core/EngineMembers.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/LayerValueRecord.h"
#include "engine/backbone/uihost/MenuEntries.h"
#include "engine/layers/commands/LayerMessages.h"
#include "engine/layers/manager/LayerPairRecord.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"
#include "platform/headless/HeadlessBackend.h"
#include "plugins/CPSFilterPluginManager.h"

namespace scriptcmdtest {

template <class T>
uint64_t Ptr(T* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}
// Carries a plain number in the pointer argument of HandleScriptCommand. Commands of the value
// form take the argument's own bits as their number, so nothing may read through this pointer.
// Val(0) is the null pointer, which the toggling commands take as "no flag given".
void* Val(int64_t v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }

// Copies exactly GetLength() units instead of stopping at the first zero, so a comparison sees the
// whole string, with a stray zero unit included.
std::u16string Units(const gCString& s) {
  return std::u16string(s.Text(), static_cast<size_t>(s.GetLength()));
}

// The recorder: a fixed event prefix, a stroke block that may be open, lines into memory.
class FakeScript : public EngineScriptManager {
 public:
  uint32_t GetState() override { return state; }
  // Counts its calls as well as answering, so a test can show that a recording which is refused
  // does not even ask for the prefix. The text is fixed and has to stay in step with kPrefix,
  // which the expected lines begin with.
  gCString CommandEventPrefix() override {
    ++events;
    return gCString(u"Wait: 5\tEvType: Command");
  }
  // Writes the closing line once: the flag is cleared after the write, so the recorder may call
  // this before every command and a second call adds nothing.
  void WriteCloseStrokeBlock() override {
    if (!strokeOpen) return;
    (void)out.WriteString(gCString(u"</StrokeEvent>\t\t// Close stroke block"), 1);
    strokeOpen = false;
  }
  gCStream* GetOutputStream() override { return &out; }
  // Rebuilds the UTF-16 text from the stream's bytes, two to a unit. The bytes are copied instead
  // of read through a cast pointer, which would need the buffer to be aligned for char16_t.
  std::u16string Text() {
    const auto size = static_cast<size_t>(out.GetSize());
    std::u16string text(size / 2, u'\0');
    // An empty stream skips the copy, since memcpy asks for a valid source pointer even when the
    // length is zero.
    if (size > 0) std::memcpy(text.data(), out.GetData(), text.size() * 2);
    // The memory stream ends each string with a zero unit, as its string records do.
    std::erase(text, u'\0');
    return text;
  }
  // Cuts the text at each CR LF and drops the pair. For "a\r\nb\r\n", six units long, start moves
  // to 3 and then to 6, giving "a" and "b". A last piece without its line end is not returned, but
  // it fails the check below because start then stops short of the size.
  std::vector<std::u16string> Lines() {
    std::vector<std::u16string> lines;
    const std::u16string text = Text();
    size_t start = 0;
    for (size_t at = text.find(u"\r\n"); at != std::u16string::npos;
         at = text.find(u"\r\n", start)) {
      lines.push_back(text.substr(start, at - start));
      start = at + 2;
    }
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
  }
  // The state the manager asks for before it writes. 1 is the recording state and the default
  // here; the tests set 0, 2, 3 and 5 to show that those write nothing. Reset() leaves it alone.
  uint32_t state = 1;
  bool strokeOpen = false;
  // How often the event prefix was asked for. Reset() does not zero it, so it adds up over a whole
  // test.
  int events = 0;
  gCMemFile out;
};

// What CommandEventPrefix() returns, then the tab and field name the manager adds. Each expected
// line is this plus its own tail, so a change of the fake prefix has to be made here too.
const std::u16string kPrefix = u"Wait: 5\tEvType: Command\tCommandID: ";

// What a message carried, decoded while its block still lived.
enum class Shape { kValue, kWord, kReal, kProp, kPair, kGroup, kPaper, kToolBlock, kFilter };
// Chooses how a message's parameter is read, from the target's letter and the id. An id missing
// from the lists is taken as a plain number and is not read through, so a forgotten pointer
// message shows up as an address in the log and fails the comparison. The other way round is
// worse: a number listed as a pointer shape would be dereferenced. A new message whose parameter
// points to something needs its row here.
Shape ShapeOf(char to, uint32_t id) {
  // The interface target has its own short list and returns before the switch, so the ids below
  // are applied to the engine's messages and not to these.
  if (to == 'U') {
    if (id == 0xFF00110Fu || id == 0xFF001110u || id == 0xFF001130u) return Shape::kWord;
    return Shape::kValue;
  }
  switch (id) {
    case 0xFF00100Eu:
    case 0xFF00100Fu:
    case 0xFF00101Bu:
    case 0xFF00101Cu:
    case 0xFF00101Du:
    case 0xFF001022u:
    case 0xFF001028u:
    case 0xFF00102Au:
    case 0xFF00102Bu:
    case 0xFF00102Cu:
      return Shape::kProp;
    case 0xFF001013u:
    case 0xFF001014u:
    case 0xFF001015u:
      return Shape::kPair;
    case 0xFF00100Bu:
      return Shape::kGroup;
    case 0xFF001006u:
      return Shape::kPaper;
    case 0xFF001072u:
      return Shape::kToolBlock;
    case 0xFF0010D8u:
      return Shape::kFilter;
    case 0xFF000025u:
    case 0xFF001067u:
    case 0xFF00002Eu:
    case 0xFF00107Au:
    case 0xFF00116Du:
    case 0xFF0011B0u:
      return Shape::kReal;
    case 0xFF001004u:
    case 0xFF0010C1u:
    case 0xFF001134u:
    case 0xFF00002Au:
    case 0xFF00002Du:
    case 0xFF001122u:
    case 0xFF001077u:
    case 0xFF001078u:
    case 0xFF0010A1u:
    case 0xFF00116Au:
    case 0xFF00116Cu:
    case 0xFF00116Fu:
    case 0xFF0011AEu:
    case 0xFF0011B1u:
    case 0xFF0011B2u:
    case 0xFF0011AFu:
    case 0xFF0011B3u:
    case 0xFF0011B5u:
    case 0xFF00111Eu:
      return Shape::kWord;
    default:
      return Shape::kValue;
  }
}

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%08X", v);
  return text;
}
// Six significant digits at most, with trailing zeros dropped: 2.0 gives "2" and 12.5 gives
// "12.5". This is the log's form; the recorded lines have their own, longer one, such as
// 0.33333334.
std::string Real(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
  return text;
}

// One message as text: "E FF001011 3" (to, id, what it carried); "?" marks a no-flag read.
std::string Describe(char to, uint32_t id, uint64_t b, int32_t flag) {
  // A flag of 0 marks a question, whose block the receiver fills in; any other flag is a message
  // that sets or does something. The mark keeps the two apart when they share an id, as in
  // "E?FF0011AE w0" followed by "E FF0011AE w1".
  std::string s = std::string(1, to) + (flag == 0 ? "?" : " ") + Hex(id);
  const Shape shape = ShapeOf(to, id);
  // A pointer message sent with nothing is logged as "null" instead of being read through. For a
  // plain number zero is an ordinary value and is printed as 0.
  if (shape != Shape::kValue && b == 0) return s + " null";
  const void* p = reinterpret_cast<const void*>(static_cast<uintptr_t>(b));
  switch (shape) {
    case Shape::kValue:
      // Read as signed 64 bits, so a parameter of all ones is logged as -1, as in "E FF001010 -1".
      return s + " " + std::to_string(static_cast<int64_t>(b));
    case Shape::kWord:
      // Read as unsigned 32 bits, so a layer index of -1 in a word block is logged as w4294967295,
      // unlike the -1 of a plain number.
      return s + " w" + std::to_string(*static_cast<const uint32_t*>(p));
    case Shape::kReal:
      return s + " r" + Real(*static_cast<const float*>(p));
    case Shape::kProp: {
      const auto* prop = static_cast<const LayerProp*>(p);
      // The real and the integer are both logged, since a command fills one of them and has to
      // leave the other at 0: a blend gives "prop 3 0 7", a lock gives "prop 2 1 0".
      return s + " prop " + std::to_string(prop->index) + " " + Real(prop->number) + " " +
             std::to_string(prop->value);
    }
    case Shape::kPair: {
      const auto* pair = static_cast<const LayerPairRecord*>(p);
      return s + " pair " + std::to_string(pair->first) + " " + std::to_string(pair->second);
    }
    case Shape::kGroup:
      return s + " layer " + std::to_string(static_cast<const LayerInfoRecord*>(p)->index);
    case Shape::kPaper:
      return s + " paper " + Hex(static_cast<const PaperSettings*>(p)->colour);
    case Shape::kToolBlock: {
      // The block is two 32-bit words, an integer and then the bits of a float. The second is
      // copied into a float, because reading it through a float pointer would break the aliasing
      // rules.
      const auto* block = static_cast<const uint32_t*>(p);
      float v = 0.0f;
      std::memcpy(&v, block + 1, sizeof v);
      return s + " tool " + std::to_string(block[0]) + " " + Real(v);
    }
    case Shape::kFilter: {
      const auto* request = static_cast<const FilterRunRequest*>(p);
      return s + " filter " + std::to_string(request->layerIndex) + " " +
             std::to_string(request->serial) + " " + std::to_string(request->selectionFlag);
    }
  }
  return s;
}

// The engine or the interface target: every message described, questions answered.
class Target : public gCCmdTarget {
 public:
  // The log is borrowed, not owned, and has to outlive the target. Targets given the same log
  // write into one list, which keeps the order of messages across them.
  Target(char to, std::vector<std::string>* log) : to_(to), log_(log) {}
  // Logs each message at once, because the block behind b may be a local of the sender and gone
  // when the test looks. The parameter a is left out of the log. Without an answer set, each
  // message succeeds with 0 and a question's block stays as the sender prepared it.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (answer) {
      // The answer runs before the message is described, so a question is logged with the reply in
      // its block: when the test answers 5 for the current layer, the log reads "E?FF001004 w5"
      // and not the sender's starting value.
      const int64_t r = answer(id, a, b, flag);
      log_->push_back(Describe(to_, id, b, flag));
      return r;
    }
    log_->push_back(Describe(to_, id, b, flag));
    return 0;
  }
  // Empty by default. Reset() does not clear it, so one answer set before a loop serves each case.
  // Where it captures a loop's case by reference it is set again in each round.
  std::function<int64_t(uint32_t, uint64_t, uint64_t, int32_t)> answer;

 private:
  char to_;
  std::vector<std::string>* log_;
};

class FakeMenu : public MenuEntries {
 public:
  // Knows a single entry, the one that carries the menu's layer. For any other id, or while layer
  // is negative, it returns false and leaves *value untouched, as a menu without that entry would.
  bool FindMenuEntry(uint32_t entryId, int32_t* value) const override {
    if (entryId != 0xB2DFA1E8u || layer < 0) return false;
    *value = layer;
    return true;
  }
  int32_t layer = -1;
};

// The UI manager with its recorder, panes and error box recorded.
class Manager : public CKV3UIManager {
 public:
  // One request to show a pane, kept as plain numbers and pointers. A pointer in open may be dead
  // once the call has returned, so tests compare it and do not read through it.
  struct Shown {
    PaneId pane;
    uint64_t open;
    gCCmdTarget* owner;
    uint64_t creation;
  };
  // Takes the place of really showing a pane: the request is noted and success returned, so no
  // pane is created in these tests. It also checks that no caller asks for the toggling form.
  gCStatus ShowPanelWithParameter(PaneId id, uint64_t openParameter, gCCmdTarget* owner,
                                  uint32_t toggle, uint64_t creationParameter) override {
    EXPECT_EQ(toggle, 0u);
    shown.push_back({id, openParameter, owner, creationParameter});
    // For this pane the open parameter is the address of a prompt setup. Its fields are copied out
    // here, while the caller's setup is still alive, since the test looks at them after the
    // command has returned.
    if (id == 101000 && openParameter != 0) {
      const auto* setup =
          reinterpret_cast<const CKV3StringPromptSetup*>(static_cast<uintptr_t>(openParameter));
      promptText = setup->promptTextId;
      promptDefault = Units(setup->defaultText);
      promptNumeric = setup->numericMode;
      promptItems.clear();
      for (const CKV4DialogCustomData& item : setup->customItems)
        promptItems.push_back({item.key, static_cast<int64_t>(item.value)});
    }
    return 0;
  }
  void ShowErrorMessage(gCStatus code, const gCString& text) override {
    errors.push_back({static_cast<uint32_t>(code), Units(text)});
  }
  std::vector<Shown> shown;
  uint32_t promptText = 0;
  std::u16string promptDefault;
  // 99 is a value no test expects (they look for 0 and -1), so a prompt that was not opened cannot
  // pass by accident. Reset() leaves the prompt fields as they are.
  int32_t promptNumeric = 99;
  std::vector<std::pair<uint32_t, int64_t>> promptItems;
  std::vector<std::pair<uint32_t, std::u16string>> errors;
  FakeScript script;

 protected:
  // The manager asks this for its recorder, so returning the fake sends what it would record into
  // memory, where Lines() can read it.
  EngineScriptManager* ScriptRecorder() override { return &script; }
};

class ScriptCommandsTest : public ::testing::Test {
 protected:
  // The backend is active before the app is made, and TearDown drops the app before it withdraws
  // the backend, so the app does not live without one. The box host and the two command targets
  // are members of this fixture reached through global settings, so TearDown has to take each of
  // them back before the members die.
  void SetUp() override {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CDWXApp>();
    SetMessageBoxHost(&boxes);
    SetEngineCommandTarget(&engine);
    SetUICommandTarget(&ui);
    RegisterEditCommandCases();
  }
  void TearDown() override {
    ClearEditCommandCases();
    // Tests hand the manager a menu that lives on their own stack. It is already gone when
    // TearDown runs, so the pointer is dropped here before anything can ask it for a layer.
    manager.SetMenuEntries(nullptr, nullptr);
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
    SetMessageBoxHost(nullptr);
    app.reset();
    plat::SetActiveBackend(nullptr);
  }
  // Empties what one case left behind: messages, recorded text, shown panes, errors and boxes. It
  // keeps the settings: the script's state, an open stroke block, the event count, the engine's
  // answer and the copied prompt fields.
  void Reset() {
    log.clear();
    (void)manager.script.out.SetLength(0);
    (void)manager.script.out.Rewind();
    manager.shown.clear();
    manager.errors.clear();
    boxes.Clear();
  }
  std::vector<std::u16string> Lines() { return manager.script.Lines(); }

  plat::HeadlessBackend backend;
  std::unique_ptr<CDWXApp> app;
  gCHeadlessMessageBoxes boxes;
  // Declared above the two targets because they take its address when they are built. Both write
  // here, so a test can check the order between them, as for the tool pressure: "E FF001072 tool
  // 3000000052 1" and then "U FF001056 0".
  std::vector<std::string> log;
  Target engine{'E', &log};
  Target ui{'U', &log};
  Manager manager;
};

// ---- The writers ----

// The structure a player reads from a line: "CommandID:" first, the name up to "ParamType:",
// the kind up to a blank, "Value:" and "{", the value before the blank before the first "}".
struct ReadBack {
  bool ok = false;
  std::u16string name, kind, value;
  bool hasParameter = false;
};
// Walks the line from left to right and sets ok once the whole structure has been met, so each
// early return reports a line that cannot be played. It is a second reader, written apart from the
// program's own, so an error in the writers does not cancel itself out.
ReadBack ReadLine(const std::u16string& line) {
  ReadBack r;
  const std::u16string ev = u"EvType: Command";
  const size_t evAt = line.find(ev);
  if (evAt == std::u16string::npos) return r;
  std::u16string rest = line.substr(evAt + ev.size());
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  size_t i = 0;
  while (i < rest.size() && blank(rest[i])) ++i;
  rest = rest.substr(i);
  // Searching backwards from position 0 can match nowhere but at the start, so this asks whether
  // the text begins with "CommandID:". A name further along the line does not count.
  if (rest.rfind(u"CommandID:", 0) != 0) return r;
  // "CommandID:" is ten characters long, and so is "ParamType:", which is skipped the same way
  // further down.
  rest = rest.substr(10);
  const size_t param = rest.find(u"ParamType:");
  auto trim = [&](std::u16string s) {
    while (!s.empty() && blank(s.front())) s.erase(s.begin());
    while (!s.empty() && blank(s.back())) s.pop_back();
    return s;
  };
  // A command without a parameter ends with its name, as in "CommandID: Undo". That is a complete
  // line, so ok is set while hasParameter stays false.
  if (param == std::u16string::npos) {
    r.name = trim(rest);
    r.ok = true;
    return r;
  }
  r.hasParameter = true;
  r.name = trim(rest.substr(0, param));
  std::u16string after = rest.substr(param + 10);
  size_t k = 0;
  while (k < after.size() && blank(after[k])) ++k;
  size_t end = k;
  while (end < after.size() && !blank(after[end])) ++end;
  r.kind = after.substr(k, end - k);
  after = after.substr(end);
  const size_t value = after.find(u"Value:");
  if (value == std::u16string::npos) return r;
  const size_t open = after.find(u'{', value);
  const size_t close = after.find(u'}', open);
  // "{}" is refused here: its closing brace is one place after the opening one, and the length
  // close - open - 2 below would wrap round to a huge unsigned number.
  if (open == std::u16string::npos || close == std::u16string::npos || close < open + 2) return r;
  // Drops the blank before "}" but keeps the one after "{". In "{ 7 }" the braces are at 0 and 4,
  // so two characters are taken from 1, giving " 7". The value reader therefore has to accept a
  // leading blank.
  r.value = after.substr(open + 1, close - open - 2);
  r.ok = true;
  return r;
}

// Takes each writer through the full round: exactly one line, compared letter for letter, then
// split by ReadLine, its name looked up and its value read back into the parameter a player would
// pass on. A change to the written format fails the first comparison; a change on the reading side
// fails the later ones.
TEST_F(ScriptCommandsTest, WritersComposeTheLinesAndThePlayerReadsThemBack) {
  struct Case {
    std::function<void(CKV3UIManager&)> write;
    uint32_t id;
    std::u16string tail;  // after "CommandID: "
    ScriptParameter expected;
  };
  // Unsigned, signed and colour values all come back in this one form as 32 bits, so the sign is
  // kept in the bits: a recorded -2 is read back as 0xFFFFFFFE.
  const auto value = [](uint32_t v) { return ScriptParameter{ScriptParamForm::kValue, v, 0, 0}; };
  const auto word = [](uint32_t v) {
    return ScriptParameter{ScriptParamForm::kWordPointer, v, 0, 0};
  };
  const auto real = [](float v) { return ScriptParameter{ScriptParamForm::kRealPointer, 0, 0, v}; };
  const Case cases[] = {
      {[](CKV3UIManager& m) { m.RecordCommandFlag(0xB2DFA194u, 5); }, 0xB2DFA194u,
       u"CID_SetCanvasLightingState\tParamType: flag\tValue: { true }", word(1)},
      {[](CKV3UIManager& m) { m.RecordCommandFlag(0xB2DFA194u, 0); }, 0xB2DFA194u,
       u"CID_SetCanvasLightingState\tParamType: flag\tValue: { false }", word(0)},
      {[](CKV3UIManager& m) {
         const uint32_t c = 1;
         m.RecordCommandPixel(0xB2DFA193u, &c);
       },
       0xB2DFA193u, u"CID_SetCanvasColour\tParamType: Pixel\tValue: { 0x000000001 }", value(1)},
      {[](CKV3UIManager& m) {
         const uint32_t c = 0xFFFFFFFFu;
         m.RecordCommandPixel(0xB2DFA193u, &c);
       },
       0xB2DFA193u, u"CID_SetCanvasColour\tParamType: Pixel\tValue: { 0x0FFFFFFFF }",
       value(0xFFFFFFFFu)},
      {[](CKV3UIManager& m) { m.RecordCommandReal(0xB2DFA18Fu, 0.5f); }, 0xB2DFA18Fu,
       u"CID_SetSpecificToolSize\tParamType: real\tValue: { 0.5 }", real(0.5f)},
      {[](CKV3UIManager& m) { m.RecordCommandReal(0xB2DFA18Fu, 100.0f); }, 0xB2DFA18Fu,
       u"CID_SetSpecificToolSize\tParamType: real\tValue: { 100 }", real(100.0f)},
      {[](CKV3UIManager& m) { m.RecordCommandReal(0xB2DFA18Fu, 1.0f / 3.0f); }, 0xB2DFA18Fu,
       u"CID_SetSpecificToolSize\tParamType: real\tValue: { 0.33333334 }", real(1.0f / 3.0f)},
      {[](CKV3UIManager& m) { m.RecordCommandLayerTwoOp(0xB2DFA189u, 3, 2); }, 0xB2DFA189u,
       u"CID_MoveSpecificLayer\tParamType: LayerTwoOp\tValue: { 3, 2 }",
       ScriptParameter{ScriptParamForm::kLayerTwoOp, 3, 2, 0}},
      {[](CKV3UIManager& m) { m.RecordCommandLayerProp(0xB2DFA184u, 4, 0.75f); }, 0xB2DFA184u,
       u"CID_ToggleSpecificLayerVisible\tParamType: LayerProp\tValue: { 4, 0.75 }",
       ScriptParameter{ScriptParamForm::kLayerProp, 4, 0, 0.75f}},
      {[](CKV3UIManager& m) { m.RecordCommandUInt32(0xB2DFA177u, 7); }, 0xB2DFA177u,
       u"CID_DeleteSpecificLayer\tParamType: uint32\tValue: { 7 }", value(7)},
      {[](CKV3UIManager& m) { m.RecordCommandInt32(0xB2DFA1A5u, -2); }, 0xB2DFA1A5u,
       u"CID_SetPanelSoloMode\tParamType: int32\tValue: { -2 }", value(0xFFFFFFFEu)},
      // An id without a row keeps its line, with nothing after the name's field.
      {[](CKV3UIManager& m) { m.RecordCommandUInt32(0xB2DFA1CAu, 1); }, 0xB2DFA1CAu,
       u"\tParamType: uint32\tValue: { 1 }", value(1)},
      {[](CKV3UIManager& m) { m.RecordUserCommand(0xB2DFA09Du); }, 0xB2DFA09Du, u"Undo",
       ScriptParameter{}},
  };
  for (const Case& c : cases) {
    Reset();
    c.write(manager);
    const auto lines = Lines();
    ASSERT_EQ(lines.size(), 1u) << std::string(c.tail.begin(), c.tail.end());
    EXPECT_EQ(lines[0], kPrefix + c.tail);
    const ReadBack back = ReadLine(lines[0]);
    ASSERT_TRUE(back.ok);
    const uint32_t found = CKV3UIManager::FindCommandByName(gCString(back.name.c_str()));
    if (c.id == 0xB2DFA1CAu)
      EXPECT_EQ(found, kNoCommand) << "no command is found for an empty name";
    else
      EXPECT_EQ(found, c.id);
    if (!back.hasParameter) continue;
    ScriptParameter read;
    ASSERT_EQ(ReadScriptValue(ScriptKindFromText(gCString(back.kind.c_str())),
                              gCString(back.value.c_str()), &read),
              kStatusOk);
    EXPECT_EQ(read.form, c.expected.form);
    EXPECT_EQ(read.value, c.expected.value);
    EXPECT_EQ(read.second, c.expected.second);
    // A real goes through decimal text on its way, as one third does through 0.33333334, so it is
    // compared within a small tolerance. The integers above have to match exactly.
    EXPECT_NEAR(read.real, c.expected.real, 1e-6);
  }
}

TEST_F(ScriptCommandsTest, NothingIsWrittenOutsideRecordingNorForTheZoomCommands) {
  for (uint32_t state : {0u, 2u, 3u, 5u}) {
    Reset();
    manager.script.state = state;
    manager.RecordUserCommand(0xB2DFA09Du);
    manager.RecordCommandUInt32(0xB2DFA177u, 1);
    manager.RecordCommandLayerProp(0xB2DFA184u, 1, 1.0f);
    EXPECT_EQ(manager.script.out.GetSize(), 0) << state;
    // The count is not zeroed between rounds, so a single call to the prefix in an earlier state
    // would fail the later rounds too.
    EXPECT_EQ(manager.script.events, 0) << "the event clock does not move in state " << state;
  }
  manager.script.state = 1;
  Reset();
  // These two ids are skipped although the state is now the recording one, so it is the command
  // that decides here and not the state.
  manager.RecordUserCommand(0xB2DFA08Fu);
  manager.RecordUserCommand(0xB2DFA090u);
  EXPECT_EQ(manager.script.out.GetSize(), 0);
  EXPECT_EQ(manager.script.events, 0);
}

TEST_F(ScriptCommandsTest, AStrokeBlockStillOpenIsClosedOnceBeforeTheNextCommands) {
  // Two commands follow one open block. The first has to write the closing line ahead of its own,
  // or the command would land inside the stroke; the second finds the block closed and adds its
  // own line alone. That makes three lines.
  manager.script.strokeOpen = true;
  manager.RecordUserCommand(0xB2DFA09Du);
  manager.RecordCommandUInt32(0xB2DFA177u, 2);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], u"</StrokeEvent>\t\t// Close stroke block");
  EXPECT_EQ(lines[1], kPrefix + u"Undo");
  EXPECT_EQ(lines[2], kPrefix + u"CID_DeleteSpecificLayer\tParamType: uint32\tValue: { 2 }");
}

TEST(ScriptValueReading, KindsAndValueTexts) {
  struct Case {
    const char16_t* kind;
    const char16_t* text;
    gCStatus status;
    ScriptParamForm form;
    uint32_t value;
    uint32_t second;
    float real;
  };
  using F = ScriptParamForm;
  // The edges of each kind: 4294967295 is the largest uint32 and one more is refused instead of
  // wrapping to 0; -7 is kept as the bits 0xFFFFFFF9; a colour's hex may start with "0x" or "x";
  // the name after a tool id has to be in brackets; any number but 0 in a flag becomes 1, as 5
  // does. "1e99999" is accepted as infinity, while "nan" is refused. An unknown kind gives another
  // status than a bad value.
  const Case cases[] = {
      {u"uint32", u"42", kStatusOk, F::kValue, 42, 0, 0},
      {u"uint32", u"4294967295", kStatusOk, F::kValue, 0xFFFFFFFFu, 0, 0},
      {u"uint32", u"4294967296", kStatusReadWrite, F::kNone, 0, 0, 0},
      {u"int32", u"-7", kStatusOk, F::kValue, 0xFFFFFFF9u, 0, 0},
      {u"Pixel", u"0x0FF336699", kStatusOk, F::kValue, 0xFF336699u, 0, 0},
      {u"Pixel", u"x10", kStatusOk, F::kValue, 16, 0, 0},
      {u"ToolID", u"4903 (Pencil)", kStatusOk, F::kValue, 4903, 0, 0},
      {u"ToolID", u"4903 Pencil", kStatusReadWrite, F::kNone, 0, 0, 0},
      {u"flag", u"true", kStatusOk, F::kWordPointer, 1, 0, 0},
      {u"Flag", u"false", kStatusOk, F::kWordPointer, 0, 0, 0},
      {u"flag", u"5", kStatusOk, F::kWordPointer, 1, 0, 0},
      {u"flag", u"maybe", kStatusReadWrite, F::kNone, 0, 0, 0},
      {u"real", u"0.25", kStatusOk, F::kRealPointer, 0, 0, 0.25f},
      {u"real", u"-1.5e2", kStatusOk, F::kRealPointer, 0, 0, -150.0f},
      {u"real", u"1e99999", kStatusOk, F::kRealPointer, 0, 0,
       std::numeric_limits<float>::infinity()},
      {u"real", u"nan", kStatusReadWrite, F::kNone, 0, 0, 0},
      {u"real", u"", kStatusReadWrite, F::kNone, 0, 0, 0},
      {u"LayerTwoOp", u"3, 2", kStatusOk, F::kLayerTwoOp, 3, 2, 0},
      {u"LayerTwoOp", u"3 2", kStatusReadWrite, F::kNone, 0, 0, 0},
      {u"LayerTwoOp", u"-1, 2", kStatusReadWrite, F::kNone, 0, 0, 0},
      {u"LayerProp", u"4, 0.75", kStatusOk, F::kLayerProp, 4, 0, 0.75f},
      {u"LayerProp", u"4,", kStatusReadWrite, F::kNone, 0, 0, 0},
      {u"Colour", u"1", kStatusBadParameter, F::kNone, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ScriptParameter out;
    const gCStatus status =
        ReadScriptValue(ScriptKindFromText(gCString(c.kind)), gCString(c.text), &out);
    const std::u16string label = std::u16string(c.kind) + u" " + c.text;
    EXPECT_EQ(status, c.status) << std::string(label.begin(), label.end());
    if (status != kStatusOk) {
      EXPECT_EQ(out.form, F::kNone) << "a refused text leaves the parameter as it was";
      continue;
    }
    EXPECT_EQ(out.form, c.form);
    EXPECT_EQ(out.value, c.value);
    EXPECT_EQ(out.second, c.second);
    // Compared exactly: 0.25, 0.75 and -150 have exact float forms, and infinity equals itself.
    EXPECT_EQ(out.real, c.real);
  }
}

// ---- The handler ----

// A layer record of the two kinds.
LayerValueRecord TwoOp(uint32_t layer, uint32_t second) {
  // The second number is stored as an integer, for commands that pair a layer with another index
  // or a blend mode.
  LayerValueRecord r;
  r.layerIndex = layer;
  r.SetUInt(second);
  return r;
}
// The second number is stored as a real, for the on and off commands, where 1 is on and 0 is off.
// A command reads the record in its own kind, so it has to be built by the matching helper.
LayerValueRecord Prop(uint32_t layer, float v) {
  LayerValueRecord r;
  r.layerIndex = layer;
  r.SetReal(v);
  return r;
}

// Calls each command as the interface would and checks three things together: the full list of
// messages in order, the one line recorded or none, and that no pane is opened. An empty line in
// the table is a check in itself: that command must stay unrecorded.
TEST_F(ScriptCommandsTest, EachCommandSendsItsMessagesThenWritesItsLine) {
  struct Case {
    uint32_t id;
    std::function<uint32_t(CKV3UIManager&)> run;
    std::vector<std::string> sent;
    std::u16string line;  // empty: none
  };
  // Pointers the table's commands read through; each case sets what it needs.
  static uint32_t w;
  static float r;
  static LayerValueRecord rec;
  // Passes the number in place of a pointer. With 0 that is null, which is why some ids stand in
  // the table twice or with a 0: given a flag's address, 0xB2DFA1D1 sends that flag, but given
  // null it asks for the present state and sends the opposite, "E?FF0011AE w0" and then "E
  // FF0011AE w1".
  const auto value = [](uint32_t id, int64_t v) {
    return [id, v](CKV3UIManager& m) { return m.HandleScriptCommand(id, Val(v), nullptr); };
  };
  const auto word = [](uint32_t id, uint32_t v) {
    return [id, v](CKV3UIManager& m) {
      w = v;
      return m.HandleScriptCommand(id, &w, nullptr);
    };
  };
  const auto real = [](uint32_t id, float v) {
    return [id, v](CKV3UIManager& m) {
      r = v;
      return m.HandleScriptCommand(id, &r, nullptr);
    };
  };
  const auto record = [](uint32_t id, LayerValueRecord v) {
    return [id, v](CKV3UIManager& m) {
      rec = v;
      return m.HandleScriptCommand(id, &rec, nullptr);
    };
  };
  // Some rows show a value changed on its way. Merging layer 3 down sends the pair 3 2, and
  // duplicating layer 2 sends 2 3. A pressure of 1.7 is sent as 1 but recorded as 1.7, so the line
  // keeps what was asked for. A trace flag of 7 is sent and recorded as true. The canvas colour
  // first asks for the paper's settings and sends the block back with the new colour, so its other
  // settings are carried along.
  const Case cases[] = {
      {0xB2DFA173u, value(0xB2DFA173u, 4), {"E FF001020 4"}, u""},
      {0xB2DFA176u,
       value(0xB2DFA176u, 2),
       {"U FF00100D 2"},
       u"CID_RevealSpecificLayer\tParamType: uint32\tValue: { 2 }"},
      {0xB2DFA177u,
       value(0xB2DFA177u, 3),
       {"E FF001011 3"},
       u"CID_DeleteSpecificLayer\tParamType: uint32\tValue: { 3 }"},
      {0xB2DFA178u,
       value(0xB2DFA178u, 1),
       {"E FF001012 1"},
       u"CID_ClearSpecificLayer\tParamType: uint32\tValue: { 1 }"},
      {0xB2DFA17Bu,
       value(0xB2DFA17Bu, 2),
       {"E FF0010A1 w2"},
       u"CID_CreateStencilFromSpecificLayer\tParamType: uint32\tValue: { 2 }"},
      {0xB2DFA17Cu,
       value(0xB2DFA17Cu, 3),
       {"E FF001013 pair 3 2"},
       u"CID_MergeSpecificLayerDown\tParamType: uint32\tValue: { 3 }"},
      {0xB2DFA17Du,
       value(0xB2DFA17Du, 5),
       {"E FF001017 5"},
       u"CID_MergeSpecificGroup\tParamType: uint32\tValue: { 5 }"},
      {0xB2DFA17Eu,
       value(0xB2DFA17Eu, 2),
       {"E FF001015 pair 2 3"},
       u"CID_DuplicateSpecificLayer\tParamType: uint32\tValue: { 2 }"},
      {0xB2DFA17Fu,
       record(0xB2DFA17Fu, TwoOp(1, 4)),
       {"E FF001015 pair 1 4"},
       u"CID_DuplicateLayerWithLayerOp\tParamType: LayerTwoOp\tValue: { 1, 4 }"},
      {0xB2DFA181u,
       value(0xB2DFA181u, 6),
       {"E FF001004 w6"},
       u"CID_SelectSpecificLayer\tParamType: uint32\tValue: { 6 }"},
      {0xB2DFA184u,
       record(0xB2DFA184u, Prop(2, 0.0f)),
       {"E FF00100F prop 2 0 0", "E FF001001 1"},
       u"CID_ToggleSpecificLayerVisible\tParamType: LayerProp\tValue: { 2, 0 }"},
      {0xB2DFA185u,
       record(0xB2DFA185u, Prop(2, 1.0f)),
       {"E FF001028 prop 2 1 0"},
       u"CID_ToggleSpecificLayerLocked\tParamType: LayerProp\tValue: { 2, 1 }"},
      {0xB2DFA186u,
       value(0xB2DFA186u, 1),
       {"E FF001030 1"},
       u"CID_RasteriseSpecificLayer\tParamType: uint32\tValue: { 1 }"},
      {0xB2DFA187u,
       record(0xB2DFA187u, TwoOp(3, 7)),
       {"E FF00101B prop 3 0 7"},
       u"CID_SetSpecificLayerBlend\tParamType: LayerTwoOp\tValue: { 3, 7 }"},
      {0xB2DFA188u,
       record(0xB2DFA188u, TwoOp(3, 2)),
       {"E FF00101C prop 3 0 2"},
       u"CID_SetSpecificLayerBumpBlend\tParamType: LayerTwoOp\tValue: { 3, 2 }"},
      {0xB2DFA189u,
       record(0xB2DFA189u, TwoOp(0, 5)),
       {"E FF001014 pair 0 5"},
       u"CID_MoveSpecificLayer\tParamType: LayerTwoOp\tValue: { 0, 5 }"},
      {0xB2DFA18Au,
       record(0xB2DFA18Au, Prop(1, 1.0f)),
       {"E FF00102B prop 1 1 0"},
       u"CID_SetSpecificLayerPaintLocked\tParamType: LayerProp\tValue: { 1, 1 }"},
      {0xB2DFA18Bu,
       record(0xB2DFA18Bu, Prop(1, 0.0f)),
       {"E FF00102A prop 1 0 0"},
       u"CID_SetSpecificLayerPosLocked\tParamType: LayerProp\tValue: { 1, 0 }"},
      {0xB2DFA18Cu,
       record(0xB2DFA18Cu, Prop(1, 1.0f)),
       {"E FF00102C prop 1 1 0"},
       u"CID_SetSpecificLayerLockAll\tParamType: LayerProp\tValue: { 1, 1 }"},
      {0xB2DFA18Eu,
       value(0xB2DFA18Eu, 4903),
       {"E FF000034 4903"},
       u"CID_ToolSelect\tParamType: ToolID\tValue: { 4903 (Pencil) }"},
      {0xB2DFA18Fu,
       real(0xB2DFA18Fu, 12.5f),
       {"E FF000025 r12.5"},
       u"CID_SetSpecificToolSize\tParamType: real\tValue: { 12.5 }"},
      {0xB2DFA190u,
       real(0xB2DFA190u, 1.7f),
       {"E FF001072 tool 3000000052 1", "U FF001056 0"},
       u"CID_SetSpecificToolPressure\tParamType: real\tValue: { 1.7 }"},
      {0xB2DFA192u,
       real(0xB2DFA192u, 2.0f),
       {"E FF001067 r2"},
       u"CID_CanvasSetZoomLevel\tParamType: real\tValue: { 2 }"},
      {0xB2DFA193u,
       value(0xB2DFA193u, 0xFF336699),
       {"E?FF001006 paper FFFFFFFA", "E FF001006 paper FF336699"},
       u"CID_SetCanvasColour\tParamType: Pixel\tValue: { 0x0FF336699 }"},
      {0xB2DFA194u,
       word(0xB2DFA194u, 1),
       {"E FF0010C1 w1"},
       u"CID_SetCanvasLightingState\tParamType: flag\tValue: { true }"},
      {0xB2DFA1A5u,
       value(0xB2DFA1A5u, 1),
       {},
       u"CID_SetPanelSoloMode\tParamType: int32\tValue: { 1 }"},
      {0xB2DFA1ACu,
       value(0xB2DFA1ACu, 4),
       {"U FF00110F w4"},
       u"CID_ColourPickerSetMode\tParamType: int32\tValue: { 4 }"},
      {0xB2DFA1ADu, real(0xB2DFA1ADu, 0.5f), {"E FF00107A r0.5"}, u""},
      {0xB2DFA1AEu, value(0xB2DFA1AEu, 9), {"U FF00110E 9"}, u""},
      {0xB2DFA1AFu,
       word(0xB2DFA1AFu, 0),
       {"E FF001134 w0"},
       u"CID_SetRealBlendState\tParamType: flag\tValue: { false }"},
      {0xB2DFA1B2u, word(0xB2DFA1B2u, 3), {"U FF001110 w3"}, u""},
      {0xB2DFA1B3u,
       word(0xB2DFA1B3u, 1),
       {"E FF00002A w1"},
       u"CID_SetAutoTrace\tParamType: flag\tValue: { true }"},
      {0xB2DFA1B4u,
       word(0xB2DFA1B4u, 7),
       {"E FF000029 1"},
       u"CID_SetTraceVisibility\tParamType: flag\tValue: { true }"},
      {0xB2DFA1B5u,
       value(0xB2DFA1B5u, 2),
       {"E FF000029 1", "E FF00002D w2", "E FF00113A 0"},
       u"CID_SetTraceScaleMode\tParamType: int32\tValue: { 2 }"},
      {0xB2DFA1B6u,
       real(0xB2DFA1B6u, 0.25f),
       {"E FF00002E r0.25"},
       u"CID_SetTraceOpacityValue\tParamType: real\tValue: { 0.25 }"},
      {0xB2DFA1BAu,
       value(0xB2DFA1BAu, 0xFF102030),
       {"E FF001122 w4279246896"},
       u"CID_StyleSetInterfaceTintWithCol\tParamType: Pixel\tValue: { 0x0FF102030 }"},
      {0xB2DFA1BFu, word(0xB2DFA1BFu, 1), {"E FF001077 w1"}, u""},
      {0xB2DFA1C0u, word(0xB2DFA1C0u, 0), {"E FF001078 w0"}, u""},
      {0xB2DFA1C9u, word(0xB2DFA1C9u, 1), {"E FF00116A w1"}, u""},
      {0xB2DFA1CBu, real(0xB2DFA1CBu, 0.25f), {"E FF00116D r0.25"}, u""},
      {0xB2DFA1CCu, word(0xB2DFA1CCu, 6), {"E FF00116C w6"}, u""},
      {0xB2DFA1CFu, word(0xB2DFA1CFu, 0), {"E FF00116F w0"}, u""},
      {0xB2DFA1D1u, word(0xB2DFA1D1u, 0), {"E FF0011AE w0"}, u""},
      {0xB2DFA1D1u, value(0xB2DFA1D1u, 0), {"E?FF0011AE w0", "E FF0011AE w1"}, u""},
      {0xB2DFA1D2u, value(0xB2DFA1D2u, 0), {"E?FF0011B2 w0", "E FF0011B2 w1"}, u""},
      {0xB2DFA1D3u, real(0xB2DFA1D3u, 0.5f), {"E FF0011B0 r0.5"}, u""},
      {0xB2DFA1D4u, word(0xB2DFA1D4u, 0xFF00FF00u), {"E FF0011B1 w4278255360"}, u""},
      {0xB2DFA1D5u, word(0xB2DFA1D5u, 12), {"E FF0011AF w12"}, u""},
      {0xB2DFA1D6u, value(0xB2DFA1D6u, 0), {"E?FF0011B3 w0", "E FF0011B3 w1"}, u""},
      {0xB2DFA172u, value(0xB2DFA172u, 1), {}, u""},
      {0xB2DFA1A3u, value(0xB2DFA1A3u, 1), {}, u""},
      {0xB2DFA1AAu, value(0xB2DFA1AAu, 1), {}, u""},
      {0xB2DFA1CAu, value(0xB2DFA1CAu, 1), {}, u""},
      {0xB2DFA1CDu, value(0xB2DFA1CDu, 1), {}, u""},
      {0xB2DFA1D8u, value(0xB2DFA1D8u, 1), {}, u""},
  };
  // The recorder looks the tool's name up in the string table. This one record is what puts
  // "(Pencil)" after 4903 in the expected line.
  gCMemFile strings;
  ASSERT_EQ(WriteStringRecord(&strings, 4903, gCString(), gCString(u"Pencil")), 0u);
  ASSERT_EQ(app->GetStringTable().Load(&strings, 1), kStatusOk);
  for (const Case& c : cases) {
    Reset();
    EXPECT_EQ(c.run(manager), 0u) << Hex(c.id);
    EXPECT_EQ(log, c.sent) << Hex(c.id);
    const auto lines = Lines();
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty()) << Hex(c.id);
    } else {
      ASSERT_EQ(lines.size(), 1u) << Hex(c.id);
      EXPECT_EQ(lines[0], kPrefix + c.line) << Hex(c.id);
    }
    EXPECT_TRUE(manager.shown.empty()) << Hex(c.id);
  }
}

// These commands lead to a pane and nothing else: no message to either target and no recorded
// line. Each is run twice, without a sender and with one, because the sender decides who owns the
// pane.
TEST_F(ScriptCommandsTest, PaneCommandsShowTheirPaneWithTheParameterAndAreNotRecorded) {
  struct Case {
    uint32_t id;
    PaneId pane;
    int mode;  // 0 the parameter, 1 sign-extended, 2 none, 3 with the backdrop as parent
  };
  const Case cases[] = {
      {0xB2DFA195u, 124500, 0}, {0xB2DFA198u, 1000, 1},   {0xB2DFA19Au, 129500, 0},
      {0xB2DFA19Du, 124800, 0}, {0xB2DFA19Eu, 124820, 0}, {0xB2DFA19Fu, 124850, 0},
      {0xB2DFA1A0u, 112181, 0}, {0xB2DFA1A4u, 128500, 0}, {0xB2DFA1A6u, 150250, 0},
      {0xB2DFA1A7u, 150800, 0}, {0xB2DFA1A8u, 150900, 0}, {0xB2DFA1A9u, 151600, 0},
      {0xB2DFA1ABu, 151800, 0}, {0xB2DFA1B0u, 122200, 0}, {0xB2DFA1B1u, 104000, 3},
      {0xB2DFA1C1u, 128300, 3}, {0xB2DFA1C2u, 128600, 0}, {0xB2DFA1C6u, 151010, 2},
      {0xB2DFA1C7u, 150950, 2}, {0xB2DFA1C8u, 151350, 2},
  };
  // Logs into the shared list, so the check for an empty log also shows that the sender itself was
  // sent nothing.
  Target sender{'S', &log};
  for (const Case& c : cases) {
    for (gCCmdTarget* from :
         {static_cast<gCCmdTarget*>(nullptr), static_cast<gCCmdTarget*>(&sender)}) {
      Reset();
      // Mode 1 passes 32 set bits with the upper half clear. The pane has to receive all 64 bits
      // set, so the low half was read as the signed number -1 and widened.
      const uint64_t parameter = c.mode == 1 ? 0xFFFFFFFFull : 0x1230;
      EXPECT_EQ(manager.HandleScriptCommand(c.id, Val(static_cast<int64_t>(parameter)), from), 0u);
      ASSERT_EQ(manager.shown.size(), 1u) << Hex(c.id);
      const Manager::Shown& s = manager.shown[0];
      EXPECT_EQ(s.pane, c.pane) << Hex(c.id);
      const uint64_t open = c.mode == 1 ? ~0ull : c.mode == 2 ? 0 : parameter;
      EXPECT_EQ(s.open, open) << Hex(c.id);
      // Without a sender the manager itself becomes the pane's owner, so the owner is not null in
      // either round.
      EXPECT_EQ(s.owner, from != nullptr ? from : &manager) << Hex(c.id);
      EXPECT_EQ(s.creation, 0u) << "no backdrop in this world: " << Hex(c.id);
      EXPECT_TRUE(log.empty());
      EXPECT_TRUE(Lines().empty());
    }
  }
}

TEST_F(ScriptCommandsTest, TheSymmetryControlIsShownForAFlagAndNeverMadeToBeHidden) {
  uint32_t on = 1;
  EXPECT_EQ(manager.HandleScriptCommand(0xB2DFA1CEu, &on, nullptr), 0u);
  ASSERT_EQ(manager.shown.size(), 1u);
  EXPECT_EQ(manager.shown[0].pane, 151250);
  EXPECT_EQ(manager.shown[0].owner, &manager);
  uint32_t off = 0;
  // A null pointer counts as off here, unlike the commands that take null as a request to toggle.
  for (void* p : {static_cast<void*>(&off), static_cast<void*>(nullptr)}) {
    Reset();
    EXPECT_EQ(manager.HandleScriptCommand(0xB2DFA1CEu, p, nullptr), 0u);
    EXPECT_TRUE(manager.shown.empty());
    EXPECT_EQ(manager.ListedPaneCount(), 0) << "no pane is made to be closed";
  }
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(Lines().empty());
}

// A command that finds nothing to change still returns 0, so the caller cannot tell it from one
// that acted. The difference is in the log and the recorded lines, and both have to stay empty,
// apart from the question that looked the layer up.
TEST_F(ScriptCommandsTest, LayerCommandsThatFindNothingToDoSendNothingAndWriteNothing) {
  // Layer 0 has nothing below it to merge into.
  EXPECT_EQ(manager.HandleScriptCommand(0xB2DFA17Cu, Val(0), nullptr), 0u);
  EXPECT_TRUE(log.empty());
  // A layer in no group; then a group that is closed, and a paint layer.
  struct Case {
    uint32_t id;
    int32_t type;
    int32_t header;
    std::vector<std::string> sent;
    std::u16string line;
  };
  // The engine's answer about layer 4 decides what follows. Closing acts on the layer's group:
  // header -1 means none, while header 2 sends the change to layer 2, though the line still
  // records the 4 that was asked for, so playback looks the group up again. Toggling acts on layer
  // 4 itself and swaps type 1 to 2 and type 2 to 1; type 0 is left alone.
  const Case cases[] = {
      {0xB2DFA174u, 0, -1, {"E?FF00100B layer 4"}, u""},
      {0xB2DFA174u,
       0,
       2,
       {"E?FF00100B layer 4", "E FF001022 prop 2 0 2"},
       u"CID_CloseSpecificLayerGroup\tParamType: uint32\tValue: { 4 }"},
      {0xB2DFA175u, 0, -1, {"E?FF00100B layer 4"}, u""},
      {0xB2DFA175u,
       1,
       -1,
       {"E?FF00100B layer 4", "E FF001022 prop 4 0 2"},
       u"CID_ToggleSpecificLayerGroupOpen\tParamType: uint32\tValue: { 4 }"},
      {0xB2DFA175u,
       2,
       -1,
       {"E?FF00100B layer 4", "E FF001022 prop 4 0 1"},
       u"CID_ToggleSpecificLayerGroupOpen\tParamType: uint32\tValue: { 4 }"},
  };
  for (const Case& c : cases) {
    Reset();
    engine.answer = [&c](uint32_t id, uint64_t, uint64_t b, int32_t flag) -> int64_t {
      // Fills in the question's block and nothing else. With another flag the same id would be a
      // setting message, whose block belongs to the sender.
      if (id == 0xFF00100Bu && flag == 0) {
        auto* info = reinterpret_cast<LayerInfoRecord*>(static_cast<uintptr_t>(b));
        info->type = c.type;
        info->header = c.header;
      }
      return 0;
    };
    EXPECT_EQ(manager.HandleScriptCommand(c.id, Val(4), nullptr), 0u);
    EXPECT_EQ(log, c.sent) << c.type << " " << c.header;
    const auto lines = Lines();
    if (c.line.empty())
      EXPECT_TRUE(lines.empty());
    else
      ASSERT_EQ(lines, std::vector<std::u16string>{kPrefix + c.line});
  }
}

TEST_F(ScriptCommandsTest, ClearCanvasAndTintAreRecordedEvenWhenTheyFail) {
  // Fails the tint's message alone. The code comes back to the caller and the line is written all
  // the same, in contrast to the menu commands further down, which are not recorded when they
  // fail.
  engine.answer = [](uint32_t id, uint64_t, uint64_t, int32_t) -> int64_t {
    return id == 0xFF001122u ? 24 : 0;
  };
  EXPECT_EQ(manager.HandleScriptCommand(0xB2DFA1BAu, Val(0xFF000000), nullptr), 24u)
      << "the tint answers its message's result";
  uint32_t on = 1;
  // Without a panel state manager the clear-canvas mode cannot be set; the line stays.
  EXPECT_EQ(manager.HandleScriptCommand(0xB2DFA19Bu, &on, nullptr), 0u);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], kPrefix +
                          u"CID_StyleSetInterfaceTintWithCol\tParamType: Pixel\tValue: { "
                          u"0x0FF000000 }");
  EXPECT_EQ(lines[1], kPrefix + u"CID_SetClearCanvas\tParamType: flag\tValue: { true }");
}

TEST_F(ScriptCommandsTest, TheLayerPromptsOpenTheStringPromptWithTheirCustomItems) {
  gCMemFile strings;
  ASSERT_EQ(WriteStringRecord(&strings, 3000000290u, gCString(), gCString(u"Untitled")), 0u);
  ASSERT_EQ(app->GetStringTable().Load(&strings, 1), kStatusOk);
  // Answers the opacity question with 0.425, shown as a percentage in the prompt. The question for
  // a layer's name gets no text, so the second prompt falls back to the string loaded above.
  engine.answer = [](uint32_t id, uint64_t, uint64_t b, int32_t flag) -> int64_t {
    if (flag == 0 && id == 0xFF00100Eu)
      reinterpret_cast<LayerProp*>(static_cast<uintptr_t>(b))->number = 0.425f;
    return 0;
  };
  EXPECT_EQ(manager.HandleScriptCommand(0xB2DFA182u, Val(3), nullptr), 0u);
  ASSERT_EQ(manager.shown.size(), 1u);
  EXPECT_EQ(manager.shown[0].pane, 101000);
  EXPECT_EQ(manager.promptText, 3000000289u);
  EXPECT_EQ(manager.promptDefault, u"43") << "42.5 rounds away from zero";
  EXPECT_EQ(manager.promptNumeric, 0);
  // The two custom items tell the prompt's answer what it is for. The first holds 0xB2DFA064 as a
  // signed 32-bit number, -1293967260, so the expected value goes through int32_t before it is
  // widened; the second holds the layer's index.
  const std::vector<std::pair<uint32_t, int64_t>> opacityItems = {
      {0xB2DFA1EDu, static_cast<int32_t>(0xB2DFA064u)}, {0xB2DFA1E8u, 3}};
  EXPECT_EQ(manager.promptItems, opacityItems);
  // An empty name is shown as the unnamed layer's text.
  Reset();
  EXPECT_EQ(manager.HandleScriptCommand(0xB2DFA183u, Val(1), nullptr), 0u);
  ASSERT_EQ(manager.shown.size(), 1u);
  EXPECT_EQ(manager.promptText, 3000000288u);
  EXPECT_EQ(manager.promptDefault, u"Untitled");
  EXPECT_EQ(manager.promptNumeric, -1);
  const std::vector<std::pair<uint32_t, int64_t>> nameItems = {
      {0xB2DFA1EDu, static_cast<int32_t>(0xB2DFA065u)}, {0xB2DFA1E8u, 1}};
  EXPECT_EQ(manager.promptItems, nameItems);
  EXPECT_TRUE(Lines().empty()) << "the prompt's answer is recorded, not the prompt";
}

// ---- Playback ----

TEST_F(ScriptCommandsTest, PlaybackRunsACommandOnlyInTheFormItTakes) {
  using F = ScriptParamForm;
  const ScriptParameter kinds[] = {
      {F::kValue, 3, 0, 0},        // uint32, int32, Pixel, ToolID
      {F::kWordPointer, 1, 0, 0},  // flag
      {F::kRealPointer, 0, 0, 0.5f}, {F::kLayerTwoOp, 2, 1, 0},
      {F::kLayerProp, 2, 0, 1.0f},   {F::kNone, 0, 0, 0},  // an unknown kind
  };
  // Counts the pairs really tried, so the test cannot pass by skipping them all. 104 ids by 6
  // kinds are 624 pairs, and at most one kind an id is skipped, which leaves at least 520.
  int ran = 0;
  // Each id is tried with each form it does not take. A mismatch returns 0 and does nothing at
  // all: a number played into a command that expects an address would otherwise be read through as
  // a pointer.
  for (uint32_t id = 0xB2DFA171u; id <= 0xB2DFA1D8u; ++id) {
    const F form = CKV3UIManager::ScriptCommandForm(id);
    for (const ScriptParameter& p : kinds) {
      // The matching form runs the command (a line without a value for kNone).
      if (p.form == form && form != F::kNotFromLine) continue;
      Reset();
      EXPECT_EQ(manager.ExecuteScriptCommand(id, p), 0u) << Hex(id);
      EXPECT_TRUE(log.empty()) << Hex(id) << " form " << static_cast<int>(p.form);
      EXPECT_TRUE(manager.shown.empty()) << Hex(id);
      EXPECT_TRUE(Lines().empty()) << Hex(id);
      ++ran;
    }
  }
  EXPECT_GT(ran, 300);
  // The matching form runs the command and then redraws the main view.
  Reset();
  // The redraw is sent by playback and not by the command: called directly, the same id sends its
  // own message alone.
  EXPECT_EQ(manager.ExecuteScriptCommand(0xB2DFA177u, {F::kValue, 3, 0, 0}), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"E FF001011 3", "E FF001001 1"}));
  Reset();
  EXPECT_EQ(manager.ExecuteScriptCommand(0xB2DFA189u, {F::kLayerTwoOp, 2, 5, 0}), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"E FF001014 pair 2 5", "E FF001001 1"}));
  Reset();
  EXPECT_EQ(manager.ExecuteScriptCommand(0xB2DFA1D1u, {F::kWordPointer, 1, 0, 0}), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"E FF0011AE w1", "E FF001001 1"}));
  // The recorded opacity goes to the layer as it stands, clamped; no prompt opens.
  Reset();
  EXPECT_EQ(manager.ExecuteScriptCommand(0xB2DFA182u, {F::kLayerProp, 2, 0, 1.5f}), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"E FF00100E prop 2 1 0", "E FF001001 1"}));
  EXPECT_TRUE(manager.shown.empty());
  // The swatch display mode is never replayed.
  Reset();
  // Its form is the one that no line can supply, so a well-formed flag is refused too, although
  // the same command called directly does send its message.
  EXPECT_EQ(manager.ExecuteScriptCommand(0xB2DFA1B2u, {F::kWordPointer, 1, 0, 0}), 0u);
  EXPECT_TRUE(log.empty());
}

TEST_F(ScriptCommandsTest, RealsThatAreNoNumberAreRefusedBeforeAnyMessage) {
  using F = ScriptParamForm;
  const float bad[] = {std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity()};
  for (uint32_t id = 0xB2DFA171u; id <= 0xB2DFA1D7u; ++id) {
    const F form = CKV3UIManager::ScriptCommandForm(id);
    // Only these two forms carry a real, so the other commands have nothing to refuse.
    if (form != F::kRealPointer && form != F::kLayerProp) continue;
    for (float v : bad) {
      Reset();
      // This is where infinity stops, since the value reader accepts "1e99999". Playback and the
      // direct call each have to return 6, and the checks after both show that nothing was sent or
      // recorded on either way.
      EXPECT_EQ(manager.ExecuteScriptCommand(id, {form, 1, 0, v}), 6u) << Hex(id);
      float direct = v;
      LayerValueRecord record = Prop(1, v);
      // The command reads through this pointer by its own form, so a record command has to get a
      // whole record and not the address of a bare float.
      void* p = form == F::kRealPointer ? static_cast<void*>(&direct) : static_cast<void*>(&record);
      // The opacity command itself takes a layer index; only its replay carries the real.
      if (id != 0xB2DFA182u) {
        EXPECT_EQ(manager.HandleScriptCommand(id, p, nullptr), 6u) << Hex(id);
      }
      EXPECT_TRUE(log.empty()) << Hex(id);
      EXPECT_TRUE(Lines().empty()) << Hex(id);
    }
  }
}

TEST_F(ScriptCommandsTest, TheScriptPlayerReachesPlaybackThroughTheInstalledHost) {
  SetScriptInterfaceHost(&TheAppScriptInterfaceHost());
  ScriptInterfaceHost* host = GetScriptInterfaceHost();
  EXPECT_EQ(host->FindCommandByName(gCString(u"CID_DeleteSpecificLayer")), 0xB2DFA177u);
  EXPECT_EQ(host->FindCommandByName(gCString(u"No Such Command")), 0u);
  // Without a UI manager as the UI host nothing runs.
  SetUiHost(nullptr);
  // Returns 0, so the player goes on with the script as if the command had run. The empty log is
  // what shows that it did not.
  EXPECT_EQ(host->RunScriptCommand(0xB2DFA177u, {ScriptParamForm::kValue, 3, 0, 0}), 0u);
  EXPECT_TRUE(log.empty());
  SetUiHost(&manager);
  EXPECT_EQ(host->RunScriptCommand(0xB2DFA177u, {ScriptParamForm::kValue, 3, 0, 0}), 0u);
  EXPECT_EQ(log, (std::vector<std::string>{"E FF001011 3", "E FF001001 1"}));
  Reset();
  EXPECT_EQ(host->RunScriptCommand(0xB2DFA177u, {ScriptParamForm::kRealPointer, 3, 0, 1.0f}), 0u);
  EXPECT_TRUE(log.empty()) << "a value in another form runs nothing";
  // Both settings are global and the manager is a member of this fixture, so they are taken back
  // before it is destroyed; otherwise the next test would find a dead UI host.
  SetUiHost(nullptr);
  SetScriptInterfaceHost(nullptr);
}

TEST_F(ScriptCommandsTest, TheLayerCodesTransformCommandCarriesTheIndexAsItsValue) {
  SetUiHost(&manager);
  // The index travels as the number itself in a layer command's parameter and has to arrive at the
  // engine unchanged: 4 goes in and "E FF001020 4" comes out.
  EXPECT_EQ(TheAppLayerInterfaceCommands().HandleCommand(0xB2DFA173u, 4, nullptr), 0);
  SetUiHost(nullptr);
  std::vector<std::string> sent;
  for (const std::string& s : log)
    if (s != "E FF001138 1") sent.push_back(s);  // the pre-command notice
  EXPECT_EQ(sent, std::vector<std::string>{"E FF001020 4"});
}

// ---- The user commands ----

TEST_F(ScriptCommandsTest, LayerCommandsActOnTheMenusLayerAndEditCommandsOnTheCurrentOne) {
  FakeMenu menu;
  menu.layer = 3;
  manager.SetMenuEntries(&menu, nullptr);
  // The current layer is 5 while the menu's is 3, so each logged index shows which of the two a
  // command used.
  engine.answer = [](uint32_t id, uint64_t, uint64_t b, int32_t flag) -> int64_t {
    if (flag == 0 && id == 0xFF001004u) *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(b)) = 5;
    return 0;
  };
  struct Case {
    uint32_t command;
    std::vector<std::string> sent;
    std::u16string line;
  };
  // Delete uses the menu's 3; Cut, Copy, Clear and Reveal ask the engine and use 5. The two
  // neighbour commands select 4 and 2, one to either side of the menu's 3. The 2 sent for a new
  // group is a fixed value and not a neighbour: the next test gets the same 2 without a menu.
  // Select and Delete are recorded as their commands with an index, so playback does not depend on
  // a menu.
  const Case cases[] = {
      {0xB2DFA055u, {"E FF001011 3"}, u"CID_DeleteSpecificLayer\tParamType: uint32\tValue: { 3 }"},
      {0xB2DFA063u,
       {"E?FF001004 w5", "U FF00100D 5"},
       u"CID_RevealSpecificLayer\tParamType: uint32\tValue: { 5 }"},
      {0xB2DFA09Fu, {"E?FF001004 w5", "E FF00102E 5"}, u"Cut"},
      {0xB2DFA0A0u, {"E?FF001004 w5", "E FF00101E 5"}, u"Copy"},
      {0xB2DFA0A3u, {"E?FF001004 w5", "E FF00102F 5"}, u"Clear"},
      {0xB2DFA066u, {"E FF001004 w4"}, u"CID_SelectSpecificLayer\tParamType: uint32\tValue: { 4 }"},
      {0xB2DFA067u, {"E FF001004 w2"}, u"CID_SelectSpecificLayer\tParamType: uint32\tValue: { 2 }"},
      {0xB2DFA054u, {"E FF001010 -1"}, u"Add New Layer"},
      {0xB2DFA05Eu, {"E FF001016 0"}, u"Merge All Layers"},
      {0xB2DFA062u, {"E FF001010 2"}, u"Add Layer Group"},
      {0xB2DFA09Du, {"E FF000007 0"}, u"Undo"},
      {0xB2DFA0A1u, {"E FF00101F 0"}, u"Paste"},
      {0xB2DFA11Au, {"E FF001117 0"}, u"Select All"},
      {0xB2DFA050u, {"E FF0010B5 0"}, u"Remove All References"},
      {0xB2DFA05Bu, {"E FF001020 -1"}, u""},
  };
  for (const Case& c : cases) {
    Reset();
    // The dispatcher sends a notice before each command, filtered out below. Tests that call
    // HandleUserCommand directly do not get it and compare the whole log.
    EXPECT_EQ(manager.HandleCommand(c.command, nullptr, nullptr), 0u);
    std::vector<std::string> sent;
    for (const std::string& s : log)
      if (s != "E FF001138 1") sent.push_back(s);  // the pre-command notice
    EXPECT_EQ(sent, c.sent) << Hex(c.command);
    const auto lines = Lines();
    if (c.line.empty())
      EXPECT_TRUE(lines.empty()) << Hex(c.command);
    else
      EXPECT_EQ(lines, std::vector<std::u16string>{kPrefix + c.line}) << Hex(c.command);
  }
}

TEST_F(ScriptCommandsTest, CommandsThatReturnTheirResultAreNotRecordedWhenTheyFail) {
  struct Case {
    uint32_t command;
    uint32_t message;
    int64_t value;
    bool recordedOnSuccess;
  };
  const Case cases[] = {
      {0xB2DFA048u, 0xFF000009u, 0, false},  // File Print
      {0xB2DFA04Au, 0xFF0010C7u, 0, false},  // Clear Recent File list
      {0xB2DFA062u, 0xFF001010u, 2, true},   // Add Layer Group
  };
  for (const Case& c : cases) {
    // Each command is run once with success and once with the failure 13. The code has to come
    // back unchanged both times, and a line is expected just for the command that records, when it
    // succeeds.
    for (int64_t answer : {0, 13}) {
      Reset();
      engine.answer = [&c, answer](uint32_t id, uint64_t, uint64_t, int32_t) -> int64_t {
        return id == c.message ? answer : 0;
      };
      EXPECT_EQ(manager.HandleUserCommand(c.command, nullptr), static_cast<uint32_t>(answer));
      EXPECT_EQ(log,
                std::vector<std::string>{"E " + Hex(c.message) + " " + std::to_string(c.value)});
      EXPECT_EQ(Lines().size(), answer == 0 && c.recordedOnSuccess ? 1u : 0u) << Hex(c.command);
    }
  }
}

TEST_F(ScriptCommandsTest, NextAndPreviousLayerPassTheIndexOnBeyondTheEnds) {
  FakeMenu menu;
  manager.SetMenuEntries(&menu, nullptr);
  // The neighbour is worked out without a limit: 0 - 1 is sent as the word 4294967295 and 9 + 1 as
  // 10. Keeping to the existing layers is left to the receiver of the message.
  for (const auto& [layer, command, expected] :
       {std::tuple{0, 0xB2DFA067u, std::string("E FF001004 w4294967295")},
        std::tuple{9, 0xB2DFA066u, std::string("E FF001004 w10")}}) {
    Reset();
    menu.layer = layer;
    EXPECT_EQ(manager.HandleUserCommand(command, nullptr), 0u);
    EXPECT_EQ(log, std::vector<std::string>{expected});
  }
}

TEST_F(ScriptCommandsTest, ThePropertyTogglesTurnTheLayersValueOver) {
  FakeMenu menu;
  menu.layer = 2;
  manager.SetMenuEntries(&menu, nullptr);
  struct Case {
    uint32_t command;
    uint32_t query;
    float present;
    std::string sent;
  };
  // Any present value other than 0 counts as on, so 0.5 is turned to 0 and not to its complement.
  const Case cases[] = {
      {0xB2DFA068u, 0xFF00100Fu, 0.0f, "E FF00100F prop 2 1 0"},
      {0xB2DFA068u, 0xFF00100Fu, 1.0f, "E FF00100F prop 2 0 0"},
      {0xB2DFA069u, 0xFF001028u, 0.0f, "E FF001028 prop 2 1 0"},
      {0xB2DFA06Au, 0xFF00102Bu, 1.0f, "E FF00102B prop 2 0 0"},
      {0xB2DFA06Bu, 0xFF00102Au, 0.0f, "E FF00102A prop 2 1 0"},
      {0xB2DFA06Cu, 0xFF00102Cu, 0.5f, "E FF00102C prop 2 0 0"},
  };
  for (const Case& c : cases) {
    Reset();
    engine.answer = [&c](uint32_t id, uint64_t, uint64_t b, int32_t flag) -> int64_t {
      if (flag == 0 && id == c.query)
        reinterpret_cast<LayerProp*>(static_cast<uintptr_t>(b))->number = c.present;
      return 0;
    };
    EXPECT_EQ(manager.HandleUserCommand(c.command, nullptr), 0u);
    // At least two messages, not exactly two, since a command may send more after its change, as
    // the visibility one does with its redraw.
    ASSERT_GE(log.size(), 2u);
    // The first eleven characters are "E?", the eight digits of the id and a blank. What the
    // question carried is left out of the comparison.
    EXPECT_EQ(log[0].substr(0, 11), "E?" + Hex(c.query).substr(0, 8) + " ");
    EXPECT_EQ(log[1], c.sent) << Hex(c.command) << " " << c.present;
  }
}

TEST_F(ScriptCommandsTest, RedoLastFilterWithoutLayersSendsNoFilterAndIsRecorded) {
  // A current layer of -1 means there is none. The command then sends no filter yet returns 0, and
  // so it is recorded like any command that succeeded.
  engine.answer = [](uint32_t id, uint64_t, uint64_t b, int32_t flag) -> int64_t {
    if (flag == 0 && id == 0xFF001004u) *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(b)) = -1;
    return 0;
  };
  EXPECT_EQ(manager.HandleUserCommand(0xB2DFA123u, nullptr), 0u);
  EXPECT_EQ(log, std::vector<std::string>{"E?FF001004 w4294967295"});
  EXPECT_EQ(Lines(), std::vector<std::u16string>{kPrefix + u"Redo Last Filter"});
}

TEST_F(ScriptCommandsTest, AFailingFilterShowsItsCodeAndTheCommandFailure) {
  // The two answers reach the filter request: layer 2 and selection flag 1 come out as "filter 2
  // -1 1". The filter itself then fails with 9.
  engine.answer = [](uint32_t id, uint64_t, uint64_t b, int32_t flag) -> int64_t {
    if (flag == 0 && id == 0xFF001004u) *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(b)) = 2;
    if (flag == 0 && id == 0xFF00111Eu) *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(b)) = 1;
    return id == 0xFF0010D8u ? 9 : 0;
  };
  EXPECT_EQ(manager.HandleUserCommand(0xB2DFA123u, nullptr), 9u);
  EXPECT_EQ(log, (std::vector<std::string>{"E?FF001004 w2", "E?FF00111E w1",
                                           "E FF0010D8 filter 2 -1 1"}));
  EXPECT_EQ(boxes.Shown().size(), 1u) << "the filter's own code, shown at once";
  EXPECT_TRUE(Lines().empty()) << "a failed filter is not recorded";
  // Through the dispatcher the command's failure text follows.
  Reset();
  // The dispatcher returns 0 although the command failed, so its caller learns of the failure from
  // the boxes alone. Reset() emptied them, so both of the two come from this call: the filter's
  // own code and the command's failure text.
  EXPECT_EQ(manager.HandleCommand(0xB2DFA123u, nullptr, nullptr), 0u);
  EXPECT_EQ(boxes.Shown().size(), 2u);
}

}  // namespace scriptcmdtest

namespace scriptcmdtest {

// A recorded menu command without a parameter runs as the menu's choice; a line that gave it
// a value names something else and runs nothing.
TEST_F(ScriptCommandsTest, PlayedParameterlessCommandsRunAsChosenFromTheMenu) {
  // With no current layer the filter command stops after its first question, so that one log entry
  // is enough to show that it ran.
  engine.answer = [](uint32_t id, uint64_t, uint64_t b, int32_t flag) -> int64_t {
    if (flag == 0 && id == 0xFF001004u) *reinterpret_cast<int32_t*>(static_cast<uintptr_t>(b)) = -1;
    return 0;
  };
  // A default parameter has the form for "no value given", which is what a line without
  // "ParamType:" is played with. The command then takes the menu's way, and no redraw is added as
  // it is after the script commands.
  EXPECT_EQ(manager.ExecuteScriptCommand(0xB2DFA123u, ScriptParameter{}), 0u);
  EXPECT_EQ(log, std::vector<std::string>{"E?FF001004 w4294967295"});
  for (const ScriptParamForm form : {ScriptParamForm::kValue, ScriptParamForm::kWordPointer,
                                     ScriptParamForm::kRealPointer, ScriptParamForm::kLayerProp}) {
    Reset();
    EXPECT_EQ(manager.ExecuteScriptCommand(0xB2DFA123u, {form, 1, 0, 1.0f}), 0u);
    EXPECT_TRUE(log.empty()) << static_cast<int>(form);
  }
}

}  // namespace scriptcmdtest
