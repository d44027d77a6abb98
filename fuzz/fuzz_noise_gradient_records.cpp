// The noise settings record, the gradient record and a gradient resource's points from
// arbitrary bytes (the first byte picks the reader), then whatever was read is used: the
// gradient rendered and sampled, the generator evaluated and the record written and read back.
// No input may crash, hang, seek backwards without end or allocate beyond what it holds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/image/ops/CGradient.h"
#include "framework/image/ops/CNoise.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

std::vector<uint8_t> Seed(uint8_t selector, gCMemFile& stream) {
  std::vector<uint8_t> out{selector};
  out.insert(out.end(), stream.GetData(), stream.GetData() + stream.GetSize());
  return out;
}

void WriteSeeds() {
  CNoise noise;
  noise.SetType(21);
  noise.SetBlendMode(9);
  noise.Gradient().AddStop(0x80FF0000u, 0.25f);
  gCMemFile record;
  (void)noise.Write(&record);
  WriteFuzzSeed("noise", Seed(0, record));
  CGradient gradient(0xFF102030u, 0xFFFFFFFFu);
  gradient.AddStop(0xFF00FF00u, 0.5f);
  gradient.SetCurve(1);
  gCMemFile own;
  (void)gradient.Write(&own);
  WriteFuzzSeed("gradient", Seed(1, own));
  gCMemFile points;
  (void)points.WriteInt32(2);
  (void)points.WriteInt32(static_cast<int32_t>(0xFFFF0000u));
  (void)points.WriteFloat(0.3f);
  (void)points.WriteInt32(static_cast<int32_t>(0xFF0000FFu));
  (void)points.WriteFloat(1.0f);
  WriteFuzzSeed("points", Seed(2, points));
}

void Use(CGradient& gradient) {
  uint32_t colour = 0;
  for (int32_t range : {0, 1, 100, 2047, 2048, 100000}) {
    for (int32_t position : {-1, 0, range / 3, range, range + 1})
      gradient.GetColour(&colour, position, range);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  HeadlessMessageBoxes().Clear();  // reported failures pile up otherwise
  SetNoiseSeedWords(0, 0);
  gCMemFile stream;
  if (size > 1) (void)stream.WriteBytes(data + 1, size - 1);
  (void)stream.Rewind();
  switch (data[0] % 3) {
    case 0: {
      CNoise noise;
      (void)noise.Read(&stream);
      if (NoiseGenerator g = noise.Generator()) g(noise.GetPanX(), noise.GetPanY());
      if (NoiseGenerator g = noise.SecondGenerator()) g(noise.GetScaleX(), noise.GetAngle());
      if (NoiseCombineFunction f = noise.Combine()) {
        uint16_t d = 1234;
        f(&d, 4321, 40000);
      }
      Use(noise.Gradient());
      gCMemFile again;
      if (noise.Write(&again) == 0) {
        (void)again.Rewind();
        CNoise back;
        (void)back.Read(&again);
      }
      break;
    }
    case 1: {
      CGradient gradient(0xFF000000u, 0xFFFFFFFFu);
      (void)gradient.ReadFromStream(&stream);
      Use(gradient);
      gradient.SetMode(1);
      Use(gradient);
      break;
    }
    default: {
      CGradient gradient(0xFF000000u, 0xFFFFFFFFu);
      (void)gradient.Read(&stream);
      gradient.SetCurve(-1);
      Use(gradient);
      break;
    }
  }
  return 0;
}
