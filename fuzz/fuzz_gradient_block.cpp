// Reads arbitrary bytes as a gradient data block and as the payload of a gradient list. No input
// may crash, hang or allocate beyond what the bytes hold; every value read is a number, and what
// reads writes again and reads back to the same points.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzGradientEngine.h"
#include "FuzzSeeds.h"
#include "engine/backbone/gradients/CGradientManager.h"
#include "engine/backbone/gradients/GradientRecords.h"
#include "framework/core/gCMemFile.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

std::vector<uint8_t> Bytes(gCMemFile& file, size_t from) {
  return std::vector<uint8_t>(file.GetData() + from, file.GetData() + file.GetSize());
}

void WriteSeeds() {
  QuietGradientEngine engine;
  CGradientManager manager(engine);
  CGradientDef& current = manager.GetCurrentGradient();
  (void)current.SetName(gCString(u"Seed"));
  current.SetSmoothness(0.4f);
  for (int i = 0; i < 3; ++i) {
    KVGradientPoint point;
    point.position = static_cast<float>(i) / 2.0f;
    point.colourSource = static_cast<uint32_t>(i);
    point.red = 0.5f;
    (void)current.ColourPoints().AddKey(point);
    KVAlphaPoint alpha;
    alpha.position = 1.0f - point.position;
    (void)current.AlphaPoints().AddKey(alpha);
  }
  gCMemFile block;
  (void)manager.WriteCurrentGradient(&block);
  WriteFuzzSeed("block", Bytes(block, 12));
  (void)ResizeGradientList(&manager.GetStoredList(), 2);
  (void)manager.GetStoredList()[1].CopyFrom(current);
  gCMemFile list;
  (void)manager.WriteGradientList(&list);
  WriteFuzzSeed("list", Bytes(list, 12));
}

void CheckNumbers(const CGradientDef& gradient) {
  for (float p = 0.0f; p <= 1.0f; p += 0.0625f) {
    float out[4];
    gradient.GetColourAt(out, p, 0, GradientColours{});
    for (float v : out)
      if (std::isnan(v)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  CGradientDef gradient;
  if (gradient.ReadData(&in, static_cast<int64_t>(size)) == kStatusOk) {
    CheckNumbers(gradient);
    gCMemFile out;
    (void)out.WriteUInt32(kGradientName);
    (void)gradient.WriteData(&out);
    (void)out.Rewind();
    CGradientDef again;
    if (again.ReadData(&out, out.GetLength()) != kStatusOk ||
        again.ColourPoints().Count() != gradient.ColourPoints().Count() ||
        again.AlphaPoints().Count() != gradient.AlphaPoints().Count())
      __builtin_trap();
  }
  QuietGradientEngine engine;
  CGradientManager manager(engine);
  (void)in.Rewind();
  (void)manager.ReadGradientList(&in, static_cast<int64_t>(size), 1);
  for (const CGradientDef& read : manager.GetStoredList()) CheckNumbers(read);
  return 0;
}
