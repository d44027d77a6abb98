#include "engine/layers/detail/LightRow.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "engine/layers/detail/RenderRuns.h"
#include "engine/layers/render/SurfaceLighting.h"
#include "framework/image/CImNav.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Pixels found, lit and laid together.
constexpr int32_t kStretch = 64;
// Heights up to this size leave their differences, curvature added, inside 32 bits.
constexpr int64_t kNarrow = int64_t{1} << 28;

// A stretch's normals, left unset: each is written before it is read, and zeroing them all
// on the way in cost a lit row more than a grain period's compare.
struct NormalsRoom {
  NormalsRoom() {}
  union {
    FVector3 at[kStretch];
  };
};

// Shine 254 or more on metallic 255: paint that sparkles into the glow image, light by light,
// so it is always lit on its own.
inline bool Sparkles(uint32_t word) { return ((word >> 16) & 255u) >= 254 && (word & 255u) == 255; }

inline uint32_t* GlowPixel(const LightRowInput& in, int32_t x) {
  return in.glowRow && x / 2 < in.glowWidth ? in.glowRow + x / 2 : nullptr;
}

// Paint plus grain height of a row's column; a row without grain holds it in its heights.
inline int64_t Height(const LightRowInput& in, int32_t k, int32_t x) {
  return int64_t{in.heights[k][x]} + (in.grain[k] ? in.grain[k][x] : 0);
}

// A row's scalar terms in 32 bits, for the narrow rows.
template <bool kGrain>
inline int32_t Height32(const int32_t* h, const int32_t* g, int32_t x) {
  if constexpr (kGrain) return h[x] + g[x];
  return h[x];
}

inline void Slope(const LightRowInput& in, int32_t x, int64_t* gx, int64_t* gy) {
  const int32_t xl = x > 0 ? x - 1 : x, xr = x < in.width - 1 ? x + 1 : x;
  *gx = Height(in, 1, xl) - Height(in, 1, xr) - (static_cast<int64_t>(x) - in.width / 2) * in.kx;
  *gy = Height(in, 0, x) - Height(in, 2, x) - in.ty;
}

// One pixel lit with its normal and sums; sparkling paint takes the one-pixel way, which
// lights the glow pixel as it goes.
inline uint32_t Shade(const LightRowInput& in, int32_t x, uint32_t colour, uint32_t word,
                      const FVector3& normal, int64_t diffuse, int64_t spec) {
  uint32_t* glow = Sparkles(word) ? GlowPixel(in, x) : nullptr;
  if (glow && in.sparkled) *in.sparkled = true;
  if (glow)
    return ShadeColourWithLightMap(*in.renderer, normal, colour, in.lightMap, (word >> 16) & 255u,
                                   (word & 255u) + 1, glow);
  return ShadeColourWithSums(normal, colour, in.lightMap, word, diffuse, spec);
}

// Where some height is too large for 32-bit differences: neighbours alike reuse the last
// result, and a stretch's other pixels get their normals and sums together.
void LightRowWide(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row) {
  int64_t gxs[kStretch], gys[kStretch], diffuse[kStretch], spec[kStretch];
  FVector3 normals[kStretch];
  uint32_t words[kStretch];
  int32_t lit[kStretch];
  int64_t lastGx = 0, lastGy = 0;
  uint32_t lastColour = 0, lastWord = 0xFFFFFFFFu, lastLit = 0;
  for (int32_t from = x0; from <= x1; from += kStretch) {
    const int32_t n = std::min(kStretch, x1 - from + 1);
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t x = from + i;
      int64_t gx, gy;
      Slope(in, x, &gx, &gy);
      const uint32_t word = in.surface[x];
      if (!Sparkles(word) && gx == lastGx && gy == lastGy && row[x] == lastColour &&
          word == lastWord)
        continue;
      lastGx = gx;
      lastGy = gy;
      lastColour = row[x];
      lastWord = word;
      gxs[count] = gx;
      gys[count] = gy;
      words[count] = word;
      lit[count++] = i;
    }
    ComputeBumpNormals(gxs, gys, count, normals);
    LightSums(*in.renderer, normals, words, count, diffuse, spec);
    for (int32_t i = 0, next = 0; i < n; ++i) {
      const int32_t x = from + i;
      if (next == count || lit[next] != i) {
        row[x] = lastLit;
        continue;
      }
      row[x] = lastLit =
          Shade(in, x, row[x], words[next], normals[next], diffuse[next], spec[next]);
      ++next;
    }
  }
}

#if defined(__SSE2__)
template <bool kGrain>
inline __m128i Sum4(const int32_t* h, const int32_t* g, int32_t x) {
  const __m128i paint = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + x));
  if constexpr (kGrain)
    return _mm_add_epi32(paint, _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + x)));
  return paint;
}
#endif

// The height differences of columns from .. from + n - 1, in 32 bits: the rows are narrow.
template <bool kGrain>
void NarrowSlopes(const LightRowInput& in, int32_t from, int32_t n, int32_t* gx, int32_t* gy) {
  const int32_t *h = in.heights[1], *g = in.grain[1];
  const int32_t *hu = in.heights[0], *gu = in.grain[0], *hd = in.heights[2], *gd = in.grain[2];
  const auto kx = static_cast<int32_t>(in.kx), ty = static_cast<int32_t>(in.ty);
  const int32_t half = in.width / 2;
  const auto one = [&](int32_t i) {
    const int32_t x = from + i;
    const int32_t xl = x > 0 ? x - 1 : x, xr = x < in.width - 1 ? x + 1 : x;
    gx[i] = Height32<kGrain>(h, g, xl) - Height32<kGrain>(h, g, xr) - (x - half) * kx;
    gy[i] = Height32<kGrain>(hu, gu, x) - Height32<kGrain>(hd, gd, x) - ty;
  };
  int32_t i = 0;
#if defined(__SSE2__)
  // The first and last columns are their own neighbours: they go the one-pixel way.
  if (from == 0 && n > 0) one(i++);
  const __m128i steps = _mm_setr_epi32(0, kx, 2 * kx, 3 * kx);
  const __m128i rowTerm = _mm_set1_epi32(ty);
  for (; i + 4 <= n && from + i + 4 <= in.width - 1; i += 4) {
    const int32_t x = from + i;
    const __m128i left = Sum4<kGrain>(h, g, x - 1);
    const __m128i right = Sum4<kGrain>(h, g, x + 1);
    const __m128i curve = _mm_add_epi32(_mm_set1_epi32((x - half) * kx), steps);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(gx + i),
                     _mm_sub_epi32(_mm_sub_epi32(left, right), curve));
    const __m128i up = Sum4<kGrain>(hu, gu, x);
    const __m128i down = Sum4<kGrain>(hd, gd, x);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(gy + i),
                     _mm_sub_epi32(_mm_sub_epi32(up, down), rowTerm));
  }
#endif
  for (; i < n; ++i) one(i);
}

// Bit i set: pixel from + i is not lit alike its left neighbour. Pixel from is left to the
// caller; gx and gy hold the previous pixel's differences at index -1.
uint64_t NewPixels(const LightRowInput& in, int32_t from, int32_t n, const int32_t* gx,
                   const int32_t* gy, const uint32_t* row) {
  const uint32_t* words = in.surface;
  uint64_t fresh = 0;
  int32_t i = 1;
#if defined(__SSE2__)
  const auto load = [](const void* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const __m128i sparkleBits = _mm_set1_epi32(0x00FE00FF);
  for (; i + 4 <= n; i += 4) {
    const int32_t x = from + i;
    const __m128i word = load(words + x);
    __m128i same = _mm_and_si128(_mm_cmpeq_epi32(load(gx + i), load(gx + i - 1)),
                                 _mm_cmpeq_epi32(load(gy + i), load(gy + i - 1)));
    same = _mm_and_si128(same, _mm_cmpeq_epi32(load(row + x), load(row + x - 1)));
    same = _mm_and_si128(same, _mm_cmpeq_epi32(word, load(words + x - 1)));
    same = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(word, sparkleBits), sparkleBits), same);
    fresh |= static_cast<uint64_t>(~_mm_movemask_ps(_mm_castsi128_ps(same)) & 15) << i;
  }
#endif
  for (; i < n; ++i) {
    const int32_t x = from + i;
    const bool same = gx[i] == gx[i - 1] && gy[i] == gy[i - 1] && row[x] == row[x - 1] &&
                      words[x] == words[x - 1] && !Sparkles(words[x]);
    if (!same) fresh |= uint64_t{1} << i;
  }
  return fresh;
}

#if defined(__x86_64__)
bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

__attribute__((target("avx2"), always_inline)) inline __m256i Load8(const void* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Paint plus grain heights of eight columns from x.
template <bool kGrain>
__attribute__((target("avx2"), always_inline)) inline __m256i Sum8(const int32_t* h,
                                                                   const int32_t* g, int32_t x) {
  if constexpr (kGrain) return _mm256_add_epi32(Load8(h + x), Load8(g + x));
  return Load8(h + x);
}

// NarrowSlopes and NewPixels in one pass, eight columns at a time where the processor has
// AVX2 (64-bit build): each lane's left neighbour's differences are worked out beside its own
// rather than stored and read back, so a stretch needs no column on its own.
template <bool kGrain>
__attribute__((target("avx2"))) uint64_t SlopesAndNewPixelsAvx2(const LightRowInput& in,
                                                                int32_t from, int32_t n,
                                                                int32_t* gx, int32_t* gy,
                                                                const uint32_t* row) {
  const int32_t *h = in.heights[1], *g = in.grain[1];
  const int32_t *hu = in.heights[0], *gu = in.grain[0], *hd = in.heights[2], *gd = in.grain[2];
  const uint32_t* words = in.surface;
  const auto kx = static_cast<int32_t>(in.kx), ty = static_cast<int32_t>(in.ty);
  const int32_t half = in.width / 2;
  uint64_t fresh = 0;
  const auto one = [&](int32_t i) {
    const int32_t x = from + i;
    const int32_t xl = x > 0 ? x - 1 : x, xr = x < in.width - 1 ? x + 1 : x;
    gx[i] = Height32<kGrain>(h, g, xl) - Height32<kGrain>(h, g, xr) - (x - half) * kx;
    gy[i] = Height32<kGrain>(hu, gu, x) - Height32<kGrain>(hd, gd, x) - ty;
    if (i == 0) return;
    const bool same = gx[i] == gx[i - 1] && gy[i] == gy[i - 1] && row[x] == row[x - 1] &&
                      words[x] == words[x - 1] && !Sparkles(words[x]);
    if (!same) fresh |= uint64_t{1} << i;
  };
  // The first column, and a left neighbour in the first column, are their own neighbours.
  int32_t i = 0;
  for (; i < n && from + i < 2; ++i) one(i);
  const __m256i steps = _mm256_setr_epi32(0, kx, 2 * kx, 3 * kx, 4 * kx, 5 * kx, 6 * kx, 7 * kx);
  const __m256i rowTerm = _mm256_set1_epi32(ty);
  const __m256i sparkleBits = _mm256_set1_epi32(0x00FE00FF);
  for (; i + 8 <= n && from + i + 8 <= in.width - 1; i += 8) {
    const int32_t x = from + i;
    const __m256i s0 = Sum8<kGrain>(h, g, x - 2), s1 = Sum8<kGrain>(h, g, x - 1);
    const __m256i s2 = Sum8<kGrain>(h, g, x), s3 = Sum8<kGrain>(h, g, x + 1);
    const __m256i curve = _mm256_add_epi32(_mm256_set1_epi32((x - half) * kx), steps);
    const __m256i ownX = _mm256_sub_epi32(_mm256_sub_epi32(s1, s3), curve);
    const __m256i leftX =
        _mm256_sub_epi32(_mm256_sub_epi32(s0, s2), _mm256_sub_epi32(curve, _mm256_set1_epi32(kx)));
    const __m256i ownY = _mm256_sub_epi32(
        _mm256_sub_epi32(Sum8<kGrain>(hu, gu, x), Sum8<kGrain>(hd, gd, x)), rowTerm);
    const __m256i leftY = _mm256_sub_epi32(
        _mm256_sub_epi32(Sum8<kGrain>(hu, gu, x - 1), Sum8<kGrain>(hd, gd, x - 1)), rowTerm);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(gx + i), ownX);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(gy + i), ownY);
    const __m256i word = Load8(words + x);
    __m256i same =
        _mm256_and_si256(_mm256_cmpeq_epi32(ownX, leftX), _mm256_cmpeq_epi32(ownY, leftY));
    same = _mm256_and_si256(same, _mm256_cmpeq_epi32(Load8(row + x), Load8(row + x - 1)));
    same = _mm256_and_si256(same, _mm256_cmpeq_epi32(word, Load8(words + x - 1)));
    same = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(word, sparkleBits), sparkleBits),
                               same);
    fresh |= static_cast<uint64_t>(~_mm256_movemask_ps(_mm256_castsi256_ps(same)) & 255) << i;
  }
  for (; i < n; ++i) one(i);
  // Pixel from is the caller's: its left neighbour is lit already.
  return fresh & ~uint64_t{1};
}
#endif

