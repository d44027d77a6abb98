// 256-bit forms of the row loops, compiled for AVX2 alone and entered only when the processor
// reports it; everywhere else WideLanes() answers false and the 128-bit forms run.
#include "engine/backbone/detail/TracingWideRows.h"

#include <atomic>

#include "engine/backbone/detail/TracingCompose.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#include <immintrin.h>
#define KV_TRACING_WIDE 1
#endif

namespace tracingdraw {
namespace {

std::atomic<bool> gWideAllowed{true};

#if defined(KV_TRACING_WIDE)
#define KV_WIDE [[gnu::target("avx2")]]
#define KV_WIDE_INLINE [[gnu::always_inline, gnu::target("avx2")]] inline

bool ProcessorHasWideLanes() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// MixLanesOneProduct in sixteen lanes.
KV_WIDE_INLINE __m256i Mix(__m256i p, __m256i q, __m256i weight) {
  const __m256i sum = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_slli_epi16(p, 8), _mm256_mullo_epi16(_mm256_sub_epi16(q, p), weight)),
      _mm256_set1_epi16(127));
  return _mm256_srli_epi16(_mm256_sub_epi16(sum, _mm256_cmpgt_epi16(p, q)), 8);
}

// OverOpaqueOneProduct in sixteen lanes.
KV_WIDE_INLINE __m256i OverOpaque(__m256i c, __m256i view, __m256i strength) {
  const __m256i k255 = _mm256_set1_epi16(255);
  const __m256i inverse = _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(k255, c),
                                          _mm256_set1_epi16(static_cast<int16_t>(kOpaqueWeight))),
                       _mm256_set1_epi16(127)),
      8);
  return Mix(view, _mm256_sub_epi16(k255, inverse), strength);
}

KV_WIDE_INLINE __m256i KeepAlpha(__m256i colours, __m256i views) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm256_or_si256(_mm256_andnot_si256(alpha, colours), _mm256_and_si256(alpha, views));
}

KV_WIDE_INLINE __m256i Load(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
KV_WIDE_INLINE void Store(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Unpacking and packing work inside each 128-bit half, so the low lanes hold pixels 0, 1
// and 4, 5, the high lanes 2, 3 and 6, 7, and packing puts them back in order.
KV_WIDE int32_t WhiteRunAvx2(uint32_t strength, uint32_t* out, int32_t begin, int32_t end) {
  const __m256i zero = _mm256_setzero_si256(), white = _mm256_set1_epi16(255);
  const __m256i s = _mm256_set1_epi16(static_cast<int16_t>(strength));
  int32_t i = begin;
  for (; i + 8 <= end; i += 8) {
    const __m256i v = Load(out + i);
    const __m256i lo = Mix(_mm256_unpacklo_epi8(v, zero), white, s);
    const __m256i hi = Mix(_mm256_unpackhi_epi8(v, zero), white, s);
    Store(out + i, KeepAlpha(_mm256_packus_epi16(lo, hi), v));
  }
  return i;
}

KV_WIDE int32_t OverBlendedRowsAvx2(uint32_t strength, const uint32_t* top, const uint32_t* bottom,
                                    uint32_t fy, uint32_t* out, int32_t begin, int32_t end) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i down = _mm256_set1_epi16(static_cast<int16_t>(fy));
  const __m256i s = _mm256_set1_epi16(static_cast<int16_t>(strength));
  int32_t i = begin;
  for (; i + 8 <= end; i += 8) {
    const __m256i t = Load(top + i), b = Load(bottom + i), v = Load(out + i);
    const __m256i lo =
        OverOpaque(Mix(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(b, zero), down),
                   _mm256_unpacklo_epi8(v, zero), s);
    const __m256i hi =
        OverOpaque(Mix(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(b, zero), down),
                   _mm256_unpackhi_epi8(v, zero), s);
    Store(out + i, KeepAlpha(_mm256_packus_epi16(lo, hi), v));
  }
  return i;
}

// Eight pixels' fractions, each in its four lanes, halves as the unpacking lays the pixels.
KV_WIDE_INLINE __m256i Spread(const uint16_t* f) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi16(v, v)),
                                 _mm_unpackhi_epi16(v, v), 1);
}

// One corner of eight quads (four offsets a quad).
KV_WIDE_INLINE __m256i Eight(const int* base, const int64_t* a, int corner) {
  return _mm256_setr_epi32(base[a[corner]], base[a[4 + corner]], base[a[8 + corner]],
                           base[a[12 + corner]], base[a[16 + corner]], base[a[20 + corner]],
                           base[a[24 + corner]], base[a[28 + corner]]);
}

