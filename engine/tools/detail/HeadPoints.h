#pragma once
// Places read by interpolation between two entries: what a place depends on alone, kept while
// the place repeats, and its cells at a mix, one at a time or four at a time in SSE2 lanes.
// Included by the head sampling alone, after the window's sums: the unnamed namespace keeps
// them that file's own.
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/cells/PaintCell.h"
#include "engine/tools/detail/HeadWindow.h"
#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The last place read by interpolation: its pick, profile value and the blends across of the
// previous and current amount, value and metallic.
struct PointMemo {
  bool valid = false;
  uint32_t x = 0;
  PointPick pick{0, 0};
  float value = 0.0f;
  uint32_t across[6] = {};
  // Where the four colours share one alpha, BilerpColour blends along first and then across:
  // the blends along (previous, current) are the place's alone.
  bool evenAlpha = false;
  uint32_t along[2] = {};
};

uint32_t BlendAlong(uint32_t p, uint32_t q, uint32_t f) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= LerpChannel((p >> shift) & 255u, (q >> shift) & 255u, f) << shift;
  return out;
}

// BilerpColour of a place's four colours at the mix `down`, from the blends along when the
// alphas agree.
uint32_t BlendAcross(const PointMemo& at, const PaintLoadEntry* previous,
                     const PaintLoadEntry* load, uint32_t down) {
  const int32_t k = at.pick.k;
  if (!at.evenAlpha)
    return BilerpColour(previous[k].colour, previous[k + 1].colour, load[k].colour,
                        load[k + 1].colour, at.pick.f, down);
  if ((at.along[0] >> 24) == 0) return 0;
  return BlendAlong(at.along[0], at.along[1], down);
}

// What a place read by interpolation depends on alone.
PointMemo PointAt(float x, const HeadPlace& place, const float (*profile)[2],
                  const PaintLoadEntry* load, const PaintLoadEntry* previous) {
  const PointPick p = PickPoint(place.pos);
  const int32_t k = p.k;
  PointMemo at = {true,
                  Bits(x),
                  p,
                  Interpolate(profile[k][0], profile[k + 1][0], p.f),
                  {LerpChannel(previous[k].amount, previous[k + 1].amount, p.f),
                   LerpChannel(load[k].amount, load[k + 1].amount, p.f),
                   LerpChannel(previous[k].value, previous[k + 1].value, p.f),
                   LerpChannel(load[k].value, load[k + 1].value, p.f),
                   LerpChannel(previous[k].metallic, previous[k + 1].metallic, p.f),
                   LerpChannel(load[k].metallic, load[k + 1].metallic, p.f)}};
  const uint32_t c00 = previous[k].colour, c10 = previous[k + 1].colour;
  const uint32_t c01 = load[k].colour, c11 = load[k + 1].colour;
  at.evenAlpha =
      (c00 >> 24) == (c10 >> 24) && (c00 >> 24) == (c01 >> 24) && (c00 >> 24) == (c11 >> 24);
  if (at.evenAlpha)
    at.along[0] = BlendAlong(c00, c10, p.f), at.along[1] = BlendAlong(c01, c11, p.f);
  return at;
}

// The interpolated cell of a place at the mix, keeping `wet`, the out cell's own wet bit.
void BlendPoint(const PointMemo& at, const PaintLoadEntry* previous, const PaintLoadEntry* load,
                float mix, uint8_t wet, PaintCell* out, float* value) {
  int32_t m = RoundToInt32(static_cast<double>(mix) * 255.0);
  const uint32_t down = static_cast<uint32_t>(m < 0 ? 0 : (m > 255 ? 255 : m));
  *value = at.value;
  out->colour = BlendAcross(at, previous, load, down);
  out->amount = (out->colour >> 24) != 0
                    ? static_cast<uint16_t>(LerpChannel(at.across[0], at.across[1], down))
                    : uint16_t{0};
  const uint32_t v = LerpChannel(at.across[2], at.across[3], down);
  const uint32_t metal = LerpChannel(at.across[4], at.across[5], down);
  out->surface = static_cast<uint8_t>(wet | (v & kPaintSurfaceMask));
  out->metallic = static_cast<uint8_t>(metal);
}

