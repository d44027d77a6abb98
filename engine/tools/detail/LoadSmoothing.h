#pragma once
// One step of smoothing a brush's paint load: each entry takes the alpha-weighted mean of its
// sides' mean and itself. The tool base smooths every entry this way; the palette knife keeps a
// faster form for runs of one alpha and falls back to this one beside paint of another alpha.
#include <cstdint>
#include <cstring>

#include "engine/tools/base/StrokeSample.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace loadsmooth {

struct Channels16 {
  uint32_t a, r, g, b;
};

inline Channels16 Expand(uint32_t colour) {
  return {(colour >> 24) * 257u, ((colour >> 16) & 255u) * 257u, ((colour >> 8) & 255u) * 257u,
          (colour & 255u) * 257u};
}

// Alpha-weighted mean of two colours with half their summed alpha; one alone keeps its colour
// at half its alpha.
inline Channels16 MeanByAlpha(const Channels16& p, const Channels16& q) {
  if (p.a != 0 && q.a != 0) {
    // Equal alphas, as across a load of opaque paint, weigh alike: the mean needs no division.
    if (p.a == q.a) return {p.a, (p.r + q.r) >> 1, (p.g + q.g) >> 1, (p.b + q.b) >> 1};
    const uint64_t sum = uint64_t{p.a} + q.a;
    // The quotient in doubles is the integer one: the sums stay below 2^34 and the divisor
    // below 2^17, so a quotient that is not whole lies at least 2^-17 from the next whole
    // number, far more than its rounding error; the divisions then overlap.
    const double by = static_cast<double>(sum);
    auto mix = [&](uint32_t cp, uint32_t cq) {
      return static_cast<uint32_t>(static_cast<double>(uint64_t{cp} * p.a + uint64_t{cq} * q.a) /
                                   by);
    };
    return {static_cast<uint32_t>(sum / 2), mix(p.r, q.r), mix(p.g, q.g), mix(p.b, q.b)};
  }
  if (p.a != 0) return {p.a / 2, p.r, p.g, p.b};
  if (q.a != 0) return {q.a / 2, q.r, q.g, q.b};
  return {0, 0, 0, 0};
}

inline uint32_t Pack16(const Channels16& c) {
  return (c.a >> 8) << 24 | (c.r >> 8) << 16 | (c.g >> 8) << 8 | (c.b >> 8);
}

inline bool HoldsPaint(const PaintLoadEntry& e) { return (e.colour >> 24) != 0; }

// SmoothEntry channel by channel, for any alphas: the reference its one-alpha form is held to.
// `out` may not alias the neighbours: they are read as they were before the step.
inline void SmoothEntryByChannels(const PaintLoadEntry& left, const PaintLoadEntry& centre,
                                  const PaintLoadEntry& right, PaintLoadEntry* out) {
  const Channels16 sides = MeanByAlpha(Expand(left.colour), Expand(right.colour));
  out->colour = Pack16(MeanByAlpha(sides, Expand(centre.colour)));
  const bool l = HoldsPaint(left), c = HoldsPaint(centre), r = HoldsPaint(right);
  auto blend = [&](uint32_t lv, uint32_t cv, uint32_t rv, uint32_t keep) -> uint32_t {
    if (!c) {
      if (l && r) return (lv + rv) / 2;
      if (l) return lv;
      if (r) return rv;
      return keep;
    }
    if (l && r) return (lv + 2 * cv + rv) / 4;
    if (l) return (lv + 2 * cv) / 3;
    if (r) return (rv + 2 * cv) / 3;
    return keep;
  };
  // Paint running into an empty place carries half the neighbours' reserve.
  uint32_t reserve = blend(left.reserve, centre.reserve, right.reserve, centre.reserve);
  if (!c && (l != r)) reserve /= 2;
  out->reserve = static_cast<uint16_t>(reserve);
  out->value = blend(left.value, centre.value, right.value, centre.value);
  out->metallic = blend(left.metallic, centre.metallic, right.metallic, centre.metallic);
}

// Three entries of one alpha, as inside a load of opaque paint: the means need no weights, so
// the colour's channels are worked out together, and every field weighs the centre twice.
inline void SmoothOneAlpha(const PaintLoadEntry& left, const PaintLoadEntry& centre,
                           const PaintLoadEntry& right, PaintLoadEntry* out) {
  // Each channel c as c x 257 in a 16-bit lane, lanes 16 bits apart: blue at bit 0, red 16,
  // green 32, alpha 48. Split into two words of two lanes 32 bits apart, a sum of two lanes
  // and its halving stay inside the gap.
  auto wide = [](uint32_t colour) {
    return (uint64_t{colour & 0xFF00FFu} | uint64_t{colour & 0xFF00FF00u} << 24) * 257u;
  };
  constexpr uint64_t kLanes = 0x0000FFFF0000FFFFu;
  // MeanByAlpha's means of equal alphas: the sides' mean, then its mean with the centre.
  auto mean = [](uint64_t l, uint64_t c, uint64_t r) {
    return ((((l + r) >> 1 & kLanes) + c) >> 1) & kLanes;
  };
  const uint64_t l = wide(left.colour), c = wide(centre.colour), r = wide(right.colour);
  const uint64_t blueGreen = mean(l & kLanes, c & kLanes, r & kLanes);
  const uint64_t redAlpha = mean(l >> 16 & kLanes, c >> 16 & kLanes, r >> 16 & kLanes);
  out->colour = static_cast<uint32_t>((redAlpha >> 40) << 24 | (redAlpha >> 8 & 255u) << 16 |
                                      (blueGreen >> 40) << 8 | (blueGreen >> 8 & 255u));
  out->reserve =
      static_cast<uint16_t>((uint32_t{left.reserve} + 2u * centre.reserve + right.reserve) / 4u);
  out->value = (left.value + 2u * centre.value + right.value) / 4u;
  out->metallic = (left.metallic + 2u * centre.metallic + right.metallic) / 4u;
}

