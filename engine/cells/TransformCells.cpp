#include "engine/cells/TransformCells.h"

#include <algorithm>
#include <cmath>
#include <new>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "engine/cells/OneAlphaInterpolation.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/detail/CellRows.h"
#include "engine/cells/detail/CellSums.h"
#include "framework/core/AllocHooks.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CDistortion.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

using cellsums::CellSum;

// Saturating, so that no value can make the conversion undefined.
int64_t TransformCellsNearest(double v) {
  constexpr double kLimit = 4.0e18;
  if (!(v > -kLimit)) return -static_cast<int64_t>(kLimit);
  if (!(v < kLimit)) return static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(std::floor(v + 0.5));
}
int64_t Fixed(double v) { return TransformCellsNearest(v * 65536.0); }

bool Finite(float v) { return std::isfinite(v); }

bool SnapToCells() {
  gCCmdTarget asker;
  uint32_t snap = 0;
  // Before an engine is installed the answer is 0 and the switch stays off.
  (void)asker.ForwardToEngineNoFlag(kSnapMovesToCellsProperty, 0,
                                    static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&snap)));
  return snap != 0;
}

// Cells of the source read by position; the mask's high byte by position.
class Source {
 public:
  Source(CPaintCellNav* nav, const CImNav16* mask)
      : map_(nav->GetMap()),
        mask_(mask),
        left_(nav->GetRect().left),
        top_(nav->GetRect().top),
        width_(nav->GetWidth()),
        height_(nav->GetHeight()) {}
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // The navigator's bilinear sample, read straight from the tiles: four equal cells (a flat
  // wash) are the answer as they stand, as the interpolation would give them.
  PaintCell Sample(int64_t x16, int64_t y16) const {
    if (x16 < -0x10000 || y16 < -0x10000 || x16 >= (int64_t{Width()} << 16) ||
        y16 >= (int64_t{Height()} << 16))
      return PaintCell{};
    const auto ix = static_cast<int32_t>(x16 >> 16), iy = static_cast<int32_t>(y16 >> 16);
    PaintCell c00, c10, c01, c11;
    const int32_t ax = left_ + ix, ay = top_ + iy;
    if (ix >= 0 && iy >= 0 && ix + 1 < width_ && iy + 1 < height_ &&
        (ax & kPaintTileMask) != kPaintTileMask && (ay & kPaintTileMask) != kPaintTileMask) {
      // All four in one tile, which is most of the time.
      const PaintCell* p = map_->PeekCell(ax, ay);
      if (!p) return PaintCell{};
      c00 = p[0], c10 = p[1], c01 = p[kPaintTileSide], c11 = p[kPaintTileSide + 1];
    } else {
      c00 = Cell(ix, iy), c10 = Cell(ix + 1, iy), c01 = Cell(ix, iy + 1),
      c11 = Cell(ix + 1, iy + 1);
    }
    const uint64_t bits = PaintCellBits(c00);
    if (bits == PaintCellBits(c10) && bits == PaintCellBits(c01) && bits == PaintCellBits(c11) &&
        ((c00.colour >> 24) != 0 || bits == 0))
      return c00;
    if (IsEmptyPaintCell(c00) && IsEmptyPaintCell(c10) && IsEmptyPaintCell(c01) &&
        IsEmptyPaintCell(c11))
      return PaintCell{};
    PaintCell out;
    cellinterp::InterpolateOneAlpha(&out, c00, c10, c01, c11,
                                    static_cast<uint32_t>(x16 >> 8) & 255u,
                                    static_cast<uint32_t>(y16 >> 8) & 255u);
    return out;
  }
  // A cell of the rectangle; outside it and in missing tiles the empty cell.
  PaintCell Cell(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return PaintCell{};
    const PaintCell* cell = map_->PeekCell(left_ + x, top_ + y);
    return cell ? *cell : PaintCell{};
  }
  // Asks early for the cells a sample at the position will read.
  void Fetch(int64_t x16, int64_t y16) const {
#if defined(__SSE2__)
    if (x16 < 0 || y16 < 0 || x16 >= (int64_t{Width() - 1} << 16) ||
        y16 >= (int64_t{Height() - 1} << 16))
      return;
    const PaintCell* p = map_->PeekCell(left_ + static_cast<int32_t>(x16 >> 16),
                                        top_ + static_cast<int32_t>(y16 >> 16));
    if (!p) return;
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(p + kPaintTileSide), _MM_HINT_T0);
#else
    (void)x16, (void)y16;
#endif
  }
  bool Masked() const { return mask_ != nullptr; }
  // The mask's edge goes on outside it, so a cell at the border is kept or moved whole.
  uint32_t Mask(int64_t x16, int64_t y16) const {
    if (!mask_ || mask_->GetWidth() <= 0 || mask_->GetHeight() <= 0) return 0;
    const int64_t x = std::clamp<int64_t>(x16, 0, int64_t{mask_->GetWidth() - 1} << 16);
    const int64_t y = std::clamp<int64_t>(y16, 0, int64_t{mask_->GetHeight() - 1} << 16);
    return mask_->SampleBilinearByte(static_cast<int32_t>(x), static_cast<int32_t>(y), true);
  }

 private:
  CPaintCellMap* map_;
  const CImNav16* mask_;
  int32_t left_, top_, width_, height_;
};

