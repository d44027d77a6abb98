#pragma once
// The row forms' inner loops in 256-bit registers, for processors that have them: the same
// sums, twice the pixels a step. Each draws whole groups of eight from `begin` and answers
// where it stopped; the 128-bit forms finish the rest.
#include <cstdint>

namespace tracingdraw {

// Whether the wide forms run: the processor has them and tests have not turned them off.
bool WideLanes();
// Tests turn the wide forms off to reach the 128-bit ones on any processor.
void AllowWideLanes(bool allowed);

// Views washed towards white by the strength (0..256).
int32_t WhiteRunWide(uint32_t strength, uint32_t* out, int32_t begin, int32_t end);
// Two blended rows mixed down by fy, laid over the views as opaque samples.
int32_t OverBlendedRowsWide(uint32_t strength, const uint32_t* top, const uint32_t* bottom,
                            uint32_t fy, uint32_t* out, int32_t begin, int32_t end);
// One image row blended across: column i reads row[left[i]] and row[right[i]] at fx[i];
// `all` keeps the AND of every pixel read.
int32_t BlendAcrossWide(const int32_t* left, const int32_t* right, const uint16_t* fx,
                        const uint32_t* row, uint32_t* blended, int32_t begin, int32_t end,
                        uint32_t* all);

// Turned quads laid over the views while every pixel of a group of eight is opaque: pixel k
// blends pixels[at[4k]], pixels[at[4k + 1]] (across, by fx[k]) over pixels[at[4k + 2]],
// pixels[at[4k + 3]] (by fy[k]). Stops at the first group with some alpha below opaque.
int32_t OverOpaqueQuadsWide(uint32_t strength, const uint32_t* pixels, const int64_t* at,
                            const uint16_t* fx, const uint16_t* fy, uint32_t* out, int32_t begin,
                            int32_t end);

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
  // Roughly where a view row further down reads from a pixel's position, so that its image
  // rows are fetched while this row is drawn; 16.16, and readAhead false to fetch nothing.
  int32_t nextRowX = 0, nextRowY = 0;
  bool readAhead = false;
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
int32_t TurnedGroupsWide(uint32_t strength, const TurnedSource& source, TurnedLanes& lanes,
                         uint32_t* out, int32_t begin, int32_t end);

}  // namespace tracingdraw