// `out` may not alias the neighbours: they are read as they were before the step.
inline void SmoothEntry(const PaintLoadEntry& left, const PaintLoadEntry& centre,
                        const PaintLoadEntry& right, PaintLoadEntry* out) {
  const uint32_t a = centre.colour >> 24;
  if (a != 0 && (left.colour >> 24) == a && (right.colour >> 24) == a)
    SmoothOneAlpha(left, centre, right, out);
  else
    SmoothEntryByChannels(left, centre, right, out);
}

// One step over a whole load, in place; every entry as SmoothEntry leaves it. Four entries of
// one alpha with their sides take the one-alpha means together, a field a vector.
inline void SmoothLoad(PaintLoadEntry* load) {
  constexpr int32_t n = kPaintLoadEntries;
  PaintLoadEntry before[n];
  std::memcpy(before, load, sizeof before);
  int32_t k = 0;
#if defined(__SSE2__)
  static_assert(n % 4 == 0, "the load is taken four entries at a time");
  // A field a row, entry k at k + 1; each end repeats its entry, its own missing side.
  alignas(16) uint32_t colour[n + 4], reserve[n + 4], value[n + 4], metallic[n + 4];
  for (int32_t i = 0; i < n; ++i) {
    colour[i + 1] = before[i].colour, reserve[i + 1] = before[i].reserve;
    value[i + 1] = before[i].value, metallic[i + 1] = before[i].metallic;
  }
  colour[0] = colour[1], reserve[0] = reserve[1], value[0] = value[1], metallic[0] = metallic[1];
  colour[n + 1] = colour[n], reserve[n + 1] = reserve[n];
  value[n + 1] = value[n], metallic[n + 1] = metallic[n];
  auto at = [](const uint32_t* row, int32_t i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
  };
  const __m128i zero = _mm_setzero_si128(), wide = _mm_set1_epi16(257);
  // The floor of the mean of two 16-bit lanes, with no carry out of the lane.
  auto mean = [](__m128i a, __m128i b) {
    return _mm_add_epi16(_mm_and_si128(a, b), _mm_srli_epi16(_mm_xor_si128(a, b), 1));
  };
  // (l + 2 c + r) / 4 of each 32-bit lane, wrapping as the words do.
  auto weigh = [](__m128i l, __m128i c, __m128i r) {
    return _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(l, r), _mm_add_epi32(c, c)), 2);
  };
  for (; k + 4 <= n; k += 4) {
    const __m128i l = at(colour, k), c = at(colour, k + 1), r = at(colour, k + 2);
    const __m128i a = _mm_srli_epi32(c, 24);
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi32(_mm_srli_epi32(l, 24), a),
                                       _mm_cmpeq_epi32(_mm_srli_epi32(r, 24), a));
    if (_mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi32(a, zero), same)) != 0xFFFF) {
      for (int32_t i = k; i < k + 4; ++i)
        SmoothEntry(before[i > 0 ? i - 1 : 0], before[i], before[i < n - 1 ? i + 1 : i], load + i);
      continue;
    }
    // Each byte c as c x 257 in a 16-bit lane, as the one-alpha means take it.
    auto half = [&](bool high) {
      auto lanes = [&](__m128i v) {
        return _mm_mullo_epi16(high ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero),
                               wide);
      };
      return _mm_srli_epi16(mean(mean(lanes(l), lanes(r)), lanes(c)), 8);
    };
    alignas(16) uint32_t out[4][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(out[0]), _mm_packus_epi16(half(false), half(true)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out[1]),
                    weigh(at(reserve, k), at(reserve, k + 1), at(reserve, k + 2)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out[2]),
                    weigh(at(value, k), at(value, k + 1), at(value, k + 2)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out[3]),
                    weigh(at(metallic, k), at(metallic, k + 1), at(metallic, k + 2)));
    for (int32_t i = 0; i < 4; ++i) {
      PaintLoadEntry& e = load[k + i];
      e.colour = out[0][i], e.reserve = static_cast<uint16_t>(out[1][i]);
      e.value = out[2][i], e.metallic = out[3][i];
    }
  }
#else
  for (; k < n; ++k)
    SmoothEntry(before[k > 0 ? k - 1 : 0], before[k], before[k < n - 1 ? k + 1 : k], load + k);
#endif
}

}  // namespace loadsmooth
