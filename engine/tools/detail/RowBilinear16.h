#pragma once
// CImNav16::SampleBilinear for a kernel that samples a whole row of positions at one height:
// the row's part (which two image rows, the vertical fraction, whether the height is in reach)
// is worked out once, and the four reads are inline. The same value for every position.
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/image/CImNav.h"

class RowBilinear16 {
 public:
  // `nav` locked; `y` the height in 16.16.
  RowBilinear16(const CImNav16& nav, int32_t y)
      : width_(nav.GetWidth()), fy_(static_cast<uint32_t>(y >> 8) & 255u) {
    const int32_t iy = y >> 16, height = nav.GetHeight();
    reach_ = iy >= -1 && iy < height;
    top_ = iy >= 0 && iy < height ? nav.Row(iy) : nullptr;
    bottom_ = iy + 1 >= 0 && iy + 1 < height ? nav.Row(iy + 1) : nullptr;
  }

  // The sample at 16.16 position x of the row.
  uint32_t At(int32_t x) const {
    const int32_t ix = x >> 16;
    if (!reach_ || ix < -1 || ix >= width_) return 0;
    const uint32_t fx = static_cast<uint32_t>(x >> 8) & 255u;
    const bool left = ix >= 0, right = ix + 1 < width_;
    const uint32_t p00 = top_ && left ? top_[ix] : 0u, p10 = top_ && right ? top_[ix + 1] : 0u;
    const uint32_t p01 = bottom_ && left ? bottom_[ix] : 0u;
    const uint32_t p11 = bottom_ && right ? bottom_[ix + 1] : 0u;
    return LerpChannel(LerpChannel(p00, p10, fx), LerpChannel(p01, p11, fx), fy_);
  }

 private:
  int32_t width_;
  uint32_t fy_;
  bool reach_ = false;
  const uint16_t* top_ = nullptr;
  const uint16_t* bottom_ = nullptr;
};

