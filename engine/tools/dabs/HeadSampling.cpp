#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "engine/cells/PaintCell.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/detail/LoadWindowMemo.h"
#include "engine/tools/detail/RunBlendLanes.h"
#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#define KV_RUN_BLEND_WIDE 1
#endif

namespace {

constexpr int32_t kLast = kPaintLoadEntries - 1;

// Where x falls among the entries for a head w units wide.
struct HeadPlace {
  float pos;   // x on the 0..119 axis of entry centres
  float step;  // entries under one canvas unit
};

HeadPlace PlaceOnHead(float x, float w) {
  // A width that is not a number samples as no width, which averages to nothing.
  const float width = std::isfinite(w) ? w : 0.0f;
  const float step = width != 0.0f ? 120.0f / width : std::numeric_limits<float>::infinity();
  return {x * 119.0f, step};
}

// The two neighbouring entries and the 8-bit fraction between them.
struct PointPick {
  int32_t k;
  uint32_t f;
};

PointPick PickPoint(float pos) {
  int32_t i = RoundToInt32((static_cast<double>(pos) - 0.5) * 256.0);
  i = i < 0 ? 0 : (i > 0x76FF ? 0x76FF : i);
  return {i / 256, static_cast<uint32_t>(i % 256)};
}

float Interpolate(float a, float b, uint32_t f) {
  return a + (b - a) * static_cast<float>(f) / 255.0f;
}

// The entries under one canvas unit around pos, each with its share: the two border entries
// in part, those between them whole.
struct Window {
  int32_t ka, kb, a, b;
  float wa, wb;
};

// std::fmin and std::fmax in line, not through the library: the other where one is not a
// number, the first of two equal values.
float Least(float a, float b) { return b < a || a != a ? b : a; }
float Most(float a, float b) { return b > a || a != a ? b : a; }

[[gnu::always_inline]] inline Window WindowAt(const HeadPlace& place) {
  const float half = place.step / 2.0f;
  const float lo = Most(0.0f, place.pos - half);
  const float hi = Least(120.0f, place.pos + half);
  Window w;
  w.a = RoundToInt32(static_cast<double>(lo) + 0.5);
  w.b = RoundToInt32(static_cast<double>(hi) - 0.5);
  // Held to the table at both ends: a position past 1 must not read past the last entry.
  w.ka = w.a - 1 < 0 ? 0 : (w.a - 1 > kLast ? kLast : w.a - 1);
  w.kb = w.b < 0 ? 0 : (w.b > kLast ? kLast : w.b);
  w.wa = 1.0f - (lo - static_cast<float>(w.ka));
  w.wb = hi - static_cast<float>(w.kb);
  // A window cut inside one entry counts it once, by the window's own length.
  if (w.ka == w.kb) {
    w.wa = Most(0.0f, hi - lo);
    w.wb = 0.0f;
  }
  return w;
}

template <typename Visit>
void ForEachInWindow(const Window& w, Visit visit) {
  visit(w.ka, w.wa);
  if (w.wb != 0.0f || w.kb != w.ka) visit(w.kb, w.wb);
  // The last border entry may be the last of the table, already counted by its share.
  for (int32_t j = w.a; j < w.kb; ++j) visit(j, 1.0f);
}

// Weighted sums of one load over the window.
struct LoadSums {
  double alpha = 0, red = 0, green = 0, blue = 0, amount = 0, value = 0, metallic = 0;
  double weight = 0;
  void Add(const PaintLoadEntry& e, double w) {
    const double a = static_cast<double>(e.colour >> 24);
    if (a > 0) {
      const double aw = a * w;
      alpha += aw;
      red += static_cast<double>((e.colour >> 16) & 255u) * aw;
      green += static_cast<double>((e.colour >> 8) & 255u) * aw;
      blue += static_cast<double>(e.colour & 255u) * aw;
      amount += static_cast<double>(e.amount) * aw;
      value += static_cast<double>(e.value) * w;
      metallic += static_cast<double>(e.metallic) * w;
    }
    weight += w;
  }
  // The averages: colour and amount weighted by alpha, the rest by the window.
  LoadSums Mean() const {
    LoadSums m;
    if (alpha == 0 || weight == 0) return m;
#if defined(__SSE2__)
    // Two quotients a division, each lane rounded as the single one: the divisions are most
    // of a window's cost.
    const __m128d byAlpha = _mm_set1_pd(alpha), byWeight = _mm_set1_pd(weight);
    const __m128d rg = _mm_div_pd(_mm_setr_pd(red, green), byAlpha);
    const __m128d ba = _mm_div_pd(_mm_setr_pd(blue, amount), byAlpha);
    const __m128d av = _mm_div_pd(_mm_setr_pd(alpha, value), byWeight);
    m.red = _mm_cvtsd_f64(rg);
    m.green = _mm_cvtsd_f64(_mm_unpackhi_pd(rg, rg));
    m.blue = _mm_cvtsd_f64(ba);
    m.amount = _mm_cvtsd_f64(_mm_unpackhi_pd(ba, ba));
    m.alpha = _mm_cvtsd_f64(av);
    m.value = _mm_cvtsd_f64(_mm_unpackhi_pd(av, av));
#else
    m.red = red / alpha;
    m.green = green / alpha;
    m.blue = blue / alpha;
    m.amount = amount / alpha;
    m.alpha = alpha / weight;
    m.value = value / weight;
#endif
    m.metallic = metallic / weight;
    return m;
  }
};

uint32_t Byte(double v) { return static_cast<uint32_t>(RoundToInt32(v)) & 255u; }

uint32_t Bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// A window's averages of both loads and its profile's share of a unit.
struct WindowMeans {
  float share = 0.0f;
  LoadSums now, before;
};

WindowMeans AverageWindow(const HeadPlace& place, const float (*profile)[2],
                          const PaintLoadEntry* load, const PaintLoadEntry* previous) {
  LoadSums now, before;
  float sum = 0.0f;
  ForEachInWindow(WindowAt(place), [&](int32_t j, float share) {
    sum += share * profile[j][0];
    now.Add(load[j], share);
    before.Add(previous[j], share);
  });
  return {sum / place.step, now.Mean(), before.Mean()};
}

// The blend of a window's two averages by the mix, each field worked as base + slope x t with t
// the mix or its complement: the steps the cell-by-cell blend takes, so the bits agree. Fields
// in pairs: (alpha, red), (green, blue), (amount, value), (metallic, unused).
struct WindowBlend {
  alignas(16) double base[8];
  alignas(16) double slope[8];
  bool byMix;  // t = mix where the previous load is empty here, else 1 - mix
  float share;
};

#if !defined(__SSE2__)
WindowBlend BlendOf(const WindowMeans& m) {
  WindowBlend b{};
  b.share = m.share;
  const LoadSums& c = m.now;
  const LoadSums& p = m.before;
  const double cf[7] = {c.alpha, c.red, c.green, c.blue, c.amount, c.value, c.metallic};
  const double pf[7] = {p.alpha, p.red, p.green, p.blue, p.amount, p.value, p.metallic};
  // Scaled by t where only one load holds paint: alpha, amount, value and metallic.
  constexpr bool kScaled[7] = {true, false, false, false, true, true, true};
  b.byMix = c.alpha != 0 && p.alpha == 0;
  for (int32_t f = 0; f < 7; ++f) {
    if (c.alpha == 0 || p.alpha == 0) {
      const double one = c.alpha == 0 ? pf[f] : cf[f];
      b.base[f] = kScaled[f] ? 0.0 : one;
      b.slope[f] = kScaled[f] ? one : 0.0;
    } else {
      b.base[f] = cf[f];
      b.slope[f] = pf[f] - cf[f];
    }
  }
  return b;
}
#endif

#if defined(__SSE2__)
// LoadSums in lane pairs: (alpha, weight), (red, green), (blue, amount), (value, metallic).
// Each lane adds in the entries' order as its field does, so the sums are the same bits.
struct PairSums {
  __m128d aw = _mm_setzero_pd(), rg = _mm_setzero_pd(), ba = _mm_setzero_pd();
  __m128d vm = _mm_setzero_pd();
  void Add(const PaintLoadEntry& e, double w) {
    const uint32_t a = e.colour >> 24;
    if (a == 0) {
      // The alpha lane takes +0, which leaves a sum that is never -0 as it was.
      aw = _mm_add_pd(aw, _mm_setr_pd(0.0, w));
      return;
    }
    const double alphaShare = static_cast<double>(a) * w;
    const __m128d by = _mm_set1_pd(alphaShare);
    const __m128i bytes = _mm_setr_epi32(static_cast<int32_t>((e.colour >> 16) & 255u),
                                         static_cast<int32_t>((e.colour >> 8) & 255u),
                                         static_cast<int32_t>(e.colour & 255u), e.amount);
    rg = _mm_add_pd(rg, _mm_mul_pd(_mm_cvtepi32_pd(bytes), by));
    ba = _mm_add_pd(ba, _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(bytes, 8)), by));
    // Unsigned words: a damaged load's may pass 2^31.
    vm = _mm_add_pd(
        vm, _mm_mul_pd(_mm_setr_pd(static_cast<double>(e.value), static_cast<double>(e.metallic)),
                       _mm_set1_pd(w)));
    aw = _mm_add_pd(aw, _mm_setr_pd(alphaShare, w));
  }
  // LoadSums::Mean's fields in BlendOf's order, two a lane pair (the last lane 0).
  void Mean(__m128d* out) const {
    const double alpha = _mm_cvtsd_f64(aw), weight = _mm_cvtsd_f64(_mm_unpackhi_pd(aw, aw));
    if (alpha == 0 || weight == 0) {
      out[0] = out[1] = out[2] = out[3] = _mm_setzero_pd();
      return;
    }
    const __m128d byAlpha = _mm_set1_pd(alpha);
    const __m128d rg2 = _mm_div_pd(rg, byAlpha), ba2 = _mm_div_pd(ba, byAlpha);
    const __m128d vm2 = _mm_div_pd(vm, _mm_set1_pd(weight));
    out[0] = _mm_unpacklo_pd(_mm_set_sd(alpha / weight), rg2);  // alpha, red
    out[1] = _mm_shuffle_pd(rg2, ba2, 1);                       // green, blue
    out[2] = _mm_shuffle_pd(ba2, vm2, 1);                       // amount, value
    out[3] = _mm_unpackhi_pd(vm2, _mm_setzero_pd());            // metallic, 0
  }
};

