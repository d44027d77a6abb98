// Reads arbitrary bytes as the text typed into an XY measure's field (scripts and pastes put any
// text there) and turns it into pixels as the control does, in every unit at the bounds of the
// resolution. No input may crash, reach an undefined conversion or give a value that is not a
// finite real.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "framework/core/gCString.h"
#include "ui/controls/CKV4XYMeasure.h"

namespace {

void WriteSeeds() {
  for (const char* text : {"800", "25.4", "0.5", "1e30", "-3", "nan", " +7"}) {
    const std::string s(text);
    WriteFuzzSeed(std::string("typed-") + std::to_string(s.size()),
                  std::vector<uint8_t>(s.begin(), s.end()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  gCString text;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (text.AssignUtf8(bytes.c_str()) != kStatusOk) return 0;
  const float value = ReadTypedReal(text);
  if (!std::isfinite(value)) std::abort();
  for (uint32_t unit = 0; unit <= 4; ++unit) {
    for (const float resolution : {10.0f, 72.0f, 6000.0f}) {
      const int32_t pixels = UnitsToPixels(value, resolution, unit);
      const float back = PixelsToUnits(pixels, resolution, unit);
      if (!std::isfinite(back)) std::abort();
    }
  }
  return 0;
}
