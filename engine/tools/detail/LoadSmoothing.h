#pragma once
// One step of smoothing a brush's paint load: each entry takes the alpha-weighted mean of its
// sides' mean and itself. The tool base smooths every entry this way; the palette knife keeps a
// faster form for runs of one alpha and falls back to this one beside paint of another alpha.
#include <cstdint>

#include "engine/tools/base/StrokeSample.h"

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

// `out` may not alias the neighbours: they are read as they were before the step.
inline void SmoothEntry(const PaintLoadEntry& left, const PaintLoadEntry& centre,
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

}  // namespace loadsmooth