// BlendOf of a window's share of the profile and its means, two fields a lane pair as
// PairSums::Mean gives them: c of the current load, p of the previous. Written in place: a blend
// returned and then copied to the memo stalls on its last fields, stored apart and read back as
// one vector.
inline void BlendOfMeans(float share, const __m128d* c, const __m128d* p, WindowBlend* out) {
  WindowBlend& b = *out;
  b.share = share;
  const bool cEmpty = _mm_cvtsd_f64(c[0]) == 0, pEmpty = _mm_cvtsd_f64(p[0]) == 0;
  b.byMix = !cEmpty && pEmpty;
  if (cEmpty || pEmpty) {
    // One load alone: alpha, amount, value and metallic scale by t, the colour stays.
    const __m128d* one = cEmpty ? p : c;
    const __m128d low = _mm_castsi128_pd(_mm_setr_epi32(-1, -1, 0, 0));
    _mm_store_pd(b.base, _mm_andnot_pd(low, one[0]));
    _mm_store_pd(b.slope, _mm_and_pd(low, one[0]));
    _mm_store_pd(b.base + 2, one[1]);
    _mm_store_pd(b.slope + 2, _mm_setzero_pd());
    _mm_store_pd(b.base + 4, _mm_setzero_pd());
    _mm_store_pd(b.slope + 4, one[2]);
    _mm_store_pd(b.base + 6, _mm_setzero_pd());
    _mm_store_pd(b.slope + 6, one[3]);
    return;
  }
  for (int32_t i = 0; i < 4; ++i) {
    _mm_store_pd(b.base + 2 * i, c[i]);
    _mm_store_pd(b.slope + 2 * i, _mm_sub_pd(p[i], c[i]));
  }
}

// BlendOf(AverageWindow(...)) in lane pairs: the run's blend of a window, the same bits.
void BlendOfWindow(const HeadPlace& place, const float (*profile)[2], const PaintLoadEntry* load,
                   const PaintLoadEntry* previous, WindowBlend* out) {
  PairSums now, before;
  float sum = 0.0f;
  ForEachInWindow(WindowAt(place), [&](int32_t j, float share) {
    sum += share * profile[j][0];
    now.Add(load[j], share);
    before.Add(previous[j], share);
  });
  __m128d c[4], p[4];
  now.Mean(c);
  before.Mean(p);
  BlendOfMeans(sum / place.step, c, p, out);
}
#endif

