// The turned row form's groups of eight in wide registers. Positions step in 32-bit lanes,
// an image row pair comes as one 64-bit load, and the blend runs in 16-bit channel lanes:
// four pixels a 256-bit register, or all eight in one 512-bit register where the processor
// has AVX-512 with byte and word lanes. Each form is compiled for its own instructions and
// entered only when the processor reports them.
#include "engine/backbone/detail/TracingTurnedWide.h"

#include <atomic>

#include "engine/backbone/detail/TracingCompose.h"
#include "engine/backbone/detail/TracingWideLanes.h"

namespace tracingdraw {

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

namespace {

std::atomic<bool> gWidestAllowed{true};

#if defined(KV_TRACING_WIDE)
#define KV_WIDEST [[gnu::target("avx2,avx512f,avx512bw")]]
#define KV_WIDEST_INLINE [[gnu::always_inline, gnu::target("avx2,avx512f,avx512bw")]] inline

using wide::KeepAlpha;
using wide::Load;
using wide::Mix;
using wide::MixBy;
using wide::NegativeWeight;
using wide::OverOpaqueBy;
using wide::Store;

// v in every lane, biased so that a signed comparison orders the lanes as unsigned.
KV_WIDE_INLINE __m256i Biased(int32_t v) {
  return _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(v) ^ 0x80000000u));
}

// Unsigned a < b on biased lanes.
KV_WIDE_INLINE __m256i Below(__m256i biasedA, __m256i biasedB) {
  return _mm256_cmpgt_epi32(biasedB, biasedA);
}

KV_WIDE_INLINE bool AllOpaque(__m256i all) {
  const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(all, alpha), alpha)) == -1;
}

// The walk of a run of groups and what each group reads, in registers.
struct GroupWalk {
  __m256i x, xLow, y, yLow;
  __m256i stepX, stepXLow, stepY, stepYLow, spanX, spanY;
  // Both neighbours inside: ix below w - 1; near (inside or on the border): ix + 1 up to w.
  __m256i innerX, innerY, nearX, nearY;
  __m256i lastX, lastY, stride, aheadAt;
  const uint32_t* pixels;
  int32_t strideInPixels;
  int32_t w, h, stepXScalar, stepXLowScalar, stepYScalar, stepYLowScalar;
  bool wrap;
  bool readAhead;
  intptr_t viewBelow;
};

KV_WIDE_INLINE GroupWalk StartGroups(const TurnedSource& source, const TurnedLanes& lanes) {
  GroupWalk g;
  g.x = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.x));
  g.xLow = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.xLow));
  g.y = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.y));
  g.yLow = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes.yLow));
  g.stepX = _mm256_set1_epi32(lanes.stepX);
  g.stepXLow = _mm256_set1_epi32(lanes.stepXLow);
  g.stepY = _mm256_set1_epi32(lanes.stepY);
  g.stepYLow = _mm256_set1_epi32(lanes.stepYLow);
  g.spanX = _mm256_set1_epi32(lanes.spanX);
  g.spanY = _mm256_set1_epi32(lanes.spanY);
  g.innerX = Biased(source.w - 1);
  g.innerY = Biased(source.h - 1);
  g.nearX = Biased(source.w + 1);
  g.nearY = Biased(source.h + 1);
  g.lastX = _mm256_set1_epi32(source.w - 1);
  g.lastY = _mm256_set1_epi32(source.h - 1);
  g.stride = _mm256_set1_epi32(source.stride);
  g.aheadAt = _mm256_set1_epi32(lanes.aheadAt);
  g.pixels = source.pixels;
  g.strideInPixels = source.stride;
  g.w = source.w;
  g.h = source.h;
  g.stepXScalar = lanes.stepX;
  g.stepXLowScalar = lanes.stepXLow;
  g.stepYScalar = lanes.stepY;
  g.stepYLowScalar = lanes.stepYLow;
  g.wrap = lanes.spanX != 0;
  g.readAhead = lanes.aheadAt != 0;
  g.viewBelow = lanes.viewBelow;
  return g;
}

KV_WIDE_INLINE void EndGroups(const GroupWalk& g, TurnedLanes& lanes) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.x), g.x);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.xLow), g.xLow);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.y), g.y);
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.yLow), g.yLow);
}

