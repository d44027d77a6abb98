// Feeds recorded commands to playback as a script file someone sends could: random ids, forms
// and values through ExecuteScriptCommand, and random value texts through the command lines'
// reader, whose result is then played. No input may crash or make the handler read through a
// value; the engine here reads every pointer its messages carry, so AddressSanitizer sees one.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSeeds.h"
#include "app/CKV3UIManager.h"
#include "app/ScriptCommandLines.h"
#include "engine/backbone/core/EngineMembers.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"

namespace {

// The messages whose second argument is a pointer, with the bytes the receiver reads.
struct PointerMessage {
  uint32_t id;
  // At most 16, the size of the buffer that HandleMessage copies into; a larger entry would
  // overrun it.
  size_t bytes;
};
constexpr PointerMessage kPointerMessages[] = {
    {0xFF000025u, 4}, {0xFF001067u, 4}, {0xFF00002Eu, 4},  {0xFF00107Au, 4},  {0xFF00116Du, 4},
    {0xFF0011B0u, 4}, {0xFF001004u, 4}, {0xFF0010C1u, 4},  {0xFF001134u, 4},  {0xFF00002Au, 4},
    {0xFF00002Du, 4}, {0xFF001122u, 4}, {0xFF001077u, 4},  {0xFF001078u, 4},  {0xFF0010A1u, 4},
    {0xFF00116Au, 4}, {0xFF00116Cu, 4}, {0xFF00116Fu, 4},  {0xFF0011AEu, 4},  {0xFF0011B1u, 4},
    {0xFF0011B2u, 4}, {0xFF0011AFu, 4}, {0xFF0011B3u, 4},  {0xFF00100Eu, 8},  {0xFF00100Fu, 8},
    {0xFF00101Bu, 8}, {0xFF00101Cu, 8}, {0xFF001022u, 8},  {0xFF001028u, 8},  {0xFF00102Au, 8},
    {0xFF00102Bu, 8}, {0xFF00102Cu, 8}, {0xFF001013u, 16}, {0xFF001014u, 16}, {0xFF001015u, 16},
    {0xFF001072u, 8}, {0xFF00110Fu, 4}, {0xFF001110u, 4},
};

class ReadingTarget final : public gCCmdTarget {
 public:
  // Looks the id up in kPointerMessages and, on a match, copies that many bytes from the address
  // in b. An id missing from the table is answered without touching b, so a new pointer message
  // needs an entry here to be checked.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    (void)a;
    (void)flag;
    for (const PointerMessage& m : kPointerMessages) {
      // A null second argument counts as no pointer and is not read.
      if (m.id != id || b == 0) continue;
      unsigned char copy[16];
      std::memcpy(copy, reinterpret_cast<const void*>(static_cast<uintptr_t>(b)), m.bytes);
      sum += copy[0];
    }
    return 0;
  }
  unsigned sum = 0;
};

// Keeps its output in a memory stream that it owns, so the pointer from GetOutputStream is valid
// only as long as this object.
class FuzzScript final : public EngineScriptManager {
 public:
  uint32_t GetState() override { return 1; }
  gCString CommandEventPrefix() override { return gCString(u"Wait: 0\tEvType: Command"); }
  gCStream* GetOutputStream() override { return &out; }
  gCMemFile out;
};

// Panels and error messages do nothing here, and recording goes to the manager's own script.
class FuzzManager final : public CKV3UIManager {
 public:
  gCStatus ShowPanelWithParameter(PaneId, uint64_t, gCCmdTarget*, uint32_t, uint64_t) override {
    return 0;
  }
  void ShowErrorMessage(gCStatus, const gCString&) override {}
  FuzzScript script;

 protected:
  EngineScriptManager* ScriptRecorder() override { return &script; }
};