// The cell of blended fields, rounded as the cell-by-cell blend rounds them.
void StoreBlend(const double* r, PaintCell* out) {
  out->colour = Byte(r[0]) << 24 | Byte(r[1]) << 16 | Byte(r[2]) << 8 | Byte(r[3]);
  const int32_t amount = RoundToInt32(r[4]);
  out->amount = (out->colour >> 24) != 0
                    ? static_cast<uint16_t>(amount < 0 ? 0 : (amount > 65535 ? 65535 : amount))
                    : uint16_t{0};
  out->surface = static_cast<uint8_t>(Byte(r[5]) & kPaintSurfaceMask);
  out->metallic = static_cast<uint8_t>(Byte(r[6]));
}

// SamplePaintLoad's averaging path for an empty cell at a finite mix, from the window's blend:
// the whole cell is written.
inline void ApplyBlend(const WindowBlend& b, float mix, PaintCell* out, float* value) {
  *value = 0.0f + b.share;
  const double t = b.byMix ? static_cast<double>(mix) : 1.0 - static_cast<double>(mix);
#if defined(__SSE2__)
  const __m128d tt = _mm_set1_pd(t);
  __m128d r[4];
  for (int32_t i = 0; i < 4; ++i)
    r[i] = _mm_add_pd(_mm_load_pd(b.base + 2 * i), _mm_mul_pd(_mm_load_pd(b.slope + 2 * i), tt));
  // Inside [0, 2^31 - 1.5) a lane's truncation of v + 0.5 is RoundToInt32's; the fields are
  // means of unsigned values, so only a damaged load leaves the range.
  const __m128d zero = _mm_setzero_pd(), half = _mm_set1_pd(0.5);
  const __m128d top = _mm_set1_pd(2147483647.0);
  __m128d inside = _mm_set1_pd(-1.0);
  __m128i whole[4];
  for (int32_t i = 0; i < 4; ++i) {
    const __m128d up = _mm_add_pd(r[i], half);
    inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmpge_pd(r[i], zero), _mm_cmplt_pd(up, top)));
    whole[i] = _mm_cvttpd_epi32(up);
  }
  if (_mm_movemask_pd(inside) == 3) {
    auto lane = [](__m128i v, int32_t second) {
      return static_cast<uint32_t>(_mm_cvtsi128_si32(second != 0 ? _mm_srli_si128(v, 4) : v));
    };
    out->colour = (lane(whole[0], 0) & 255u) << 24 | (lane(whole[0], 1) & 255u) << 16 |
                  (lane(whole[1], 0) & 255u) << 8 | (lane(whole[1], 1) & 255u);
    const uint32_t amount = lane(whole[2], 0);
    out->amount = (out->colour >> 24) != 0
                      ? static_cast<uint16_t>(amount > 65535u ? 65535u : amount)
                      : uint16_t{0};
    out->surface = static_cast<uint8_t>(lane(whole[2], 1) & kPaintSurfaceMask);
    out->metallic = static_cast<uint8_t>(lane(whole[3], 0));
    return;
  }
  alignas(16) double fields[8];
  for (int32_t i = 0; i < 4; ++i) _mm_store_pd(fields + 2 * i, r[i]);
  StoreBlend(fields, out);
#else
  double fields[7];
  for (int32_t f = 0; f < 7; ++f) fields[f] = b.base[f] + b.slope[f] * t;
  StoreBlend(fields, out);
#endif
}

#if defined(__SSE2__)
// Four cells' fields, a vector of four words each (alpha, red, green, blue, amount, value,
// metallic), packed as ApplyBlend packs one cell's.
inline void StoreFourBlends(const __m128i* whole, PaintCell* out) {
  const __m128i byte = _mm_set1_epi32(255), top = _mm_set1_epi32(65535);
  const __m128i alpha = _mm_and_si128(whole[0], byte);
  const __m128i colour = _mm_or_si128(
      _mm_or_si128(_mm_slli_epi32(alpha, 24), _mm_slli_epi32(_mm_and_si128(whole[1], byte), 16)),
      _mm_or_si128(_mm_slli_epi32(_mm_and_si128(whole[2], byte), 8),
                   _mm_and_si128(whole[3], byte)));
  // The words lie in [0, 2^31), where the signed compare is the unsigned one.
  const __m128i over = _mm_cmpgt_epi32(whole[4], top);
  __m128i amount = _mm_or_si128(_mm_andnot_si128(over, whole[4]), _mm_and_si128(over, top));
  amount = _mm_andnot_si128(_mm_cmpeq_epi32(alpha, _mm_setzero_si128()), amount);
  const __m128i surface = _mm_and_si128(whole[5], _mm_set1_epi32(kPaintSurfaceMask));
  const __m128i word =
      _mm_or_si128(_mm_or_si128(amount, _mm_slli_epi32(surface, 16)), _mm_slli_epi32(whole[6], 24));
  auto* cells = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(cells, _mm_unpacklo_epi32(colour, word));
  _mm_storeu_si128(cells + 1, _mm_unpackhi_epi32(colour, word));
}

