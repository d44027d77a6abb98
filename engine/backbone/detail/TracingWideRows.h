#pragma once
// The row forms' inner loops in 256-bit registers, for processors that have them: the same
// sums, twice the pixels a step. Each draws whole groups of eight from `begin` and answers
// where it stopped; the 128-bit forms finish the rest. The turned rows' own are in
// TracingTurnedWide.h.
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

}  // namespace tracingdraw