// Held under 2^24 a term, this many lights cannot carry a 32-bit lane over.
constexpr int32_t kMostLaneLights = 64;

#if defined(__x86_64__)

// Four normals as ComputeBumpNormal gives them, the same double operations in the same order.
__attribute__((target("avx2"), always_inline)) inline void Normals4(__m128i gx, __m128i gy,
                                                                    __m128* nx, __m128* ny,
                                                                    __m128* nz) {
  const __m256d x = _mm256_cvtepi32_pd(gx), y = _mm256_cvtepi32_pd(gy);
  const __m256d k = _mm256_div_pd(
      _mm256_set1_pd(1.0),
      _mm256_sqrt_pd(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(y, y), _mm256_mul_pd(x, x)),
                                   _mm256_set1_pd(12696782400.0))));
  *nx = _mm256_cvtpd_ps(_mm256_mul_pd(x, k));
  *ny = _mm256_cvtpd_ps(_mm256_mul_pd(y, k));
  *nz = _mm256_cvtpd_ps(_mm256_mul_pd(_mm256_set1_pd(-112680.0), k));
}

// RoundToInteger of eight floats known not to be under 0; `bad` gathers, in its sign bits,
// the lanes whose value is 2^24 or more, under 0, or not a number, which the caller checks
// once for all its terms.
template <bool kChecked>
__attribute__((target("avx2"), always_inline)) inline __m256i RoundUp8(__m256 v, __m256i* bad) {
  // Unchecked, every v is under 2^23: there the truncation of v + 0.49999997 (the float just
  // under a half) rounds halves up as RoundToInteger for every float, while v + 0.5 would
  // take 0.49999997 itself up to 1.
  if constexpr (!kChecked)
    return _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.49999997f)));
  const __m256i bits = _mm256_castps_si256(v);
  *bad = _mm256_or_si256(
      *bad, _mm256_or_si256(bits, _mm256_cmpgt_epi32(bits, _mm256_set1_epi32(0x4B7FFFFF))));
  // Not under 0, the floor is the truncation, and taken as a float it leaves the remainder
  // one step sooner than a truncation turned back into a float.
  const __m256 down = _mm256_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m256 rest = _mm256_sub_ps(v, down);
  return _mm256_sub_epi32(_mm256_cvttps_epi32(down), _mm256_castps_si256(_mm256_cmp_ps(
                                                         rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ)));
}

// Eight normals as ComputeBumpNormal gives them. A flat slope (both differences 0) needs no
// lane of its own: 0 x k is 0, and -112680 x k, k = 1 / 112680 rounded, is -1 once a float.
__attribute__((target("avx2"), always_inline)) inline void Normals8(const int32_t* gx,
                                                                    const int32_t* gy, __m256* nx,
                                                                    __m256* ny, __m256* nz) {
  const __m256i gx8 = Load8(gx), gy8 = Load8(gy);
  __m128 x[2], y[2], z[2];
  Normals4(_mm256_castsi256_si128(gx8), _mm256_castsi256_si128(gy8), &x[0], &y[0], &z[0]);
  Normals4(_mm256_extracti128_si256(gx8, 1), _mm256_extracti128_si256(gy8, 1), &x[1], &y[1], &z[1]);
  *nx = _mm256_set_m128(x[1], x[0]);
  *ny = _mm256_set_m128(y[1], y[0]);
  *nz = _mm256_set_m128(z[1], z[0]);
}

// SpillHalf in eight lanes, for the lanes set in m, whose `from` is over the cap.
__attribute__((target("avx2"), always_inline)) inline void SpillHalf8(__m256i m, __m256i* from,
                                                                      __m256i* first,
                                                                      __m256i* second) {
  const __m256i cap = _mm256_set1_epi32(0xFFFFFF);
  __m256i half = _mm256_srli_epi32(_mm256_sub_epi32(*from, cap), 1);
  const __m256i taken = _mm256_add_epi32(*first, half);
  half =
      _mm256_add_epi32(half, _mm256_and_si256(_mm256_and_si256(m, _mm256_cmpgt_epi32(taken, cap)),
                                              _mm256_sub_epi32(taken, cap)));
  *first = _mm256_blendv_epi8(*first, _mm256_min_epi32(taken, cap), m);
  *second = _mm256_add_epi32(*second, _mm256_and_si256(m, half));
  *from = _mm256_min_epi32(*from, cap);
}

// SpillChannels of eight pixels' channels in 32-bit lanes, each branch taken under a mask:
// varied paint spills in nearly every group, where the 64-bit sums one pixel at a time cost
// more than the rest of its lighting. A step adds at most three times the largest channel to
// the cap, so channels under 2^29 stay inside 31 bits; false, with nothing changed, where some
// lane's is not.
__attribute__((target("avx2"), always_inline)) inline bool SpillChannels8(__m256i* r, __m256i* g,
                                                                          __m256i* b) {
  const __m256i cap = _mm256_set1_epi32(0xFFFFFF);
  const __m256i all = _mm256_or_si256(_mm256_or_si256(*r, *g), *b);
  if (!_mm256_testz_si256(all, _mm256_set1_epi32(static_cast<int32_t>(0xE0000000u)))) return false;
  const __m256i red = _mm256_cmpgt_epi32(*r, cap);
  const __m256i half = _mm256_and_si256(red, _mm256_srli_epi32(_mm256_sub_epi32(*r, cap), 1));
  *g = _mm256_add_epi32(*g, half);
  *b = _mm256_add_epi32(*b, half);
  *r = _mm256_min_epi32(*r, cap);
  SpillHalf8(_mm256_cmpgt_epi32(*g, cap), g, r, b);
  const __m256i blue = _mm256_cmpgt_epi32(*b, cap);
  SpillHalf8(blue, b, r, g);
  // Only blue's spill can leave green over the cap.
  const __m256i back = _mm256_and_si256(blue, _mm256_cmpgt_epi32(*g, cap));
  *r = _mm256_blendv_epi8(
      *r, _mm256_min_epi32(_mm256_add_epi32(*r, _mm256_sub_epi32(*g, cap)), cap), back);
  *g = _mm256_min_epi32(*g, cap);
  return true;
}

// Eight colours' lanes `to` laid again where channels spill. In line here, unlike sixteen
// lanes': out of line it took a varied render 6 % more instructions and an even one no fewer.
__attribute__((target("avx2"), always_inline)) inline void SpiltColours8(__m256i colour, __m256i vr,
                                                                         __m256i vg, __m256i vb,
                                                                         __m256i diffuse,
                                                                         __m256i spec, int spilt,
                                                                         uint32_t* to) {
  // Lanes under the cap are left as they were.
  if (SpillChannels8(&vr, &vg, &vb)) {
    __m256i lit = _mm256_and_si256(colour, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
    lit = _mm256_or_si256(lit, _mm256_and_si256(vr, _mm256_set1_epi32(0xFF0000)));
    lit =
        _mm256_or_si256(lit, _mm256_and_si256(_mm256_srli_epi32(vg, 8), _mm256_set1_epi32(0xFF00)));
    lit = _mm256_or_si256(lit, _mm256_srli_epi32(vb, 16));
    // A transparent colour lights to 0.
    lit = _mm256_andnot_si256(
        _mm256_cmpeq_epi32(_mm256_srli_epi32(colour, 24), _mm256_setzero_si256()), lit);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), lit);
    return;
  }
  // Channels too large for the lanes' spill: those pixels the one-pixel way.
  alignas(32) uint32_t c8[8];
  alignas(32) int32_t d8[8], s8[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(c8), colour);
  _mm256_store_si256(reinterpret_cast<__m256i*>(d8), diffuse);
  _mm256_store_si256(reinterpret_cast<__m256i*>(s8), spec);
  const int64_t noMetal[3] = {0, 0, 0};
  for (int j = 0; j < 8; ++j)
    if ((spilt >> j & 1) && (c8[j] >> 24) != 0) to[j] = LitChannels(c8[j], d8[j], s8[j], noMetal);
}

// Eight colours lit with their diffuse and specular sums, as LitChannels lights them without
// metal, into `to`; both sums at least 0, under 2^22 and 2^20.
__attribute__((target("avx2"), always_inline)) inline void LitColours8(__m256i colour,
                                                                       __m256i diffuse,
                                                                       __m256i spec, uint32_t* to) {
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i zero = _mm256_setzero_si256();
  // diffuse x c + (c + 768) x spec, as c x (diffuse + spec) + 768 x spec: the same sum, and
  // none of its terms leaves 31 bits.
  const __m256i both = _mm256_add_epi32(diffuse, spec);
  const __m256i base = _mm256_mullo_epi32(spec, _mm256_set1_epi32(768));
  __m256i over = zero,
          lit = _mm256_and_si256(colour, _mm256_set1_epi32(static_cast<int>(0xFF000000u)));
  // Red and green moved to the low byte of their lanes, the rest zeroed, a shuffle each.
  const auto at = [](uint32_t byteOf) { return static_cast<int32_t>(0x80808000u | byteOf); };
  const __m256i red = _mm256_setr_epi32(at(2), at(6), at(10), at(14), at(2), at(6), at(10), at(14));
  const __m256i green = _mm256_setr_epi32(at(1), at(5), at(9), at(13), at(1), at(5), at(9), at(13));
  const __m256i vr =
      _mm256_add_epi32(_mm256_mullo_epi32(both, _mm256_shuffle_epi8(colour, red)), base);
  const __m256i vg =
      _mm256_add_epi32(_mm256_mullo_epi32(both, _mm256_shuffle_epi8(colour, green)), base);
  const __m256i vb =
      _mm256_add_epi32(_mm256_mullo_epi32(both, _mm256_and_si256(colour, byte)), base);
  // Every v is at least 0: one look at the or-ed values finds any over 0xFFFFFF. Lanes
  // under it have each channel's result in bits 16-23; the others are lit again after.
  over = _mm256_or_si256(_mm256_or_si256(vr, vg), vb);
  lit = _mm256_or_si256(lit, _mm256_and_si256(vr, _mm256_set1_epi32(0xFF0000)));
  lit = _mm256_or_si256(lit, _mm256_and_si256(_mm256_srli_epi32(vg, 8), _mm256_set1_epi32(0xFF00)));
  lit = _mm256_or_si256(lit, _mm256_srli_epi32(vb, 16));
  over = _mm256_cmpgt_epi32(over, _mm256_set1_epi32(0xFFFFFF));
  // A transparent colour lights to 0.
  lit = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_srli_epi32(colour, 24), zero), lit);
  const int spilt = _mm256_movemask_ps(_mm256_castsi256_ps(over));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), lit);
  if (spilt != 0) SpiltColours8(colour, vr, vg, vb, diffuse, spec, spilt, to);
}