// The mixes of four cells, or false where one is not finite (its cell takes the sample path).
inline bool FourMixes(const float* alongAcross, __m128* mix) {
  *mix = _mm_shuffle_ps(_mm_loadu_ps(alongAcross), _mm_loadu_ps(alongAcross + 4),
                        _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 size = _mm_andnot_ps(_mm_set1_ps(-0.0f), *mix);
  return _mm_movemask_ps(_mm_cmplt_ps(size, _mm_set1_ps(std::numeric_limits<float>::infinity()))) ==
         15;
}

// Four cells' ApplyBlend, two cells a lane pair, field by field; false where a field leaves the
// lanes' exact range, and nothing is written.
bool BlendFourPairs(const WindowBlend& b, __m128 mix, PaintCell* out) {
  __m128d t01 = _mm_cvtps_pd(mix), t23 = _mm_cvtps_pd(_mm_movehl_ps(mix, mix));
  if (!b.byMix) {
    const __m128d one = _mm_set1_pd(1.0);
    t01 = _mm_sub_pd(one, t01);
    t23 = _mm_sub_pd(one, t23);
  }
  const __m128d zero = _mm_setzero_pd(), half = _mm_set1_pd(0.5);
  const __m128d top = _mm_set1_pd(2147483647.0);
  __m128d inside = _mm_castsi128_pd(_mm_set1_epi32(-1));
  __m128i whole[7];
  for (int32_t f = 0; f < 7; ++f) {
    const __m128d base = _mm_set1_pd(b.base[f]), slope = _mm_set1_pd(b.slope[f]);
    const __m128d r01 = _mm_add_pd(base, _mm_mul_pd(slope, t01));
    const __m128d r23 = _mm_add_pd(base, _mm_mul_pd(slope, t23));
    const __m128d up01 = _mm_add_pd(r01, half), up23 = _mm_add_pd(r23, half);
    inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmpge_pd(r01, zero), _mm_cmplt_pd(up01, top)));
    inside = _mm_and_pd(inside, _mm_and_pd(_mm_cmpge_pd(r23, zero), _mm_cmplt_pd(up23, top)));
    whole[f] = _mm_unpacklo_epi64(_mm_cvttpd_epi32(up01), _mm_cvttpd_epi32(up23));
  }
  if (_mm_movemask_pd(inside) != 3) return false;
  StoreFourBlends(whole, out);
  return true;
}
#endif

#if defined(KV_RUN_BLEND_WIDE)
bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

// BlendFourPairs in one four-wide lane group a field. Unchecked, the fields are known to be in
// the lanes' range (see FitsOverUnit) and are not looked at.
template <bool kChecked>
[[gnu::target("avx2")]] bool BlendFourWide(const WindowBlend& b, __m128 mix, PaintCell* out) {
  __m256d t = _mm256_cvtps_pd(mix);
  if (!b.byMix) t = _mm256_sub_pd(_mm256_set1_pd(1.0), t);
  const __m256d zero = _mm256_setzero_pd(), half = _mm256_set1_pd(0.5);
  const __m256d top = _mm256_set1_pd(2147483647.0);
  __m256d inside = _mm256_castsi256_pd(_mm256_set1_epi32(-1));
  __m128i whole[7];
  for (int32_t f = 0; f < 7; ++f) {
    const __m256d r =
        _mm256_add_pd(_mm256_set1_pd(b.base[f]), _mm256_mul_pd(_mm256_set1_pd(b.slope[f]), t));
    const __m256d up = _mm256_add_pd(r, half);
    if constexpr (kChecked)
      inside = _mm256_and_pd(inside, _mm256_and_pd(_mm256_cmp_pd(r, zero, _CMP_GE_OQ),
                                                   _mm256_cmp_pd(up, top, _CMP_LT_OQ)));
    whole[f] = _mm256_cvttpd_epi32(up);
  }
  if (kChecked && _mm256_movemask_pd(inside) != 15) return false;
  StoreFourBlends(whole, out);
  return true;
}

// Whether every mix in [0, 1] keeps all seven fields of a blend in the lanes' range, so that
// groups of such mixes need no look at their fields. Rounded base + slope t steps one way as t
// does, and t (the mix or 1 - mix) stays in [0, 1]: a field inside at t = 0 and t = 1 is inside
// between. A field that is not a number, or a slope that is not finite, fails at an end.
[[gnu::target("avx2"), gnu::always_inline]] inline bool FitsOverUnit(const WindowBlend& b) {
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  const __m256d half = _mm256_set1_pd(0.5), top = _mm256_set1_pd(2147483647.0);
  __m256d inside[2];
  for (int32_t i = 0; i < 2; ++i) {
    // Read as the pairs they were just stored as: a wider load would wait for the stores.
    const __m256d base =
        _mm256_set_m128d(_mm_load_pd(b.base + 4 * i + 2), _mm_load_pd(b.base + 4 * i));
    const __m256d slope =
        _mm256_set_m128d(_mm_load_pd(b.slope + 4 * i + 2), _mm_load_pd(b.slope + 4 * i));
    const __m256d r0 = _mm256_add_pd(base, _mm256_mul_pd(slope, zero));
    const __m256d r1 = _mm256_add_pd(base, _mm256_mul_pd(slope, one));
    inside[i] = _mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(r0, zero, _CMP_GE_OQ), _mm256_cmp_pd(r1, zero, _CMP_GE_OQ)),
        _mm256_and_pd(_mm256_cmp_pd(_mm256_add_pd(r0, half), top, _CMP_LT_OQ),
                      _mm256_cmp_pd(_mm256_add_pd(r1, half), top, _CMP_LT_OQ)));
  }
  // The eighth lane is no field.
  return ((_mm256_movemask_pd(inside[0]) & _mm256_movemask_pd(inside[1])) | 8) == 15;
}

// FourMixes where all four lie in [0, 1] (-0 included), else false.
inline bool FourUnitMixes(const float* alongAcross, __m128* mix) {
  *mix = _mm_shuffle_ps(_mm_loadu_ps(alongAcross), _mm_loadu_ps(alongAcross + 4),
                        _MM_SHUFFLE(2, 0, 2, 0));
  return _mm_movemask_ps(_mm_and_ps(_mm_cmpge_ps(*mix, _mm_setzero_ps()),
                                    _mm_cmple_ps(*mix, _mm_set1_ps(1.0f)))) == 15;
}

static_assert(sizeof(PaintLoadEntry) == 16 && offsetof(PaintLoadEntry, amount) == 4 &&
                  offsetof(PaintLoadEntry, value) == 8 && offsetof(PaintLoadEntry, metallic) == 12,
              "an entry loads as one vector");

// PairSums of both loads at once, a vector of four lanes a pair of fields: the current load's
// pair in the low half, the previous load's in the high half.
struct BothSums {
  __m256d aw, rg, ba, vm;
};

// Whether a window's border share is a whole number of 2^-21 and at most 1 in size. Its terms
// are then exact (a word below 2^24 times a float) and whole numbers of 2^-21, and so is every
// partial sum of the window; the sums stay below 122 x 2^24 < 2^31, so with 21 bits after the
// point every partial sum fits a double's 53 exactly. Exact sums are the same in any order.
inline bool FineShare(float w) {
  const float scaled = w * 2097152.0f;  // exact: a power of two
  return std::fabs(w) <= 1.0f && scaled == static_cast<float>(static_cast<int32_t>(scaled));
}