void FadeOut(PaintCell* cell, uint32_t by) {
  if (by != 0) MixPaintCellsByte(cell, PaintCell{}, by);
}

// Sums weighted by real coverage, for the quads' footprints.
struct WeightedSum {
  double w = 0, wa = 0, r = 0, g = 0, b = 0, amount = 0, wet = 0, surface = 0, metallic = 0,
         kept = 0;
  void Add(const PaintCell& c, double weight, uint32_t m) {
    w += weight;
    kept += weight * (255 - m);
    if (IsEmptyPaintCell(c)) return;
    const double a = weight * (c.colour >> 24);
    wa += a;
    r += a * ((c.colour >> 16) & 255u);
    g += a * ((c.colour >> 8) & 255u);
    b += a * (c.colour & 255u);
    amount += weight * c.amount;
    wet += weight * (c.surface & kPaintCellWet);
    surface += weight * (c.surface & kPaintSurfaceMask);
    metallic += weight * c.metallic;
  }
  PaintCell Cell(bool masked) const {
    PaintCell out{};
    if (!(w > 0)) return out;
    if (wa > 0) {
      auto ch = [&](double v) {
        return static_cast<uint32_t>(std::min<int64_t>(TransformCellsNearest(v / wa), 255));
      };
      out.colour = static_cast<uint32_t>(std::min<int64_t>(TransformCellsNearest(wa / w), 255))
                       << 24 |
                   ch(r) << 16 | ch(g) << 8 | ch(b);
    }
    out.amount = static_cast<uint16_t>(std::min<int64_t>(TransformCellsNearest(amount / w), 65535));
    out.surface = static_cast<uint8_t>((static_cast<uint32_t>(surface / w) & kPaintSurfaceMask) |
                                       (wet > 0.5 * w ? kPaintCellWet : 0u));
    out.metallic = static_cast<uint8_t>(std::min(static_cast<uint32_t>(metallic / w), 255u));
    if (masked) {
      const int64_t k = std::min<int64_t>(TransformCellsNearest(kept / w), 255);
      if (k != 255) FadeOut(&out, static_cast<uint32_t>(255 - k));
    }
    return out;
  }
};

