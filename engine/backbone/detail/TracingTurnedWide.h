#pragma once
// The turned row form's groups of eight in wide registers: AVX2, and AVX-512 with byte and
// word lanes where the processor has it. The sums are those of the 128-bit form.
#include <cstdint>

namespace tracingdraw {

// Eight neighbouring pixels of a turned row: each one's 16.16 image position and the 16 bits
// below it, so that stepping on stays exact in 32-bit lanes. Positions fit 31 bits.
struct TurnedLanes {
  alignas(32) int32_t x[8];
  alignas(32) int32_t xLow[8];
  alignas(32) int32_t y[8];
  alignas(32) int32_t yLow[8];
  // Eight pixels on: the position's step and the bits below it (0..65535).
  int32_t stepX = 0, stepXLow = 0;
  int32_t stepY = 0, stepYLow = 0;
  // Tiling: positions wrap at the image side x 65536; 0 for a plain image.
  int32_t spanX = 0, spanY = 0;
  // Roughly where a view row further down reads, as an offset in pixels from a pixel's top
  // left image pixel, so that its image rows are fetched while this row is drawn; 0 to fetch
  // nothing.
  int32_t aheadAt = 0;
  // From a view pixel to the one below it, fetched ahead likewise; 0 for none.
  intptr_t viewBelow = 0;

  // The lanes eight pixels on.
  void Advance();
};

// The image a turned row reads: w x h pixels, rows `stride` apart, where every pixel's offset
// fits 31 bits.
struct TurnedSource {
  const uint32_t* pixels;
  int32_t stride;
  int32_t w;
  int32_t h;
};

// Turned groups of eight laid over the views from `begin` while each group is wholly opaque
// quads, or (a plain image) wholly beyond the image's border and so only washed towards
// white. Answers where it stopped, the lanes at that group.
// Runs only where WideLanes() answers true.
int32_t TurnedGroupsWide(uint32_t strength, const TurnedSource& source, TurnedLanes& lanes,
                         uint32_t* out, int32_t begin, int32_t end);

// Whether the 512-bit form runs where the 256-bit one would: the processor has it and tests
// have not turned it off.
bool WidestLanes();
void AllowWidestLanes(bool allowed);

}  // namespace tracingdraw