// One axis eight pixels on; wrapped into [0, span) when tiling.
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

KV_WIDE_INLINE void NextGroup(GroupWalk& g) {
  Walk(g.x, g.xLow, g.stepX, g.stepXLow, g.spanX, g.wrap);
  Walk(g.y, g.yLow, g.stepY, g.stepYLow, g.spanY, g.wrap);
}

// The view row below, fetched while this one is drawn.
KV_WIDE_INLINE void FetchViewBelow(const GroupWalk& g, const uint32_t* view) {
  if (g.viewBelow != 0)
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(view) +
                                               static_cast<uintptr_t>(g.viewBelow * 4)),
                 _MM_HINT_T0);
}

enum class Group : uint8_t {
  kPairs,    // every pixel a quad whose row pairs lie side by side in the image
  kCorners,  // every pixel a quad, some wrapping round a tile's last column or row
  kWash,     // every pixel beyond the image's border: only washed towards white
  kOwn,      // the caller's, a pixel at a time
};

// What the group needs; for kPairs also each pixel's top left image pixel.
KV_WIDE_INLINE Group ClassifyGroup(const GroupWalk& g, __m256i& at) {
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i bias = _mm256_set1_epi32(static_cast<int>(0x80000000u));
  const __m256i ix = _mm256_srai_epi32(g.x, 16), iy = _mm256_srai_epi32(g.y, 16);
  if (!g.wrap &&
      _mm256_movemask_epi8(_mm256_and_si256(Below(_mm256_xor_si256(ix, bias), g.innerX),
                                            Below(_mm256_xor_si256(iy, bias), g.innerY))) != -1) {
    const __m256i nearby =
        _mm256_and_si256(Below(_mm256_xor_si256(_mm256_add_epi32(ix, one), bias), g.nearX),
                         Below(_mm256_xor_si256(_mm256_add_epi32(iy, one), bias), g.nearY));
    return _mm256_testz_si256(nearby, nearby) ? Group::kWash : Group::kOwn;
  }
  if (g.wrap &&
      !_mm256_testz_si256(
          _mm256_or_si256(_mm256_cmpeq_epi32(ix, g.lastX), _mm256_cmpeq_epi32(iy, g.lastY)), bias))
    return Group::kCorners;
  at = _mm256_add_epi32(_mm256_mullo_epi32(iy, g.stride), ix);
  return Group::kPairs;
}

// How many of the next `groups` groups of a plain image are kPairs as far as their places go:
// along a row each axis runs one way, so the first pixel of the first group and the last of
// the last bound every pixel between, and the groups need not be told apart one by one.
KV_WIDE_INLINE int32_t InnerGroups(const GroupWalk& g, int32_t groups) {
  if (g.wrap || groups <= 0) return 0;
  auto inner = [](int64_t position, int32_t side) {
    const int64_t at = position >> 16;
    return at >= 0 && at < side - 1;
  };
  if (!inner(_mm256_extract_epi32(g.x, 0), g.w) || !inner(_mm256_extract_epi32(g.y, 0), g.h))
    return 0;
  // The last pixel n - 1 groups on, stepped as Walk steps it. From the first pixel the inner
  // ones are a prefix of the row, so the count is searched by halves.
  const int64_t x = _mm256_extract_epi32(g.x, 7), xLow = _mm256_extract_epi32(g.xLow, 7);
  const int64_t y = _mm256_extract_epi32(g.y, 7), yLow = _mm256_extract_epi32(g.yLow, 7);
  auto innerAfter = [&](int64_t n) {
    return inner(x + n * g.stepXScalar + ((xLow + n * g.stepXLowScalar) >> 16), g.w) &&
           inner(y + n * g.stepYScalar + ((yLow + n * g.stepYLowScalar) >> 16), g.h);
  };
  int32_t lo = 0, hi = groups;  // the first lo groups are inner; beyond hi none is
  while (lo < hi) {
    const int32_t mid = (lo + hi + 1) / 2;
    if (innerAfter(mid - 1))
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

// A kPairs group's top left image pixels, once its class is known.
KV_WIDE_INLINE __m256i PairsAt(const GroupWalk& g) {
  return _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srai_epi32(g.y, 16), g.stride),
                          _mm256_srai_epi32(g.x, 16));
}