double Clamp01(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// The footprint of one destination cell in a quad: the four mapped corners.
PaintCell QuadCell(const Source& src, const FPoint p[4]) {
  const double w = src.Width(), h = src.Height();
  for (int i = 0; i < 4; ++i)
    if (!(p[i].x >= 0 && p[i].x < w && p[i].y >= 0 && p[i].y < h)) return PaintCell{};
  const double cx = (double{p[0].x} + p[1].x + p[2].x + p[3].x) / 4;
  const double cy = (double{p[0].y} + p[1].y + p[2].y + p[3].y) / 4;
  const double ex = std::fabs((double{p[1].x} - p[0].x) + (double{p[3].x} - p[2].x)) / 4;
  const double ey = std::fabs((double{p[2].y} - p[0].y) + (double{p[3].y} - p[1].y)) / 4;
  const int64_t sx = Fixed(cx) - 0x8000, sy = Fixed(cy) - 0x8000;
  if (ex < 0.5 && ey < 0.5) {
    PaintCell cell = src.Sample(sx, sy);
    FadeOut(&cell, src.Mask(sx, sy));
    return cell;
  }
  auto range = [](double lo, double hi, int32_t size, int32_t* first, int32_t* last) {
    *first = static_cast<int32_t>(std::max(0.0, std::floor(lo)));
    *last = static_cast<int32_t>(std::min(size - 1.0, std::ceil(hi) - 1));
  };
  auto weight = [](double lo, double hi, int32_t k) {
    return (1 - Clamp01(lo - k)) * Clamp01(hi - k);
  };
  WeightedSum sum;
  const double lx = cx - ex, hx = cx + ex, ly = cy - ey, hy = cy + ey;
  int32_t x0, x1, y0, y1;
  range(lx, hx, src.Width(), &x0, &x1);
  range(ly, hy, src.Height(), &y0, &y1);
  if (ex >= 0.5 && ey >= 0.5) {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x) {
        const int64_t px = int64_t{x} << 16, py = int64_t{y} << 16;
        sum.Add(src.Cell(x, y), weight(lx, hx, x) * weight(ly, hy, y), src.Mask(px, py));
      }
  } else if (ex >= 0.5) {
    for (int32_t x = x0; x <= x1; ++x) {
      const int64_t px = int64_t{x} << 16;
      sum.Add(src.Sample(px, sy), weight(lx, hx, x), src.Mask(px, sy));
    }
  } else {
    for (int32_t y = y0; y <= y1; ++y) {
      const int64_t py = int64_t{y} << 16;
      sum.Add(src.Sample(sx, py), weight(ly, hy, y), src.Mask(sx, py));
    }
  }
  return sum.Cell(src.Masked());
}

// The average of the source box from a position to the position plus the inverse scale.
PaintCell BoxCell(const Source& src, int64_t x16, int64_t y16, int64_t kx16, int64_t ky16) {
  const bool wideX = kx16 >= 0x20000, wideY = ky16 >= 0x20000;
  auto range = [](int64_t from, int64_t span, int32_t size, int32_t* first, int32_t* end) {
    *first = static_cast<int32_t>(std::clamp<int64_t>(from >> 16, 0, size));
    *end = static_cast<int32_t>(std::clamp<int64_t>((from + span) >> 16, 0, size));
  };
  int32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  range(x16, kx16, src.Width(), &x0, &x1);
  range(y16, ky16, src.Height(), &y0, &y1);
  CellSum sum;
  uint64_t kept = 0;
  if (wideX && wideY) {
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        sum.Add(src.Cell(x, y));
        kept += 255 - src.Mask(int64_t{x} << 16, int64_t{y} << 16);
      }
  } else if (wideX) {
    for (int32_t x = x0; x < x1; ++x) {
      sum.Add(src.Sample(int64_t{x} << 16, y16));
      kept += 255 - src.Mask(int64_t{x} << 16, y16);
    }
  } else {
    for (int32_t y = y0; y < y1; ++y) {
      sum.Add(src.Sample(x16, int64_t{y} << 16));
      kept += 255 - src.Mask(x16, int64_t{y} << 16);
    }
  }
  if (sum.colour.n == 0) return PaintCell{};
  PaintCell out = sum.Cell();
  if (src.Masked()) {
    const uint64_t mean = kept / sum.colour.n;
    if (mean != 255) FadeOut(&out, static_cast<uint32_t>(255 - mean));
  }
  return out;
}

