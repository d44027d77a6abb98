#pragma once
#include <cstdint>

#include "engine/layers/render/CKV3Renderer.h"
#include "engine/layers/render/LightCache.h"

class CImNav8;

// What lighting one display row reads. The rows above and below stand in for themselves
// where the canvas ends (the caller passes the row itself there).
struct LightRowInput {
  const CKV3Renderer* renderer = nullptr;
  const CImNav8* lightMap = nullptr;
  const int32_t* heights[3] = {};  // paint heights of rows y - 1, y, y + 1
  // Grain heights of the same rows; null where a row's heights hold its grain already.
  const int32_t* grain[3] = {};
  const uint32_t* surface = nullptr;  // the row's surface words
  int32_t width = 0;            // the canvas's: its first and last column are their own neighbours
  int64_t kx = 0;               // the canvas's curvature across
  int64_t ty = 0;               // the curvature term of the row, (y - height / 2) x ky
  uint32_t* glowRow = nullptr;  // the glow image's row y / 2; null takes no sparkles
  int32_t glowWidth = 0;
  bool* sparkled = nullptr;  // set where a pixel may have sparkled into the glow row
  // The heights of the three rows over the columns read, grain included, are small enough
  // for the height differences to be taken in 32 bits: paint and grain heights at most 2^28
  // in size each (see HeightsAreNarrow).
  bool narrow = false;
  // Columns after which the row's grain repeats (0: not known). Where the paint is even as
  // well, a pixel lights as the one this far before it.
  int32_t period = 0;
  // The row's colours and surface words are one value each over x0 .. x1, and the paint
  // heights of each of the three rows one value over all columns: the inputs repeat with the
  // grain period, so a stretch a period on needs no compare.
  bool even = false;
  // The row's colours x0 .. x1 are not written yet: each is flatColour. A row lit pixel by
  // pixel then reads them from a short run instead of filling the row it overwrites.
  bool flat = false;
  uint32_t flatColour = 0;
};

// Whether every one of the n heights is at most 2^28 in size.
bool HeightsAreNarrow(const int32_t* heights, int32_t n);
// Grain heights added into n paint heights, for a row the lighting then reads without its
// grain (null grain in LightRowInput). The paint heights must be narrow: grain is under 2^24.
void AddGrain(int32_t* heights, const int32_t* grain, int32_t n);
// HeightsAreNarrow of the paint heights, and where they are, AddGrain, in one pass; heights
// that are not narrow are left as they were.
bool AddGrainIfNarrow(int32_t* heights, const int32_t* grain, int32_t n);

// The row columns x0 .. x1 of `row` replaced by their lit colours: the slope of paint and
// grain heights (curvature included) gives each pixel its normal, lit with the surface word's
// shine and metallic value; fully shiny, fully metallic paint sparkles into the glow row.
// LightRowPlain does it pixel by pixel; LightRow gives the same pixels faster, lighting alike
// neighbours once and taking remembered slopes from `cache` (null: none).
// The normals of n slope pairs as the row's lanes light them, eight at a time, the rest one by
// one; each must be ComputeBumpNormal's.
void LaneNormals(const int32_t* gx, const int32_t* gy, int32_t n, FVector3* out);
// n colours lit with their diffuse and specular sums (at least 0, under 2^22 and 2^20) as the
// row's lanes light them, `lanes` (8 or 16) at a time, the rest one by one; each must be
// ShadeColourWithSums' without a light map. False, with nothing written, where the processor
// has no such lanes.
bool LaneLitChannels(int32_t lanes, const uint32_t* colours, const int32_t* diffuse,
                     const int32_t* spec, int32_t n, uint32_t* out);

void LightRowPlain(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row);
void LightRow(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row, LightCache* cache);