// Two neighbour pairs, each one 64-bit load.
KV_WIDE_INLINE __m128i TwoPairs(const uint32_t* a, const uint32_t* b) {
  return _mm_castpd_si128(
      _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))),
                   reinterpret_cast<const double*>(b)));
}

// Four neighbour pairs from a row at the given offsets.
KV_WIDE_INLINE __m256i FourPairs(const uint32_t* row, const int32_t* at) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(TwoPairs(row + at[0], row + at[1])),
                                 TwoPairs(row + at[2], row + at[3]), 1);
}

// A kPairs group's row pairs, each one 64-bit load: the tops of pixels 0-3 and 4-7, then
// their bottoms. Loaded one by one: a gather waits longer than loads that start at once.
// Whether all are opaque.
KV_WIDE_INLINE bool FetchPairs(const GroupWalk& g, __m256i at, __m256i r[4]) {
  alignas(32) int32_t offsets[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), at);
  const uint32_t* below = g.pixels + g.strideInPixels;
  r[0] = FourPairs(g.pixels, offsets);
  r[1] = FourPairs(g.pixels, offsets + 4);
  r[2] = FourPairs(below, offsets);
  r[3] = FourPairs(below, offsets + 4);
  return AllOpaque(_mm256_and_si256(_mm256_and_si256(r[0], r[1]), _mm256_and_si256(r[2], r[3])));
}

// A kCorners group's four corners of all eight pixels: p00, p10, p01, p11, the neighbours
// past a tile's last column or row its first. Whether all are opaque.
KV_WIDE_INLINE bool FetchCorners(const GroupWalk& g, __m256i r[4]) {
  const __m256i one = _mm256_set1_epi32(1);
  const auto* base = reinterpret_cast<const int*>(g.pixels);
  const __m256i ix = _mm256_srai_epi32(g.x, 16), iy = _mm256_srai_epi32(g.y, 16);
  const __m256i ix1 =
      _mm256_andnot_si256(_mm256_cmpeq_epi32(ix, g.lastX), _mm256_add_epi32(ix, one));
  const __m256i iy1 =
      _mm256_andnot_si256(_mm256_cmpeq_epi32(iy, g.lastY), _mm256_add_epi32(iy, one));
  const __m256i row0 = _mm256_mullo_epi32(iy, g.stride), row1 = _mm256_mullo_epi32(iy1, g.stride);
  // Loaded one by one, as the pairs are.
  alignas(32) int32_t at[4][8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(at[0]), _mm256_add_epi32(row0, ix));
  _mm256_store_si256(reinterpret_cast<__m256i*>(at[1]), _mm256_add_epi32(row0, ix1));
  _mm256_store_si256(reinterpret_cast<__m256i*>(at[2]), _mm256_add_epi32(row1, ix));
  _mm256_store_si256(reinterpret_cast<__m256i*>(at[3]), _mm256_add_epi32(row1, ix1));
  for (int32_t c = 0; c < 4; ++c) {
    const int32_t* a = at[c];
    r[c] = _mm256_setr_epi32(base[a[0]], base[a[1]], base[a[2]], base[a[3]], base[a[4]], base[a[5]],
                             base[a[6]], base[a[7]]);
  }
  return AllOpaque(_mm256_and_si256(_mm256_and_si256(r[0], r[1]), _mm256_and_si256(r[2], r[3])));
}

// The lower image row that the view rows ahead read and this one has not.
KV_WIDE_INLINE void FetchAhead(const GroupWalk& g, __m256i at) {
  if (!g.readAhead) return;
  alignas(32) int32_t ahead[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(ahead), _mm256_add_epi32(at, g.aheadAt));
  // As addresses, not pointers: a lane beside the image reads nothing and must not be a
  // pointer out of bounds.
  const auto origin = reinterpret_cast<uintptr_t>(g.pixels);
  for (const int32_t offset : ahead)
    _mm_prefetch(reinterpret_cast<const char*>(
                     origin + static_cast<uintptr_t>(static_cast<intptr_t>(offset) * 4)),
                 _MM_HINT_T0);
}

