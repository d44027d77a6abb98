// Reads arbitrary bytes as a light record, then lights a pixel with what was read and writes
// it back. No input may crash, hang, seek outside the record or reach an undefined conversion.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/widgets/classes/CLight.h"
#include "framework/widgets/classes/CShinyWidget.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

std::vector<uint8_t> Bytes(gCMemFile& file) {
  std::vector<uint8_t> out(static_cast<size_t>(file.GetLength()));
  (void)file.Rewind();
  (void)file.ReadBytes(out.data(), out.size());
  return out;
}

void WriteSeeds() {
  CLight light;
  gCMemFile plain;
  (void)light.Write(&plain);
  WriteFuzzSeed("default", Bytes(plain));
  const float direction[3] = {3.0f, -1.0f, 0.5f};
  (void)light.SetDirection(direction);
  light.SetColour(0x40FF8000u);
  (void)light.SetDiffuseStrength(1000.0f);
  (void)light.SetSharpness(0.9f);
  light.SetMetallic(0);
  gCMemFile strong;
  (void)light.Write(&strong);
  WriteFuzzSeed("strong", Bytes(strong));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetAmbientColour(0xFFFFFFFFu);
  (void)SetAmbientStrength(0.2f);
  gCMemFile stream;
  if (size > 0) (void)stream.WriteBytes(data, size);
  (void)stream.Rewind();
  CLight light;
  (void)light.Read(&stream);
  FreeDefaultLights();
  (void)DefaultLights().Add(light);
  CShinyWidget widget;
  (void)widget.CopyDefaultLights();
  for (int32_t g : {0, 1, -30000, 65535}) {
    (void)widget.ShadePixel(0x80C06040u, ShinySlopeNormal(g, -g));
  }
  gCMemFile again;
  if (light.Write(&again) == 0) {
    (void)again.Rewind();
    CLight back;
    (void)back.Read(&again);
  }
  FreeDefaultLights();
  return 0;
}