// G groups of eight pixels lit as Shade lights them, where none sparkles and none reflects the
// light map: normals, every light's sums and the lit colours in lanes. False, with nothing
// written, where a term leaves the 32-bit lanes or is under 0; those go the one-pixel way. A
// group's work is one long chain of dependent steps; groups side by side let one run in
// the others' waits. Under lights BoundedLights accepts no term nor sum can leave its lanes,
// and kChecked false looks at none of them.
template <int G, bool kChecked>
__attribute__((target("avx2"), always_inline)) inline bool LitGroups(
    const CKV3Renderer& renderer, bool map, const int32_t* gx, const int32_t* gy,
    const uint32_t* colours, const uint32_t* words, uint32_t* out) {
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i sparkleBits = _mm256_set1_epi32(0x00FE00FF);
  __m256i word[G], aside = zero;
  for (int g = 0; g < G; ++g) {
    word[g] = Load8(words + 8 * g);
    aside = _mm256_or_si256(
        aside, _mm256_cmpeq_epi32(_mm256_and_si256(word[g], sparkleBits), sparkleBits));
    // Any metallic paint reflects a map.
    if (map)
      aside = _mm256_or_si256(
          aside, _mm256_xor_si256(_mm256_cmpeq_epi32(_mm256_and_si256(word[g], byte), zero),
                                  _mm256_set1_epi32(-1)));
  }
  if (!_mm256_testz_si256(aside, aside)) return false;
  // A flat slope (both differences 0) needs no lane of its own: 0 x k is 0, and -112680 x k,
  // k = 1 / 112680 rounded, is -1 once it is a float.
  __m256 nx[G], ny[G], nz[G], s1[G], diffuseScale[G];
  __m256i shiny[G], spec[G], diffuse[G];
  for (int g = 0; g < G; ++g) {
    const __m256i gx8 = Load8(gx + 8 * g), gy8 = Load8(gy + 8 * g);
    __m128 x[2], y[2], z[2];
    Normals4(_mm256_castsi256_si128(gx8), _mm256_castsi256_si128(gy8), &x[0], &y[0], &z[0]);
    Normals4(_mm256_extracti128_si256(gx8, 1), _mm256_extracti128_si256(gy8, 1), &x[1], &y[1],
             &z[1]);
    nx[g] = _mm256_set_m128(x[1], x[0]);
    ny[g] = _mm256_set_m128(y[1], y[0]);
    nz[g] = _mm256_set_m128(z[1], z[0]);
    const __m256i s = _mm256_and_si256(_mm256_srli_epi32(word[g], 16), byte);
    shiny[g] = _mm256_xor_si256(_mm256_cmpeq_epi32(s, zero), _mm256_set1_epi32(-1));
    s1[g] = _mm256_cvtepi32_ps(_mm256_add_epi32(s, _mm256_set1_epi32(1)));
    // Unchecked, every specular ratio is finite: shine 0 weighs it by 0 instead of dropping it.
    if constexpr (!kChecked) s1[g] = _mm256_and_ps(_mm256_castsi256_ps(shiny[g]), s1[g]);
    diffuseScale[g] = _mm256_cvtepi32_ps(
        _mm256_sub_epi32(_mm256_set1_epi32(255), _mm256_and_si256(word[g], byte)));
    spec[g] = diffuse[g] = zero;
  }
  const __m256 one = _mm256_set1_ps(1.0f), fzero = _mm256_setzero_ps();
  __m256i bad = zero;
  for (const CKV3Renderer::Light& light : renderer.GetLights()) {
    if (light.strengthInt != 0) {
      const FVector3& h = light.halfVector;
      const __m256 e = _mm256_set1_ps(light.exponent);
      // Unchecked and with an exponent over 0, a slope facing away (or not a number) held to 0
      // gives 0 / e, the 0 the mask gives it otherwise.
      const bool heldAtZero = !kChecked && light.exponent > 0.0f;
      for (int g = 0; g < G; ++g) {
        const __m256 dot = _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(h.x), nx[g]),
                                                       _mm256_mul_ps(_mm256_set1_ps(h.y), ny[g])),
                                         _mm256_mul_ps(_mm256_set1_ps(h.z), nz[g]));
        __m256 d = _mm256_min_ps(one, dot);
        if (heldAtZero) d = _mm256_max_ps(d, fzero);
        __m256 lit =
            _mm256_mul_ps(_mm256_div_ps(d, _mm256_add_ps(_mm256_sub_ps(e, _mm256_mul_ps(e, d)), d)),
                          _mm256_set1_ps(light.strength));
        if (!heldAtZero) lit = _mm256_and_ps(_mm256_cmp_ps(d, fzero, _CMP_GT_OQ), lit);
        // Not under 0, so a term counted is one over 0 or a 0 that adds nothing.
        const __m256i k = RoundUp8<kChecked>(_mm256_mul_ps(s1[g], lit), &bad);
        spec[g] = _mm256_add_epi32(spec[g], kChecked ? _mm256_and_si256(shiny[g], k) : k);
      }
    }
    const FVector3& l = light.direction;
    const __m256 strength = _mm256_set1_ps(static_cast<float>(light.DiffuseStrength()));
    for (int g = 0; g < G; ++g) {
      const __m256 dot = _mm256_sub_ps(_mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(l.x), nx[g]),
                                                     _mm256_mul_ps(_mm256_set1_ps(l.y), ny[g])),
                                       _mm256_mul_ps(_mm256_set1_ps(l.z), nz[g]));
      // min(1, dot) where dot is over 0, else 0 (not a number included): max takes its second
      // operand unless the first is over it.
      const __m256 facing = _mm256_max_ps(_mm256_min_ps(one, dot), fzero);
      diffuse[g] = _mm256_add_epi32(
          diffuse[g], RoundUp8<kChecked>(
                          _mm256_mul_ps(_mm256_mul_ps(facing, strength), diffuseScale[g]), &bad));
    }
  }
  // Both sums are at least 0; under these bounds a channel's diffuse x 255 + spec x 1023
  // stays inside 31 bits.
  if constexpr (kChecked) {
    for (int g = 0; g < G; ++g)
      bad = _mm256_or_si256(
          bad, _mm256_or_si256(_mm256_cmpgt_epi32(diffuse[g], _mm256_set1_epi32((1 << 22) - 1)),
                               _mm256_cmpgt_epi32(spec[g], _mm256_set1_epi32((1 << 20) - 1))));
    if (_mm256_movemask_ps(_mm256_castsi256_ps(bad)) != 0) return false;
  }

  for (int g = 0; g < G; ++g) LitColours8(Load8(colours + 8 * g), diffuse[g], spec[g], out + 8 * g);
  return true;
}

#define KV_WIDE __attribute__((target("avx2,fma,avx512f,avx512vl,avx512dq")))
// The compiler's 512-bit intrinsics start from a register left undefined on purpose, which it
// then takes for uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("avx512dq");
  return has;
}

// Whether some lane's double lies within 2^14 units in its last place of a point halfway
// between two floats: whether its low 29 bits, moved by 2^14 - 2^28, fall under 2^15.
KV_WIDE __attribute__((always_inline)) inline uint32_t NearHalfway(__m512d v) {
  constexpr int64_t kMargin = int64_t{1} << 14;
  return _mm512_testn_epi64_mask(
      _mm512_add_epi64(_mm512_castpd_si512(v), _mm512_set1_epi64(kMargin - (int64_t{1} << 28))),
      _mm512_set1_epi64(((int64_t{1} << 29) - 1) & ~(2 * kMargin - 1)));
}

// G groups' Normals8 without the divider's square root and division, which bound the lit
// pixels. An estimate of k = 1 / sqrt under 2^-14 off, refined once to the third order, lies
// within 2.5 x 2^-42 + 2^-50 of it, so each product lies within 5200 units in its last place of
// the one the exact k gives (4855 seen in 9e8 random pairs), and both round to the same float
// unless one is near halfway between two floats. False where some lane is, a pixel in 5000.
template <int G>
KV_WIDE __attribute__((always_inline)) inline bool NormalsWide(const int32_t* gx, const int32_t* gy,
                                                               __m256* nx, __m256* ny, __m256* nz) {
  const __m512d one = _mm512_set1_pd(1.0);
  __m512d px[G], py[G], pz[G];
  uint32_t near = 0;
  for (int g = 0; g < G; ++g) {
    const __m512d x = _mm512_cvtepi32_pd(Load8(gx + 8 * g));
    const __m512d y = _mm512_cvtepi32_pd(Load8(gy + 8 * g));
    // Within 2^-51 of ComputeBumpNormal's sum, which moves k by half that.
    const __m512d s = _mm512_fmadd_pd(y, y, _mm512_fmadd_pd(x, x, _mm512_set1_pd(12696782400.0)));
    // k (1 + e / 2 + 3 e^2 / 8), e = 1 - s k^2: (1 - e)^(-1/2) to within 5 e^3 / 16.
    __m512d k = _mm512_rsqrt14_pd(s);
    const __m512d e = _mm512_fnmadd_pd(_mm512_mul_pd(s, k), k, one);
    k = _mm512_fmadd_pd(_mm512_mul_pd(k, e),
                        _mm512_fmadd_pd(e, _mm512_set1_pd(0.375), _mm512_set1_pd(0.5)), k);
    px[g] = _mm512_mul_pd(x, k);
    py[g] = _mm512_mul_pd(y, k);
    pz[g] = _mm512_mul_pd(_mm512_set1_pd(-112680.0), k);
    near |= NearHalfway(px[g]) | NearHalfway(py[g]) | NearHalfway(pz[g]);
  }
  if (near != 0) return false;
  for (int g = 0; g < G; ++g) {
    nx[g] = _mm512_cvtpd_ps(px[g]);
    ny[g] = _mm512_cvtpd_ps(py[g]);
    nz[g] = _mm512_cvtpd_ps(pz[g]);
  }
  return true;
}

// One group's NormalsWide, out of line for a caller without the wide instructions.
KV_WIDE bool NormalsWideOf(const int32_t* gx, const int32_t* gy, __m256* nx, __m256* ny,
                           __m256* nz) {
  return NormalsWide<1>(gx, gy, nx, ny, nz);
}

// Eight of LaneNormals' normals.
__attribute__((target("avx2"))) void LaneNormals8(const int32_t* gx, const int32_t* gy,
                                                  FVector3* out) {
  __m256 nx, ny, nz;
  if (!HasAvx512() || !NormalsWideOf(gx, gy, &nx, &ny, &nz)) Normals8(gx, gy, &nx, &ny, &nz);
  alignas(32) float x[8], y[8], z[8];
  _mm256_store_ps(x, nx);
  _mm256_store_ps(y, ny);
  _mm256_store_ps(z, nz);
  for (int32_t j = 0; j < 8; ++j) out[j] = {x[j], y[j], z[j]};
}