// A group's views, with the row below fetched ahead, and what the group needs: kPairs
// without a look while `inner` groups are left, else as ClassifyGroup finds.
KV_WIDE_INLINE Group BeginGroup(const GroupWalk& g, const uint32_t* out, int32_t& inner,
                                __m256i& view, __m256i& at) {
  FetchViewBelow(g, out);
  view = Load(out);
  if (inner > 0) {
    --inner;
    at = PairsAt(g);
    return Group::kPairs;
  }
  return ClassifyGroup(g, at);
}

// Eight views washed towards white.
KV_WIDE_INLINE __m256i Wash(__m256i view, __m256i strength) {
  const __m256i zero = _mm256_setzero_si256(), white = _mm256_set1_epi16(255);
  const __m256i lo = Mix(_mm256_unpacklo_epi8(view, zero), white, strength);
  const __m256i hi = Mix(_mm256_unpackhi_epi8(view, zero), white, strength);
  return KeepAlpha(_mm256_packus_epi16(lo, hi), view);
}

// Eight views washed towards white, by MixBy's weights.
KV_WIDE_INLINE __m256i WashBy(__m256i view, __m256i negativeStrength) {
  const __m256i zero = _mm256_setzero_si256(), white = _mm256_set1_epi16(255);
  const __m256i lo = MixBy(_mm256_unpacklo_epi8(view, zero), white, negativeStrength);
  const __m256i hi = MixBy(_mm256_unpackhi_epi8(view, zero), white, negativeStrength);
  return KeepAlpha(_mm256_packus_epi16(lo, hi), view);
}

// Eight fractions of a position's lanes as MixBy's weights in 32-bit lanes, each twice in
// 16 bits.
KV_WIDE_INLINE __m256i NegativeFractions(__m256i position) {
  const __m256i f = _mm256_and_si256(_mm256_srli_epi32(position, 1), _mm256_set1_epi32(0x7F80));
  return _mm256_sub_epi16(_mm256_setzero_si256(), _mm256_or_si256(f, _mm256_slli_epi32(f, 16)));
}

// Four pixels' neighbour pairs (left, right in each 64-bit lane) as the left pixels' channels
// and the right pixels' channels, laid 0, 1 | 2, 3.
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

// A fetched group (pairs or corners) blended and laid over its eight views, four pixels a
// register.
KV_WIDE_INLINE __m256i OverGroup(const GroupWalk& g, const __m256i r[4], bool pairs, __m256i view,
                                 __m256i negativeStrength) {
  __m256i a00, a10, a01, a11, b00, b10, b01, b11;
  if (pairs) {
    SplitPairs(r[0], a00, a10);
    SplitPairs(r[1], b00, b10);
    SplitPairs(r[2], a01, a11);
    SplitPairs(r[3], b01, b11);
  } else {
    Widen8(r[0], a00, b00);
    Widen8(r[1], a10, b10);
    Widen8(r[2], a01, b01);
    Widen8(r[3], a11, b11);
  }
  // Each pixel's weight in its four channel lanes: 0, 1 | 2, 3 and 4, 5 | 6, 7.
  const __m256i first = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i second = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  const __m256i fx = NegativeFractions(g.x), fy = NegativeFractions(g.y);
  const __m256i fxA = _mm256_permutevar8x32_epi32(fx, first);
  const __m256i fxB = _mm256_permutevar8x32_epi32(fx, second);
  const __m256i fyA = _mm256_permutevar8x32_epi32(fy, first);
  const __m256i fyB = _mm256_permutevar8x32_epi32(fy, second);
  __m256i viewA, viewB;
  Widen8(view, viewA, viewB);
  const __m256i a =
      OverOpaqueBy(MixBy(MixBy(a00, a10, fxA), MixBy(a01, a11, fxA), fyA), viewA, negativeStrength);
  const __m256i b =
      OverOpaqueBy(MixBy(MixBy(b00, b10, fxB), MixBy(b01, b11, fxB), fyB), viewB, negativeStrength);
  // Packing lays the pixels 0, 1, 4, 5 | 2, 3, 6, 7.
  return KeepAlpha(_mm256_permute4x64_epi64(_mm256_packus_epi16(a, b), _MM_SHUFFLE(3, 1, 2, 0)),
                   view);
}

