#pragma once
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/cells/PaintCellArithmetic.h"

namespace cellinterp {

// SamplePaintCellsBilinear of four cells that share one alpha above 0, the usual case inside paint:
// colour channels, surface value and metallic byte take their rounded steps side by side in
// 16-bit lanes (each step at most 255 x 255 + 127, so no lane overflows). Other cells, and
// builds without SSE2, take the general function.
inline void InterpolateOneAlpha(PaintCell* out, const PaintCell& c00, const PaintCell& c10,
                                const PaintCell& c01, const PaintCell& c11, uint32_t fx,
                                uint32_t fy) {
#if defined(__SSE2__)
  const uint32_t alpha = c00.colour >> 24;
  if (alpha == 0 || (c10.colour >> 24) != alpha || (c01.colour >> 24) != alpha ||
      (c11.colour >> 24) != alpha) {
    SamplePaintCellsBilinear(out, c00, c10, c01, c11, fx, fy);
    return;
  }
  fx = fx < 255u ? fx : 255u;
  fy = fy < 255u ? fy : 255u;
  const __m128i zero = _mm_setzero_si128();
  // Lanes: blue, green, red, alpha, the amount's two bytes (left out), surface value, metallic.
  const __m128i lanes = _mm_set_epi16(0xFF, 0xFE, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF);
  auto load = [&](const PaintCell& c) {
    return _mm_and_si128(
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&c)), zero), lanes);
  };
  // p moved toward q by f/256, rounded, the sign of the difference taken apart.
  auto toward = [](__m128i p, __m128i q, __m128i f) {
    const __m128i above = _mm_cmpgt_epi16(p, q);
    const __m128i d = _mm_sub_epi16(_mm_max_epi16(p, q), _mm_min_epi16(p, q));
    const __m128i step =
        _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d, f), _mm_set1_epi16(127)), 8);
    return _mm_add_epi16(p, _mm_sub_epi16(_mm_xor_si128(step, above), above));
  };
  const __m128i wx = _mm_set1_epi16(static_cast<int16_t>(fx));
  const __m128i wy = _mm_set1_epi16(static_cast<int16_t>(fy));
  const __m128i top = toward(load(c00), load(c10), wx);
  const __m128i bottom = toward(load(c01), load(c11), wx);
  const __m128i mixed = _mm_packus_epi16(toward(top, bottom, wy), zero);
  uint8_t bytes[8];
  _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), mixed);
  PaintCell result;
  std::memcpy(&result.colour, bytes, 4);
  // The amount's floored steps and the wet vote as the general function takes them.
  auto lerp = [](int32_t p, int32_t q, uint32_t f) {
    return p + (((q - p) * static_cast<int32_t>(f)) >> 8);
  };
  const int32_t a0 = lerp(c00.amount, c10.amount, fx), a1 = lerp(c01.amount, c11.amount, fx);
  result.amount = static_cast<uint16_t>(lerp(a0, a1, fy));
  const uint32_t wet = ((c00.surface & 1u) * (255 - fx) + (c10.surface & 1u) * fx) * (255 - fy) +
                       ((c01.surface & 1u) * (255 - fx) + (c11.surface & 1u) * fx) * fy;
  result.surface =
      static_cast<uint8_t>((bytes[6] & kPaintSurfaceMask) | (wet > 32768 ? kPaintCellWet : 0));
  result.metallic = bytes[7];
  *out = result;
#else
  SamplePaintCellsBilinear(out, c00, c10, c01, c11, fx, fy);
#endif
}

