// Reads arbitrary bytes as a gradient file and tests them as one. No input may crash, hang or
// allocate beyond what the bytes hold, and the file test always leaves the stream rewound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "engine/backbone/gradients/GradientFile.h"
#include "framework/core/gCMemFile.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

void WriteSeeds() {
  CGradientDef gradient;
  (void)gradient.SetName(gCString(u"Seed"));
  KVGradientPoint point;
  point.position = 0.25f;
  (void)gradient.ColourPoints().AddKey(point);
  KVAlphaPoint alpha;
  alpha.alpha = 0.5f;
  (void)gradient.AlphaPoints().AddKey(alpha);
  gCMemFile file;
  (void)WriteGradientFile(gradient, &file, GradientColours{});
  WriteFuzzSeed("file", std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (fuzzimage::SetUpCodecs(), WriteSeeds(), true);
  (void)seeded;
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  CGradientDef gradient;
  (void)ReadGradientFile(&gradient, &in);
  (void)in.Seek(size / 2);
  (void)IsGradientFile(&in);
  if (in.Tell() != 0) __builtin_trap();
  return 0;
}
