// SSE2 kernels for the hottest widget blend modes, four pixels at a time. Both builds (x86-64,
// and i386 with -msse2) have SSE2; elsewhere this file offers nothing and the portable loops do
// all the work. Plain over goes to its AVX2 build where the processor has it. Results equal the
// per-pixel functions bit for bit.
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/detail/BlendSpanKernels.h"

#if defined(__SSE2__)

#include <emmintrin.h>

#include "framework/image/ops/detail/BlendOps.h"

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

// The lane operations of the shared over kernel.
struct Sse2Lanes {
  using V = __m128i;
  static constexpr size_t kPixels = 4;
  static V Load(const uint32_t* p) { return ::Load(p); }
  static void Store(uint32_t* p, V v) { ::Store(p, v); }
  static V Splat(uint32_t x) { return _mm_set1_epi32(static_cast<int>(x)); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
  static V Shr16(V v, int n) { return _mm_srli_epi16(v, n); }
  static V Shl32(V v, int n) { return _mm_slli_epi32(v, n); }
  static V Shr32(V v, int n) { return _mm_srli_epi32(v, n); }
  static V ShrSigned32(V v, int n) { return _mm_srai_epi32(v, n); }
  // Each lane's low 16 bits copied into its high half.
  static V DuplicateLow16(V v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xA0), 0xA0); }
  // Each lane's low halves of a and b side by side, a's low.
  static V LowHalvesPaired(V a, V b) {
    return _mm_or_si128(_mm_and_si128(a, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(b, 16));
  }
  // Each lane's high halves of a and b side by side, a's low.
  static V HighHalvesPaired(V a, V b) {
    return _mm_or_si128(_mm_srli_epi32(a, 16), _mm_andnot_si128(_mm_set1_epi32(0xFFFF), b));
  }
  static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
  static V MulLo16(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V MulHiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
  static V MulAdd16(V a, V b) { return _mm_madd_epi16(a, b); }
  static V AddSatU8(V a, V b) { return _mm_adds_epu8(a, b); }
  static V SubSatU8(V a, V b) { return _mm_subs_epu8(a, b); }
  static V MinU8(V a, V b) { return _mm_min_epu8(a, b); }
  static V Eq8(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static V Eq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
  static V Select(V mask, V yes, V no) { return ::Select(mask, yes, no); }
  // One bit for each byte's top bit.
  static constexpr uint32_t kAllBits = 0xFFFFu;
  static uint32_t Bits(V mask) { return static_cast<uint32_t>(_mm_movemask_epi8(mask)); }
  // Bits 8..15 of b, g, r and a (each below 2^16) as bytes 0..3 of each lane.
  static V PackSecondBytes(V b, V g, V r, V a) {
    const V secondByte = _mm_set1_epi32(0xFF00);
    const V low = _mm_or_si128(_mm_srli_epi32(b, 8), _mm_and_si128(g, secondByte));
    const V high = _mm_or_si128(_mm_srli_epi32(r, 8), _mm_and_si128(a, secondByte));
    return _mm_or_si128(low, _mm_slli_epi32(high, 16));
  }
  // numerator / divisor in single precision, truncated.
  static V TruncatedQuotient(float numerator, V divisor) {
    return _mm_cvttps_epi32(_mm_div_ps(_mm_set1_ps(numerator), _mm_cvtepi32_ps(divisor)));
  }
};

}  // namespace

#include "framework/image/ops/detail/BlendOverKernel.h"

BlendVectorLevel BlendVectorLevelSupported() {
  return BlendAvx2Available() ? BlendVectorLevel::kAvx2 : BlendVectorLevel::kSse2;
}

size_t BlendSpanVectorAt(BlendVectorLevel level, BlendMode mode, uint32_t* destination,
                         const uint32_t* source, size_t n) {
  if (level == BlendVectorLevel::kPortable) return 0;
  switch (mode) {
    case BlendMode::kNormal:
      if (level == BlendVectorLevel::kAvx2 && BlendAvx2Available())
        return BlendOverAvx2(destination, source, n);
      return OverKernelPaired<Sse2Lanes>(destination, source, n);
    case BlendMode::kMultiply:
      return SeparableKernel<MultiplyLanes>(destination, source, n);
    case BlendMode::kScreen:
      return SeparableKernel<ScreenLanes>(destination, source, n);
    case BlendMode::kOverlay:
      return SeparableKernel<OverlayLanes>(destination, source, n);
    default:
      return 0;
  }
}

#else

BlendVectorLevel BlendVectorLevelSupported() { return BlendVectorLevel::kPortable; }

size_t BlendSpanVectorAt(BlendVectorLevel, BlendMode, uint32_t*, const uint32_t*, size_t) {
  return 0;
}

#endif

size_t BlendSpanVector(BlendMode mode, uint32_t* destination, const uint32_t* source, size_t n) {
  return BlendSpanVectorAt(BlendVectorLevelSupported(), mode, destination, source, n);
}