KV_WIDE int32_t TurnedGroupsAvx2(uint32_t strength, const TurnedSource& source, TurnedLanes& lanes,
                                 uint32_t* out, int32_t begin, int32_t end) {
  const __m256i s = NegativeWeight(_mm256_set1_epi16(static_cast<int16_t>(strength)));
  GroupWalk g = StartGroups(source, lanes);
  int32_t inner = InnerGroups(g, (end - begin) / 8);
  int32_t i = begin;
  for (; i + 8 <= end; i += 8) {
    __m256i view, at, r[4];
    const Group group = BeginGroup(g, out + i, inner, view, at);
    if (group == Group::kOwn) break;
    if (group == Group::kWash) {
      Store(out + i, WashBy(view, s));
    } else {
      const bool pairs = group == Group::kPairs;
      if (!(pairs ? FetchPairs(g, at, r) : FetchCorners(g, r))) break;
      if (pairs) FetchAhead(g, at);
      Store(out + i, OverGroup(g, r, pairs, view, s));
    }
    NextGroup(g);
  }
  EndGroups(g, lanes);
  return i;
}

// The 256-bit sums again in 32 lanes.
KV_WIDEST_INLINE __m512i Mix512(__m512i p, __m512i q, __m512i weight) {
  const __m512i sum = _mm512_add_epi16(
      _mm512_add_epi16(_mm512_slli_epi16(p, 8), _mm512_mullo_epi16(_mm512_sub_epi16(q, p), weight)),
      _mm512_set1_epi16(127));
  // One more where the change runs downwards.
  return _mm512_srli_epi16(
      _mm512_mask_add_epi16(sum, _mm512_cmpgt_epi16_mask(p, q), sum, _mm512_set1_epi16(1)), 8);
}

KV_WIDEST_INLINE __m512i OverOpaque512(__m512i c, __m512i view, __m512i strength) {
  const __m512i k255 = _mm512_set1_epi16(255);
  const __m512i inverse = _mm512_srli_epi16(
      _mm512_add_epi16(_mm512_mullo_epi16(_mm512_sub_epi16(k255, c),
                                          _mm512_set1_epi16(static_cast<int16_t>(kOpaqueWeight))),
                       _mm512_set1_epi16(127)),
      8);
  return Mix512(view, _mm512_sub_epi16(k255, inverse), strength);
}

// Eight pixels' neighbour pairs (one a 64-bit lane) as the left pixels' channels and the
// right ones', laid 0, 1 | 2, 3 | 4, 5 | 6, 7. The zeroing forms throughout: the plain ones
// start from an undefined register, which the compiler warns of.
KV_WIDEST_INLINE void SplitPairs512(__m512i pairs, __m512i& left, __m512i& right) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i sorted = _mm512_maskz_shuffle_epi32(
      0xFFFF, pairs, static_cast<_MM_PERM_ENUM>(_MM_SHUFFLE(3, 1, 2, 0)));
  left = _mm512_unpacklo_epi8(sorted, zero);
  right = _mm512_unpackhi_epi8(sorted, zero);
}

// A kPairs group's row pairs, each one 64-bit load, eight a register: tops, then bottoms.
// Whether all are opaque.
// Eight neighbour pairs from a row at the given offsets.
KV_WIDEST_INLINE __m512i EightPairs(const uint32_t* row, const int32_t* at) {
  const __m256i low =
      _mm256_inserti128_si256(_mm256_castsi128_si256(TwoPairs(row + at[0], row + at[1])),
                              TwoPairs(row + at[2], row + at[3]), 1);
  const __m256i high =
      _mm256_inserti128_si256(_mm256_castsi128_si256(TwoPairs(row + at[4], row + at[5])),
                              TwoPairs(row + at[6], row + at[7]), 1);
  return _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(low), high, 1);
}

KV_WIDEST_INLINE bool FetchPairs512(const GroupWalk& g, __m256i at, __m512i& top, __m512i& bottom) {
  alignas(32) int32_t offsets[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(offsets), at);
  top = EightPairs(g.pixels, offsets);
  bottom = EightPairs(g.pixels + g.strideInPixels, offsets);
  const __m512i alpha = _mm512_set1_epi32(static_cast<int>(0xFF000000u));
  return _mm512_cmpeq_epi32_mask(_mm512_and_si512(_mm512_and_si512(top, bottom), alpha), alpha) ==
         0xFFFF;
}