// RoundUp8 of sixteen floats; `bad` gathers the lanes RoundUp8's would.
template <bool kChecked>
KV_WIDE __attribute__((always_inline)) inline __m512i RoundUp16(__m512 v, __mmask16* bad) {
  if constexpr (!kChecked)
    return _mm512_cvttps_epi32(_mm512_add_ps(v, _mm512_set1_ps(0.49999997f)));
  const __m512i bits = _mm512_castps_si512(v);
  *bad |= static_cast<__mmask16>(_mm512_movepi32_mask(bits) |
                                 _mm512_cmpgt_epi32_mask(bits, _mm512_set1_epi32(0x4B7FFFFF)));
  const __m512 down = _mm512_roundscale_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m512i whole = _mm512_cvttps_epi32(down);
  return _mm512_mask_add_epi32(
      whole, _mm512_cmp_ps_mask(_mm512_sub_ps(v, down), _mm512_set1_ps(0.5f), _CMP_GE_OQ), whole,
      _mm512_set1_epi32(1));
}

// v.x nx - v.y ny - v.z nz of sixteen normals, in that order; kNoY: v.y is 0, and its product
// of 0, which can change no sum but the sign of a 0, is left out (the terms take either 0 to 0).
template <bool kNoY>
KV_WIDE __attribute__((always_inline)) inline __m512 DotOf16(const FVector3& v, __m512 nx,
                                                             __m512 ny, __m512 nz) {
  const __m512 across = _mm512_mul_ps(_mm512_set1_ps(v.x), nx);
  const __m512 depth = _mm512_mul_ps(_mm512_set1_ps(v.z), nz);
  if constexpr (kNoY) return _mm512_sub_ps(across, depth);
  return _mm512_sub_ps(_mm512_sub_ps(across, _mm512_mul_ps(_mm512_set1_ps(v.y), ny)), depth);
}

// One light's specular and diffuse terms of G groups of sixteen pixels added into their sums.
// kNoY: neither of the light's vectors has a part across y (a light in the plane of x and z),
// which saves a product and a subtraction a dot product.
template <int G, bool kChecked, bool kNoY>
KV_WIDE __attribute__((always_inline)) inline void AddLightTerms16(
    const CKV3Renderer::Light& light, const __m512* nx, const __m512* ny, const __m512* nz,
    const __m512* s1, const __m512* diffuseScale, const __mmask16* shiny, __m512i* spec,
    __m512i* diffuse, __mmask16* bad) {
  const __m512 one = _mm512_set1_ps(1.0f), fzero = _mm512_setzero_ps();
  if (light.strengthInt != 0) {
    const FVector3& h = light.halfVector;
    const __m512 e = _mm512_set1_ps(light.exponent);
    const bool heldAtZero = !kChecked && light.exponent > 0.0f;
    for (int g = 0; g < G; ++g) {
      const __m512 dot = DotOf16<kNoY>(h, nx[g], ny[g], nz[g]);
      __m512 d = _mm512_min_ps(one, dot);
      if (heldAtZero) d = _mm512_max_ps(d, fzero);
      __m512 lit =
          _mm512_mul_ps(_mm512_div_ps(d, _mm512_add_ps(_mm512_sub_ps(e, _mm512_mul_ps(e, d)), d)),
                        _mm512_set1_ps(light.strength));
      if (!heldAtZero) lit = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(d, fzero, _CMP_GT_OQ), lit);
      const __m512i k = RoundUp16<kChecked>(_mm512_mul_ps(s1[g], lit), bad);
      spec[g] = kChecked ? _mm512_mask_add_epi32(spec[g], shiny[g], spec[g], k)
                         : _mm512_add_epi32(spec[g], k);
    }
  }
  const FVector3& l = light.direction;
  const __m512 strength = _mm512_set1_ps(static_cast<float>(light.DiffuseStrength()));
  for (int g = 0; g < G; ++g) {
    const __m512 dot = DotOf16<kNoY>(l, nx[g], ny[g], nz[g]);
    const __m512 facing = _mm512_max_ps(_mm512_min_ps(one, dot), fzero);
    diffuse[g] = _mm512_add_epi32(
        diffuse[g],
        RoundUp16<kChecked>(_mm512_mul_ps(_mm512_mul_ps(facing, strength), diffuseScale[g]), bad));
  }
}

// SpillHalf8 in sixteen lanes.
KV_WIDE __attribute__((always_inline)) inline void SpillHalf16(__mmask16 m, __m512i* from,
                                                               __m512i* first, __m512i* second) {
  const __m512i cap = _mm512_set1_epi32(0xFFFFFF);
  __m512i half = _mm512_srli_epi32(_mm512_sub_epi32(*from, cap), 1);
  const __m512i taken = _mm512_add_epi32(*first, half);
  half = _mm512_mask_add_epi32(half, _mm512_mask_cmpgt_epi32_mask(m, taken, cap), half,
                               _mm512_sub_epi32(taken, cap));
  *first = _mm512_mask_min_epi32(*first, m, taken, cap);
  *second = _mm512_mask_add_epi32(*second, m, *second, half);
  *from = _mm512_mask_mov_epi32(*from, m, cap);
}

// SpillChannels8 in sixteen lanes.
KV_WIDE __attribute__((always_inline)) inline bool SpillChannels16(__m512i* r, __m512i* g,
                                                                   __m512i* b) {
  const __m512i cap = _mm512_set1_epi32(0xFFFFFF);
  if (_mm512_cmpge_epu32_mask(_mm512_or_si512(_mm512_or_si512(*r, *g), *b),
                              _mm512_set1_epi32(1 << 29)) != 0)
    return false;
  const __mmask16 red = _mm512_cmpgt_epi32_mask(*r, cap);
  const __m512i half = _mm512_srli_epi32(_mm512_sub_epi32(*r, cap), 1);
  *g = _mm512_mask_add_epi32(*g, red, *g, half);
  *b = _mm512_mask_add_epi32(*b, red, *b, half);
  *r = _mm512_min_epi32(*r, cap);
  SpillHalf16(_mm512_cmpgt_epi32_mask(*g, cap), g, r, b);
  const __mmask16 blue = _mm512_cmpgt_epi32_mask(*b, cap);
  SpillHalf16(blue, b, r, g);
  // Only blue's spill can leave green over the cap.
  const __mmask16 back = _mm512_mask_cmpgt_epi32_mask(blue, *g, cap);
  *r = _mm512_mask_min_epi32(*r, back, _mm512_add_epi32(*r, _mm512_sub_epi32(*g, cap)), cap);
  *g = _mm512_min_epi32(*g, cap);
  return true;
}

