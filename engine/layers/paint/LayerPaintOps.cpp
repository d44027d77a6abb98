// Whole-layer operations on a paint layer's cells.
#include <cmath>
#include <new>

#include "engine/cells/PaintCellNav.h"
#include "engine/cells/TransformCells.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/image/CImNav.h"

namespace {

// Calls `visit(cell)` for every cell of every existing tile of the map.
template <typename Visit>
void ForEachCell(CPaintCellNav& nav, Visit&& visit) {
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0, n = 0; x < nav.GetWidth(); x += n) {
      PaintCell* run = nav.Span(x, y, &n, false);
      if (n <= 0) break;
      if (!run) continue;
      for (int32_t i = 0; i < n; ++i) visit(run[i]);
    }
}

constexpr uint8_t kImportedSurface = 0xFB;

// Takes 64 bits so that a depth sum is held before it is narrowed: 70000 gives 65535, -5 gives 0.
uint16_t ClampAmount(int64_t v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v); }

// The grain sampler of the paint depth: 16.16 positions that wrap at the image's edges.
class GrainSampler {
 public:
  GrainSampler(const CImNav8& nav, int32_t w, int32_t h) : nav_(nav), w_(w), h_(h) {}
  // Bilinear, with 8 bits of fraction. Both positions must already lie within the image, since
  // only the right and lower neighbours wrap here. In an image 4 wide, px 229376 (3.5) blends
  // columns 3 and 0 with a weight of 128.
  uint32_t At(int64_t px, int64_t py) const {
    const int32_t x0 = static_cast<int32_t>(px >> 16);
    const int32_t y0 = static_cast<int32_t>(py >> 16);
    const int32_t x1 = x0 + 1 < w_ ? x0 + 1 : 0;
    const int32_t y1 = y0 + 1 < h_ ? y0 + 1 : 0;
    const uint32_t fx = static_cast<uint32_t>(px >> 8) & 255u;
    const uint32_t fy = static_cast<uint32_t>(py >> 8) & 255u;
    const uint8_t* r0 = nav_.Row(y0);
    const uint8_t* r1 = nav_.Row(y1);
    const uint32_t top = LerpChannel(r0[x0], r0[x1], fx);
    const uint32_t bottom = LerpChannel(r1[x0], r1[x1], fx);
    return LerpChannel(top, bottom, fy);
  }

 private:
  // Held by reference: the navigator must outlive the sampler.
  const CImNav8& nav_;
  int32_t w_;
  int32_t h_;
};

// A 16.16 start position taken modulo the span, made non-negative. 64-bit: wide layers at
// small grain scales overflow 32 bits before the modulo. The origin is reduced first, so even
// an offset read from a damaged file cannot overflow the product.
int64_t WrapStart(int64_t origin, int64_t step, int32_t side) {
  const int64_t span = static_cast<int64_t>(side) << 16;
  // For side 10, step 65536 and origin -3 the remainder is -196608; adding the span of 655360
  // gives 458752, which is column 7.
  int64_t p = ((origin % span) * step) % span;
  return p < 0 ? p + span : p;
}

// The grain origin along one axis, rounded half away from zero; held to what an i64 holds.
int64_t GrainOrigin(int32_t imageSide, int32_t layerSide, float offset) {
  double o = (static_cast<double>(imageSide) - layerSide) * 0.5 - static_cast<double>(offset);
  // Tested before the limits, because a NaN would pass both comparisons and reach llround.
  if (!std::isfinite(o)) o = 0.0;
  if (o > 4.0e18) o = 4.0e18;
  if (o < -4.0e18) o = -4.0e18;
  return std::llround(o);
}

}  // namespace

gCStatus CLayer::Clear() {
  if (PaintLockedOrAll()) return RefuseLocked();
  // Freeing the tiles is enough to empty the layer: the row loops treat a cell without a tile as
  // having no paint.
  cells_.FreeTiles();
  return RefreshThumbnail(LayerSizeOf(*this));
}

gCStatus CLayer::DryPaint() {
  if (PaintLockedOrAll()) return RefuseLocked();
  CPaintCellNav nav(&cells_, nullptr);
  if (nav.GetStatus() != 0) return nav.GetStatus();
  ForEachCell(nav,
              [](PaintCell& c) { c.surface = static_cast<uint8_t>(c.surface & ~kPaintCellWet); });
  return kStatusOk;
}