// Little-endian whatever the host's byte order: 71 A1 DF B2 gives 0xB2DFA171. The caller must have
// checked that four bytes are there.
uint32_t Word(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void PutWord(std::vector<uint8_t>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

constexpr uint32_t kFirst = 0xB2DFA171u;
// A count, not the last offset: raw % kSpan ends at 0x67, and 0xB2DFA171 + 0x67 is 0xB2DFA1D8.
constexpr uint32_t kSpan = 0x68u;  // to 0xB2DFA1D8

// A played command: mode 0, id offset, form, value, second, real bits.
std::vector<uint8_t> PlayedSeed(uint32_t id, ScriptParamForm form, uint32_t value, uint32_t second,
                                float real) {
  // The fields start at bytes 0, 1, 5, 6, 10 and 14 and make 18 bytes, the least the played branch
  // accepts. Change this layout and that branch together.
  std::vector<uint8_t> seed{0};
  // The offset survives the reader's modulo: 0xB2DFA177 is stored as 6 and comes back as kFirst +
  // 6.
  PutWord(&seed, id - kFirst);
  seed.push_back(static_cast<uint8_t>(form));
  PutWord(&seed, value);
  PutWord(&seed, second);
  uint32_t bits = 0;
  std::memcpy(&bits, &real, sizeof bits);
  PutWord(&seed, bits);
  return seed;
}
// A value text: mode 1, kind, id offset, then the text our writers make.
std::vector<uint8_t> TextSeed(ScriptValueKind kind, uint32_t id, const gCString& text) {
  // One byte holds the id offset because kSpan is below 256.
  std::vector<uint8_t> seed{1, static_cast<uint8_t>(kind), static_cast<uint8_t>(id - kFirst)};
  // Keeps the low byte of each unit, which the reader widens again, so only units below 0x100
  // survive the trip.
  for (int64_t i = 0; i < text.GetLength(); ++i)
    seed.push_back(static_cast<uint8_t>(text.Text()[i]));
  return seed;
}

void WriteSeeds() {
  using F = ScriptParamForm;
  WriteFuzzSeed("delete", PlayedSeed(0xB2DFA177u, F::kValue, 3, 0, 0));
  WriteFuzzSeed("size", PlayedSeed(0xB2DFA18Fu, F::kRealPointer, 0, 0, 12.5f));
  WriteFuzzSeed("move", PlayedSeed(0xB2DFA189u, F::kLayerTwoOp, 2, 5, 0));
  WriteFuzzSeed("visible", PlayedSeed(0xB2DFA184u, F::kLayerProp, 1, 0, 1.0f));
  WriteFuzzSeed("grid", PlayedSeed(0xB2DFA1D1u, F::kWordPointer, 1, 0, 0));
  // The id of the "size" seed, but with a plain number where that one carries a real.
  WriteFuzzSeed("mismatch", PlayedSeed(0xB2DFA18Fu, F::kValue, 0x1234, 0, 0));
  WriteFuzzSeed("t-uint", TextSeed(ScriptValueKind::kUInt32, 0xB2DFA177u, ScriptUIntText(4)));
  WriteFuzzSeed("t-int", TextSeed(ScriptValueKind::kInt32, 0xB2DFA1A5u, ScriptIntText(-1)));
  WriteFuzzSeed("t-real", TextSeed(ScriptValueKind::kReal, 0xB2DFA190u, ScriptRealText(1.7f)));
  WriteFuzzSeed("t-pixel",
                TextSeed(ScriptValueKind::kPixel, 0xB2DFA193u, ScriptPixelText(0xFF336699u)));
  WriteFuzzSeed("t-flag", TextSeed(ScriptValueKind::kFlag, 0xB2DFA194u, ScriptFlagText(1)));
  WriteFuzzSeed("t-twoop",
                TextSeed(ScriptValueKind::kLayerTwoOp, 0xB2DFA187u, ScriptTwoOpText(3, 2)));
  WriteFuzzSeed("t-prop",
                TextSeed(ScriptValueKind::kLayerProp, 0xB2DFA18Au, ScriptPropText(4, 0.75f)));
  WriteFuzzSeed("t-tool", TextSeed(ScriptValueKind::kToolId, 0xB2DFA18Eu,
                                   ScriptUIntText(4903).Concat(gCString(u" (Pencil)"))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static gCHeadlessMessageBoxes boxes;
  static ReadingTarget engine;
  static ReadingTarget ui;
  // Runs once, on the first input, and the commas fix the order from left to right. The targets
  // are registered by address, so they are static and outlive each run.
  static const bool ready = (SetMessageBoxHost(&boxes), SetEngineCommandTarget(&engine),
                             SetUICommandTarget(&ui), WriteSeeds(), true);
  (void)ready;
  if (size < 3) return 0;
  // A fresh manager for each input, so recorded output does not pile up from one to the next.
  FuzzManager manager;
  if (data[0] % 2 == 0) {
    if (size < 18) return 0;
    // Mostly the script range; now and then any id at all.
    const uint32_t raw = Word(data + 1);
    // Raw words from 0xF0000000 up pass unchanged, which lets the ids of kPointerMessages through;
    // others are folded into the range, as 0x70 becomes kFirst + 8.
    const uint32_t id = raw >= 0xF0000000u ? raw : kFirst + raw % kSpan;
    ScriptParameter p;
    p.form = static_cast<ScriptParamForm>(data[5] % 7);
    p.value = Word(data + 6);
    p.second = Word(data + 10);
    const uint32_t bits = Word(data + 14);
    // Copies the bits unconverted, so NaN and infinities reach the command too.
    std::memcpy(&p.real, &bits, sizeof p.real);
    (void)manager.ExecuteScriptCommand(id, p);
  } else {
    const auto kind = static_cast<ScriptValueKind>(data[1] % 9);
    const uint32_t id = kFirst + data[2] % kSpan;
    std::u16string text;
    // With exactly three bytes of input the text is empty and is still handed to the reader.
    for (size_t i = 3; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
    ScriptParameter p;
    if (ReadScriptValue(kind, gCString(text.c_str()), &p) == kStatusOk)
      (void)manager.ExecuteScriptCommand(id, p);
  }
  // The message box host is shared by all inputs, so it is cleared before the next one.
  boxes.Clear();
  return 0;
}
