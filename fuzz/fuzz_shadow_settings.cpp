// Takes arbitrary bytes as the shadow record an owner hands the shadow edit pane (a sticker's
// shadow read from a file may hold anything): the pane's copy must come out inside its ranges,
// with finite values, whatever the fields held, and the slider fractions from it inside 0..1.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzSeeds.h"
#include "ui/panes/CKV3ShadowEditPane.h"

namespace {

// Fields in order, little-endian, as the record's owners exchange them.
std::vector<uint8_t> Record(uint32_t enabled, uint32_t colour, float opacity, float size, int32_t x,
                            int32_t y) {
  std::vector<uint8_t> out;
  const auto put = [&out](const void* value) {
    uint32_t word = 0;
    std::memcpy(&word, value, 4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(word >> (8 * i)));
  };
  put(&enabled);
  put(&colour);
  put(&opacity);
  put(&size);
  put(&x);
  put(&y);
  return out;
}

uint32_t Word(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteFuzzSeed("shadow-default", Record(1, 0xFF000000u, 0.625f, 4.0f, 2, 2));
  WriteFuzzSeed("shadow-far", Record(0, 0x80FF0000u, 2.0f, 80.0f, 120, -70));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint8_t bytes[24] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);
  shadow_edit::ShadowSettings given;
  uint32_t words[6];
  for (int i = 0; i < 6; ++i) words[i] = Word(bytes + 4 * i);
  given.enabled = words[0];
  given.colour = words[1];
  std::memcpy(&given.opacity, &words[2], 4);
  std::memcpy(&given.size, &words[3], 4);
  std::memcpy(&given.offsetX, &words[4], 4);
  std::memcpy(&given.offsetY, &words[5], 4);
  const shadow_edit::ShadowSettings copy = shadow_edit::Sanitised(given);
  const float fractions[4] = {shadow_edit::FractionOfSize(copy.size), copy.opacity,
                              shadow_edit::FractionOfOffset(copy.offsetX),
                              shadow_edit::FractionOfOffset(copy.offsetY)};
  for (float f : fractions)
    if (!std::isfinite(f) || f < 0.0f || f > 1.0f) std::abort();
  if (copy.enabled != given.enabled || (copy.colour >> 24) != 0xFFu ||
      (copy.colour & 0xFFFFFFu) != (given.colour & 0xFFFFFFu))
    std::abort();
  // The fractions lead back to the same settings.
  if (shadow_edit::OffsetFromFraction(fractions[2]) != copy.offsetX ||
      shadow_edit::OffsetFromFraction(fractions[3]) != copy.offsetY)
    std::abort();
  return 0;
}