// A distortion made through the allocation hooks, so a failure can be told.
class DistortionHolder {
 public:
  DistortionHolder(const CellTransform& t, bool wanted) {
    if (!wanted) return;
    FRect rect = t.source;
    if (t.flipX) std::swap(rect.left, rect.right);
    if (t.flipY) std::swap(rect.top, rect.bottom);
    if (t.distortion == kCellDistortionBilinear) {
      void* place = gCAlloc(sizeof(CDistortion::CBilinear));
      if (place) map_ = new (place) CDistortion::CBilinear(t.corners, rect);
    } else {
      void* place = gCAlloc(sizeof(CDistortion::CPerspective));
      if (place) map_ = new (place) CDistortion::CPerspective(t.corners, rect);
    }
  }
  ~DistortionHolder() {
    if (!map_) return;
    map_->~CDistortionBase();
    gCFree(map_);
  }
  DistortionHolder(const DistortionHolder&) = delete;
  DistortionHolder& operator=(const DistortionHolder&) = delete;
  const CDistortion::CDistortionBase* Get() const { return map_; }

 private:
  CDistortion::CDistortionBase* map_ = nullptr;
};

constexpr int32_t kBandRows = 16;
constexpr int32_t kBlockColumns = 64;

// The inverse scales in 16.16, as the affine path steps them.
int64_t kx16Of(const CellTransform& t) { return Fixed(std::fabs(1.0f / t.scaleX)); }
int64_t ky16Of(const CellTransform& t) { return Fixed(std::fabs(1.0f / t.scaleY)); }

// Offsets beyond this move every cell out of any map, as the clamped ones do.
constexpr float kFarOffset = 16777216.0f;

// Scales whose inverse is not finite, or shrink more than 65536 cells into one, have no
// positions in 16.16 that a map could be stepped through.
bool ValidTransform(const CellTransform& t) {
  if (!Finite(t.angle) || !Finite(t.offsetX) || !Finite(t.offsetY)) return false;
  if (!Finite(t.scaleX) || !Finite(t.scaleY) || t.scaleX == 0.0f || t.scaleY == 0.0f) return false;
  const float kx = 1.0f / t.scaleX, ky = 1.0f / t.scaleY;
  return Finite(kx) && Finite(ky) && std::fabs(kx) <= 65536.0f && std::fabs(ky) <= 65536.0f;
}

}  // namespace

CellTransformSteps AffineCellSteps(const CellTransform& t, IPoint dstSize, IPoint srcSize,
                                   IPoint origin, bool snap) {
  const float a = t.angle * 6.2831855f;
  const float kx = 1.0f / t.scaleX, ky = 1.0f / t.scaleY;
  // Both builds round these alike: the double functions are correctly rounded in both.
  const auto cosA = static_cast<float>(std::cos(static_cast<double>(a)));
  const auto sinA = static_cast<float>(std::sin(static_cast<double>(a)));
  const float fx = t.flipX ? -1.0f : 1.0f, fy = t.flipY ? -1.0f : 1.0f;
  const float dx = static_cast<float>(dstSize.x) / 2 - static_cast<float>(origin.x);
  const float dy = static_cast<float>(dstSize.y) / 2 - static_cast<float>(origin.y);
  const float ox = t.offsetX * fx, oy = t.offsetY * fy;
  const float p0 = (cosA * dx - sinA * dy) * kx * fx;
  const float q0 = (cosA * dy + sinA * dx) * ky * fy;
  // With one axis mirrored the offset turns the other way.
  const float s = (t.flipX != 0) == (t.flipY != 0) ? sinA : -sinA;
  const float po = (ox * cosA - oy * s) * kx;
  const float qo = ox * s + oy * cosA;
  const float W2 = static_cast<float>(srcSize.x) / 2;
  const float H2 = static_cast<float>(srcSize.y) / 2;
  const double cx = cosA * kx * fx, cy = sinA * ky * fy;
  const double rx = -sinA * kx * fx, ry = cosA * ky * fy;
  // Cells are sampled at their centres: half a step in from the corner the formula maps, half
  // a cell back for the sampler. On a mirrored axis this is the one-cell shift the mirror needs.
  double sx = W2 - p0 - po + 0.5 * (cx + rx) - 0.5;
  double sy = H2 - q0 - qo * ky + 0.5 * (cy + ry) - 0.5;
  if (snap) {
    sx = std::floor(sx + 0.5);
    sy = std::floor(sy + 0.5);
  }
  CellTransformSteps steps;
  steps.startX = Fixed(sx);
  steps.startY = Fixed(sy);
  steps.colX = Fixed(cx);
  steps.colY = Fixed(cy);
  steps.rowX = Fixed(rx);
  steps.rowY = Fixed(ry);
  return steps;
}