// The four corners of eight quads blended and laid over their views, in 32 channel lanes.
KV_WIDEST_INLINE __m256i OverQuads512(const GroupWalk& g, __m512i p00, __m512i p10, __m512i p01,
                                      __m512i p11, __m256i view, __m512i strength) {
  // Each pixel's weight in its four channel lanes: a fraction is the high byte of its
  // position's low word, so one word permute per axis spreads it and a shift lowers it.
  const __m512i xy = _mm512_maskz_inserti64x4(0xFF, _mm512_castsi256_si512(g.x), g.y, 1);
  const __m512i spreadX = _mm512_set_epi16(14, 14, 14, 14, 12, 12, 12, 12, 10, 10, 10, 10, 8, 8, 8,
                                           8, 6, 6, 6, 6, 4, 4, 4, 4, 2, 2, 2, 2, 0, 0, 0, 0);
  const __m512i spreadY = _mm512_add_epi16(spreadX, _mm512_set1_epi16(16));
  const __m512i fx = _mm512_srli_epi16(_mm512_permutexvar_epi16(spreadX, xy), 8);
  const __m512i fy = _mm512_srli_epi16(_mm512_permutexvar_epi16(spreadY, xy), 8);
  const __m512i c = Mix512(Mix512(p00, p10, fx), Mix512(p01, p11, fx), fy);
  // Every lane is 0..255, so narrowing keeps it.
  return KeepAlpha(_mm512_maskz_cvtepi16_epi8(
                       ~__mmask32{0}, OverOpaque512(c, _mm512_cvtepu8_epi16(view), strength)),
                   view);
}

KV_WIDEST int32_t TurnedGroupsAvx512(uint32_t strength, const TurnedSource& source,
                                     TurnedLanes& lanes, uint32_t* out, int32_t begin,
                                     int32_t end) {
  const __m256i s = _mm256_set1_epi16(static_cast<int16_t>(strength));
  const __m512i s512 = _mm512_set1_epi16(static_cast<int16_t>(strength));
  GroupWalk g = StartGroups(source, lanes);
  int32_t inner = InnerGroups(g, (end - begin) / 8);
  int32_t i = begin;
  for (; i + 8 <= end; i += 8) {
    __m256i view, at;
    const Group group = BeginGroup(g, out + i, inner, view, at);
    if (group == Group::kOwn) break;
    if (group == Group::kWash) {
      Store(out + i, Wash(view, s));
    } else if (group == Group::kPairs) {
      __m512i top, bottom, p00, p10, p01, p11;
      if (!FetchPairs512(g, at, top, bottom)) break;
      FetchAhead(g, at);
      SplitPairs512(top, p00, p10);
      SplitPairs512(bottom, p01, p11);
      Store(out + i, OverQuads512(g, p00, p10, p01, p11, view, s512));
    } else {
      __m256i r[4];
      if (!FetchCorners(g, r)) break;
      Store(out + i,
            OverQuads512(g, _mm512_cvtepu8_epi16(r[0]), _mm512_cvtepu8_epi16(r[1]),
                         _mm512_cvtepu8_epi16(r[2]), _mm512_cvtepu8_epi16(r[3]), view, s512));
    }
    NextGroup(g);
  }
  EndGroups(g, lanes);
  return i;
}

bool HasWidestLanes() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }();
  return has;
}
#else
bool HasWidestLanes() { return false; }
#endif

}  // namespace

bool WidestLanes() { return gWidestAllowed.load(std::memory_order_relaxed) && HasWidestLanes(); }

void AllowWidestLanes(bool allowed) { gWidestAllowed.store(allowed, std::memory_order_relaxed); }

#if defined(KV_TRACING_WIDE)
int32_t TurnedGroupsWide(uint32_t strength, const TurnedSource& source, TurnedLanes& lanes,
                         uint32_t* out, int32_t begin, int32_t end) {
  if (WidestLanes()) return TurnedGroupsAvx512(strength, source, lanes, out, begin, end);
  return TurnedGroupsAvx2(strength, source, lanes, out, begin, end);
}
#else
int32_t TurnedGroupsWide(uint32_t, const TurnedSource&, TurnedLanes&, uint32_t*, int32_t begin,
                         int32_t) {
  return begin;
}
#endif

}  // namespace tracingdraw