gCStatus CLayer::WetPaint() {
  if (PaintLockedOrAll()) return RefuseLocked();
  CPaintCellNav nav(&cells_, nullptr);
  if (nav.GetStatus() != 0) return nav.GetStatus();
  ForEachCell(nav, [](PaintCell& c) {
    // Empty cells are skipped, so that an existing tile does not gain wet flags where it holds
    // nothing.
    if (!IsEmptyPaintCell(c)) c.surface = static_cast<uint8_t>(c.surface | kPaintCellWet);
  });
  return kStatusOk;
}

// Checks the whole layer first and writes only afterwards, so a layer that does not qualify is
// left untouched, not half changed. Amounts are only ever raised, while surface and metallic are
// overwritten in every cell.
gCStatus CLayer::ApplyPaintDepth(int32_t base) {
  if (PaintLockedOrAll()) return RefuseLocked();
  CPaintCellNav nav(&cells_, nullptr);
  if (nav.GetStatus() != 0) return nav.GetStatus();
  const int32_t w = nav.GetWidth();
  const int32_t h = nav.GetHeight();
  // Only wholly opaque layers (loaded pictures) get a depth; anything else is left alone.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0, n = 0; x < w; x += n) {
      const PaintCell* run = nav.Span(x, y, &n, false);
      // A missing tile is transparent, so the layer does not qualify. The writing loops below use
      // their runs without a null check and depend on this pass having seen a tile everywhere.
      if (!run) return kStatusOk;
      for (int32_t i = 0; i < n; ++i)
        if ((run[i].colour >> 24) < 0xFD) return kStatusOk;
    }

  uint8_t* grainFirst = nullptr;
  CImage8* grain = paperImage_;
  // A paper that is empty or cannot be locked counts as no paper, and the layer gets the even
  // depth below.
  if (grain && (grain->GetWidth() <= 0 || grain->GetHeight() <= 0 ||
                grain->LockAll(&grainFirst) != 0 || !grainFirst))
    grain = nullptr;
  if (!grain) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0, n = 0; x < w; x += n) {
        PaintCell* run = nav.Span(x, y, &n, false);
        for (int32_t i = 0; i < n; ++i) {
          // With base 300, an amount of 100 becomes 300 and one of 500 stays.
          if (run[i].amount < base) run[i].amount = ClampAmount(base);
          run[i].surface = kImportedSurface;
          run[i].metallic = 0;
        }
      }
    return kStatusOk;
  }

  CImNav8 grainNav(grain);
  const int32_t iw = grain->GetWidth();
  const int32_t ih = grain->GetHeight();
  float t = SliderToScale(paperScale_);
  if (!(t > 0.0f) || !std::isfinite(t)) t = 1.0f;
  // Grain pixels per layer cell in 16.16: a scale of 2 gives 32768, half a grain pixel per cell,
  // so the grain appears twice as large. The minimum of 1 keeps the position moving at huge
  // scales.
  int64_t step = std::llround(65536.0 / static_cast<double>(t));
  if (step < 1) step = 1;
  const double depth = std::round(static_cast<double>(paperDepth_) * 512.0);
  const int64_t d = std::isfinite(depth) ? static_cast<int64_t>(depth) : 0;
  // The strongest grain value, inverted for a negative depth as in the loop below, anchors the
  // relief at base. With base 1000, depth 0.5 (d = 256) and gmax 200, b is 1200: grain 200 gives
  // 1000 and grain 50 gives 1150. With a negative depth, base is the highest value instead of the
  // lowest.
  uint32_t gmax = 0;
  for (int32_t y = 0; y < ih; ++y) {
    const uint8_t* row = grainNav.Row(y);
    for (int32_t x = 0; x < iw; ++x) {
      const uint32_t g = d < 0 ? 255u - row[x] : row[x];
      if (g > gmax) gmax = g;
    }
  }
  // Arithmetic shift: a negative depth rounds towards minus infinity.
  const int64_t b = static_cast<int64_t>(base) + ((d * static_cast<int64_t>(gmax)) >> 8);
  const int64_t gx = GrainOrigin(iw, w, paperOffset_.x);
  const int64_t gy = GrainOrigin(ih, h, paperOffset_.y);
  const int64_t spanX = static_cast<int64_t>(iw) << 16;
  const int64_t spanY = static_cast<int64_t>(ih) << 16;
  const GrainSampler sampler(grainNav, iw, ih);
  int64_t py = WrapStart(gy, step, ih);
  const int64_t px0 = WrapStart(gx, step, iw);
  for (int32_t y = 0; y < h; ++y) {
    // Every row restarts at the same wrapped column, so the grain stays aligned from row to row.
    int64_t px = px0;
    for (int32_t x = 0, n = 0; x < w; x += n) {
      PaintCell* run = nav.Span(x, y, &n, false);
      for (int32_t i = 0; i < n; ++i) {
        uint32_t g = sampler.At(px, py);
        if (d < 0) g = 255u - g;
        // A negative depth may take the value below 0 for deep grains: held at 0, never wrapped.
        const int64_t v = b - ((static_cast<int64_t>(g) * d) >> 8);
        if (v > run[i].amount) run[i].amount = ClampAmount(v);
        run[i].surface = kImportedSurface;
        run[i].metallic = 0;
        px += step;
        // A remainder, not one subtraction, because a step can exceed the whole image: 10 grain
        // pixels on an image 4 wide must land on column 2. The sampler needs the position inside
        // the span.
        if (px >= spanX) px %= spanX;
      }
    }
    py += step;
    if (py >= spanY) py %= spanY;
  }
  return kStatusOk;
}