gCStatus TransformCells(CPaintCellNav* dst, CPaintCellNav* src, const CellTransform& transform,
                        CImage16* mask) {
  if (!dst || !src) return kStatusBadParameter;
  const bool quad = transform.distortion == kCellDistortionBilinear ||
                    transform.distortion == kCellDistortionPerspective;
  if (!quad && !ValidTransform(transform)) return kStatusBadParameter;
  CellTransform t = transform;
  t.offsetX = std::clamp(t.offsetX, -kFarOffset, kFarOffset);
  t.offsetY = std::clamp(t.offsetY, -kFarOffset, kFarOffset);
  const int32_t W = dst->GetWidth(), H = dst->GetHeight();
  const bool turns = t.angle != 0.0f || t.scaleX != 1.0f || t.scaleY != 1.0f;
  if (W <= 0 || H <= 0) return kStatusOk;
  CImNav16 maskNav(mask);
  const Source source(src, maskNav.IsLocked() ? &maskNav : nullptr);
  DistortionHolder distortion(t, quad);
  if (quad && !distortion.Get()) return kStatusCreateFailed;

  // Sampled cells go in blocks of a band of rows, so that the source cells a turned block reads
  // stay in the cache; quads and box averages go a row at a time.
  const bool sampledBands = !quad && !(turns && (kx16Of(t) >= 0x20000 || ky16Of(t) >= 0x20000));
  const int32_t band = sampledBands ? kBandRows : 1;
  auto* rows = static_cast<PaintCell*>(
      gCAlloc(static_cast<uint64_t>(W) * static_cast<uint64_t>(band + 1) * sizeof(PaintCell)));
  auto* corners = static_cast<FPoint*>(gCAlloc(static_cast<uint64_t>(W + 1) * 2 * sizeof(FPoint)));
  if (!rows || !corners) {
    gCFree(rows);
    gCFree(corners);
    return kStatusNoMemory;
  }
  PaintCell* base = rows;
  PaintCell* outBand = rows + W;
  const IRect dstRect = dst->GetRect();
  const IRect srcRect = src->GetRect();
  const bool snap = !quad && !turns && SnapToCells();
  const bool pureMove = !quad && !turns && !t.flipX && !t.flipY;

  // The pure move's shift in 1/256 cell.
  int64_t shiftX = 0, shiftY = 0;
  // The general path: start and steps in 16.16, the inverse scales.
  int64_t startX = 0, startY = 0, colX = 0, colY = 0, rowX = 0, rowY = 0, kx16 = 0, ky16 = 0;
  if (pureMove) {
    // Half the difference of the widths is a whole number of 1/256 cells.
    const IRect sb = src->GetMap()->GetBounds(), db = dst->GetMap()->GetBounds();
    shiftX = (int64_t{sb.right} - db.right) * 128 - TransformCellsNearest(t.offsetX * 256.0);
    shiftY = (int64_t{sb.bottom} - db.bottom) * 128 - TransformCellsNearest(t.offsetY * 256.0);
    if (snap) {
      shiftX = (shiftX + 128) & ~int64_t{255};
      shiftY = (shiftY + 128) & ~int64_t{255};
    }
  } else if (!quad) {
    const IRect db = dst->GetMap()->GetBounds(), sb = src->GetMap()->GetBounds();
    const CellTransformSteps steps = AffineCellSteps(
        t, {db.right, db.bottom}, {sb.right, sb.bottom}, {dstRect.left, dstRect.top}, snap);
    startX = steps.startX;
    startY = steps.startY;
    colX = steps.colX;
    colY = steps.colY;
    rowX = steps.rowX;
    rowY = steps.rowY;
    kx16 = kx16Of(t);
    ky16 = ky16Of(t);
  }
  const bool averaging = !quad && !pureMove && (kx16 >= 0x20000 || ky16 >= 0x20000);
  const bool turnedSamples = !quad && !pureMove && !averaging;

  // Mapped corners of the current row of quad cells: the upper line, then the lower.
  FPoint* upper = corners;
  FPoint* lower = corners + W + 1;
  auto mapLine = [&](int32_t y, FPoint* line) {
    for (int32_t x = 0; x <= W; ++x) {
      const FPoint at{static_cast<float>(dstRect.left + x), static_cast<float>(dstRect.top + y)};
      FPoint p = distortion.Get()->MapToSquare(at);
      p.x -= static_cast<float>(srcRect.left);
      p.y -= static_cast<float>(srcRect.top);
      line[x] = p;
    }
  };
  if (quad) mapLine(0, upper);

  auto cellAt = [&](int32_t x, int32_t y) {
    PaintCell cell;
    if (pureMove) {
      const int64_t px = (int64_t{x} << 8) + shiftX, py = (int64_t{y} << 8) + shiftY;
      cell = source.Sample(px << 8, py << 8);
      FadeOut(&cell, source.Mask(px << 8, py << 8));
      return cell;
    }
    const int64_t px = startX + x * colX + y * rowX, py = startY + x * colY + y * rowY;
    if (averaging) return BoxCell(source, px, py, kx16, ky16);
    cell = source.Sample(px, py);
    FadeOut(&cell, source.Mask(px, py));
    return cell;
  };
  for (int32_t y0 = 0; y0 < H; y0 += band) {
    const int32_t rowsHere = std::min(band, H - y0);
    if (quad) {
      mapLine(y0 + 1, lower);
      for (int32_t x = 0; x < W; ++x) {
        const FPoint p[4] = {upper[x], upper[x + 1], lower[x], lower[x + 1]};
        outBand[x] = QuadCell(source, p);
      }
      std::swap(upper, lower);
    } else {
      for (int32_t x0 = 0; x0 < W; x0 += kBlockColumns) {
        const int32_t x1 = std::min(W, x0 + kBlockColumns);
        for (int32_t r = 0; r < rowsHere; ++r)
          for (int32_t x = x0; x < x1; ++x) {
            // A turned block reads slanted runs of cells that no hardware guesses: the same
            // place in the next block is asked for while this one is sampled.
            if (turnedSamples)
              source.Fetch(startX + (x + kBlockColumns) * colX + (y0 + r) * rowX,
                           startY + (x + kBlockColumns) * colY + (y0 + r) * rowY);
            outBand[int64_t{r} * W + x] = cellAt(x, y0 + r);
          }
      }
    }
    for (int32_t r = 0; r < rowsHere; ++r) {
      const int32_t y = y0 + r;
      const PaintCell* out = outBand + int64_t{r} * W;
      if (!source.Masked()) {
        cellrows::Write(dst, 0, y, out, W);
        continue;
      }
      // The cells kept out of the transform stay where they were, under the moved paint.
      for (int32_t x = 0; x < W; ++x) {
        const int32_t mx = dstRect.left + x, my = dstRect.top + y;
        const bool inMask = mx < maskNav.GetWidth() && my < maskNav.GetHeight();
        const uint32_t md = inMask ? maskNav.Row(my)[mx] >> 8 : 0u;
        const int32_t sxCell = mx - srcRect.left, syCell = my - srcRect.top;
        PaintCell own =
            sxCell >= 0 && syCell >= 0 && sxCell < source.Width() && syCell < source.Height()
                ? source.Cell(sxCell, syCell)
                : PaintCell{};
        if (md == 0)
          own = PaintCell{};
        else if (md != 255)
          MixPaintCellsByte(&own, PaintCell{}, 255 - md);
        CompositePaintCellOver(&own, out[x]);
        base[x] = own;
      }
      cellrows::Write(dst, 0, y, base, W);
    }
  }
  gCFree(rows);
  gCFree(corners);
  return kStatusOk;
}