KV_WIDE int32_t BlendAcrossAvx2(const int32_t* left, const int32_t* right, const uint16_t* fx,
                                const uint32_t* row, uint32_t* blended, int32_t begin, int32_t end,
                                uint32_t* all) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i every = _mm256_set1_epi32(-1);
  const auto* base = reinterpret_cast<const int*>(row);
  int32_t i = begin;
  for (; i + 8 <= end; i += 8) {
    // Loaded one by one: gathers cost more than they save on some processors.
    const int32_t* L = left + i;
    const int32_t* R = right + i;
    const __m256i l = _mm256_setr_epi32(base[L[0]], base[L[1]], base[L[2]], base[L[3]], base[L[4]],
                                        base[L[5]], base[L[6]], base[L[7]]);
    const __m256i r = _mm256_setr_epi32(base[R[0]], base[R[1]], base[R[2]], base[R[3]], base[R[4]],
                                        base[R[5]], base[R[6]], base[R[7]]);
    every = _mm256_and_si256(every, _mm256_and_si256(l, r));
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fx + i));
    const __m256i spread = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi16(f, f)),
                                                   _mm_unpackhi_epi16(f, f), 1);
    const __m256i lo = Mix(_mm256_unpacklo_epi8(l, zero), _mm256_unpacklo_epi8(r, zero),
                           _mm256_unpacklo_epi32(spread, spread));
    const __m256i hi = Mix(_mm256_unpackhi_epi8(l, zero), _mm256_unpackhi_epi8(r, zero),
                           _mm256_unpackhi_epi32(spread, spread));
    Store(blended + i, _mm256_packus_epi16(lo, hi));
  }
  alignas(32) uint32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), every);
  for (const uint32_t lane : lanes) *all &= lane;
  return i;
}

KV_WIDE int32_t OverOpaqueQuadsAvx2(uint32_t strength, const uint32_t* pixels, const int64_t* at,
                                    const uint16_t* fx, const uint16_t* fy, uint32_t* out,
                                    int32_t begin, int32_t end) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i s = _mm256_set1_epi16(static_cast<int16_t>(strength));
  const auto* base = reinterpret_cast<const int*>(pixels);
  int32_t i = begin;
  for (; i + 8 <= end; i += 8) {
    const int64_t* a = at + 4 * static_cast<int64_t>(i);
    const __m256i p00 = Eight(base, a, 0), p10 = Eight(base, a, 1);
    const __m256i p01 = Eight(base, a, 2), p11 = Eight(base, a, 3);
    const __m256i all = _mm256_and_si256(_mm256_and_si256(p00, p10), _mm256_and_si256(p01, p11));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(all, alpha), alpha)) != -1) break;
    const __m256i x = Spread(fx + i), y = Spread(fy + i);
    const __m256i xLo = _mm256_unpacklo_epi32(x, x), xHi = _mm256_unpackhi_epi32(x, x);
    const __m256i yLo = _mm256_unpacklo_epi32(y, y), yHi = _mm256_unpackhi_epi32(y, y);
    const __m256i v = Load(out + i);
    const __m256i cLo =
        Mix(Mix(_mm256_unpacklo_epi8(p00, zero), _mm256_unpacklo_epi8(p10, zero), xLo),
            Mix(_mm256_unpacklo_epi8(p01, zero), _mm256_unpacklo_epi8(p11, zero), xLo), yLo);
    const __m256i cHi =
        Mix(Mix(_mm256_unpackhi_epi8(p00, zero), _mm256_unpackhi_epi8(p10, zero), xHi),
            Mix(_mm256_unpackhi_epi8(p01, zero), _mm256_unpackhi_epi8(p11, zero), xHi), yHi);
    const __m256i lo = OverOpaque(cLo, _mm256_unpacklo_epi8(v, zero), s);
    const __m256i hi = OverOpaque(cHi, _mm256_unpackhi_epi8(v, zero), s);
    Store(out + i, KeepAlpha(_mm256_packus_epi16(lo, hi), v));
  }
  return i;
}

// Eight fractions (0..255 a 32-bit lane) as the weights of pixels 0-3 and of pixels 4-7, each
// pixel's in its four channel lanes, laid as unpacked pixels lie: 0, 1 | 2, 3.
KV_WIDE_INLINE void Weights(__m256i f, __m256i& first, __m256i& second) {
  const __m256i both = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
  first = _mm256_permutevar8x32_epi32(both, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
  second = _mm256_permutevar8x32_epi32(both, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7));
}