// Sixteen colours' lanes `to` laid again where channels spill. Out of line: even paint never
// spills, and its groups keep a path without the spill's registers.
KV_WIDE __attribute__((noinline)) void SpiltColours16(__m512i colour, __m512i vr, __m512i vg,
                                                      __m512i vb, __m512i diffuse, __m512i spec,
                                                      __mmask16 spilt, uint32_t* to) {
  // Lanes under the cap are left as they were.
  if (SpillChannels16(&vr, &vg, &vb)) {
    __m512i lit = _mm512_and_si512(colour, _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
    lit = _mm512_or_si512(lit, _mm512_and_si512(vr, _mm512_set1_epi32(0xFF0000)));
    lit =
        _mm512_or_si512(lit, _mm512_and_si512(_mm512_srli_epi32(vg, 8), _mm512_set1_epi32(0xFF00)));
    lit = _mm512_or_si512(lit, _mm512_srli_epi32(vb, 16));
    _mm512_storeu_si512(
        to,
        _mm512_maskz_mov_epi32(
            _mm512_test_epi32_mask(colour, _mm512_set1_epi32(static_cast<int>(0xFF000000u))), lit));
    return;
  }
  alignas(64) uint32_t c16[16];
  alignas(64) int32_t d16[16], s16[16];
  _mm512_store_si512(c16, colour);
  _mm512_store_si512(d16, diffuse);
  _mm512_store_si512(s16, spec);
  const int64_t noMetal[3] = {0, 0, 0};
  for (int j = 0; j < 16; ++j)
    if ((spilt >> j & 1) && (c16[j] >> 24) != 0)
      to[j] = LitChannels(c16[j], d16[j], s16[j], noMetal);
}

// Sixteen colours lit with their diffuse and specular sums, as LitChannels lights them
// without metal, into `to`; both sums at least 0, under 2^22 and 2^20.
KV_WIDE __attribute__((always_inline)) inline void LitColours16(__m512i colour, __m512i diffuse,
                                                                __m512i spec, uint32_t* to) {
  const __m512i byte = _mm512_set1_epi32(255);
  const __m512i both = _mm512_add_epi32(diffuse, spec);
  const __m512i base = _mm512_mullo_epi32(spec, _mm512_set1_epi32(768));
  const __m512i vr = _mm512_add_epi32(
      _mm512_mullo_epi32(both, _mm512_and_si512(_mm512_srli_epi32(colour, 16), byte)), base);
  const __m512i vg = _mm512_add_epi32(
      _mm512_mullo_epi32(both, _mm512_and_si512(_mm512_srli_epi32(colour, 8), byte)), base);
  const __m512i vb =
      _mm512_add_epi32(_mm512_mullo_epi32(both, _mm512_and_si512(colour, byte)), base);
  __m512i lit = _mm512_and_si512(colour, _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
  lit = _mm512_or_si512(lit, _mm512_and_si512(vr, _mm512_set1_epi32(0xFF0000)));
  lit = _mm512_or_si512(lit, _mm512_and_si512(_mm512_srli_epi32(vg, 8), _mm512_set1_epi32(0xFF00)));
  lit = _mm512_or_si512(lit, _mm512_srli_epi32(vb, 16));
  const __mmask16 spilt = _mm512_cmpgt_epi32_mask(_mm512_or_si512(_mm512_or_si512(vr, vg), vb),
                                                  _mm512_set1_epi32(0xFFFFFF));
  // A transparent colour lights to 0.
  lit = _mm512_maskz_mov_epi32(
      _mm512_test_epi32_mask(colour, _mm512_set1_epi32(static_cast<int>(0xFF000000u))), lit);
  _mm512_storeu_si512(to, lit);
  if (spilt != 0) SpiltColours16(colour, vr, vg, vb, diffuse, spec, spilt, to);
}

// LaneLitChannels sixteen at a time.
KV_WIDE void LitColoursWide(const uint32_t* colours, const int32_t* diffuse, const int32_t* spec,
                            int32_t n, uint32_t* out) {
  for (int32_t i = 0; i + 16 <= n; i += 16)
    LitColours16(_mm512_loadu_si512(colours + i), _mm512_loadu_si512(diffuse + i),
                 _mm512_loadu_si512(spec + i), out + i);
}

// LitGroups for G groups of sixteen pixels with their normals: the same operations in lanes
// twice as wide, which halves the instructions a pixel takes. kEven: the colours and the
// surface words are one value each, taken from the first pixel, so what is worked out from
// them stays out of the stretch's loop.
template <int G, bool kChecked, bool kEven>
KV_WIDE __attribute__((always_inline)) inline bool LitGroupsWith16(
    const CKV3Renderer& renderer, const __m512* nx, const __m512* ny, const __m512* nz,
    const uint32_t* colours, const uint32_t* words, uint32_t* out) {
  const __m512i byte = _mm512_set1_epi32(255);
  __m512 s1[G], diffuseScale[G];
  __m512i spec[G], diffuse[G];
  __mmask16 shiny[G];
  for (int g = 0; g < G; ++g) {
    const __m512i word = kEven ? _mm512_set1_epi32(static_cast<int32_t>(words[0]))
                               : _mm512_loadu_si512(words + 16 * g);
    const __m512i s = _mm512_and_si512(_mm512_srli_epi32(word, 16), byte);
    shiny[g] = _mm512_test_epi32_mask(s, s);
    s1[g] = _mm512_cvtepi32_ps(_mm512_add_epi32(s, _mm512_set1_epi32(1)));
    if constexpr (!kChecked) s1[g] = _mm512_maskz_mov_ps(shiny[g], s1[g]);
    diffuseScale[g] =
        _mm512_cvtepi32_ps(_mm512_sub_epi32(_mm512_set1_epi32(255), _mm512_and_si512(word, byte)));
    spec[g] = diffuse[g] = _mm512_setzero_si512();
  }
  __mmask16 bad = 0;
  for (const CKV3Renderer::Light& light : renderer.GetLights())
    if (light.direction.y == 0.0f && light.halfVector.y == 0.0f)
      AddLightTerms16<G, kChecked, true>(light, nx, ny, nz, s1, diffuseScale, shiny, spec, diffuse,
                                         &bad);
    else
      AddLightTerms16<G, kChecked, false>(light, nx, ny, nz, s1, diffuseScale, shiny, spec, diffuse,
                                          &bad);
  if constexpr (kChecked) {
    for (int g = 0; g < G; ++g)
      bad |= static_cast<__mmask16>(
          _mm512_cmpgt_epi32_mask(diffuse[g], _mm512_set1_epi32((1 << 22) - 1)) |
          _mm512_cmpgt_epi32_mask(spec[g], _mm512_set1_epi32((1 << 20) - 1)));
    if (bad != 0) return false;
  }

  for (int g = 0; g < G; ++g) {
    const __m512i colour = kEven ? _mm512_set1_epi32(static_cast<int32_t>(colours[0]))
                                 : _mm512_loadu_si512(colours + 16 * g);
    LitColours16(colour, diffuse[g], spec[g], out + 16 * g);
  }
  return true;
}

// Whether some of G groups of sixteen pixels sparkle or, under a map, reflect it.
template <int G>
KV_WIDE __attribute__((always_inline)) inline bool GroupsAside16(bool map, const uint32_t* words) {
  const __m512i sparkleBits = _mm512_set1_epi32(0x00FE00FF);
  __mmask16 aside = 0;
  for (int g = 0; g < G; ++g) {
    const __m512i word = _mm512_loadu_si512(words + 16 * g);
    aside |= _mm512_cmpeq_epi32_mask(_mm512_and_si512(word, sparkleBits), sparkleBits);
    if (map) aside |= _mm512_test_epi32_mask(word, _mm512_set1_epi32(255));
  }
  return aside != 0;
}

// LitGroups for G groups of sixteen pixels, with NormalsWide. kEven: the caller has looked
// whether the one surface word sets the pixels aside.
template <int G, bool kChecked, bool kEven>
KV_WIDE __attribute__((always_inline)) inline bool LitGroups16(
    const CKV3Renderer& renderer, bool map, const int32_t* gx, const int32_t* gy,
    const uint32_t* colours, const uint32_t* words, uint32_t* out) {
  if (!kEven && GroupsAside16<G>(map, words)) return false;
  __m256 x[2 * G], y[2 * G], z[2 * G];
  if (!NormalsWide<2 * G>(gx, gy, x, y, z))
    for (int g = 0; g < 2 * G; ++g) Normals8(gx + 8 * g, gy + 8 * g, &x[g], &y[g], &z[g]);
  __m512 nx[G], ny[G], nz[G];
  for (int g = 0; g < G; ++g) {
    nx[g] = _mm512_insertf32x8(_mm512_castps256_ps512(x[2 * g]), x[2 * g + 1], 1);
    ny[g] = _mm512_insertf32x8(_mm512_castps256_ps512(y[2 * g]), y[2 * g + 1], 1);
    nz[g] = _mm512_insertf32x8(_mm512_castps256_ps512(z[2 * g]), z[2 * g + 1], 1);
  }
  return LitGroupsWith16<G, kChecked, kEven>(renderer, nx, ny, nz, colours, words, out);
}

// LitStretchAvx2 with LitGroups16, and LitGroups for a group of eight. kEven: every pixel's
// colour and surface word is the first one's.
template <bool kChecked, bool kEven>
KV_WIDE int32_t LitStretchWide(const CKV3Renderer& renderer, bool map, int32_t count,
                               const int32_t* gx, const int32_t* gy, const uint32_t* colours,
                               const uint32_t* words, uint32_t* out) {
  if (count <= 0) return 0;
  // Taken before `out`, which may be `colours`, is written.
  const uint32_t colour = colours[0], word = words[0];
  if (kEven && (Sparkles(word) || (map && (word & 255u) != 0))) return 0;
  const auto colourAt = [&](int32_t k) { return kEven ? &colour : colours + k; };
  const auto wordAt = [&](int32_t k) { return kEven ? &word : words + k; };
  int32_t k = 0;
  while (k + 64 <= count && LitGroups16<4, kChecked, kEven>(renderer, map, gx + k, gy + k,
                                                            colourAt(k), wordAt(k), out + k))
    k += 64;
  while (k + 32 <= count && LitGroups16<2, kChecked, kEven>(renderer, map, gx + k, gy + k,
                                                            colourAt(k), wordAt(k), out + k))
    k += 32;
  while (k + 16 <= count) {
    if (LitGroups16<1, kChecked, kEven>(renderer, map, gx + k, gy + k, colourAt(k), wordAt(k),
                                        out + k)) {
      k += 16;
      continue;
    }
    if (!LitGroups<1, kChecked>(renderer, map, gx + k, gy + k, colours + k, words + k, out + k))
      return k;
    k += 8;
  }
  for (; k + 8 <= count; k += 8)
    if (!LitGroups<1, kChecked>(renderer, map, gx + k, gy + k, colours + k, words + k, out + k))
      return k;
  return k;
}

#pragma GCC diagnostic pop

// LightPixels' groups of eight, four or two at a time: how many pixels were lit from the first;
// the group that was not goes the one-pixel way.
template <bool kChecked>
__attribute__((target("avx2"))) int32_t LitStretchAvx2(const CKV3Renderer& renderer, bool map,
                                                       int32_t count, const int32_t* gx,
                                                       const int32_t* gy, const uint32_t* colours,
                                                       const uint32_t* words, uint32_t* out) {
  int32_t k = 0;
  while (k + 32 <= count &&
         LitGroups<4, kChecked>(renderer, map, gx + k, gy + k, colours + k, words + k, out + k))
    k += 32;
  while (k + 16 <= count) {
    if (LitGroups<2, kChecked>(renderer, map, gx + k, gy + k, colours + k, words + k, out + k)) {
      k += 16;
      continue;
    }
    if (!LitGroups<1, kChecked>(renderer, map, gx + k, gy + k, colours + k, words + k, out + k))
      return k;
    k += 8;
  }
  for (; k + 8 <= count; k += 8)
    if (!LitGroups<1, kChecked>(renderer, map, gx + k, gy + k, colours + k, words + k, out + k))
      return k;
  return k;
}
#endif

#if defined(__x86_64__)
// LaneLitChannels eight at a time.
__attribute__((target("avx2"))) void LitColoursAvx2(const uint32_t* colours, const int32_t* diffuse,
                                                    const int32_t* spec, int32_t n, uint32_t* out) {
  for (int32_t i = 0; i + 8 <= n; i += 8)
    LitColours8(Load8(colours + i), Load8(diffuse + i), Load8(spec + i), out + i);
}
#endif

// Whether no light term nor sum of the eight-pixel way can leave its lanes, fall under 0 or
// be other than finite: with a finite exponent at least 0 a light's specular ratio is at most 1, so
// its term is at most 256 x its strength, and a diffuse term is at most 255 x 255.
bool BoundedLights(const CKV3Renderer& renderer) {
  if (renderer.GetLights().Count() > kMostLaneLights) return false;
  double specular = 0.0;
  for (const CKV3Renderer::Light& light : renderer.GetLights()) {
    if (light.strengthInt == 0) continue;
    if (!(light.exponent >= 0.0f) || !(light.exponent <= FLT_MAX) || !(light.strength >= 0.0f) ||
        !(light.strength <= 65536.0f))
      return false;
    specular += 256.0 * static_cast<double>(light.strength) + 1.0;
  }
  return specular < double{(1 << 20) - 1};
}

// `count` pixels (any number) lit into `out` in order, pixel j at column x[j] (x null:
// from + j), eight at a time where none sparkles nor reflects the map, else the one-pixel way.
// `out` may be `colours`: each pixel's colour is read before its lit one is written. even: the
// colours and the surface words are one value each.
void LightPixels(const LightRowInput& in, [[maybe_unused]] bool bounded, [[maybe_unused]] bool even,
                 int32_t from, const int32_t* x, int32_t count, const int32_t* gx,
                 const int32_t* gy, const uint32_t* colours, const uint32_t* words, uint32_t* out) {
  const auto column = [&](int32_t j) { return x ? x[j] : from + j; };
  // The one-pixel way for pixels k .. k + n - 1.
  const auto shadeEach = [&](int32_t k, int32_t n) {
    int64_t gx64[kStretch], gy64[kStretch], diffuse[kStretch], spec[kStretch];
    NormalsRoom room;
    FVector3* const normals = room.at;
    for (; n > 0; k += kStretch, n -= kStretch) {
      const int32_t m = std::min(n, kStretch);
      for (int32_t j = 0; j < m; ++j) {
        gx64[j] = gx[k + j];
        gy64[j] = gy[k + j];
      }
      ComputeBumpNormals(gx64, gy64, m, normals);
      LightSums(*in.renderer, normals, words + k, m, diffuse, spec);
      for (int32_t j = 0; j < m; ++j)
        out[k + j] =
            Shade(in, column(k + j), colours[k + j], words[k + j], normals[j], diffuse[j], spec[j]);
    }
  };
  int32_t k = 0;
#if defined(__x86_64__)
  if (HasAvx2() && in.renderer->GetLights().Count() <= kMostLaneLights) {
    const bool map = in.lightMap != nullptr;
    while (k + 8 <= count) {
      const auto stretch =
          HasAvx512()
              ? (even ? (bounded ? LitStretchWide<false, true> : LitStretchWide<true, true>)
                      : (bounded ? LitStretchWide<false, false> : LitStretchWide<true, false>))
              : (bounded ? LitStretchAvx2<false> : LitStretchAvx2<true>);
      k += stretch(*in.renderer, map, count - k, gx + k, gy + k, colours + k, words + k, out + k);
      if (k + 8 > count) break;
      shadeEach(k, 8);
      k += 8;
    }
  }
#endif
  if (k < count) shadeEach(k, count - k);
}

// [p, end) set to v, four at a time: the last four may reach past end, up to limit, where the
// caller writes again later (its pixels' colours are taken before).
inline void FillAhead(uint32_t* p, uint32_t* end, uint32_t* limit, uint32_t v) {
#if defined(__SSE2__)
  const __m128i four = _mm_set1_epi32(static_cast<int32_t>(v));
  for (; p < end && p + 4 <= limit; p += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four);
#endif
  for (; p < end; ++p) *p = v;
}

#if defined(__x86_64__)
// NarrowSlopes eight columns at a time where the processor has AVX2.
template <bool kGrain>
__attribute__((target("avx2"))) void NarrowSlopesAvx2(const LightRowInput& in, int32_t from,
                                                      int32_t n, int32_t* gx, int32_t* gy) {
  const int32_t *h = in.heights[1], *g = in.grain[1];
  const int32_t *hu = in.heights[0], *gu = in.grain[0], *hd = in.heights[2], *gd = in.grain[2];
  const auto kx = static_cast<int32_t>(in.kx), ty = static_cast<int32_t>(in.ty);
  const int32_t half = in.width / 2;
  int32_t i = 0;
  // The first column is its own left neighbour: the one-pixel way takes it.
  if (from == 0 && n > 0) {
    NarrowSlopes<kGrain>(in, from, 1, gx, gy);
    ++i;
  }
  const __m256i steps = _mm256_setr_epi32(0, kx, 2 * kx, 3 * kx, 4 * kx, 5 * kx, 6 * kx, 7 * kx);
  const __m256i rowTerm = _mm256_set1_epi32(ty);
  for (; i + 8 <= n && from + i + 8 <= in.width - 1; i += 8) {
    const int32_t x = from + i;
    const __m256i curve = _mm256_add_epi32(_mm256_set1_epi32((x - half) * kx), steps);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(gx + i),
        _mm256_sub_epi32(_mm256_sub_epi32(Sum8<kGrain>(h, g, x - 1), Sum8<kGrain>(h, g, x + 1)),
                         curve));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(gy + i),
        _mm256_sub_epi32(_mm256_sub_epi32(Sum8<kGrain>(hu, gu, x), Sum8<kGrain>(hd, gd, x)),
                         rowTerm));
  }
  if (i < n) NarrowSlopes<kGrain>(in, from + i, n - i, gx + i, gy + i);
}
#endif

