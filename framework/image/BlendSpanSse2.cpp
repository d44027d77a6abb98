// SSE2 kernels for the hottest widget blend modes, four pixels at a time in 16-bit lanes. Both
// builds (x86-64, and i386 with -msse2) have SSE2; elsewhere this file offers nothing and the
// portable loops do all the work. Results equal the per-pixel functions bit for bit.
#include "framework/image/BlendSpanKernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "framework/image/BlendOps.h"

namespace {

inline __m128i Load(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Each pixel's alpha lane copied into its four lanes.
inline __m128i BroadcastAlpha(__m128i lanes) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(lanes, 0xFF), 0xFF);
}

inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Channel targets in 16-bit lanes (s and d are 0..255; every product stays below 65536).
struct MultiplyLanes {
  static __m128i T(__m128i s, __m128i d) { return _mm_srli_epi16(_mm_mullo_epi16(s, d), 8); }
};
struct ScreenLanes {
  static __m128i T(__m128i s, __m128i d) {
    const __m128i full = _mm_set1_epi16(255);
    const __m128i product = _mm_mullo_epi16(_mm_sub_epi16(full, s), _mm_sub_epi16(full, d));
    return _mm_sub_epi16(full, _mm_srli_epi16(product, 8));
  }
};
struct OverlayLanes {
  static __m128i T(__m128i s, __m128i d) {
    const __m128i full = _mm_set1_epi16(255);
    const __m128i low = _mm_srli_epi16(_mm_mullo_epi16(_mm_add_epi16(s, _mm_set1_epi16(1)), d), 7);
    const __m128i product =
        _mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(256), s), _mm_sub_epi16(full, d));
    const __m128i high = _mm_sub_epi16(full, _mm_srli_epi16(product, 7));
    return Select(_mm_cmplt_epi16(d, _mm_set1_epi16(128)), low, high);
  }
};

// d + floor((t - d) * a / 256), or t where a is 255: the high half of 2(t - d) x 128a.
inline __m128i MixLanes(__m128i t, __m128i d, __m128i a) {
  const __m128i moved = _mm_add_epi16(
      d, _mm_mulhi_epi16(_mm_slli_epi16(_mm_sub_epi16(t, d), 1), _mm_slli_epi16(a, 7)));
  return Select(_mm_cmpeq_epi16(a, _mm_set1_epi16(255)), t, moved);
}

template <typename Op>
size_t SeparableKernel(uint32_t* dst, const uint32_t* src, size_t n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const size_t blocks = n & ~static_cast<size_t>(3);
  for (size_t i = 0; i < blocks; i += 4) {
    const __m128i s = Load(src + i);
    const __m128i d = Load(dst + i);
    const __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
    const __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
    const __m128i rl = MixLanes(Op::T(sl, dl), dl, BroadcastAlpha(sl));
    const __m128i rh = MixLanes(Op::T(sh, dh), dh, BroadcastAlpha(sh));
    const __m128i colour = _mm_packus_epi16(rl, rh);
    Store(dst + i, Select(alphaMask, d, colour));
  }
  return blocks;
}

// Per pair of alphas (source a, destination b) of the over operator with both partial: the
// weights already multiplied by the reciprocal, U = wb * k for the base and V = at * k for the
// top. A channel is then floor((base * U + top * V) / 2^24), exactly: with U and V split at bit
// 12 into (Uh, Ul) and (Vh, Vl), two multiply-adds give base * Uh + top * Vh and
// base * Ul + top * Vl, and the sum (high << 12) + low never passes 32 bits. Stored as
// Ul, Vl, Uh, Vh in 16-bit words from the lowest address.
struct OverWeightTable {
  // Filled in place: the table is too large to build on a stack and copy.
  OverWeightTable() {
    for (uint32_t a = 0; a < 256; ++a) {
      for (uint32_t b = 0; b < 256; ++b) {
        const uint64_t at = a * 257u, ab = b * 257u;
        const uint64_t ao = 65535u - (((65535u - ab) * (65535u - at)) >> 16);
        const uint64_t wb = ((65535u - at) * ab) >> 16;
        const uint64_t k = 16843009u / ao;
        // Pairs that never reach the partial path may hold anything; keep them in range.
        const uint64_t u = (wb * k) & 0x1FFFFFFu, v = (at * k) & 0x1FFFFFFu;
        weights[a << 8 | b] = (u & 0xFFFu) | (v & 0xFFFu) << 16 | (u >> 12) << 32 | (v >> 12) << 48;
      }
    }
  }
  uint64_t weights[65536];
};

const uint64_t* OverWeights() {
  static const OverWeightTable table;
  return table.weights;
}

// One pixel's colour channels, base and top interleaved as 16-bit pairs, weighted by its table
// entry: floor((base * U + top * V) / 2^24) in each 32-bit lane.
inline __m128i OverPartialPixel(__m128i pairs, const uint64_t* entry) {
  const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(entry));
  const __m128i low = _mm_madd_epi16(pairs, _mm_shuffle_epi32(w, 0x00));
  const __m128i high = _mm_madd_epi16(pairs, _mm_shuffle_epi32(w, 0x55));
  return _mm_srli_epi32(_mm_add_epi32(_mm_slli_epi32(high, 12), low), 24);
}