// Four pixels' neighbour pairs (left, right in each 64-bit lane) as the left pixels' channels
// and the right pixels' channels.
KV_WIDE_INLINE void SplitPairs(__m256i pairs, __m256i& left, __m256i& right) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i sorted = _mm256_shuffle_epi32(pairs, _MM_SHUFFLE(3, 1, 2, 0));
  left = _mm256_unpacklo_epi8(sorted, zero);
  right = _mm256_unpackhi_epi8(sorted, zero);
}

// Pixels 0-3 and 4-7 of eight as channel lanes.
KV_WIDE_INLINE void Widen8(__m256i p, __m256i& first, __m256i& second) {
  first = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(p));
  second = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(p, 1));
}

KV_WIDE_INLINE bool AllOpaque(__m256i all) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(all, alpha), alpha)) == -1;
}

// One axis of the lanes eight pixels on; wrapped into [0, span) when span is not 0.
KV_WIDE_INLINE void Walk(__m256i& position, __m256i& low, __m256i step, __m256i stepLow,
                         __m256i span, bool wrap) {
  low = _mm256_add_epi32(low, stepLow);
  position = _mm256_add_epi32(position, _mm256_add_epi32(step, _mm256_srli_epi32(low, 16)));
  low = _mm256_and_si256(low, _mm256_set1_epi32(0xFFFF));
  if (wrap)
    position = _mm256_sub_epi32(
        position,
        _mm256_and_si256(_mm256_cmpgt_epi32(position, _mm256_sub_epi32(span, _mm256_set1_epi32(1))),
                         span));
}

// v in every lane, biased so that a signed comparison orders the lanes as unsigned.
KV_WIDE_INLINE __m256i Biased(int32_t v) {
  return _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(v) ^ 0x80000000u));
}

// Unsigned a < b on biased lanes.
KV_WIDE_INLINE __m256i Below(__m256i biasedA, __m256i biasedB) {
  return _mm256_cmpgt_epi32(biasedB, biasedA);
}