#if defined(__x86_64__)
template <bool kGrain>
KV_WIDE __attribute__((always_inline)) inline __m512i Sum16(const int32_t* h, const int32_t* g,
                                                            int32_t x) {
  const __m512i paint = _mm512_loadu_si512(h + x);
  if constexpr (kGrain) return _mm512_add_epi32(paint, _mm512_loadu_si512(g + x));
  return paint;
}

// NarrowSlopesAvx2 sixteen columns at a time where the processor has AVX-512: the curved
// lighting takes the slopes of every pixel, and half the steps halve their cost.
template <bool kGrain>
KV_WIDE void NarrowSlopesWide(const LightRowInput& in, int32_t from, int32_t n, int32_t* gx,
                              int32_t* gy) {
  const int32_t *h = in.heights[1], *g = in.grain[1];
  const int32_t *hu = in.heights[0], *gu = in.grain[0], *hd = in.heights[2], *gd = in.grain[2];
  const auto kx = static_cast<uint32_t>(in.kx);
  const auto ty = static_cast<int32_t>(in.ty);
  const int32_t half = in.width / 2;
  int32_t i = 0;
  // The first column is its own left neighbour: the one-pixel way takes it.
  if (from == 0 && n > 0) {
    NarrowSlopes<kGrain>(in, from, 1, gx, gy);
    ++i;
  }
  // Wrapping steps: a step may leave 32 bits, each column's sum with its start does not.
  alignas(64) int32_t step[16];
  for (uint32_t j = 0; j < 16; ++j) step[j] = static_cast<int32_t>(j * kx);
  const __m512i steps = _mm512_load_si512(step);
  const __m512i rowTerm = _mm512_set1_epi32(ty);
  for (; i + 16 <= n && from + i + 16 <= in.width - 1; i += 16) {
    const int32_t x = from + i;
    const __m512i curve = _mm512_add_epi32(
        _mm512_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(x - half) * kx)), steps);
    _mm512_storeu_si512(gx + i, _mm512_sub_epi32(_mm512_sub_epi32(Sum16<kGrain>(h, g, x - 1),
                                                                  Sum16<kGrain>(h, g, x + 1)),
                                                 curve));
    _mm512_storeu_si512(
        gy + i, _mm512_sub_epi32(
                    _mm512_sub_epi32(Sum16<kGrain>(hu, gu, x), Sum16<kGrain>(hd, gd, x)), rowTerm));
  }
  if (i < n) NarrowSlopesAvx2<kGrain>(in, from + i, n - i, gx + i, gy + i);
}
#endif

// With curvature nearly every pixel has a slope of its own, so looking for pixels lit alike
// their left neighbour costs more than it saves: every pixel is lit.
template <bool kGrain>
void LightRowCurved(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row) {
  // Longer than the other ways' stretches, as nothing is gathered: the groups of eight then
  // run on through more of the row between calls.
  constexpr int32_t kCurvedStretch = 256;
  const bool bounded = BoundedLights(*in.renderer);
  alignas(32) int32_t gx[kCurvedStretch], gy[kCurvedStretch];
  alignas(32) uint32_t flat[kCurvedStretch];
  if (in.flat) std::fill(flat, flat + kCurvedStretch, in.flatColour);
  for (int32_t from = x0; from <= x1; from += kCurvedStretch) {
    const int32_t n = std::min(kCurvedStretch, x1 - from + 1);
#if defined(__x86_64__)
    if (HasAvx512())
      NarrowSlopesWide<kGrain>(in, from, n, gx, gy);
    else if (HasAvx2())
      NarrowSlopesAvx2<kGrain>(in, from, n, gx, gy);
    else
#endif
      NarrowSlopes<kGrain>(in, from, n, gx, gy);
    LightPixels(in, bounded, in.even, from, nullptr, n, gx, gy, in.flat ? flat : row + from,
                in.surface + from, row + from);
  }
}

// Whether the row's pixels are compared with those a grain period before: the period must be
// at least a stretch long, so a stretch only ever reads pixels of stretches before it.
inline bool ComparesPeriods(const LightRowInput& in) {
  return in.period >= kStretch && in.period <= LightCache::kMostPeriod && in.period % 4 == 0;
}

// LitAPeriodBefore's pixels from i on, one at a time: the tail the lanes leave.
uint64_t AlikeOneByOne(LightCache::PeriodPixels& kept, const LightRowInput& in, int32_t at,
                       int32_t from, int32_t i, int32_t n, int32_t slot, const int32_t* gx,
                       const int32_t* gy, const uint32_t* row, uint64_t alike) {
  const int32_t period = in.period;
  const uint32_t* words = in.surface;
  for (; i < n; ++i) {
    const int32_t x = from + i;
    if (at + i >= period && gx[i] == kept.gx[slot] && gy[i] == kept.gy[slot] &&
        row[x] == kept.colour[slot] && words[x] == words[x - period] && !Sparkles(words[x]))
      alike |= uint64_t{1} << i;
    kept.gx[slot] = gx[i];
    kept.gy[slot] = gy[i];
    kept.colour[slot] = row[x];
    if (++slot == period) slot = 0;
  }
  return alike;
}

#if defined(__x86_64__)
// LitAPeriodBefore eight pixels at a time where the processor has AVX2 and the period is a
// multiple of eight.
__attribute__((target("avx2"))) uint64_t LitAPeriodBeforeAvx2(LightCache::PeriodPixels& kept,
                                                              const LightRowInput& in, int32_t x0,
                                                              int32_t from, int32_t n,
                                                              const int32_t* gx, const int32_t* gy,
                                                              const uint32_t* row) {
  const int32_t period = in.period, at = from - x0;
  const uint32_t* words = in.surface;
  // Eight pixels' bits a byte, in the order of the word they make (x86 is little-endian).
  uint8_t groups[8] = {};
  int32_t i = 0, slot = at % period;
  const __m256i sparkleBits = _mm256_set1_epi32(0x00FE00FF);
  for (; i + 8 <= n; i += 8) {
    const int32_t x = from + i;
    const __m256i dx = Load8(gx + i), dy = Load8(gy + i), colour = Load8(row + x);
    if (at + i >= period) {
      const __m256i word = Load8(words + x);
      __m256i same = _mm256_and_si256(_mm256_cmpeq_epi32(dx, Load8(kept.gx + slot)),
                                      _mm256_cmpeq_epi32(dy, Load8(kept.gy + slot)));
      same = _mm256_and_si256(same, _mm256_cmpeq_epi32(colour, Load8(kept.colour + slot)));
      same = _mm256_and_si256(same, _mm256_cmpeq_epi32(word, Load8(words + x - period)));
      same = _mm256_andnot_si256(
          _mm256_cmpeq_epi32(_mm256_and_si256(word, sparkleBits), sparkleBits), same);
      groups[i / 8] = static_cast<uint8_t>(_mm256_movemask_ps(_mm256_castsi256_ps(same)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept.gx + slot), dx);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept.gy + slot), dy);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(kept.colour + slot), colour);
    slot += 8;
    if (slot == period) slot = 0;
  }
  uint64_t alike;
  std::memcpy(&alike, groups, sizeof alike);
  return AlikeOneByOne(kept, in, at, from, i, n, slot, gx, gy, row, alike);
}
#endif

// Bit i set: pixel from + i lights as the pixel a period before it did, all it is lit from
// alike (differences, colour, surface word) and its paint not sparkling. The stretch's
// differences and colours are kept at their places in the period for the next to compare with;
// its first column lies a multiple of four from the span's first, x0.
uint64_t LitAPeriodBefore(LightCache::PeriodPixels& kept, const LightRowInput& in, int32_t x0,
                          int32_t from, int32_t n, const int32_t* gx, const int32_t* gy,
                          const uint32_t* row) {
  const int32_t period = in.period, at = from - x0;
  const uint32_t* words = in.surface;
  uint64_t alike = 0;
  int32_t i = 0, slot = at % period;
#if defined(__SSE2__)
  const auto load = [](const void* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };
  const auto store = [](void* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  const __m128i sparkleBits = _mm_set1_epi32(0x00FE00FF);
  // Places and the period are multiples of four: no four wrap round the period, and four are
  // all past the span's first period or none is.
  for (; i + 4 <= n; i += 4) {
    const int32_t x = from + i;
    const __m128i dx = load(gx + i), dy = load(gy + i), colour = load(row + x);
    if (at + i >= period) {
      const __m128i word = load(words + x);
      __m128i same = _mm_and_si128(_mm_cmpeq_epi32(dx, load(kept.gx + slot)),
                                   _mm_cmpeq_epi32(dy, load(kept.gy + slot)));
      same = _mm_and_si128(same, _mm_cmpeq_epi32(colour, load(kept.colour + slot)));
      same = _mm_and_si128(same, _mm_cmpeq_epi32(word, load(words + x - period)));
      same = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(word, sparkleBits), sparkleBits), same);
      alike |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(same))) << i;
    }
    store(kept.gx + slot, dx);
    store(kept.gy + slot, dy);
    store(kept.colour + slot, colour);
    slot += 4;
    if (slot == period) slot = 0;
  }
#endif
  return AlikeOneByOne(kept, in, at, from, i, n, slot, gx, gy, row, alike);
}

// Whether any of the n surface words sparkles.
inline bool AnySparkles(const uint32_t* words, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i bits = _mm_set1_epi32(0x00FE00FF);
  __m128i any = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
    any = _mm_or_si128(any, _mm_cmpeq_epi32(_mm_and_si128(w, bits), bits));
  }
  if (_mm_movemask_epi8(any) != 0) return true;
#endif
  for (; i < n; ++i)
    if (Sparkles(words[i])) return true;
  return false;
}

// Whether the pixels from .. from + n - 1 are each lit from what lit the pixel a period before:
// the heights their slopes read, their colours and surface words are the same, and none
// sparkles. Without curvature across, the same heights give the same slopes, so such a
// stretch needs neither its slopes nor their compare, and the slopes and colours kept for
// the period before are its own. The first and last columns are their own neighbours, so a
// stretch whose slopes read either is left to the slopes.
#if defined(__x86_64__)
// The bits that differ between eight words from `at` and those p before them.
template <typename T>
__attribute__((target("avx2"), always_inline)) inline __m256i Apart(const T* at, int32_t p) {
  return _mm256_xor_si256(Load8(at), Load8(at - p));
}

