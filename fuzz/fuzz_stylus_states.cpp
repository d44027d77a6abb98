// Reads arbitrary bytes as the payload of the stylus states record and as a stylus panel file.
// No input may crash, hang or allocate beyond what the bytes can hold; whatever reads must write
// again and read back to the same number of states.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/backbone/core/StylusStates.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

class QuietEngine final : public StylusStateEngine {
 public:
  uint32_t CurrentToolId() override { return 0; }
  gCStatus WriteToolSettings(gCStream&) override { return kStatusOk; }
  gCStatus ReadToolSettings(gCStream&) override { return kStatusOk; }
  void GetColourState(ColourState* out) override { *out = ColourState(); }
  gCString ToolPresetName(uint32_t) override { return gCString(); }
  uint64_t Sender() override { return 0; }
  uint32_t SendToEngine(uint32_t, uint64_t, uint64_t) override { return 0; }
  uint32_t SendToUI(uint32_t, uint64_t, uint64_t) override { return 0; }
};

std::vector<uint8_t> Bytes(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

void WriteSeeds() {
  QuietEngine engine;
  CStylusStateManager states(engine);
  states.SetSwitch(0);
  for (uint64_t key : {uint64_t{0x700000802}, uint64_t{0x900000902}}) {
    CStylusState* state = states.States().Append();
    if (!state) return;
    state->key = key;
    state->toolId = 4901;
    state->name = gCString(u"Pen");
    state->preset = gCString(u"Round");
    (void)state->Settings().WriteUInt32(0xFF004001u);
    (void)state->Settings().WriteUInt64(4);
    (void)state->Settings().WriteFloat(0.5f);
    state->colours.metallic = 0.25f;
  }
  gCMemFile file;
  (void)states.WriteStylusStates(file);
  std::vector<uint8_t> whole = Bytes(file);
  WriteFuzzSeed("panel-file", whole);
  if (whole.size() > 12)
    WriteFuzzSeed("payload", std::vector<uint8_t>(whole.begin() + 12, whole.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  QuietEngine engine;
  CStylusStateManager states(engine);
  states.SetSwitch(0);
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  if (states.ReadStylusStates(in, 1) == 0) {
    gCMemFile out;
    (void)states.WriteStylusStates(out);
    CStylusStateManager again(engine);
    if (out.GetSize() > 12) {
      (void)out.Seek(12);
      if (again.ReadStylusStates(out, 0) != 0 ||
          again.States().Count() != states.States().Count()) {
        __builtin_trap();
      }
    }
  }
  (void)in.Rewind();
  (void)ImportStylusStates(states, in);
  return 0;
}