KV_WIDE int32_t TurnedGroupsAvx2(uint32_t strength, const TurnedSource& source, TurnedLanes& lanes,
                                 uint32_t* out, int32_t begin, int32_t end) {
  const bool wrap = lanes.spanX != 0;
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
  const __m256i bias = _mm256_set1_epi32(static_cast<int>(0x80000000u));
  const __m256i s = _mm256_set1_epi16(static_cast<int16_t>(strength));
  const __m256i white = _mm256_set1_epi16(255);
  // Both neighbours inside: ix below w - 1; near (inside or on the border): ix + 1 up to w.
  const __m256i innerX = Biased(source.w - 1), innerY = Biased(source.h - 1);
  const __m256i nearX = Biased(source.w + 1), nearY = Biased(source.h + 1);
  const __m256i lastX = _mm256_set1_epi32(source.w - 1), lastY = _mm256_set1_epi32(source.h - 1);
  const __m256i stride = _mm256_set1_epi32(source.stride);
  const __m128i strideHalf = _mm_set1_epi32(source.stride);
  const __m256i stepX = _mm256_set1_epi32(lanes.stepX),
                stepXLow = _mm256_set1_epi32(lanes.stepXLow);
  const __m256i stepY = _mm256_set1_epi32(lanes.stepY),
                stepYLow = _mm256_set1_epi32(lanes.stepYLow);
  const __m256i spanX = _mm256_set1_epi32(lanes.spanX), spanY = _mm256_set1_epi32(lanes.spanY);
  const __m256i nextRowX = _mm256_set1_epi32(lanes.nextRowX);
  const __m256i nextRowY = _mm256_set1_epi32(lanes.nextRowY);
  const auto* pairBase = reinterpret_cast<const long long*>(source.pixels);
  const auto* pixelBase = reinterpret_cast<const int*>(source.pixels);
  __m256i x = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.x));
  __m256i xLow = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.xLow));
  __m256i y = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.y));
  __m256i yLow = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.yLow));
  int32_t i = begin;
  for (; i + 8 <= end; i += 8) {
    const __m256i ix = _mm256_srai_epi32(x, 16), iy = _mm256_srai_epi32(y, 16);
    if (lanes.viewBelow != 0)
      _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(out + i) +
                                                 static_cast<uintptr_t>(lanes.viewBelow * 4)),
                   _MM_HINT_T0);
    const __m256i view = Load(out + i);
    // The four neighbours of pixels 0-3 (a) and 4-7 (b), as channel lanes.
    __m256i a00, a10, a01, a11, b00, b10, b01, b11;
    bool washed = false;
    if (!wrap &&
        _mm256_movemask_epi8(_mm256_and_si256(Below(_mm256_xor_si256(ix, bias), innerX),
                                              Below(_mm256_xor_si256(iy, bias), innerY))) != -1) {
      const __m256i nearby =
          _mm256_and_si256(Below(_mm256_xor_si256(_mm256_add_epi32(ix, one), bias), nearX),
                           Below(_mm256_xor_si256(_mm256_add_epi32(iy, one), bias), nearY));
      // Some pixel reads the image or its border: the caller's.
      if (!_mm256_testz_si256(nearby, nearby)) break;
      const __m256i lo = Mix(_mm256_unpacklo_epi8(view, zero), white, s);
      const __m256i hi = Mix(_mm256_unpackhi_epi8(view, zero), white, s);
      Store(out + i, KeepAlpha(_mm256_packus_epi16(lo, hi), view));
      washed = true;
    } else if (!wrap || _mm256_testz_si256(_mm256_or_si256(_mm256_cmpeq_epi32(ix, lastX),
                                                           _mm256_cmpeq_epi32(iy, lastY)),
                                           bias)) {
      // No pixel's neighbours wrap: each row pair comes as one 64-bit load.
      const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(iy, stride), ix);
      const __m128i atA = _mm256_castsi256_si128(at), atB = _mm256_extracti128_si256(at, 1);
      const __m256i topA = _mm256_i32gather_epi64(pairBase, atA, 4);
      const __m256i topB = _mm256_i32gather_epi64(pairBase, atB, 4);
      const __m256i bottomA = _mm256_i32gather_epi64(pairBase, _mm_add_epi32(atA, strideHalf), 4);
      const __m256i bottomB = _mm256_i32gather_epi64(pairBase, _mm_add_epi32(atB, strideHalf), 4);
      if (!AllOpaque(
              _mm256_and_si256(_mm256_and_si256(topA, topB), _mm256_and_si256(bottomA, bottomB))))
        break;
      if (lanes.readAhead) {
        // The lower image row that the view rows ahead read and this one has not.
        const __m256i aheadX = _mm256_srai_epi32(_mm256_add_epi32(x, nextRowX), 16);
        const __m256i aheadY = _mm256_srai_epi32(_mm256_add_epi32(y, nextRowY), 16);
        alignas(32) int32_t ahead[8];
        _mm256_store_si256(
            reinterpret_cast<__m256i*>(ahead),
            _mm256_add_epi32(_mm256_mullo_epi32(_mm256_add_epi32(aheadY, one), stride), aheadX));
        // As addresses, not pointers: a lane beside the image reads nothing and must not be
        // a pointer out of bounds.
        const auto origin = reinterpret_cast<uintptr_t>(source.pixels);
        for (const int32_t offset : ahead)
          _mm_prefetch(reinterpret_cast<const char*>(
                           origin + static_cast<uintptr_t>(static_cast<intptr_t>(offset) * 4)),
                       _MM_HINT_T0);
      }
      SplitPairs(topA, a00, a10);
      SplitPairs(topB, b00, b10);
      SplitPairs(bottomA, a01, a11);
      SplitPairs(bottomB, b01, b11);
    } else {
      // A tile's last column or row: its neighbours are the first.
      const __m256i ix1 =
          _mm256_andnot_si256(_mm256_cmpeq_epi32(ix, lastX), _mm256_add_epi32(ix, one));
      const __m256i iy1 =
          _mm256_andnot_si256(_mm256_cmpeq_epi32(iy, lastY), _mm256_add_epi32(iy, one));
      const __m256i row0 = _mm256_mullo_epi32(iy, stride), row1 = _mm256_mullo_epi32(iy1, stride);
      const __m256i p00 = _mm256_i32gather_epi32(pixelBase, _mm256_add_epi32(row0, ix), 4);
      const __m256i p10 = _mm256_i32gather_epi32(pixelBase, _mm256_add_epi32(row0, ix1), 4);
      const __m256i p01 = _mm256_i32gather_epi32(pixelBase, _mm256_add_epi32(row1, ix), 4);
      const __m256i p11 = _mm256_i32gather_epi32(pixelBase, _mm256_add_epi32(row1, ix1), 4);
      if (!AllOpaque(_mm256_and_si256(_mm256_and_si256(p00, p10), _mm256_and_si256(p01, p11))))
        break;
      Widen8(p00, a00, b00);
      Widen8(p10, a10, b10);
      Widen8(p01, a01, b01);
      Widen8(p11, a11, b11);
    }
    if (!washed) {
      __m256i fxA, fxB, fyA, fyB;
      const __m256i fraction = _mm256_set1_epi32(255);
      Weights(_mm256_and_si256(_mm256_srli_epi32(x, 8), fraction), fxA, fxB);
      Weights(_mm256_and_si256(_mm256_srli_epi32(y, 8), fraction), fyA, fyB);
      __m256i viewA, viewB;
      Widen8(view, viewA, viewB);
      const __m256i a = OverOpaque(Mix(Mix(a00, a10, fxA), Mix(a01, a11, fxA), fyA), viewA, s);
      const __m256i b = OverOpaque(Mix(Mix(b00, b10, fxB), Mix(b01, b11, fxB), fyB), viewB, s);
      // Packing lays the pixels 0, 1, 4, 5 | 2, 3, 6, 7.
      const __m256i packed =
          _mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), _MM_SHUFFLE(3, 1, 2, 0));
      Store(out + i, KeepAlpha(packed, view));
    }
    Walk(x, xLow, stepX, stepXLow, spanX, wrap);
    Walk(y, yLow, stepY, stepYLow, spanY, wrap);
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.x), x);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.xLow), xLow);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.y), y);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.yLow), yLow);
  return i;
}