// Words of an entry small enough for the whole-entry sums: value and metallic below 2^24.
inline bool SmallWords(const PaintLoadEntry& e) { return ((e.value | e.metallic) >> 24) == 0; }

std::atomic<bool> gWholeSums{true};

// The whole entries [from, to) of both loads, each as AddBoth adds it at a share of 1, summed
// in 32-bit lanes and turned to doubles once: (red, green, blue, amount) times alpha, and
// (alpha, alpha, value, metallic) where alpha is not 0, the current load's in the low half.
// False, with `whole` unset, where a value or metallic reaches 2^24 and a sum might pass 2^31.
[[gnu::always_inline, gnu::target("avx2")]] inline bool WholeEntrySums(
    const PaintLoadEntry* load, const PaintLoadEntry* previous, int32_t from, int32_t to,
    BothSums* whole) {
  const __m256i alphaOf =
      _mm256_setr_epi8(3, -1, -1, -1, 3, -1, -1, -1, 3, -1, -1, -1, 3, -1, -1, -1, 3, -1, -1, -1, 3,
                       -1, -1, -1, 3, -1, -1, -1, 3, -1, -1, -1);
  const __m256i fieldsOf =
      _mm256_setr_epi8(2, -1, -1, -1, 1, -1, -1, -1, 0, -1, -1, -1, 4, 5, -1, -1, 2, -1, -1, -1, 1,
                       -1, -1, -1, 0, -1, -1, -1, 4, 5, -1, -1);
  const __m256i zero = _mm256_setzero_si256();
  __m256i byAlpha = zero, plain = zero, seen = zero;
  for (int32_t j = from; j < to; ++j) {
    const __m256i e = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(load + j))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(previous + j)), 1);
    const __m256i a = _mm256_shuffle_epi8(e, alphaOf);
    byAlpha = _mm256_add_epi32(byAlpha, _mm256_mullo_epi32(_mm256_shuffle_epi8(e, fieldsOf), a));
    const __m256i words =
        _mm256_andnot_si256(_mm256_cmpeq_epi32(a, zero), _mm256_blend_epi32(a, e, 0xCC));
    plain = _mm256_add_epi32(plain, words);
    seen = _mm256_or_si256(seen, words);
  }
  if (!_mm256_testz_si256(seen, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)))) return false;
  const __m256d nowByAlpha = _mm256_cvtepi32_pd(_mm256_castsi256_si128(byAlpha));
  const __m256d beforeByAlpha = _mm256_cvtepi32_pd(_mm256_extracti128_si256(byAlpha, 1));
  const __m256d nowPlain = _mm256_cvtepi32_pd(_mm256_castsi256_si128(plain));
  const __m256d beforePlain = _mm256_cvtepi32_pd(_mm256_extracti128_si256(plain, 1));
  whole->rg = _mm256_permute2f128_pd(nowByAlpha, beforeByAlpha, 0x20);
  whole->ba = _mm256_permute2f128_pd(nowByAlpha, beforeByAlpha, 0x31);
  whole->vm = _mm256_permute2f128_pd(nowPlain, beforePlain, 0x31);
  whole->aw = _mm256_blend_pd(_mm256_permute2f128_pd(nowPlain, beforePlain, 0x20),
                              _mm256_set1_pd(static_cast<double>(to - from)), 0xA);
  return true;
}

// PairSums::Add of an entry of each load at one share, without a branch: the same products
// and sums in each lane. An entry of no alpha adds its colour, amount, value and metallic
// times 0, a +0 that leaves their sums (never -0) as they were.
[[gnu::target("avx2")]] inline void AddBoth(BothSums* s, const PaintLoadEntry& now,
                                            const PaintLoadEntry& before, float share) {
  const __m256i entries = _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&now))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(&before)), 1);
  const __m256i zero = _mm256_setzero_si256();
  // Each half's (blue, green, red, alpha), and its colour's two halves, amount and reserve.
  const __m256i bytes = _mm256_unpacklo_epi16(_mm256_unpacklo_epi8(entries, zero), zero);
  const __m256i words = _mm256_unpacklo_epi16(entries, zero);
  const __m256i bgra = _mm256_blend_epi32(bytes, _mm256_shuffle_epi32(words, 0xAA), 0x88);
  // (red, green) and (blue, amount) of each load, then each alpha twice.
  const __m256i fields =
      _mm256_permutevar8x32_epi32(bgra, _mm256_setr_epi32(2, 1, 6, 5, 0, 3, 4, 7));
  const __m128i alphas = _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(3, 3, 7, 7, 3, 3, 7, 7)));
  // Unsigned words through the sign flip: a damaged load's may pass 2^31.
  const __m128i words32 = _mm256_castsi256_si128(
      _mm256_permutevar8x32_epi32(entries, _mm256_setr_epi32(2, 3, 6, 7, 2, 3, 6, 7)));
  const __m256d vmOf =
      _mm256_add_pd(_mm256_cvtepi32_pd(_mm_xor_si128(words32, _mm_set1_epi32(INT32_MIN))),
                    _mm256_set1_pd(2147483648.0));
  const __m256d w = _mm256_set1_pd(static_cast<double>(share));
  const __m256d a = _mm256_cvtepi32_pd(alphas);
  const __m256d by = _mm256_mul_pd(a, w);  // each load's alpha share
  const __m256d painted = _mm256_cmp_pd(a, _mm256_setzero_pd(), _CMP_NEQ_OQ);
  s->aw = _mm256_add_pd(s->aw, _mm256_blend_pd(by, w, 0xA));
  s->rg =
      _mm256_add_pd(s->rg, _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(fields)), by));
  s->ba = _mm256_add_pd(s->ba,
                        _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(fields, 1)), by));
  s->vm = _mm256_add_pd(s->vm, _mm256_mul_pd(vmOf, _mm256_and_pd(painted, w)));
}

// PairSums::Mean of one half of the sums.
inline void MeanOf(__m128d aw, __m128d rg2, __m128d ba2, __m128d vm2, __m128d alphaByWeight,
                   __m128d* out) {
  const double alpha = _mm_cvtsd_f64(aw), weight = _mm_cvtsd_f64(_mm_unpackhi_pd(aw, aw));
  if (alpha == 0 || weight == 0) {
    out[0] = out[1] = out[2] = out[3] = _mm_setzero_pd();
    return;
  }
  out[0] = _mm_unpacklo_pd(alphaByWeight, rg2);     // alpha, red
  out[1] = _mm_shuffle_pd(rg2, ba2, 1);             // green, blue
  out[2] = _mm_shuffle_pd(ba2, vm2, 1);             // amount, value
  out[3] = _mm_unpackhi_pd(vm2, _mm_setzero_pd());  // metallic, 0
}

