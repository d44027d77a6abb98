#pragma once
// Where the pickup places of an edge fall: kPaintLoadEntries places from its first end along it,
// each with its cell and its 1/256 steps within that cell.
#include <cstdint>

#include "engine/tools/base/StrokeSample.h"
#include "framework/image/RealToInt.h"

struct PickupPlaces {
  double xs[kPaintLoadEntries], ys[kPaintLoadEntries];
  alignas(32) int32_t cx[kPaintLoadEntries], cy[kPaintLoadEntries];
  alignas(32) int32_t sx[kPaintLoadEntries], sy[kPaintLoadEntries];
};

// The places from (x0, y0) along (ex, ey). With `near` both ends lie inside +-2^20, so every
// place lies inside +-2^22 and its 256ths inside the 32-bit range, where truncation is a plain
// conversion and the loop takes the places in lanes.
template <bool kNear>
inline void PlacesAlong(double x0, double y0, double ex, double ey, PickupPlaces* p) {
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    p->xs[k] = x0 + ex * k / kPaintLoadEntries;
    p->ys[k] = y0 + ey * k / kPaintLoadEntries;
  }
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    if constexpr (kNear) {
      p->cx[k] = static_cast<int32_t>(p->xs[k]);
      p->cy[k] = static_cast<int32_t>(p->ys[k]);
      p->sx[k] = static_cast<int32_t>(p->xs[k] * 256.0) & 255;
      p->sy[k] = static_cast<int32_t>(p->ys[k] * 256.0) & 255;
    } else {
      p->cx[k] = TruncToInt32(p->xs[k]);
      p->cy[k] = TruncToInt32(p->ys[k]);
      p->sx[k] = TruncToInt32(p->xs[k] * 256.0) & 255;
      p->sy[k] = TruncToInt32(p->ys[k] * 256.0) & 255;
    }
  }
}

// PlacesAlong<true> with its divisions four to an AVX2 instruction, each quotient rounded as it
// is alone; false, nothing written, on a processor without AVX2.
bool PlacesAlongWide(double x0, double y0, double ex, double ey, PickupPlaces* p);
