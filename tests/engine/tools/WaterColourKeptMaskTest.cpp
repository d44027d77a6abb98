// The watercolour's mask kept from the dab before against every mask blurred afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ToolStrokeScripts.h"
#include "WaterColourProbe.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/WaterColour.h"

namespace {

struct Dab {
  float x, y, pressure, setting;
};

// The layer's hash after `dabs`, over wet paint everywhere (where rings repeat as the head
// moves), wet paint in patches, or dry paper.
uint64_t PaintDabs(const std::vector<Dab>& dabs, int32_t wetness, bool flat, bool keep) {
  tooltest::ToolFakes fakes;
  toolbench::ToolBench bench(320, 240);
  bench.SetGrain(64, 9, 150);
  uint64_t seed = 17;
  if (wetness > 0)
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 320; ++x) {
        const uint32_t r = watertest::NextRandom(&seed);
        const bool wet = wetness == 2 || (x / 11 + y / 9) % 3 != 0;
        bench.PutCell(x, y,
                      PaintCell{0x80000000u | (r & 0xFFFFFFu), static_cast<uint16_t>(r),
                                static_cast<uint8_t>(wet ? 1u : 0u), static_cast<uint8_t>(r >> 8)});
      }
  watertest::WaterColourProbe tool;
  (void)tool.SetProperty(kPropFlatWash, flat ? 1.0f : 0.0f);
  if (!keep) tool.BlurEveryMask();
  uint32_t step = 0;
  for (const Dab& d : dabs) {
    tool.FixSize(d.setting);
    tool.Place(d.x, d.y, step, d.pressure);
    if (step++ == 0) tool.Refill(bench);
    EXPECT_EQ(tool.LayOne(bench), kStatusHandled);
  }
  return bench.Hash();
}

}  // namespace

// Heads stepped whole cells (the rings repeat), stepped by fractions, near the canvas's edges
// (clamped rectangles), with the blur changed by the pressure alone and the rings or the head
// by the size alone between dabs of the same place, one to one and scaled, flat and not.
TEST(WaterColourKeptMask, KeptMaskKeepsTheDabs) {
  const float small = 27.0f / 117.0f, mid = 61.0f / 117.0f, large = 1.0f;
  std::vector<Dab> whole, fractions, edges, pressures, sizes;
  for (int32_t k = 0; k < 14; ++k) {
    const auto f = static_cast<float>(k);
    whole.push_back({40.0f + 16.0f * f, 60.0f, 1.0f, small});
    fractions.push_back({30.3f + 13.7f * f, 50.6f + 9.1f * f, 1.0f, mid});
    edges.push_back({2.0f + 23.0f * f, 3.0f, 1.0f, small});
    edges.push_back({318.0f, 2.0f + 17.0f * f, 1.0f, mid});
    edges.push_back({290.0f + 3.0f * f, 120.0f, 1.0f, mid});
    pressures.push_back(
        {100.0f + 4.0f * f, 100.0f, 0.2f + 0.4f * static_cast<float>(k % 3), small});
    // Sizes a third of a cell apart keep the head's rectangle and change the rings.
    const float sizeSteps[3] = {0.0f, 0.35f / 117.0f, 2.0f / 117.0f};
    sizes.push_back(
        {120.0f + 2.0f * static_cast<float>(k / 3), 110.0f, 1.0f, small + sizeSteps[k % 3]});
  }
  for (int32_t k = 0; k < 14; ++k)
    whole.push_back({40.0f + 16.0f * static_cast<float>(k), 150.0f, 1.0f, large});
  // Past the largest pressure's size: a rectangle more than twice the head's side.
  for (int32_t k = 0; k < 8; ++k)
    whole.push_back({120.0f + 16.0f * static_cast<float>(k), 120.0f, 1.0f, 2.2f});
  const struct {
    const char* name;
    const std::vector<Dab>* dabs;
    int32_t wetness;
    bool flat;
  } cases[] = {
      {"whole steps, wet", &whole, 2, false},   {"whole steps, patches", &whole, 1, false},
      {"whole steps, dry", &whole, 0, false},   {"whole steps, flat", &whole, 2, true},
      {"fractions, wet", &fractions, 2, false}, {"fractions, patches", &fractions, 1, false},
      {"edges, wet", &edges, 2, false},         {"pressures, wet", &pressures, 2, false},
      {"sizes, wet", &sizes, 2, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PaintDabs(*c.dabs, c.wetness, c.flat, true),
              PaintDabs(*c.dabs, c.wetness, c.flat, false))
        << c.name;
}