#if defined(__SSE2__)
// LerpChannel(from, to, f) of four fractions f (0..255) in float lanes: d f + 127 stays whole
// and below 2^24 for a step d up to 65535, and the scalar's u32 sum wraps as the lanes' does.
inline __m128i LerpFour(uint32_t from, uint32_t to, __m128 f) {
  const uint32_t d = to >= from ? to - from : from - to;
  const __m128i m =
      _mm_srli_epi32(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(static_cast<float>(d)), f),
                                                 _mm_set1_ps(127.0f))),
                     8);
  const __m128i base = _mm_set1_epi32(static_cast<int32_t>(from));
  return to >= from ? _mm_add_epi32(base, m) : _mm_sub_epi32(base, m);
}

// The least and greatest mix of the cells [k, end), or false where one is not finite.
bool MixSpan(const float* alongAcross, int32_t k, int32_t end, float* lo, float* hi) {
  const __m128 inf = _mm_set1_ps(std::numeric_limits<float>::infinity());
  const __m128 sign = _mm_set1_ps(-0.0f);
  __m128 least = _mm_set1_ps(alongAcross[2 * k]), most = least;
  __m128 finite = _mm_castsi128_ps(_mm_set1_epi32(-1));
  for (; k + 4 <= end; k += 4) {
    const float* uv = alongAcross + 2 * k;
    const __m128 mix =
        _mm_shuffle_ps(_mm_loadu_ps(uv), _mm_loadu_ps(uv + 4), _MM_SHUFFLE(2, 0, 2, 0));
    finite = _mm_and_ps(finite, _mm_cmplt_ps(_mm_andnot_ps(sign, mix), inf));
    least = _mm_min_ps(least, mix);
    most = _mm_max_ps(most, mix);
  }
  for (; k < end; ++k) {
    const __m128 mix = _mm_set1_ps(alongAcross[2 * k]);
    finite = _mm_and_ps(finite, _mm_cmplt_ps(_mm_andnot_ps(sign, mix), inf));
    least = _mm_min_ps(least, mix);
    most = _mm_max_ps(most, mix);
  }
  if (_mm_movemask_ps(finite) != 15) return false;
  least = _mm_min_ps(least, _mm_movehl_ps(least, least));
  least = _mm_min_ss(least, _mm_shuffle_ps(least, least, 1));
  most = _mm_max_ps(most, _mm_movehl_ps(most, most));
  most = _mm_max_ss(most, _mm_shuffle_ps(most, most, 1));
  *lo = _mm_cvtss_f32(least);
  *hi = _mm_cvtss_f32(most);
  return true;
}

// BlendPoint of the cells [k, end) where they are all one cell: returns true with them filled,
// else false with nothing written. Where the place's colours share one alpha each field steps
// with the mix's fraction and never turns back, so the cells at the least and greatest mix
// agreeing means every cell between does; over a part of the head the brush has already
// painted this stroke, the load there is mostly the one before it, and a row rounds to one cell.
bool FillSteadyPoints(const PointMemo& at, const PaintLoadEntry* previous,
                      const PaintLoadEntry* load, const float* alongAcross, int32_t k, int32_t end,
                      PaintCell* out, float* value) {
  // The usual mixes step over most of 0..1, where any difference between the loads shows.
  if (!at.evenAlpha || at.along[0] != at.along[1] || at.across[0] != at.across[1]) return false;
  float lo = 0.0f, hi = 0.0f;
  if (!MixSpan(alongAcross, k, end, &lo, &hi)) return false;
  PaintCell first, last;
  float share = 0.0f, unused = 0.0f;
  BlendPoint(at, previous, load, lo, 0, &first, &share);
  BlendPoint(at, previous, load, hi, 0, &last, &unused);
  if (PaintCellBits(first) != PaintCellBits(last)) return false;
  for (int32_t i = k; i < end; ++i) {
    out[i] = first;
    value[i] = share;
  }
  return true;
}