// Finds the box around all cells with any alpha, then copies their alpha into a new image with
// `margin` added on each side. The caller owns the result. It is null when the layer has no paint
// or the mask cannot be made, and `offset` is then not written.
CImage8* CLayer::CreateAlphaMask(int32_t margin, IPoint* offset) {
  if (margin < 0) margin = 0;
  CPaintCellNav nav(&cells_, nullptr);
  int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = -1, maxY = -1;
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0, n = 0; x < nav.GetWidth(); x += n) {
      const PaintCell* run = nav.Span(x, y, &n, false);
      if (!run) continue;
      for (int32_t i = 0; i < n; ++i) {
        if ((run[i].colour >> 24) == 0) continue;
        if (x + i < minX) minX = x + i;
        if (x + i > maxX) maxX = x + i;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
      }
    }
  if (maxX < 0) return nullptr;
  // Paint in columns 10 to 19 with margin 2 gives a width of 14 and an x offset of 8. The sum is
  // 64-bit because a large margin could overflow 32 bits before the check.
  const int64_t mw = static_cast<int64_t>(maxX) - minX + 1 + 2 * static_cast<int64_t>(margin);
  const int64_t mh = static_cast<int64_t>(maxY) - minY + 1 + 2 * static_cast<int64_t>(margin);
  if (mw > INT32_MAX || mh > INT32_MAX) return nullptr;
  CImage8* mask = new CImage8();
  if (!mask) return nullptr;
  if (mask->Create(static_cast<int32_t>(mw), static_cast<int32_t>(mh)) != 0) {
    delete mask;
    return nullptr;
  }
  // The copy skips the margin and missing tiles, so those pixels keep what this leaves in them.
  mask->Clear();
  {
    CImNav8 out(mask);
    if (!out.IsLocked()) {
      delete mask;
      return nullptr;
    }
    for (int32_t y = minY; y <= maxY; ++y)
      for (int32_t x = minX, n = 0; x <= maxX; x += n) {
        const PaintCell* run = nav.Span(x, y, &n, false);
        // A run can reach past the box; uncut, it would write into the margin or beyond the row's
        // end.
        if (n > maxX - x + 1) n = maxX - x + 1;
        if (!run) continue;
        uint8_t* row = out.Row(y - minY + margin);
        for (int32_t i = 0; i < n; ++i)
          row[x + i - minX + margin] = static_cast<uint8_t>(run[i].colour >> 24);
      }
  }
  if (offset) *offset = {minX - margin, minY - margin};
  return mask;
}

// Moves the paint, so it is the position lock that refuses it. Without a canvas it does nothing
// and still reports success.
gCStatus CLayer::Transform(const CellTransform& transform, IPoint size, uint32_t whole) {
  if (PositionLockedOrAll()) return RefuseLocked();
  LayerEngineHost* engine = GetLayerEngineHost();
  IPoint canvas;
  if (!engine->GetCanvasSize(&canvas)) return kStatusOk;
  // A null mask stands for the whole layer; otherwise the canvas selection goes along to Distort.
  CImage16* mask = whole ? nullptr : engine->GetCanvasSelection();
  const gCStatus status = cells_.Distort(transform, size, mask);
  if (status != 0) return status;
  // Taken over only after Distort has succeeded, so a failure leaves the recorded size alone, and
  // before the thumbnail is redrawn.
  width_ = static_cast<uint32_t>(GetWidth());
  height_ = static_cast<uint32_t>(GetHeight());
  MarkWholeChanged();
  {
    ResidentScope resident(cells_);
    (void)cells_.FreeEmptyTiles();  // true when nothing is left: nothing to act on
  }
  return RefreshThumbnail(LayerSizeOf(*this));
}