// InputsAPeriodBefore's compares in one pass, eight columns at a time where the processor has
// AVX2, for n a multiple of eight and kept colours from `kept` on that do not wrap round.
template <bool kGrain>
__attribute__((target("avx2"))) bool SameInputsAvx2(const LightRowInput& in, const uint32_t* kept,
                                                    int32_t from, int32_t n, const uint32_t* row) {
  const int32_t p = in.period;
  const int32_t *h0 = in.heights[0] + from, *h1 = in.heights[1] + from, *h2 = in.heights[2] + from;
  const uint32_t *words = in.surface + from, *colours = row + from;
  const __m256i bits = _mm256_set1_epi32(0x00FE00FF);
  // The loop reads the row's own heights from a column before the stretch; this reaches the
  // column after it.
  __m256i differ = Apart(h1 + n - 7, p);
  if constexpr (kGrain) differ = _mm256_or_si256(differ, Apart(in.grain[1] + from + n - 7, p));
  for (int32_t i = 0; i < n; i += 8) {
    const __m256i w = Load8(words + i);
    __m256i d = _mm256_or_si256(_mm256_or_si256(Apart(h0 + i, p), Apart(h1 + i - 1, p)),
                                _mm256_or_si256(Apart(h2 + i, p), Apart(words + i, p)));
    d = _mm256_or_si256(d, _mm256_xor_si256(Load8(colours + i), Load8(kept + i)));
    if constexpr (kGrain)
      d = _mm256_or_si256(d, _mm256_or_si256(_mm256_or_si256(Apart(in.grain[0] + from + i, p),
                                                             Apart(in.grain[1] + from + i - 1, p)),
                                             Apart(in.grain[2] + from + i, p)));
    // Sparkling paint lights its glow pixel itself.
    d = _mm256_or_si256(d, _mm256_cmpeq_epi32(_mm256_and_si256(w, bits), bits));
    differ = _mm256_or_si256(differ, d);
  }
  return _mm256_testz_si256(differ, differ);
}
#endif

// `before` null compares the colours with those kept for the period before; else it holds
// them, unlit.
template <bool kGrain>
bool InputsAPeriodBefore(const LightCache::PeriodPixels& kept, const LightRowInput& in, int32_t x0,
                         int32_t from, int32_t n, const uint32_t* row,
                         const uint32_t* before = nullptr) {
  const int32_t p = in.period;
  if (in.kx != 0 || from - x0 < p || from - p < 1 || from + n > in.width - 1) return false;
  // The colours kept for the period before are this row's one colour too: the row's first
  // period is lit the slow way and keeps them.
  if (in.even) return !Sparkles(in.surface[from]);
  const int32_t slot = before ? 0 : (from - x0) % p;
#if defined(__x86_64__)
  if (HasAvx2() && n % 8 == 0 && (before || slot + n <= p))
    return SameInputsAvx2<kGrain>(in, before ? before : kept.colour + slot, from, n, row);
#endif
  const auto same = [p](const void* at, int32_t count) {
    const auto* words = static_cast<const uint32_t*>(at);
    return std::memcmp(words, words - p, static_cast<size_t>(count) * 4) == 0;
  };
  for (int32_t k = 0; k < 3; ++k) {
    // The row's own heights either side of the stretch, the others' under it.
    const int32_t a = k == 1 ? from - 1 : from, count = k == 1 ? n + 2 : n;
    if (!same(in.heights[k] + a, count)) return false;
    if (kGrain && !same(in.grain[k] + a, count)) return false;
  }
  if (!same(in.surface + from, n)) return false;
  if (before) {
    if (std::memcmp(row + from, before, static_cast<size_t>(n) * 4) != 0) return false;
  } else {
    const int32_t first = std::min(n, p - slot);
    if (std::memcmp(row + from, kept.colour + slot, static_cast<size_t>(first) * 4) != 0 ||
        std::memcmp(row + from + first, kept.colour, static_cast<size_t>(n - first) * 4) != 0)
      return false;
  }
  return !AnySparkles(in.surface + from, n);
}

// How many columns from `from` on lie in stretches that each repeat the period before as
// InputsAPeriodBefore finds, all compared before any is laid: those a period or more into the
// run compare their colours with the run's own, still unlit. Kept pixels stay those of the
// period before, which every such stretch equals. The last column, its own neighbour, never
// repeats: the run stops short of it by whole groups of eight, which keeps every stretch after
// the run on a column a multiple of eight from x0.
template <bool kGrain>
int32_t StretchesAPeriodBefore(const LightCache::PeriodPixels& kept, const LightRowInput& in,
                               int32_t x0, int32_t from, int32_t x1, const uint32_t* row) {
  const int32_t p = in.period;
  int32_t at = from;
  while (at <= x1) {
    const int32_t whole = std::min(kStretch, x1 - at + 1);
    const int32_t n = std::min(whole, (in.width - 1 - at) / 8 * 8);
    // A stretch reaching both sides of the run's first period compares with the kept colours
    // once the run before it is laid.
    if (n <= 0 || (at - from < p && at + n - from > p)) break;
    const uint32_t* before = at - from >= p ? row + at - p : nullptr;
    if (!InputsAPeriodBefore<kGrain>(kept, in, x0, at, n, row, before)) break;
    at += n;
    if (n < whole) break;
  }
  return at - from;
}

// [to, to + n) laid from the pixels p before, each a copy of one already laid. Everything from
// to - p on repeats every p pixels, so each copy takes all whole periods laid so far: a row
// takes a few long copies rather than one a period.
inline void CopyPeriods(uint32_t* to, int32_t n, int32_t p) {
  for (int32_t done = 0; done < n;) {
    const int32_t count = std::min(done + p, n - done);
    std::memcpy(to + done, to - p, static_cast<size_t>(count) * 4);
    done += count;
  }
}

template <bool kGrain>
void LightRowNarrow(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row,
                    LightCache* cache) {
  const bool bounded = BoundedLights(*in.renderer);
  // Index 0 is the previous pixel's, carried from stretch to stretch.
  alignas(16) int32_t gxs[kStretch + 1], gys[kStretch + 1];
  // Per pixel to light: its sums, or the colour it gives when that is remembered (lit set),
  // and the cache slot it came from or went to.
  NormalsRoom normalsRoom;
  FVector3* const normals = normalsRoom.at;
  int64_t diffuse[kStretch], spec[kStretch];
  uint32_t lits[kStretch], colours[kStretch];
  bool lit[kStretch];
  LightCache::Entry* slots[kStretch];
  // The pixels no slope was remembered for, lit together.
  int64_t missGx[kStretch], missGy[kStretch], missDiffuse[kStretch], missSpec[kStretch];
  NormalsRoom missRoom;
  FVector3* const missNormals = missRoom.at;
  uint32_t missWords[kStretch];
  int32_t missAt[kStretch];
  alignas(32) int32_t freshGx[kStretch], freshGy[kStretch];
  alignas(32) uint32_t freshWords[kStretch];
  uint32_t lastColour = 0, lastWord = 0, lastLit = 0;
  const bool periods = cache && ComparesPeriods(in);
  bool repeating = false;
  for (int32_t from = x0; from <= x1; from += kStretch) {
    const int32_t n = std::min(kStretch, x1 - from + 1);
    // The first stretches a period on are tried too: under even paint the row repeats from
    // there.
    if (periods &&
        (repeating || (from - x0 >= in.period && from - x0 < in.period + 2 * kStretch))) {
      // As the repeating stretch below, without slopes: those kept are these stretches' too.
      // The whole run is found first and laid at once.
      const int32_t run = StretchesAPeriodBefore<kGrain>(cache->Period(), in, x0, from, x1, row);
      if (run > 0) {
        const int32_t end = from + run - 1;
        cache->CountKnown(static_cast<uint32_t>(run));
        lastColour = row[end];
        lastWord = in.surface[end];
        CopyPeriods(row + from, run, in.period);
        lastLit = row[end];
        const int32_t last = (end - x0) % in.period;
        gxs[0] = cache->Period().gx[last];
        gys[0] = cache->Period().gy[last];
        from += run - kStretch;
        continue;
      }
    }
    uint64_t fresh = 0;
    // After a stretch that repeated the period before, the next likely does too, and then
    // needs no look for pixels alike their left neighbour: that waits until it does not.
    bool freshFound = false;
#if defined(__x86_64__)
    if (HasAvx2() && !(periods && repeating)) {
      fresh = SlopesAndNewPixelsAvx2<kGrain>(in, from, n, gxs + 1, gys + 1, row);
      freshFound = true;
    } else if (HasAvx2()) {
      NarrowSlopesAvx2<kGrain>(in, from, n, gxs + 1, gys + 1);
    } else
#endif
    {
      NarrowSlopes<kGrain>(in, from, n, gxs + 1, gys + 1);
    }
    // Pixels lit as the one a grain period before need neither a slope nor a look-up; a
    // stretch lit wholly so is the one a period before.
    uint64_t repeats = 0;
    if (periods) {
#if defined(__x86_64__)
      if (HasAvx2() && in.period % 8 == 0)
        repeats = LitAPeriodBeforeAvx2(cache->Period(), in, x0, from, n, gxs + 1, gys + 1, row);
      else
#endif
        repeats = LitAPeriodBefore(cache->Period(), in, x0, from, n, gxs + 1, gys + 1, row);
      repeating = repeats == (n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1);
      if (repeating) {
        cache->CountKnown(static_cast<uint32_t>(n));
        lastColour = row[from + n - 1];
        lastWord = in.surface[from + n - 1];
        std::copy(row + from - in.period, row + from - in.period + n, row + from);
        lastLit = row[from + n - 1];
        gxs[0] = gxs[n];
        gys[0] = gys[n];
        continue;
      }
    }
    if (!freshFound) fresh = NewPixels(in, from, n, gxs + 1, gys + 1, row);
    const uint32_t firstWord = in.surface[from];
    if (from == x0 || Sparkles(firstWord) || gxs[1] != gxs[0] || gys[1] != gys[0] ||
        row[from] != lastColour || firstWord != lastWord)
      fresh |= 1;
    if (periods) {
      repeats &= fresh;
      cache->CountKnown(static_cast<uint32_t>(__builtin_popcountll(repeats)));
    }

    if (!cache) {
      // Nothing to remember: the pixels are lit straight into the row, or, where some repeat
      // their left neighbour, gathered, lit and laid with their repeats.
      const int32_t at0 = from;
      lastColour = row[from + n - 1];
      lastWord = in.surface[from + n - 1];
      if (fresh == (n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1)) {
        LightPixels(in, bounded, false, from, nullptr, n, gxs + 1, gys + 1, row + at0,
                    in.surface + at0, row + at0);
        lastLit = row[from + n - 1];
      } else {
        int32_t count = 0;
        for (uint64_t bits = fresh; bits != 0; bits &= bits - 1, ++count) {
          const int32_t i = __builtin_ctzll(bits);
          missAt[count] = from + i;
          freshGx[count] = gxs[i + 1];
          freshGy[count] = gys[i + 1];
          colours[count] = row[from + i];
          freshWords[count] = in.surface[from + i];
        }
        LightPixels(in, bounded, false, from, missAt, count, freshGx, freshGy, colours, freshWords,
                    lits);
        uint32_t* const end = row + from + n;
        uint32_t* p = row + from;
        for (int32_t j = 0; j < count; ++j) {
          FillAhead(p, row + missAt[j], end, lastLit);
          row[missAt[j]] = lastLit = lits[j];
          p = row + missAt[j] + 1;
        }
        FillAhead(p, end, end, lastLit);
      }
      gxs[0] = gxs[n];
      gys[0] = gys[n];
      continue;
    }
    int32_t count = 0, misses = 0;
    for (uint64_t bits = fresh; bits != 0; bits &= bits - 1, ++count) {
      const int32_t i = __builtin_ctzll(bits);
      if (repeats >> i & 1) {
        // Lit already: the period before lies in the stretches before.
        slots[count] = nullptr;
        colours[count] = row[from + i];
        lit[count] = true;
        lits[count] = row[from + i - in.period];
        continue;
      }
      const uint32_t word = in.surface[from + i];
      LightCache::Entry* known =
          cache && !Sparkles(word) ? cache->Find(gxs[i + 1], gys[i + 1], word) : nullptr;
      slots[count] = known;
      colours[count] = row[from + i];
      lit[count] = known && cache->LitOf(*known, colours[count], &lits[count]);
      // A colour remembered lit needs no sums.
      if (lit[count]) {
        cache->CountLitFound();
        continue;
      }
      if (known) {
        normals[count] = {known->normal[0], known->normal[1], known->normal[2]};
        diffuse[count] = known->diffuse;
        spec[count] = known->spec;
      } else {
        missGx[misses] = gxs[i + 1];
        missGy[misses] = gys[i + 1];
        missWords[misses] = word;
        missAt[misses++] = count;
      }
    }
    if (misses == count) {
      // Every pixel to light missed (always so without a cache): its sums go in place.
      ComputeBumpNormals(missGx, missGy, misses, normals);
      LightSums(*in.renderer, normals, missWords, misses, diffuse, spec);
      if (cache)
        for (int32_t k = 0; k < misses; ++k) {
          if (Sparkles(missWords[k])) continue;
          const float normal[3] = {normals[k].x, normals[k].y, normals[k].z};
          slots[k] = cache->Put(static_cast<int32_t>(missGx[k]), static_cast<int32_t>(missGy[k]),
                                missWords[k], normal, diffuse[k], spec[k]);
        }
    } else {
      ComputeBumpNormals(missGx, missGy, misses, missNormals);
      LightSums(*in.renderer, missNormals, missWords, misses, missDiffuse, missSpec);
    }
    for (int32_t k = 0; k < misses && misses != count; ++k) {
      const int32_t at = missAt[k];
      normals[at] = missNormals[k];
      diffuse[at] = missDiffuse[k];
      spec[at] = missSpec[k];
      if (cache && !Sparkles(missWords[k])) {
        const float normal[3] = {missNormals[k].x, missNormals[k].y, missNormals[k].z};
        slots[at] = cache->Put(static_cast<int32_t>(missGx[k]), static_cast<int32_t>(missGy[k]),
                               missWords[k], normal, missDiffuse[k], missSpec[k]);
      }
    }

    // The next stretch compares its first pixel with this one's last, as it was unlit.
    lastColour = row[from + n - 1];
    lastWord = in.surface[from + n - 1];
    gxs[0] = gxs[n];
    gys[0] = gys[n];
    int32_t i = 0, j = 0;
    uint32_t* const end = row + from + n;
    for (uint64_t bits = fresh; bits != 0; bits &= bits - 1, ++j) {
      const int32_t at = __builtin_ctzll(bits);
      FillAhead(row + from + i, row + from + at, end, lastLit);
      const int32_t x = from + at;
      if (lit[j]) {
        row[x] = lastLit = lits[j];
      } else {
        const uint32_t colour = colours[j], word = in.surface[x];
        row[x] = lastLit = Shade(in, x, colour, word, normals[j], diffuse[j], spec[j]);
        if (slots[j]) cache->RememberLit(slots[j], gxs[at + 1], gys[at + 1], word, colour, lastLit);
      }
      i = at + 1;
    }
    FillAhead(row + from + i, end, end, lastLit);
  }
}

}  // namespace

