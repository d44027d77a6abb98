// The 32-bit families that interpolate colours and weight box averages by alpha.
#include <algorithm>
#include <cmath>

#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/Resample.h"
#include "framework/image/ops/detail/RegionRows.h"
#include "framework/image/ops/detail/ResampleSteps.h"

using namespace resample;

namespace {

inline const uint32_t* ScaleBilinearRow32(const CImNavBase* nav, int32_t y) {
  return reinterpret_cast<const uint32_t*>(nav->RowBytes(y));
}

using region_rows::ColourSample;

// Alpha-weighted average of a box: 0 when no pixel has alpha (`covered` false then).
uint32_t WeightedBox(const CImNavBase* source, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                     bool& covered) {
  uint64_t sa = 0, sr = 0, sg = 0, sb = 0;
  for (int32_t y = y0; y < y1; ++y) {
    const uint32_t* row = ScaleBilinearRow32(source, y);
    for (int32_t x = x0; x < x1; ++x) {
      const uint32_t p = row[x];
      const uint64_t a = p >> 24;
      sa += a;
      sr += ((p >> 16) & 255u) * a;
      sg += ((p >> 8) & 255u) * a;
      sb += (p & 255u) * a;
    }
  }
  covered = sa != 0;
  if (!covered) return 0;
  const uint64_t n = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
  return static_cast<uint32_t>(sa / n) << 24 | static_cast<uint32_t>(sr / sa) << 16 |
         static_cast<uint32_t>(sg / sa) << 8 | static_cast<uint32_t>(sb / sa);
}

// Validity shared by the 32-bit families: kStatusBadParameter for an unusable or non-32-bit
// navigator or a source the positions cannot address; `done` with kStatusOk for an empty target.
gCStatus Prepare32(CImNavBase* target, CImNavBase* source, bool& done) {
  done = true;
  if (!Usable(target) || !Usable(source) || !Is32(target) || !Is32(source))
    return kStatusBadParameter;
  if (Empty(target)) return kStatusOk;
  if (SourceOutOfRange(source->GetWidth(), source->GetHeight())) return kStatusBadParameter;
  done = false;
  return kStatusOk;
}

// Calls `put`(x, y, sample) for every target pixel, bilinear per ScaleNavBilinear.
template <typename Put>
void ForEachBilinear(CImNavBase* target, CImNavBase* source, const Axis& ax, const Axis& ay,
                     Put&& put) {
  const int32_t w = source->GetWidth(), h = source->GetHeight();
  for (int32_t j = 0; j < target->GetHeight(); ++j) {
    const int32_t py = Position(ay, j);
    int32_t ra, rb;
    RowPairFor(Whole(py), h, ra, rb);
    const uint32_t* a = ScaleBilinearRow32(source, ra);
    const uint32_t* b = ScaleBilinearRow32(source, rb);
    const uint32_t fy = Fraction(py);
    for (int32_t i = 0; i < target->GetWidth(); ++i) {
      const int32_t px = Position(ax, i);
      put(i, j, ColourSample(a, b, Whole(px), Fraction(px), fy, w));
    }
  }
}

}  // namespace

gCStatus ScaleNavBilinear(CImNavBase* target, CImNavBase* source) {
  bool done = false;
  gCStatus status = Prepare32(target, source, done);
  if (done) return status;
  status = PrepareNavs(target, source, done);
  if (done) return status;
  const Axis ax = AxisFor(source->GetWidth(), target->GetWidth());
  const Axis ay = AxisFor(source->GetHeight(), target->GetHeight());
  if (ax.step < kHalfStep && ay.step < kHalfStep) {
    ForEachBilinear(target, source, ax, ay, [&](int32_t x, int32_t y, uint32_t p) {
      reinterpret_cast<uint32_t*>(target->RowBytes(y))[x] = p;
    });
    return kStatusOk;
  }
  // Boxes of at least one pixel: a direction that does not shrink still reads a column.
  for (int32_t j = 0; j < target->GetHeight(); ++j) {
    const int32_t y0 = BoxStart(ay, j);
    const int32_t y1 = std::max(BoxStart(ay, j + 1), y0 + 1);
    uint32_t* out = reinterpret_cast<uint32_t*>(target->RowBytes(j));
    for (int32_t i = 0; i < target->GetWidth(); ++i) {
      const int32_t x0 = BoxStart(ax, i);
      const int32_t x1 = std::max(BoxStart(ax, i + 1), x0 + 1);
      bool covered = false;
      out[i] = WeightedBox(source, x0, x1, y0, y1, covered);
    }
  }
  return kStatusOk;
}

