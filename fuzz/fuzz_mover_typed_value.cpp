// Reads arbitrary bytes as the text typed into the canvas mover's zoom or angle prompt (scripts
// and pastes put any text there) and turns it into the zoom and the rotation the mover sends. No
// input may crash or give a value that is not finite or lies outside its bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCString.h"
#include "ui/floating/mover/MoverValues.h"

namespace {

void WriteSeeds() {
  for (const char* text : {"150", "-30", "450", "12.5e1", "nan", "inf", "1e999", " +7x", ".5"}) {
    const std::string s(text);
    WriteFuzzSeed(std::string("mover-typed-") + std::to_string(s.size()),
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
  const double typed = ReadDecimalNumber(text);
  if (std::isnan(typed)) std::abort();
  const float zoom = TypedZoom(typed);
  const float turns = TypedTurns(typed);
  if (!(zoom >= 0.05f && zoom <= 8.0f) || !(turns >= 0.0f && turns <= 1.0f)) std::abort();
  if (ZoomPercent(zoom) < 5 || ZoomPercent(zoom) > 800) std::abort();
  const int32_t degrees = RotationDegrees(turns);
  if (degrees < 0 || degrees >= 360) std::abort();
  return 0;
}
