#pragma once
#include <algorithm>
#include <cstdint>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"

// Fixed-point stepping and the per-pixel arithmetic shared by the resampling families.
namespace resample {

// Positions are 16.16 in signed 32 bits: a source this wide or tall would overflow them.
inline constexpr int32_t kMaxSourceSide = 32767;
// Steps of at least this much (2.0) shrink by half or more.
inline constexpr int32_t kHalfStep = 131072;

struct Axis {
  int32_t step = 0;
  // The bilinear position of target index 0.
  int32_t start = 0;
};

// Source sides below kMaxSourceSide and a target of at least 1 keep every product in range.
inline Axis AxisFor(int32_t source, int32_t target) {
  Axis a;
  a.step = static_cast<int32_t>((static_cast<int64_t>(source) << 16) / target);
  a.start = std::max(a.step - 32768, 0) - 32768;
  return a;
}

inline int32_t Position(const Axis& a, int32_t i) {
  return static_cast<int32_t>(a.start + static_cast<int64_t>(i) * a.step);
}
inline int32_t Whole(int32_t position) { return position >> 16; }
inline uint32_t Fraction(int32_t position) { return static_cast<uint32_t>(position >> 8) & 255u; }

// Box bounds of target index i: [BoxStart(i), BoxStart(i + 1)).
inline int32_t BoxStart(const Axis& a, int32_t i) {
  return static_cast<int32_t>((static_cast<int64_t>(i) * a.step) >> 16);
}

// Per-channel Lerp of two 0xAARRGGBB pixels.
inline uint32_t LerpPixel(uint32_t p, uint32_t q, uint32_t f) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= LerpChannel((p >> shift) & 255u, (q >> shift) & 255u, f) << shift;
  return out;
}

inline uint32_t Bilerp(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, uint32_t fx,
                       uint32_t fy) {
  return LerpPixel(LerpPixel(p00, p10, fx), LerpPixel(p01, p11, fx), fy);
}

// The vertical blend of a clamped border column: the fraction is widened so that 255 reaches
// the lower row exactly; a pure alpha change rounds, a colour change truncates.
inline uint32_t EdgeColumn(uint32_t r0, uint32_t r1, uint32_t fy) {
  const uint32_t f = (fy * 8454401u) >> 23;
  auto step = [](uint32_t a, uint32_t b, uint32_t weight, uint32_t round) {
    return b >= a ? a + (((b - a) * weight + round) >> 8) : a - (((a - b) * weight + round) >> 8);
  };
  if (((r0 ^ r1) & 0x00FFFFFFu) == 0)
    return (r0 & 0x00FFFFFFu) | step(r0 >> 24, r1 >> 24, f, 127) << 24;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8)
    out |= step((r0 >> shift) & 255u, (r1 >> shift) & 255u, f, 0) << shift;
  return out;
}

inline uint32_t Grey(uint32_t v) { return 0xFF000000u | v * 0x010101u; }
inline uint32_t Mean3(uint32_t p) {
  return (((p >> 16) & 255u) + ((p >> 8) & 255u) + (p & 255u)) / 3;
}

// The two source rows of a bilinear target row: iy and iy + 1 inside, the border row twice.
inline void RowPairFor(int32_t iy, int32_t height, int32_t& a, int32_t& b) {
  if (iy < 0) {
    a = b = 0;
  } else if (iy >= height - 1) {
    a = b = height - 1;
  } else {
    a = iy;
    b = iy + 1;
  }
}

// Shared validity rules: kStatusBadParameter for a missing or unlocked navigator.
inline bool Usable(const CImNavBase* nav) { return nav && nav->IsLocked(); }
inline bool Empty(const CImNavBase* nav) { return nav->GetWidth() <= 0 || nav->GetHeight() <= 0; }
// A source the positions cannot address, or one with nothing to sample.
inline bool SourceOutOfRange(int32_t width, int32_t height) {
  return width >= kMaxSourceSide || height >= kMaxSourceSide || width <= 0 || height <= 0;
}

// 32-bit pixels, or one byte a pixel for anything else (the resamplers' view of a depth).
inline bool Is32(const CImNavBase* nav) { return nav->GetBytesPerPixel() == 4; }

// Checks shared by the navigator families: kStatusBadParameter for an unusable navigator or
// source, kStatusOk for an empty target, an exact copy for equal sizes. Sets `done` when the call
// is settled.
inline gCStatus PrepareNavs(CImNavBase* target, CImNavBase* source, bool& done) {
  done = true;
  if (!Usable(target) || !Usable(source)) return kStatusBadParameter;
  if (Empty(target)) return kStatusOk;
  const int32_t w = source->GetWidth(), h = source->GetHeight();
  if (w >= kMaxSourceSide || h >= kMaxSourceSide) return kStatusBadParameter;
  if (w == target->GetWidth() && h == target->GetHeight()) return CopyNavPixels(target, source);
  if (SourceOutOfRange(w, h)) return kStatusBadParameter;
  done = false;
  return kStatusOk;
}

// The image-level wrappers: a compressed target is decompressed (its failure returned) and,
// after success, compressed again; a compressed source goes to `fromPlane`, any other through
// a navigator to `fromNav`. kStatusNoMemory for a navigator that does not lock.
template <typename FromPlane, typename FromNav>
gCStatus ResampleImages(CImageBase* target, CImageBase* source, FromPlane&& fromPlane,
                        FromNav&& fromNav) {
  const bool wasCompressed = target && target->IsCompressed();
  if (wasCompressed) {
    const gCStatus status = target->Decompress();
    if (status != 0) return status;
  }
  gCStatus status;
  {
    CImNavBase targetNav(target, nullptr);
    if (!targetNav.IsLocked()) return kStatusNoMemory;
    if (source && source->IsCompressed()) {
      status = fromPlane(&targetNav);
    } else {
      CImNavBase sourceNav(source, nullptr);
      if (!sourceNav.IsLocked()) return kStatusNoMemory;
      status = fromNav(&targetNav, &sourceNav);
    }
  }
  if (status != 0) return status;
  return wasCompressed ? target->Compress() : kStatusOk;
}

}  // namespace resample
