#pragma once
// The window of a head's paint loads under one canvas unit: where a place falls among the
// entries, the window's weighted sums and averages of both loads, and their blend by the mix,
// cell by cell and in SSE2 lane pairs. Included by the head sampling alone, where these are
// built in line: the unnamed namespace keeps them that file's own.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/tools/base/CToolBase.h"
#include "framework/image/RealToInt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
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

}  // namespace