// The window's sums of both loads and of the profile, in ForEachInWindow's order or, where the
// sums are exact, one the same to the bit.
[[gnu::always_inline, gnu::target("avx2")]] inline float SumWindowWide(
    const Window& w, const float (*profile)[2], const PaintLoadEntry* load,
    const PaintLoadEntry* previous, BothSums* sums) {
  BothSums s{_mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd(), _mm256_setzero_pd()};
  float sum = 0.0f;
  // ForEachInWindow's order.
  sum += w.wa * profile[w.ka][0];
  AddBoth(&s, load[w.ka], previous[w.ka], w.wa);
  if (w.wb != 0.0f || w.kb != w.ka) {
    sum += w.wb * profile[w.kb][0];
    AddBoth(&s, load[w.kb], previous[w.kb], w.wb);
  }
  // Whole entries' terms are whole numbers: where every partial sum is exact, they are added in
  // 32-bit lanes, a conversion for the lot instead of four an entry (see FineShare).
  BothSums whole;
  if (w.kb - w.a >= 3 && gWholeSums.load(std::memory_order_relaxed) && FineShare(w.wa) &&
      FineShare(w.wb) && SmallWords(load[w.ka]) && SmallWords(previous[w.ka]) &&
      SmallWords(load[w.kb]) && SmallWords(previous[w.kb]) &&
      WholeEntrySums(load, previous, w.a, w.kb, &whole)) {
    for (int32_t j = w.a; j < w.kb; ++j) sum += 1.0f * profile[j][0];
    s.aw = _mm256_add_pd(s.aw, whole.aw);
    s.rg = _mm256_add_pd(s.rg, whole.rg);
    s.ba = _mm256_add_pd(s.ba, whole.ba);
    s.vm = _mm256_add_pd(s.vm, whole.vm);
  } else {
    for (int32_t j = w.a; j < w.kb; ++j) {
      sum += 1.0f * profile[j][0];
      AddBoth(&s, load[j], previous[j], 1.0f);
    }
  }
  *sums = s;
  return sum;
}

// BlendOfWindow with both loads' sums and means in four-wide lanes, a division each for both;
// returns whether the blend FitsOverUnit, found while its fields are still in registers.
[[gnu::target("avx2")]] bool BlendOfWindowWide(const HeadPlace& place, const float (*profile)[2],
                                               const PaintLoadEntry* load,
                                               const PaintLoadEntry* previous, WindowBlend* out) {
  BothSums s;
  const float sum = SumWindowWide(WindowAt(place), profile, load, previous, &s);
  // Where a load's alpha or weight is 0 its quotients are not used.
  const __m256d byAlpha = _mm256_permute4x64_pd(s.aw, 0xA0);   // alpha, alpha of each
  const __m256d byWeight = _mm256_permute4x64_pd(s.aw, 0xF5);  // weight, weight of each
  const __m256d rg2 = _mm256_div_pd(s.rg, byAlpha), ba2 = _mm256_div_pd(s.ba, byAlpha);
  const __m256d vm2 = _mm256_div_pd(s.vm, byWeight), aw2 = _mm256_div_pd(s.aw, byWeight);
  __m128d c[4], p[4];
  MeanOf(_mm256_castpd256_pd128(s.aw), _mm256_castpd256_pd128(rg2), _mm256_castpd256_pd128(ba2),
         _mm256_castpd256_pd128(vm2), _mm256_castpd256_pd128(aw2), c);
  MeanOf(_mm256_extractf128_pd(s.aw, 1), _mm256_extractf128_pd(rg2, 1),
         _mm256_extractf128_pd(ba2, 1), _mm256_extractf128_pd(vm2, 1),
         _mm256_extractf128_pd(aw2, 1), p);
  BlendOfMeans(sum / place.step, c, p, out);
  return FitsOverUnit(*out);
}

// SumWindowWide out of line for WideWindowSums, which is built for every processor and so
// cannot take an AVX2 body in line.
[[gnu::target("avx2")]] float SumWindowWideOutOfLine(const Window& w, const float (*profile)[2],
                                                     const PaintLoadEntry* load,
                                                     const PaintLoadEntry* previous,
                                                     BothSums* sums) {
  return SumWindowWide(w, profile, load, previous, sums);
}

// The sums in WideWindowSums' order.
[[gnu::target("avx2")]] void StoreSums(const BothSums& s, double* out) {
  _mm256_storeu_pd(out, s.aw);
  _mm256_storeu_pd(out + 4, s.rg);
  _mm256_storeu_pd(out + 8, s.ba);
  _mm256_storeu_pd(out + 12, s.vm);
}
#else
bool ProcessorHasAvx2() { return false; }
#endif

headsampling::RunBlendLanes Widest() {
#if defined(__SSE2__)
  static const bool wide = ProcessorHasAvx2();
  return wide ? headsampling::RunBlendLanes::kWide : headsampling::RunBlendLanes::kPairs;
#else
  return headsampling::RunBlendLanes::kCells;
#endif
}

std::atomic<headsampling::RunBlendLanes> gRunBlendLanes{Widest()};

// The last window averaged at a place and width, and its profile's share of a unit.
struct WindowMemo {
  bool valid = false;
  uint32_t x = 0, w = 0;  // bit for bit
  float share = 0.0f;
  LoadSums now, before;
};

// The last width's entries a unit: the division costs more than the rest of a cell's sample.
struct StepMemo {
  bool valid = false;
  uint32_t w = 0;  // bit for bit
  float step = 0.0f;
};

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

// The last run's window blend: a row cut at a tile's edge samples the same place again in its
// next run.
struct RunBlendMemo {
  bool valid = false;
  uint32_t x = 0, w = 0;  // bit for bit
  WindowBlend blend;
  bool fitsOverUnit = false;  // found for the wide lanes only
};

// What the open scope's tool last sampled on this thread.
struct SampleMemo {
  const CToolBase* tool = nullptr;
  StepMemo step;
  WindowMemo window;
  PointMemo point;
  RunBlendMemo run;
  PointMemo runPoint;  // the last run's place, as `run`
};

