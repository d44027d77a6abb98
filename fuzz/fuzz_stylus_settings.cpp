// Reads arbitrary bytes as a stylus settings file of the stylus control pane: records walked to
// the end, the stylus-states ones applied. No input may crash, hang, read past the end or
// allocate beyond what the bytes can hold; the states it leaves must write and read back alike.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "app/StylusSettingsFile.h"
#include "engine/backbone/core/StylusStates.h"
#include "framework/core/gCMemFile.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

class SettingsEngine final : public StylusStateEngine {
 public:
  uint32_t CurrentToolId() override { return 4901; }
  gCStatus WriteToolSettings(gCStream& out) override { return out.WriteUInt32(7); }
  gCStatus ReadToolSettings(gCStream&) override { return kStatusOk; }
  void GetColourState(ColourState* out) override { *out = ColourState(); }
  gCString ToolPresetName(uint32_t) override { return gCString(u"Round"); }
  uint64_t Sender() override { return 0; }
  uint32_t SendToEngine(uint32_t, uint64_t, uint64_t) override { return 0; }
  uint32_t SendToUI(uint32_t, uint64_t, uint64_t) override { return 0; }
};

std::vector<uint8_t> Bytes(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

void WriteSeeds() {
  SettingsEngine engine;
  gCMemFile file;
  for (auto keys : {std::vector<uint64_t>{0x802, 0x804}, std::vector<uint64_t>{0x902}}) {
    CStylusStateManager states(engine);
    for (uint64_t key : keys) (void)states.SwitchStylusState(key);
    (void)ExportStylusStates(states, file);
  }
  const std::vector<uint8_t> two = Bytes(file);
  WriteFuzzSeed("two-records", two);
  // A foreign record in front, as a later program may write.
  std::vector<uint8_t> foreign = {0x99, 0x49, 0x00, 0xFF, 4, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4};
  foreign.insert(foreign.end(), two.begin(), two.end());
  WriteFuzzSeed("foreign-first", foreign);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  SettingsEngine engine;
  CStylusStateManager states(engine);
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  gCStatus refused = kStatusOk;
  const int32_t applied = ReadStylusSettingsFile(states, in, &refused);
  if (applied < 0 || in.Tell() > in.GetLength()) __builtin_trap();
  // What was read writes out and reads back to as many states.
  gCMemFile out;
  (void)ExportStylusStates(states, out);
  (void)out.Rewind();
  CStylusStateManager again(engine);
  gCStatus againRefused = kStatusOk;
  (void)ReadStylusSettingsFile(again, out, &againRefused);
  if (states.States().Count() > 0 &&
      (againRefused != kStatusOk || again.States().Count() != states.States().Count()))
    __builtin_trap();
  return 0;
}