// Four pixels of the opaque-base over: each channel of d moves towards s by
// floor((|s - d| * w + 127) / 256) with w = floor(a * 0x40807F / 2^22), which is a + (a >> 7)
// for every 8-bit alpha. Distances and steps stay bytes; only the product is widened.
inline __m128i OverOpaquePixels(__m128i s, __m128i d, __m128i a32) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i w32 = _mm_add_epi32(a32, _mm_srli_epi32(a32, 7));
  const __m128i w2 = _mm_or_si128(w32, _mm_slli_epi32(w32, 8));
  const __m128i w = _mm_or_si128(w2, _mm_slli_epi32(w2, 16));
  const __m128i up = _mm_subs_epu8(s, d);
  const __m128i falling = _mm_cmpeq_epi8(up, zero);  // s <= d
  const __m128i distance = _mm_or_si128(up, _mm_subs_epu8(d, s));
  const __m128i round = _mm_set1_epi16(127);
  const __m128i stepL = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(distance, zero), _mm_unpacklo_epi8(w, zero)),
                    round),
      8);
  const __m128i stepH = _mm_srli_epi16(
      _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(distance, zero), _mm_unpackhi_epi8(w, zero)),
                    round),
      8);
  const __m128i step = _mm_packus_epi16(stepL, stepH);
  return _mm_subs_epu8(_mm_adds_epu8(d, _mm_andnot_si128(falling, step)),
                       _mm_and_si128(falling, step));
}

// floor(ao / 256) of four pixels, placed in their alpha bytes.
inline __m128i OverAlphaBytes(__m128i a32, __m128i b32) {
  const __m128i ab = _mm_packs_epi32(a32, b32);  // a0..a3, b0..b3
  const __m128i wide = _mm_or_si128(_mm_slli_epi16(ab, 8), ab);
  const __m128i full = _mm_set1_epi16(-1);
  const __m128i inverse = _mm_xor_si128(wide, full);
  // ~ao = (~ab * ~at) >> 16 in lanes 0..3.
  const __m128i notAo = _mm_mulhi_epu16(inverse, _mm_unpackhi_epi64(inverse, inverse));
  const __m128i ao = _mm_xor_si128(notAo, full);
  return _mm_slli_epi32(_mm_unpacklo_epi16(_mm_srli_epi16(ao, 8), _mm_setzero_si128()), 24);
}

size_t OverKernel(uint32_t* dst, const uint32_t* src, size_t n) {
  const uint64_t* weights = OverWeights();
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaByte = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i full = _mm_set1_epi32(255);
  alignas(16) uint32_t index[4];
  const size_t blocks = n & ~static_cast<size_t>(3);
  for (size_t i = 0; i < blocks; i += 4) {
    const __m128i s = Load(src + i);
    const __m128i d = Load(dst + i);
    const __m128i a32 = _mm_srli_epi32(s, 24);
    const __m128i b32 = _mm_srli_epi32(d, 24);
    const __m128i clear = _mm_cmpeq_epi32(a32, zero);
    const __m128i topWins = _mm_or_si128(_mm_cmpeq_epi32(a32, full), _mm_cmpeq_epi32(b32, zero));
    const __m128i opaqueBase = _mm_cmpeq_epi32(b32, full);
    const int settled = _mm_movemask_epi8(_mm_or_si128(clear, topWins));
    if (settled == 0xFFFF) {
      Store(dst + i, Select(clear, d, s));
      continue;
    }
    const int opaque = _mm_movemask_epi8(opaqueBase);
    __m128i over = zero;
    // The base is opaque there, so the result's alpha byte is 255 too.
    if (opaque != 0) over = _mm_or_si128(alphaByte, OverOpaquePixels(s, d, a32));
    if ((opaque | settled) != 0xFFFF) {
      const __m128i sl = _mm_unpacklo_epi8(s, zero), sh = _mm_unpackhi_epi8(s, zero);
      const __m128i dl = _mm_unpacklo_epi8(d, zero), dh = _mm_unpackhi_epi8(d, zero);
      Store(index, _mm_or_si128(_mm_slli_epi32(a32, 8), b32));
      const __m128i p0 = OverPartialPixel(_mm_unpacklo_epi16(dl, sl), weights + index[0]);
      const __m128i p1 = OverPartialPixel(_mm_unpackhi_epi16(dl, sl), weights + index[1]);
      const __m128i p2 = OverPartialPixel(_mm_unpacklo_epi16(dh, sh), weights + index[2]);
      const __m128i p3 = OverPartialPixel(_mm_unpackhi_epi16(dh, sh), weights + index[3]);
      const __m128i colour = _mm_packus_epi16(_mm_packs_epi32(p0, p1), _mm_packs_epi32(p2, p3));
      const __m128i alpha = OverAlphaBytes(a32, b32);
      // Equal colours only take the combined alpha.
      const __m128i sameColour =
          _mm_cmpeq_epi32(_mm_andnot_si128(alphaByte, _mm_xor_si128(s, d)), zero);
      const __m128i partial =
          _mm_or_si128(alpha, _mm_andnot_si128(alphaByte, Select(sameColour, d, colour)));
      over = Select(opaqueBase, over, partial);
    }
    if (settled != 0) over = Select(clear, d, Select(topWins, s, over));
    Store(dst + i, over);
  }
  return blocks;
}

}  // namespace

size_t BlendSpanVector(uint32_t mode, uint32_t* destination, const uint32_t* source, size_t n) {
  switch (mode) {
    case 0:
      return OverKernel(destination, source, n);
    case 5:
      return SeparableKernel<MultiplyLanes>(destination, source, n);
    case 7:
      return SeparableKernel<ScreenLanes>(destination, source, n);
    case 19:
      return SeparableKernel<OverlayLanes>(destination, source, n);
    default:
      return 0;
  }
}

#else

size_t BlendSpanVector(uint32_t, uint32_t*, const uint32_t*, size_t) { return 0; }

#endif
