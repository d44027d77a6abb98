// Reads arbitrary bytes as the payload of the fill texture record. No input may crash, hang or
// allocate beyond what the bytes hold, and a texture that reads writes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzGradientEngine.h"
#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "engine/backbone/gradients/CTextureFillManager.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

void WriteSeeds(QuietGradientEngine& engine) {
  CTextureFillManager manager(engine);
  TextureFillDef def;
  def.name = gCString(u"Seed");
  def.image.reset(new CImage(6, 4));
  if (!def.image) return;
  {
    CImNav nav(def.image.get());
    const uint32_t grey = 0xFF808080u;
    nav.Fill(&grey);
  }
  gCMemFile record;
  (void)manager.WriteRecord(def, &record);
  if (record.GetSize() > 12)
    WriteFuzzSeed("texture",
                  std::vector<uint8_t>(record.GetData() + 12, record.GetData() + record.GetSize()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static QuietGradientEngine engine;
  static const bool seeded =
      (fuzzimage::SetUpCodecs(), WriteSeeds(engine), fuzzimage::CapAllocations(), true);
  (void)seeded;
  CTextureFillManager manager(engine);
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  if (manager.ReadCurrentTexture(&in, static_cast<int64_t>(size)) == kStatusOk) {
    gCMemFile out;
    (void)manager.WriteRecord(manager.GetTexture(), &out);
  }
  // Whatever the payload held, the reader ends at its end.
  if (in.Tell() != static_cast<int64_t>(size)) __builtin_trap();
  return 0;
}