// BlendPoint of the cells [k, end) of a run at one place, four at a time, where the place's four
// colours share one alpha and its steps of amount, value and metallic are at most 65535: each
// cell is then its mix's 8-bit fraction blended along. Returns the first cell left to BlendPoint.
int32_t BlendFourPoints(const PointMemo& at, const float* alongAcross, int32_t k, int32_t end,
                        PaintCell* out, float* value) {
  if (!at.evenAlpha) return k;
  for (int32_t i = 0; i < 6; i += 2) {
    const uint32_t a = at.across[i], b = at.across[i + 1];
    if ((b >= a ? b - a : a - b) > 65535u) return k;
  }
  const bool painted = (at.along[0] >> 24) != 0;
  const __m128i zero = _mm_setzero_si128();
  // The colours' channels in 16-bit lanes, two cells a vector: a channel's step d f + 127 stays
  // below 2^16.
  const __m128i p = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int32_t>(at.along[0])), zero);
  const __m128i q = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int32_t>(at.along[1])), zero);
  const __m128i span = _mm_sub_epi16(_mm_max_epi16(p, q), _mm_min_epi16(p, q));
  const __m128i down = _mm_cmpgt_epi16(p, q);
  const __m128d lo = _mm_set1_pd(-1.0), hi = _mm_set1_pd(256.0), half = _mm_set1_pd(0.5);
  const __m128d scale = _mm_set1_pd(255.0);
  const __m128i top = _mm_set1_epi32(255);
  for (; k + 4 <= end; k += 4) {
    const float* uv = alongAcross + 2 * k;
    const __m128 mix =
        _mm_shuffle_ps(_mm_loadu_ps(uv), _mm_loadu_ps(uv + 4), _MM_SHUFFLE(2, 0, 2, 0));
    // RoundToInt32(mix x 255) held to 0..255: held first to [-1, 256] in doubles, where a NaN
    // takes the low end as the rounding's 0 does.
    auto fraction = [&](__m128d m) {
      const __m128d v = _mm_min_pd(_mm_max_pd(_mm_mul_pd(m, scale), lo), hi);
      return _mm_cvttpd_epi32(_mm_add_pd(v, half));
    };
    __m128i f = _mm_unpacklo_epi64(fraction(_mm_cvtps_pd(mix)),
                                   fraction(_mm_cvtps_pd(_mm_movehl_ps(mix, mix))));
    f = _mm_andnot_si128(_mm_cmpgt_epi32(zero, f), f);
    const __m128i over = _mm_cmpgt_epi32(f, top);
    f = _mm_or_si128(_mm_andnot_si128(over, f), _mm_and_si128(over, top));
    __m128i colour = zero;
    if (painted) {
      const __m128i f16 = _mm_packs_epi32(f, f);
      const __m128i pairs = _mm_unpacklo_epi16(f16, f16);
      auto blend = [&](__m128i fs) {
        const __m128i m =
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(span, fs), _mm_set1_epi16(127)), 8);
        return _mm_add_epi16(p, _mm_sub_epi16(_mm_xor_si128(m, down), down));
      };
      colour = _mm_packus_epi16(blend(_mm_unpacklo_epi32(pairs, pairs)),
                                blend(_mm_unpackhi_epi32(pairs, pairs)));
    }
    const __m128 ff = _mm_cvtepi32_ps(f);
    const __m128i amount = painted ? LerpFour(at.across[0], at.across[1], ff) : zero;
    const __m128i surface =
        _mm_and_si128(LerpFour(at.across[2], at.across[3], ff), _mm_set1_epi32(kPaintSurfaceMask));
    const __m128i metal = _mm_and_si128(LerpFour(at.across[4], at.across[5], ff), top);
    const __m128i word =
        _mm_or_si128(_mm_or_si128(amount, _mm_slli_epi32(surface, 16)), _mm_slli_epi32(metal, 24));
    auto* cells = reinterpret_cast<__m128i*>(out + k);
    _mm_storeu_si128(cells, _mm_unpacklo_epi32(colour, word));
    _mm_storeu_si128(cells + 1, _mm_unpackhi_epi32(colour, word));
    value[k] = value[k + 1] = value[k + 2] = value[k + 3] = at.value;
  }
  return k;
}
#endif

}  // namespace
