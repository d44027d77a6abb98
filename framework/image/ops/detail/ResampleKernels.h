#pragma once
#include <cstdint>

// Row kernels behind the 32-bit bilinear and box resamplers. Each has a plain reference form
// beside the fast one; the two give the same bytes (the tests hold them to it).
namespace resample_kernels {

// out[i] = per-channel Lerp(a[i], b[i], f).
void LerpRows(uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t f);
void LerpRowsReference(uint32_t* out, const uint32_t* a, const uint32_t* b, int32_t n, uint32_t f);

// out[i] = per-channel Lerp(row[column[i]], row[column[i] + 1], fraction[i]).
void LerpColumns(uint32_t* out, const uint32_t* row, const int32_t* column, const uint8_t* fraction,
                 int32_t n);
void LerpColumnsReference(uint32_t* out, const uint32_t* row, const int32_t* column,
                          const uint8_t* fraction, int32_t n);

// Sets sums[4 i .. 4 i + 3] (blue, green, red, alpha) to the channel totals of the pixels in
// columns edge[i] .. edge[i + 1] - 1 of the rows rows[0 .. rowCount - 1], for i = 0 .. n - 1.
void BoxSums(uint32_t* sums, const uint32_t* const* rows, int32_t rowCount, const int32_t* edge,
             int32_t n);
void BoxSumsReference(uint32_t* sums, const uint32_t* const* rows, int32_t rowCount,
                      const int32_t* edge, int32_t n);

// floor(v / n) for 0 <= v <= 255 n, through a multiplier: exact while 255 n^2 < 2^32.
inline constexpr uint32_t kMaxReciprocalBox = 4104;
inline uint64_t Reciprocal(uint32_t n) { return 0x100000000ull / n + 1; }
inline uint32_t DivideBy(uint32_t v, uint64_t reciprocal) {
  return static_cast<uint32_t>((v * reciprocal) >> 32);
}

}  // namespace resample_kernels