gCStatus BlendNavScaled(CImNavBase* target, CImNavBase* source) {
  bool done = false;
  const gCStatus status = Prepare32(target, source, done);
  if (done) return status;
  const int32_t w = source->GetWidth(), h = source->GetHeight();
  // Each target pixel keeps its alpha and is left alone where it is transparent.
  auto lay = [&](int32_t x, int32_t y, uint32_t sample) {
    uint32_t& t = reinterpret_cast<uint32_t*>(target->RowBytes(y))[x];
    if ((t >> 24) == 0) return;
    t = (ColourOver(t, sample) & 0x00FFFFFFu) | (t & 0xFF000000u);
  };
  if (w == target->GetWidth() && h == target->GetHeight()) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) lay(x, y, ScaleBilinearRow32(source, y)[x]);
    return kStatusOk;
  }
  const Axis ax = AxisFor(w, target->GetWidth());
  const Axis ay = AxisFor(h, target->GetHeight());
  if (ax.step < kHalfStep || ay.step < kHalfStep) {
    ForEachBilinear(target, source, ax, ay, lay);
    return kStatusOk;
  }
  for (int32_t j = 0; j < target->GetHeight(); ++j) {
    const int32_t y0 = BoxStart(ay, j), y1 = BoxStart(ay, j + 1);
    for (int32_t i = 0; i < target->GetWidth(); ++i) {
      bool covered = false;
      const uint32_t sample =
          WeightedBox(source, BoxStart(ax, i), BoxStart(ax, i + 1), y0, y1, covered);
      if (covered) lay(i, j, sample);
    }
  }
  return kStatusOk;
}

// These families never read a run-length copy: a compressed source is refused before a
// compressed target is touched, so the refusal leaves the target as it was.
gCStatus ScaleImageBilinear(CImageBase* target, CImageBase* source) {
  if (source && source->IsCompressed()) return kStatusBadParameter;
  return ResampleImages(
      target, source, [](CImNavBase*) { return kStatusBadParameter; },
      [](CImNavBase* nav, CImNavBase* from) { return ScaleNavBilinear(nav, from); });
}

gCStatus BlendImageScaled(CImageBase* target, CImageBase* source) {
  if (source && source->IsCompressed()) return kStatusBadParameter;
  return ResampleImages(
      target, source, [](CImNavBase*) { return kStatusBadParameter; },
      [](CImNavBase* nav, CImNavBase* from) { return BlendNavScaled(nav, from); });
}

namespace {

// Regions further out than this would take 24.8 positions past 32 bits.
constexpr float kMaxRegionCoordinate = 4194304.0f;

bool RegionUsable(const FRect& r) {
  for (const float v : {r.left, r.top, r.right, r.bottom})
    if (!std::isfinite(v) || std::fabs(v) > kMaxRegionCoordinate) return false;
  return true;
}

// Box bounds along one direction of the region: [first, end), clamped to the source.
inline void RegionBox(float origin, float scale, int32_t i, int32_t size, int32_t& first,
                      int32_t& end) {
  const float at = origin + static_cast<float>(i) * scale;
  first = std::max(RoundHalfAway(at), 0);
  end = std::min(std::max(RoundHalfAway(at + scale), first + 1), size);
}

}  // namespace

gCStatus ScaleImageRegion(CImNavBase* target, CImageBase* source, const FRect& region) {
  if (!Usable(target) || !Is32(target)) return kStatusBadParameter;
  const int32_t width = target->GetWidth(), height = target->GetHeight();
  if (width <= 0 || height <= 0) return kStatusOk;
  if (!RegionUsable(region)) return kStatusBadParameter;
  const float sx = (region.right - region.left) / static_cast<float>(width);
  const float sy = (region.bottom - region.top) / static_cast<float>(height);
  CImNav nav(source);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const int32_t w = nav.GetWidth(), h = nav.GetHeight();
  if (SourceOutOfRange(w, h)) return kStatusBadParameter;
  if (sx >= 2.0f || sy >= 2.0f) {
    for (int32_t j = 0; j < height; ++j) {
      int32_t y0, y1;
      RegionBox(region.top, sy, j, h, y0, y1);
      uint32_t* out = reinterpret_cast<uint32_t*>(target->RowBytes(j));
      for (int32_t i = 0; i < width; ++i) {
        int32_t x0, x1;
        RegionBox(region.left, sx, i, w, x0, x1);
        bool covered = false;
        out[i] = (x0 < x1 && y0 < y1) ? WeightedBox(&nav, x0, x1, y0, y1, covered) : 0;
      }
    }
    return kStatusOk;
  }
  region_rows::ScaleRegionBilinear(target, nav, region, sx, sy);
  return kStatusOk;
}