thread_local SampleMemo tMemo;

// PlaceOnHead, its division kept for the width: a dab's rows mostly share one width, so it is
// done once, not once a run. `memo`: this thread's memo belongs to the tool asking.
[[gnu::always_inline]] inline HeadPlace PlaceKeepingStep(float x, float w, bool memo) {
  if (memo && tMemo.step.valid && tMemo.step.w == Bits(w)) return {x * 119.0f, tMemo.step.step};
  const HeadPlace place = PlaceOnHead(x, w);
  if (memo) tMemo.step = {true, Bits(w), place.step};
  return place;
}

// From `from` on, the first cell of the run whose place across (1 - v where the head is
// reversed) or width is not x or w bit for bit, four cells a look; the last few are left to the
// caller.
int32_t StretchEnd(const DabRun& run, int32_t from, bool reversed, float x, float w) {
  int32_t end = from;
#if defined(__SSE2__)
  const __m128i xs = _mm_set1_epi32(static_cast<int32_t>(Bits(x)));
  const __m128i ws = _mm_set1_epi32(static_cast<int32_t>(Bits(w)));
  const __m128 one = _mm_set1_ps(1.0f);
  for (; end + 4 <= run.count; end += 4) {
    const float* uv = run.alongAcross + 2 * end;
    __m128 v = _mm_shuffle_ps(_mm_loadu_ps(uv), _mm_loadu_ps(uv + 4), _MM_SHUFFLE(3, 1, 3, 1));
    if (reversed) v = _mm_sub_ps(one, v);
    const __m128i same = _mm_and_si128(
        _mm_cmpeq_epi32(_mm_castps_si128(v), xs),
        _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(run.width + end)), ws));
    const int32_t mask = _mm_movemask_ps(_mm_castsi128_ps(same));
    if (mask != 15) return end + __builtin_ctz(static_cast<uint32_t>(~mask));
  }
#else
  (void)reversed, (void)x, (void)w;
#endif
  return end;
}

}  // namespace

LoadWindowScope::LoadWindowScope(const CToolBase* tool) : outer_(tMemo.tool) {
  tMemo.tool = tool;
  tMemo.step.valid = tMemo.window.valid = tMemo.point.valid = false;
  tMemo.run.valid = tMemo.runPoint.valid = false;
}

LoadWindowScope::~LoadWindowScope() {
  tMemo.tool = outer_;
  tMemo.step.valid = tMemo.window.valid = tMemo.point.valid = false;
  tMemo.run.valid = tMemo.runPoint.valid = false;
}

uint8_t CToolBase::SampleHeadProfile(float* first, float* second, float x, float w) {
  const HeadPlace place = PlaceOnHead(x, w);
  if (place.step <= 1.7f) {
    const PointPick p = PickPoint(place.pos);
    *first = Interpolate(headProfile_[p.k][0], headProfile_[p.k + 1][0], p.f);
    *second = Interpolate(headProfile_[p.k][1], headProfile_[p.k + 1][1], p.f);
    return static_cast<uint8_t>(p.f);
  }
  float a = 0.0f, b = 0.0f;
  ForEachInWindow(WindowAt(place), [&](int32_t j, float share) {
    a += share * headProfile_[j][0];
    b += share * headProfile_[j][1];
  });
  *first += a / place.step;
  *second += b / place.step;
  return 0;
}

float CToolBase::SampleTable(const float* table, float x, float w) {
  const HeadPlace place = PlaceOnHead(x, w);
  if (place.step <= 1.7f) {
    const PointPick p = PickPoint(place.pos);
    return Interpolate(table[p.k], table[p.k + 1], p.f);
  }
  float sum = 0.0f;
  ForEachInWindow(WindowAt(place), [&](int32_t j, float share) { sum += share * table[j]; });
  return sum / place.step;
}

void CToolBase::SamplePaintLoad(PaintCell* out, float* value, float mix, float x, float w) {
  const PaintLoadEntry* load = currentState_.load;
  const PaintLoadEntry* previous = previousState_.load;
  const uint8_t wet = out->surface & kPaintCellWet;
  const bool memo = tMemo.tool == this;
  const HeadPlace place = PlaceKeepingStep(x, w, memo);
  if (place.step <= 1.0f) {
    // What depends on the place alone: the entries, the fraction and the blends across.
    PointMemo local;
    PointMemo& at = memo ? tMemo.point : local;
    if (!memo || !at.valid || at.x != Bits(x)) at = PointAt(x, place, headProfile_, load, previous);
    BlendPoint(at, previous, load, mix, wet, out, value);
    return;
  }
  LoadSums c, p;
  float profileShare = 0.0f;
  WindowMemo& at = tMemo.window;
  if (memo && at.valid && at.x == Bits(x) && at.w == Bits(w)) {
    profileShare = at.share;
    c = at.now;
    p = at.before;
  } else {
    const WindowMeans means = AverageWindow(place, headProfile_, load, previous);
    c = means.now;
    p = means.before;
    profileShare = means.share;
    if (memo) at = {true, Bits(x), Bits(w), profileShare, c, p};
  }
  *value += profileShare;
  const double n = 1.0 - static_cast<double>(mix);
  LoadSums r;
  if (c.alpha == 0) {
    r = p;
    r.alpha *= n;
    r.amount *= n;
    r.value *= n;
    r.metallic *= n;
  } else if (p.alpha == 0) {
    r = c;
    r.alpha *= mix;
    r.amount *= mix;
    r.value *= mix;
    r.metallic *= mix;
  } else {
    auto toward = [n](double cur, double prev) { return cur + (prev - cur) * n; };
    r.alpha = toward(c.alpha, p.alpha);
    r.red = toward(c.red, p.red);
    r.green = toward(c.green, p.green);
    r.blue = toward(c.blue, p.blue);
    r.amount = toward(c.amount, p.amount);
    r.value = toward(c.value, p.value);
    r.metallic = toward(c.metallic, p.metallic);
  }
  out->colour = Byte(r.alpha) << 24 | Byte(r.red) << 16 | Byte(r.green) << 8 | Byte(r.blue);
  const int32_t amount = RoundToInt32(r.amount);
  out->amount = (out->colour >> 24) != 0
                    ? static_cast<uint16_t>(amount < 0 ? 0 : (amount > 65535 ? 65535 : amount))
                    : uint16_t{0};
  out->surface = static_cast<uint8_t>(wet | (Byte(r.value) & kPaintSurfaceMask));
  out->metallic = static_cast<uint8_t>(Byte(r.metallic));
}

