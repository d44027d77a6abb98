#include <cmath>

#include "engine/cells/OneAlphaInterpolation.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolCanvas.h"
#include "framework/core/CColourValue.h"
#include "framework/image/CImNav.h"
#include "framework/image/RealToInt.h"

namespace {

struct Channels16 {
  uint32_t a, r, g, b;
};

Channels16 Expand(uint32_t colour) {
  return {(colour >> 24) * 257u, ((colour >> 16) & 255u) * 257u, ((colour >> 8) & 255u) * 257u,
          (colour & 255u) * 257u};
}

// Alpha-weighted mean of two colours with half their summed alpha; one alone keeps its colour
// at half its alpha.
Channels16 MeanByAlpha(const Channels16& p, const Channels16& q) {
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

uint32_t Pack16(const Channels16& c) {
  return (c.a >> 8) << 24 | (c.r >> 8) << 16 | (c.g >> 8) << 8 | (c.b >> 8);
}

bool HoldsPaint(const PaintLoadEntry& e) { return (e.colour >> 24) != 0; }

}  // namespace

void CToolBase::ResetPaintLoad() {
  CColourValue colour;
  const uint32_t packed = PackColour(*GetPaintColour(&colour));
  for (PaintLoadEntry& entry : currentState_.load) entry = {packed, 5, 0, 0, 0};
}

void CToolBase::ApplyDab(StrokeTarget* target) {
  BeforeDab(target);
  if (UsesPickup() == 0) return;
  PickUpPaint(target);
  UpdatePaintLoad();
}

void CToolBase::PickUpPaint(StrokeTarget* target) {
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) previousState_.load[k] = currentState_.load[k];
  const FPoint e1{currentState_.corners[0], currentState_.corners[1]};
  const double ex = static_cast<double>(currentState_.corners[2]) - e1.x;
  const double ey = static_cast<double>(currentState_.corners[3]) - e1.y;
  if (std::sqrt(ex * ex + ey * ey) - 1.0 < 0.001) return;
  if (!target || !target->cells || !target->cells->GetMap()) return;
  const CPaintCellMap& map = *target->cells->GetMap();
  const IRect bounds = map.GetBounds();
  const int32_t width = canvas_ ? canvas_->GetWidth() : bounds.right;
  const int32_t height = canvas_ ? canvas_->GetHeight() : bounds.bottom;
  const CImNav16* mask =
      target->selection && target->selection->IsLocked() ? target->selection : nullptr;
  // The target's walker holds the map resident; a cell of a missing tile reads as empty.
  auto read = [&](int32_t x, int32_t y) {
    if (x < bounds.left || y < bounds.top || x >= bounds.right || y >= bounds.bottom)
      return PaintCell{};
    const PaintCell* cell = map.PeekCell(x, y);
    return cell ? *cell : PaintCell{};
  };
  // The places first: their divisions then overlap, and the cells under them, which the
  // stroke has mostly not touched yet, are asked of memory together before the first is read.
  double xs[kPaintLoadEntries], ys[kPaintLoadEntries];
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    xs[k] = e1.x + ex * k / kPaintLoadEntries;
    ys[k] = e1.y + ey * k / kPaintLoadEntries;
  }
  for (int32_t k = 0, lastX = INT32_MIN, lastY = INT32_MIN; k < kPaintLoadEntries; ++k) {
    const int32_t x = TruncToInt32(xs[k]), y = TruncToInt32(ys[k]);
    if (x == lastX && y == lastY) continue;
    lastX = x, lastY = y;
    if (x < bounds.left || y < bounds.top || x >= bounds.right || y + 1 >= bounds.bottom) continue;
    if (const PaintCell* cell = map.PeekCell(x, y)) __builtin_prefetch(cell);
    if (const PaintCell* cell = map.PeekCell(x, y + 1)) __builtin_prefetch(cell);
  }
  // The 2 x 2 block last read: neighbouring places often share one.
  PaintCell block[4] = {};
  int32_t blockX = INT32_MIN, blockY = INT32_MIN;
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    const int32_t index = alternate_ != 0 ? kPaintLoadEntries - 1 - k : k;
    PaintLoadEntry* entry = &currentState_.load[index];
    const double px = xs[k];
    const double py = ys[k];
    const int32_t x = TruncToInt32(px), y = TruncToInt32(py);
    if (px < 0.0 || py < 0.0 || x >= width - 1 || y >= height - 1) {
      ExchangePaint(nullptr, entry, index);
      continue;
    }
    if (mask) {
      const uint16_t m =
          mask->SampleBilinearBytes(RoundToInt32(px * 65536.0), RoundToInt32(py * 65536.0));
      if ((m >> 8) == 255 || (m & 255) == 255) {
        ExchangePaint(nullptr, entry, index);
        continue;
      }
    }
    if (x != blockX || y != blockY) {
      blockX = x, blockY = y;
      const bool oneTile = (x & kPaintTileMask) != kPaintTileMask &&
                           (y & kPaintTileMask) != kPaintTileMask && x >= bounds.left &&
                           y >= bounds.top && x + 1 < bounds.right && y + 1 < bounds.bottom;
      if (oneTile) {
        const PaintCell* cell = map.PeekCell(x, y);
        if (cell) {
          block[0] = cell[0], block[1] = cell[1];
          block[2] = cell[kPaintTileSide], block[3] = cell[kPaintTileSide + 1];
        } else {
          block[0] = block[1] = block[2] = block[3] = PaintCell{};
        }
      } else {
        block[0] = read(x, y), block[1] = read(x + 1, y);
        block[2] = read(x, y + 1), block[3] = read(x + 1, y + 1);
      }
    }
    const uint32_t fx = static_cast<uint32_t>(TruncToInt32(px * 256.0)) & 255u;
    const uint32_t fy = static_cast<uint32_t>(TruncToInt32(py * 256.0)) & 255u;
    PaintCell sampled;
    // Blocks of one alpha, the usual case inside paint, take every byte channel at once.
    cellinterp::InterpolateOneAlpha(&sampled, block[0], block[1], block[2], block[3], fx, fy);
    ExchangePaint(&sampled, entry, index);
  }
}

void CToolBase::UpdatePaintLoad() {
  PaintLoadEntry before[kPaintLoadEntries];
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) before[k] = currentState_.load[k];
  for (int32_t k = 0; k < kPaintLoadEntries; ++k) {
    const PaintLoadEntry& left = before[k > 0 ? k - 1 : 0];
    const PaintLoadEntry& centre = before[k];
    const PaintLoadEntry& right = before[k < kPaintLoadEntries - 1 ? k + 1 : k];
    PaintLoadEntry& out = currentState_.load[k];
    const Channels16 sides = MeanByAlpha(Expand(left.colour), Expand(right.colour));
    out.colour = Pack16(MeanByAlpha(sides, Expand(centre.colour)));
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
    out.reserve = static_cast<uint16_t>(reserve);
    out.value = blend(left.value, centre.value, right.value, centre.value);
    out.metallic = blend(left.metallic, centre.metallic, right.metallic, centre.metallic);
  }
}