bool HasWideLanes() {
  static const bool has = ProcessorHasWideLanes();
  return has;
}
#else
bool HasWideLanes() { return false; }
#endif

}  // namespace

void TurnedLanes::Advance() {
  for (int32_t k = 0; k < 8; ++k) {
    xLow[k] += stepXLow;
    x[k] += stepX + (xLow[k] >> 16);
    xLow[k] &= 0xFFFF;
    if (spanX != 0 && x[k] >= spanX) x[k] -= spanX;
    yLow[k] += stepYLow;
    y[k] += stepY + (yLow[k] >> 16);
    yLow[k] &= 0xFFFF;
    if (spanY != 0 && y[k] >= spanY) y[k] -= spanY;
  }
}

bool WideLanes() { return gWideAllowed.load(std::memory_order_relaxed) && HasWideLanes(); }

void AllowWideLanes(bool allowed) { gWideAllowed.store(allowed, std::memory_order_relaxed); }

#if defined(KV_TRACING_WIDE)
int32_t WhiteRunWide(uint32_t strength, uint32_t* out, int32_t begin, int32_t end) {
  return WhiteRunAvx2(strength, out, begin, end);
}
int32_t OverBlendedRowsWide(uint32_t strength, const uint32_t* top, const uint32_t* bottom,
                            uint32_t fy, uint32_t* out, int32_t begin, int32_t end) {
  return OverBlendedRowsAvx2(strength, top, bottom, fy, out, begin, end);
}
int32_t BlendAcrossWide(const int32_t* left, const int32_t* right, const uint16_t* fx,
                        const uint32_t* row, uint32_t* blended, int32_t begin, int32_t end,
                        uint32_t* all) {
  return BlendAcrossAvx2(left, right, fx, row, blended, begin, end, all);
}
int32_t OverOpaqueQuadsWide(uint32_t strength, const uint32_t* pixels, const int64_t* at,
                            const uint16_t* fx, const uint16_t* fy, uint32_t* out, int32_t begin,
                            int32_t end) {
  return OverOpaqueQuadsAvx2(strength, pixels, at, fx, fy, out, begin, end);
}
int32_t TurnedGroupsWide(uint32_t strength, const TurnedSource& source, TurnedLanes& lanes,
                         uint32_t* out, int32_t begin, int32_t end) {
  return TurnedGroupsAvx2(strength, source, lanes, out, begin, end);
}
#else
int32_t TurnedGroupsWide(uint32_t, const TurnedSource&, TurnedLanes&, uint32_t*, int32_t begin,
                         int32_t) {
  return begin;
}
int32_t OverOpaqueQuadsWide(uint32_t, const uint32_t*, const int64_t*, const uint16_t*,
                            const uint16_t*, uint32_t*, int32_t begin, int32_t) {
  return begin;
}
int32_t WhiteRunWide(uint32_t, uint32_t*, int32_t begin, int32_t) { return begin; }
int32_t OverBlendedRowsWide(uint32_t, const uint32_t*, const uint32_t*, uint32_t, uint32_t*,
                            int32_t begin, int32_t) {
  return begin;
}
int32_t BlendAcrossWide(const int32_t*, const int32_t*, const uint16_t*, const uint32_t*, uint32_t*,
                        int32_t begin, int32_t, uint32_t*) {
  return begin;
}
#endif

}  // namespace tracingdraw