void CToolBase::SampleRunLoads(const DabRun& run, PaintCell* out, float* value) {
  const float* uv = run.alongAcross;
  auto across = [&](int32_t k) {
    const float v = uv[2 * k + 1];
    return alternate_ != 0 ? 1.0f - v : v;
  };
  // Along a row the place across and the width mostly hold for many cells while the mix runs
  // on: a narrow head's window is averaged once for them and only blended per cell.
  const PaintLoadEntry* load = currentState_.load;
  const PaintLoadEntry* previous = previousState_.load;
  for (int32_t k = 0; k < run.count;) {
    const float x = across(k), w = run.width[k];
    int32_t end = StretchEnd(run, k, alternate_ != 0, x, w);
    while (end < run.count && Bits(across(end)) == Bits(x) && Bits(run.width[end]) == Bits(w))
      ++end;
    const bool memo = tMemo.tool == this;
    const HeadPlace place = PlaceKeepingStep(x, w, memo);
    if (!(place.step > 1.0f)) {
      // A wide head's place interpolates: its entries and blends across are found once.
      PointMemo& kept = tMemo.runPoint;
      if (!memo || !kept.valid || kept.x != Bits(x)) {
        kept = PointAt(x, place, headProfile_, load, previous);
        kept.valid = memo;
      }
      const PointMemo& at = kept;
#if defined(__SSE2__)
      if (gRunBlendLanes.load(std::memory_order_relaxed) != headsampling::RunBlendLanes::kCells) {
        if (end - k >= 8 && FillSteadyPoints(at, previous, load, uv, k, end, out, value)) {
          k = end;
          continue;
        }
        k = BlendFourPoints(at, uv, k, end, out, value);
      }
#endif
      for (; k < end; ++k) BlendPoint(at, previous, load, uv[2 * k], 0, &out[k], &value[k]);
      continue;
    }
    RunBlendMemo& kept = tMemo.run;
    if (!memo || !kept.valid || kept.x != Bits(x) || kept.w != Bits(w)) {
#if defined(KV_RUN_BLEND_WIDE)
      if (gRunBlendLanes.load(std::memory_order_relaxed) == headsampling::RunBlendLanes::kWide) {
        kept.fitsOverUnit = BlendOfWindowWide(place, headProfile_, load, previous, &kept.blend);
      } else {
        BlendOfWindow(place, headProfile_, load, previous, &kept.blend);
        kept.fitsOverUnit = false;
      }
#elif defined(__SSE2__)
      BlendOfWindow(place, headProfile_, load, previous, &kept.blend);
#else
      kept.blend = BlendOf(AverageWindow(place, headProfile_, load, previous));
#endif
      kept.valid = memo;
      kept.x = Bits(x);
      kept.w = Bits(w);
    }
    const WindowBlend& blend = kept.blend;
#if defined(__SSE2__)
    const headsampling::RunBlendLanes lanes = gRunBlendLanes.load(std::memory_order_relaxed);
#if defined(KV_RUN_BLEND_WIDE)
    // A blend that fits over [0, 1] takes its groups of mixes there without a look at its fields.
    if (kept.fitsOverUnit && lanes == headsampling::RunBlendLanes::kWide) {
      for (__m128 mix; k + 4 <= end && FourUnitMixes(uv + 2 * k, &mix); k += 4) {
        BlendFourWide<false>(blend, mix, out + k);
        const float share = 0.0f + blend.share;
        value[k] = value[k + 1] = value[k + 2] = value[k + 3] = share;
      }
    }
#endif
    // Four cells at a time while their mixes are finite and their fields in the lanes' range;
    // a group that is not goes cell by cell below.
    for (__m128 mix; lanes != headsampling::RunBlendLanes::kCells && k + 4 <= end &&
                     FourMixes(uv + 2 * k, &mix);
         k += 4) {
#if defined(KV_RUN_BLEND_WIDE)
      const bool done = lanes == headsampling::RunBlendLanes::kWide
                            ? BlendFourWide<true>(blend, mix, out + k)
                            : BlendFourPairs(blend, mix, out + k);
#else
      const bool done = BlendFourPairs(blend, mix, out + k);
#endif
      if (!done) break;
      const float share = 0.0f + blend.share;
      value[k] = value[k + 1] = value[k + 2] = value[k + 3] = share;
    }
#endif
    for (; k < end; ++k) {
      const float mix = uv[2 * k];
      if (std::isfinite(mix)) {
        ApplyBlend(blend, mix, &out[k], &value[k]);
        continue;
      }
      out[k] = PaintCell{};
      value[k] = 0.0f;
      SamplePaintLoad(&out[k], &value[k], mix, x, w);
    }
  }
}

namespace headsampling {

RunBlendLanes WidestRunBlendLanes() { return Widest(); }

bool SetWholeEntrySums(bool allow) {
#if defined(KV_RUN_BLEND_WIDE)
  return gWholeSums.exchange(allow, std::memory_order_relaxed);
#else
  (void)allow;
  return false;
#endif
}

bool WideWindowSums(const float (*profile)[2], const PaintLoadEntry* load,
                    const PaintLoadEntry* previous, const WindowShares& window, double* sums,
                    float* profileSum) {
#if defined(KV_RUN_BLEND_WIDE)
  if (Widest() != RunBlendLanes::kWide) return false;
  BothSums s;
  const Window w{window.first, window.last,       window.first + 1,
                 window.last,  window.firstShare, window.lastShare};
  *profileSum = SumWindowWideOutOfLine(w, profile, load, previous, &s);
  StoreSums(s, sums);
  return true;
#else
  (void)profile, (void)load, (void)previous, (void)window, (void)sums, (void)profileSum;
  return false;
#endif
}

RunBlendLanes SetRunBlendLanes(RunBlendLanes lanes) {
  const RunBlendLanes widest = Widest();
  if (static_cast<int32_t>(lanes) > static_cast<int32_t>(widest)) lanes = widest;
  return gRunBlendLanes.exchange(lanes, std::memory_order_relaxed);
}

}  // namespace headsampling
