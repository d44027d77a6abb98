#pragma once
#include <cstddef>
#include <cstdint>

class CImageBase;
class CImNav;
class CImNav16;
class CImNavBase;

// An in-place blur of planes of 16-bit values approximating a Gaussian of a radius: one weighted
// three-tap pass at a distance of 2^k and binomial passes at half that distance down to 1,
// along every row and then along every column. Planes: a 16-bit image, one 16-bit half of every
// pixel of a 32-bit image (half 0 the low bits, any other the high bits; the other half never
// changes), or both halves of every pixel, each on its own.
//
// Each operation returns 1 when it has done its work (also when the radius is too small to do
// anything) and 0 on failure: a radius that is not a number, a navigator that is not locked, or
// no memory for the call's job list. Large planes run in bands on the worker pool; the bands
// give the same pixels as one piece. Radii past 2^31 blur as 2^31 does, every line at full
// weight.
uint32_t BlurImage16(CImageBase* image, float radius);
uint32_t BlurImage32(CImageBase* image, float radius, uint32_t half);
uint32_t BlurPixels16(CImNav16* nav, float radius);
uint32_t BlurPixels32(CImNav* nav, float radius, uint32_t half);
uint32_t BlurPixels32Pair(CImNav* nav, float radius);

// The passes of a radius: p = log2(r) + 1 (a radius below 1 first becomes 0.5 r + 0.5), the
// step 2^trunc(p) and the weight of the first pass, fraction(p) scaled to 65536. False for a
// radius below 0.000001 (nothing to do) or one that is not a number.
struct BlurPasses {
  float p = 0.0f;
  uint64_t step = 1;
  uint32_t weight = 0;
};
bool BlurPassesForRadius(float radius, BlurPasses* passes);
// The step and weight again from p alone, as every band job recomputes them.
BlurPasses BlurPassesFromP(float p);

// The line filters, one per layout and direction, in their plain form: n values, one every
// `pitch` elements for columns. Rows round their binomial passes (+2), columns truncate.
void BlurLine16(uint16_t* v, int32_t n, uint64_t step, uint32_t weight);
void BlurColumn16(uint16_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight);
void BlurColumns16x4(uint16_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight);
void BlurLineLow(uint32_t* v, int32_t n, uint64_t step, uint32_t weight);
void BlurColumnLow(uint32_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight);
void BlurColumnsLow4(uint32_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight);
void BlurLineHigh(uint32_t* v, int32_t n, uint64_t step, uint32_t weight);
void BlurColumnHigh(uint32_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight);
void BlurColumnsHigh4(uint32_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight);
void BlurLinePair(uint32_t* v, int32_t n, uint64_t step, uint32_t weight);
void BlurColumnPair(uint32_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight);
void BlurColumnsPair4(uint32_t* v, int32_t n, ptrdiff_t pitch, uint64_t step, uint32_t weight);

// One band of a banded blur: rows (direction 1) or columns (direction 0) first .. first +
// count - 1 of the navigator's plane, filtered with the passes of p.
struct BlurBandRecord {
  CImNavBase* nav = nullptr;
  uint32_t first = 0;
  int32_t count = 0;
  float p = 0.0f;
  uint32_t direction = 1;
};
uint32_t BlurBandJob16(void* record, uint64_t unused);
uint32_t BlurBandJobLow(void* record, uint64_t unused);
uint32_t BlurBandJobHigh(void* record, uint64_t unused);
uint32_t BlurBandJobPair(void* record, uint64_t unused);