#if defined(__x86_64__)
namespace {

// HeightsAreNarrow's or-ed bound over the first n / 8 x 8 heights, eight at a time.
__attribute__((target("avx2"))) uint32_t NarrowBoundAvx2(const int32_t* heights, int32_t n) {
  __m256i acc = _mm256_setzero_si256();
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    const __m256i v = Load8(heights + i);
    acc = _mm256_or_si256(acc, _mm256_xor_si256(v, _mm256_srai_epi32(v, 31)));
  }
  const __m128i half = _mm_or_si128(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), half);
  return lanes[0] | lanes[1] | lanes[2] | lanes[3];
}

// AddGrainIfNarrow's add of the first n / 8 x 8 grain heights, eight at a time, with its
// or-ed bound of the paint heights as they were.
__attribute__((target("avx2"))) uint32_t AddGrainBoundAvx2(int32_t* heights, const int32_t* grain,
                                                           int32_t n) {
  __m256i acc = _mm256_setzero_si256();
  for (int32_t i = 0; i + 8 <= n; i += 8) {
    auto* at = reinterpret_cast<__m256i*>(heights + i);
    const __m256i v = _mm256_loadu_si256(at);
    acc = _mm256_or_si256(acc, _mm256_xor_si256(v, _mm256_srai_epi32(v, 31)));
    _mm256_storeu_si256(at, _mm256_add_epi32(v, Load8(grain + i)));
  }
  const __m128i half = _mm_or_si128(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), half);
  return lanes[0] | lanes[1] | lanes[2] | lanes[3];
}

}  // namespace
#endif

bool AddGrainIfNarrow(int32_t* heights, const int32_t* grain, int32_t n) {
  // The sums are taken as the bound is, in one pass, and taken back in the rare row that is
  // not narrow: the words wrap, so subtracting the grain again gives each height back.
  uint32_t all = 0;
  int32_t i = 0;
#if defined(__x86_64__)
  if (HasAvx2()) {
    all = AddGrainBoundAvx2(heights, grain, n);
    i = n / 8 * 8;
  }
#endif
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    auto* at = reinterpret_cast<__m128i*>(heights + i);
    const __m128i v = _mm_loadu_si128(at);
    acc = _mm_or_si128(acc, _mm_xor_si128(v, _mm_srai_epi32(v, 31)));
    _mm_storeu_si128(
        at, _mm_add_epi32(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(grain + i))));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  all |= lanes[0] | lanes[1] | lanes[2] | lanes[3];
#endif
  for (; i < n; ++i) {
    all |= static_cast<uint32_t>(heights[i] ^ (heights[i] >> 31));
    heights[i] =
        static_cast<int32_t>(static_cast<uint32_t>(heights[i]) + static_cast<uint32_t>(grain[i]));
  }
  if (all < static_cast<uint32_t>(kNarrow)) return true;
  for (int32_t k = 0; k < n; ++k)
    heights[k] =
        static_cast<int32_t>(static_cast<uint32_t>(heights[k]) - static_cast<uint32_t>(grain[k]));
  return false;
}

bool HeightsAreNarrow(const int32_t* heights, int32_t n) {
  // v ^ (v >> 31) is v, or -v - 1 below zero: one or-ed bound for both signs.
  uint32_t all = 0;
  int32_t i = 0;
#if defined(__x86_64__)
  if (HasAvx2()) {
    all = NarrowBoundAvx2(heights, n);
    i = n / 8 * 8;
  }
#endif
#if defined(__SSE2__)
  __m128i acc = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(heights + i));
    acc = _mm_or_si128(acc, _mm_xor_si128(v, _mm_srai_epi32(v, 31)));
  }
  alignas(16) uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  all |= lanes[0] | lanes[1] | lanes[2] | lanes[3];
#endif
  for (; i < n; ++i) all |= static_cast<uint32_t>(heights[i] ^ (heights[i] >> 31));
  return all < static_cast<uint32_t>(kNarrow);
}

void AddGrain(int32_t* heights, const int32_t* grain, int32_t n) {
  for (int32_t i = 0; i < n; ++i) heights[i] += grain[i];
}

void LaneNormals(const int32_t* gx, const int32_t* gy, int32_t n, FVector3* out) {
  int32_t i = 0;
#if defined(__x86_64__)
  for (; HasAvx2() && i + 8 <= n; i += 8) LaneNormals8(gx + i, gy + i, out + i);
#endif
  for (; i < n; ++i)
    out[i] = ComputeBumpNormal(static_cast<double>(gx[i]), static_cast<double>(gy[i]));
}

bool LaneLitChannels([[maybe_unused]] int32_t lanes, const uint32_t* colours,
                     const int32_t* diffuse, const int32_t* spec, int32_t n, uint32_t* out) {
  int32_t i = 0;
#if defined(__x86_64__)
  if (lanes == 16 && HasAvx512())
    LitColoursWide(colours, diffuse, spec, n, out);
  else if (lanes == 8 && HasAvx2())
    LitColoursAvx2(colours, diffuse, spec, n, out);
  else
    return false;
  i = n / lanes * lanes;
#else
  return false;
#endif
  const FVector3 up = {0.0f, 0.0f, -1.0f};
  for (; i < n; ++i) out[i] = ShadeColourWithSums(up, colours[i], nullptr, 0u, diffuse[i], spec[i]);
  return true;
}

void LightRowPlain(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row) {
  for (int32_t x = x0; x <= x1; ++x) {
    int64_t gx, gy;
    Slope(in, x, &gx, &gy);
    const FVector3 normal = ComputeBumpNormal(static_cast<double>(gx), static_cast<double>(gy));
    const uint32_t word = in.surface[x];
    if (in.sparkled && Sparkles(word) && GlowPixel(in, x)) *in.sparkled = true;
    row[x] = ShadeColourWithLightMap(*in.renderer, normal, row[x], in.lightMap, (word >> 16) & 255u,
                                     (word & 255u) + 1, GlowPixel(in, x));
  }
}

void LightRow(const LightRowInput& in, int32_t x0, int32_t x1, uint32_t* row, LightCache* cache) {
  if (x1 < x0) return;
  // The curvature terms, too, must keep the differences inside 32 bits.
  const int64_t across = std::max(std::llabs(x0 - in.width / 2), std::llabs(x1 - in.width / 2));
  const bool narrow = in.narrow && std::llabs(in.kx) <= kNarrow &&
                      across * std::llabs(in.kx) <= kNarrow && std::llabs(in.ty) <= kNarrow;
  // Curvature across gives each column a slope of its own and keeps pixels a grain period
  // apart from lighting alike, so a narrow row with it asks the cache nothing: its trial
  // would only light a band's first row the slow way before finding that out.
  if (cache && (!cache->Worthwhile() || (narrow && in.kx != 0))) cache = nullptr;
#if defined(__x86_64__)
  // Paint that changes from pixel to pixel over slopes that repeat finds its slopes but not
  // its colours, and the lanes light it faster than the look-ups and the one-pixel colours.
  if (cache) cache->CountSlopesFound(!HasAvx2());
#endif
  const int32_t grainRows =
      (in.grain[0] != nullptr) + (in.grain[1] != nullptr) + (in.grain[2] != nullptr);
  const bool curved = narrow && !cache && in.kx != 0;
  if (curved && grainRows == 3) {
    LightRowCurved<true>(in, x0, x1, row);
    return;
  }
  if (curved && grainRows == 0) {
    LightRowCurved<false>(in, x0, x1, row);
    return;
  }
  // The other ways compare and gather the row's colours where they lie.
  if (in.flat) FillWords(row + x0, x1 - x0 + 1, in.flatColour);
  if (narrow && grainRows == 3)
    LightRowNarrow<true>(in, x0, x1, row, cache);
  else if (narrow && grainRows == 0)
    LightRowNarrow<false>(in, x0, x1, row, cache);
  else
    LightRowWide(in, x0, x1, row);
}