// A 2 x 2 block under several places: the places along a pickup edge fall several to a block,
// and what the interpolation works out of the cells alone (their lanes, the size and sign of
// each step across, the amounts' steps, the wet votes) is done once for all of them.
class OneAlphaBlock {
 public:
  void Set(const PaintCell& c00, const PaintCell& c10, const PaintCell& c01, const PaintCell& c11) {
    c_[0] = c00, c_[1] = c10, c_[2] = c01, c_[3] = c11;
#if defined(__SSE2__)
    const uint32_t alpha = c00.colour >> 24;
    oneAlpha_ = alpha != 0 && (c10.colour >> 24) == alpha && (c01.colour >> 24) == alpha &&
                (c11.colour >> 24) == alpha;
    if (!oneAlpha_) return;
    const __m128i zero = _mm_setzero_si128();
    const __m128i lanes = _mm_set_epi16(0xFF, 0xFE, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF);
    auto load = [&](const PaintCell& c) {
      return _mm_and_si128(
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&c)), zero), lanes);
    };
    top_ = load(c00), bottom_ = load(c01);
    const __m128i right = load(c10), rightBelow = load(c11);
    topDown_ = _mm_cmpgt_epi16(top_, right);
    topSize_ = _mm_sub_epi16(_mm_max_epi16(top_, right), _mm_min_epi16(top_, right));
    bottomDown_ = _mm_cmpgt_epi16(bottom_, rightBelow);
    bottomSize_ =
        _mm_sub_epi16(_mm_max_epi16(bottom_, rightBelow), _mm_min_epi16(bottom_, rightBelow));
    amountTop_ = c00.amount, amountTopStep_ = c10.amount - c00.amount;
    amountBottom_ = c01.amount, amountBottomStep_ = c11.amount - c01.amount;
    wetBits_ = (c00.surface & 1u) | (c10.surface & 1u) << 1 | (c01.surface & 1u) << 2 |
               (c11.surface & 1u) << 3;
#endif
  }

  // InterpolateOneAlpha of the block at fx, fy, both in 0..255.
  void At(PaintCell* out, uint32_t fx, uint32_t fy) const {
#if defined(__SSE2__)
    if (!oneAlpha_) {
      SamplePaintCellsBilinear(out, c_[0], c_[1], c_[2], c_[3], fx, fy);
      return;
    }
    auto step = [](__m128i size, __m128i down, __m128i f) {
      const __m128i m =
          _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(size, f), _mm_set1_epi16(127)), 8);
      return _mm_sub_epi16(_mm_xor_si128(m, down), down);
    };
    const __m128i wx = _mm_set1_epi16(static_cast<int16_t>(fx));
    const __m128i wy = _mm_set1_epi16(static_cast<int16_t>(fy));
    const __m128i t = _mm_add_epi16(top_, step(topSize_, topDown_, wx));
    const __m128i b = _mm_add_epi16(bottom_, step(bottomSize_, bottomDown_, wx));
    const __m128i down = _mm_cmpgt_epi16(t, b);
    const __m128i size = _mm_sub_epi16(_mm_max_epi16(t, b), _mm_min_epi16(t, b));
    const __m128i mixed =
        _mm_packus_epi16(_mm_add_epi16(t, step(size, down, wy)), _mm_setzero_si128());
    const auto ix = static_cast<int32_t>(fx), iy = static_cast<int32_t>(fy);
    const int32_t a0 = amountTop_ + ((amountTopStep_ * ix) >> 8);
    const int32_t a1 = amountBottom_ + ((amountBottomStep_ * ix) >> 8);
    const auto amount = static_cast<uint32_t>(a0 + (((a1 - a0) * iy) >> 8));
    // Four alike vote as one; only a block of mixed wetness weighs its votes.
    uint32_t wet = wetBits_ == 15u ? 1u : 0u;
    if (wetBits_ != 0u && wetBits_ != 15u) {
      const uint32_t vote =
          ((wetBits_ & 1u) * (255 - fx) + (wetBits_ >> 1 & 1u) * fx) * (255 - fy) +
          ((wetBits_ >> 2 & 1u) * (255 - fx) + (wetBits_ >> 3 & 1u) * fx) * fy;
      wet = vote > 32768 ? 1u : 0u;
    }
    // The amount's lanes were left out; the surface's steps can end odd, on the wet bit.
    uint64_t bits;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&bits), mixed);
    bits = (bits & ~(uint64_t{1} << 48)) | uint64_t{amount & 0xFFFFu} << 32 | uint64_t{wet} << 48;
    std::memcpy(out, &bits, sizeof *out);
#else
    SamplePaintCellsBilinear(out, c_[0], c_[1], c_[2], c_[3], fx, fy);
#endif
  }

 private:
  PaintCell c_[4];
#if defined(__SSE2__)
  bool oneAlpha_ = false;
  // The byte lanes of the left cells, the size and sign of the steps toward the right ones.
  __m128i top_, topSize_, topDown_, bottom_, bottomSize_, bottomDown_;
  int32_t amountTop_, amountTopStep_, amountBottom_, amountBottomStep_;
  uint32_t wetBits_;
#endif
};

}  // namespace cellinterp