// RowBilinear16's samples at one set of positions across for many heights: every image row's
// steps across are worked out once, and a row of samples is then one step down a position.
namespace bilinear16 {

#if defined(__SSE2__)
// LerpChannel on eight 16-bit lanes: the step (|b - a| f + 127) >> 8 from the product's high
// and low words, f < 256 keeping the high word below 256, so every part stays within 16 bits.
inline __m128i LerpLanes(__m128i a, __m128i b, __m128i f) {
  const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  const __m128i down = _mm_cmpgt_epi16(_mm_xor_si128(a, flip), _mm_xor_si128(b, flip));
  const __m128i size = _mm_sub_epi16(_mm_xor_si128(_mm_sub_epi16(b, a), down), down);
  const __m128i productLo = _mm_mullo_epi16(size, f), productHi = _mm_mulhi_epu16(size, f);
  const __m128i step = _mm_add_epi16(
      _mm_add_epi16(_mm_slli_epi16(productHi, 8), _mm_srli_epi16(productLo, 8)),
      _mm_srli_epi16(
          _mm_add_epi16(_mm_and_si128(productLo, _mm_set1_epi16(255)), _mm_set1_epi16(127)), 8));
  return _mm_add_epi16(a, _mm_sub_epi16(_mm_xor_si128(step, down), down));
}
#endif

// across[r * count + i]: row r of `nav` stepped across to 16.16 position x[i] (the sample's
// top pair, before the step down), 0 where the position is out of reach.
inline void StepAcross(const CImNav16& nav, const int64_t* x, int32_t count, uint16_t* across) {
  const int32_t width = nav.GetWidth(), height = nav.GetHeight();
  // Each row copied between two clear values on either side: a position's pair is then two
  // plain reads at its own place in the copy, and one out of reach reads the clear ones.
  constexpr int32_t kChunk = 256, kWidest = 1024;
  if (width > kWidest) {
    for (int32_t r = 0; r < height; ++r) {
      const uint16_t* row = nav.Row(r);
      uint16_t* out = across + static_cast<ptrdiff_t>(r) * count;
      for (int32_t i = 0; i < count; ++i) {
        const auto p = static_cast<int32_t>(x[i]);
        const int32_t ix = p >> 16;
        if (ix < -1 || ix >= width) {
          out[i] = 0;
          continue;
        }
        const uint32_t fx = static_cast<uint32_t>(p >> 8) & 255u;
        const uint32_t left = ix >= 0 ? row[ix] : 0u, right = ix + 1 < width ? row[ix + 1] : 0u;
        out[i] = static_cast<uint16_t>(LerpChannel(left, right, fx));
      }
    }
    return;
  }
  uint16_t padded[kWidest + 4] = {};
  for (int32_t first = 0; first < count; first += kChunk) {
    const int32_t n = count - first < kChunk ? count - first : kChunk;
    // The columns' places in the copy and fractions, the same for every row.
    int32_t at[kChunk];
    alignas(16) uint16_t fraction[kChunk];
    for (int32_t i = 0; i < n; ++i) {
      const auto p = static_cast<int32_t>(x[first + i]);
      const int32_t ix = p >> 16;
      const bool reach = ix >= -1 && ix < width;
      at[i] = reach ? ix + 2 : 0;
      fraction[i] = static_cast<uint16_t>(reach ? (static_cast<uint32_t>(p >> 8) & 255u) : 0u);
    }
    for (int32_t r = 0; r < height; ++r) {
      const uint16_t* row = nav.Row(r);
      for (int32_t k = 0; k < width; ++k) padded[k + 2] = row[k];
      uint16_t* out = across + static_cast<ptrdiff_t>(r) * count + first;
      int32_t i = 0;
#if defined(__SSE2__)
      for (; i + 8 <= n; i += 8) {
        const int32_t* c = at + i;
        const __m128i a =
            _mm_setr_epi16(static_cast<int16_t>(padded[c[0]]), static_cast<int16_t>(padded[c[1]]),
                           static_cast<int16_t>(padded[c[2]]), static_cast<int16_t>(padded[c[3]]),
                           static_cast<int16_t>(padded[c[4]]), static_cast<int16_t>(padded[c[5]]),
                           static_cast<int16_t>(padded[c[6]]), static_cast<int16_t>(padded[c[7]]));
        const __m128i b = _mm_setr_epi16(
            static_cast<int16_t>(padded[c[0] + 1]), static_cast<int16_t>(padded[c[1] + 1]),
            static_cast<int16_t>(padded[c[2] + 1]), static_cast<int16_t>(padded[c[3] + 1]),
            static_cast<int16_t>(padded[c[4] + 1]), static_cast<int16_t>(padded[c[5] + 1]),
            static_cast<int16_t>(padded[c[6] + 1]), static_cast<int16_t>(padded[c[7] + 1]));
        const __m128i f = _mm_load_si128(reinterpret_cast<const __m128i*>(fraction + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), LerpLanes(a, b, f));
      }
#endif
      for (; i < n; ++i)
        out[i] = static_cast<uint16_t>(LerpChannel(padded[at[i]], padded[at[i] + 1], fraction[i]));
    }
  }
}

// out[i] for i in [lo, hi): the sample at position i of StepAcross and 16.16 height y, from the
// `height` rows it filled.
inline void StepDown(const uint16_t* across, int32_t count, int32_t height, int32_t y, int32_t lo,
                     int32_t hi, uint16_t* out) {
  const int32_t iy = y >> 16;
  const uint32_t fy = static_cast<uint32_t>(y >> 8) & 255u;
  const uint16_t* top =
      iy >= 0 && iy < height ? across + static_cast<ptrdiff_t>(iy) * count : nullptr;
  const uint16_t* bottom =
      iy + 1 >= 0 && iy + 1 < height ? across + static_cast<ptrdiff_t>(iy + 1) * count : nullptr;
  int32_t i = lo;
  if (!top || !bottom) {
    // One row in reach at most: the other counts as 0.
    for (; i < hi; ++i)
      out[i] = static_cast<uint16_t>(LerpChannel(top ? top[i] : 0u, bottom ? bottom[i] : 0u, fy));
    return;
  }
#if defined(__SSE2__)
  const __m128i f = _mm_set1_epi16(static_cast<int16_t>(fy));
  for (; i + 8 <= hi; i += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), LerpLanes(a, b, f));
  }
#endif
  for (; i < hi; ++i) out[i] = static_cast<uint16_t>(LerpChannel(top[i], bottom[i], fy));
}

}  // namespace bilinear16
