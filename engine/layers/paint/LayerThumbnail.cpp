// The paint layer's thumbnail for the layer panel: drawn from the cells over a checkerboard,
// refreshed only where the layer changed, and copied into the panel's image widget.
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "engine/cells/PaintCellNav.h"
#include "engine/cells/ScaledCellCopies.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/Geometry.h"
#include "framework/core/Interpolation.h"
#include "framework/image/CImNav.h"
#include "framework/image/ops/Resample.h"
#include "framework/widgets/CImWidget.h"

namespace {

// Squares of 4 pixels in a period of 8, counted from the middle of the image. In a 64 x 64 image,
// (0, 0) is the darker grey and (4, 0) the lighter one.
uint32_t CheckerColour(int32_t x, int32_t y, int32_t w, int32_t h) {
  const bool a = ((x + w / 2) & 7) >= 4;
  const bool b = ((y + h / 2) & 7) >= 4;
  return a != b ? 0xFFF0F0F0u : 0xFFE0E0E0u;
}

uint32_t OverChecker(uint32_t colour, uint32_t square) {
  const uint32_t alpha = colour >> 24;
  if (alpha == 0) return square;
  // Stretches alpha from 0..255 to a weight of 0..256 without a division: 128 becomes 129 and 255
  // becomes 256, so that an opaque colour covers the square fully.
  const uint32_t w = (alpha * 0x40807Fu) >> 22;
  uint32_t out = 0xFF000000u;
  for (uint32_t shift = 0; shift < 24; shift += 8)
    out |= LerpChannel((square >> shift) & 255u, (colour >> shift) & 255u, w) << shift;
  return out;
}

uint32_t WithAlpha(uint32_t colour, uint32_t alpha) {
  return (colour & 0x00FFFFFFu) | (alpha << 24);
}

// A cell of this layer mixed with the other layer's cell by the mask's two bytes.
uint32_t MaskBlend(uint32_t c, uint32_t o, uint16_t maskValue) {
  const uint32_t hi = maskValue >> 8;
  const uint32_t lo = maskValue & 255u;
  // The two mask bytes combine like stacked covers: if either is 255, k is 255 and the other layer
  // wins outright; only when both are 0 does this layer's cell stay unmixed.
  const uint32_t k = 255u - (255u - hi) * (255u - lo) / 255u;
  // The same stretch to 0..256, so that the divisions by 256 below reach both ends exactly.
  const uint32_t w = (k * 0x810101u) >> 23;
  const uint32_t ca = c >> 24;
  const uint32_t oa = o >> 24;
  // A fully transparent cell has no colour worth mixing. Only the visible side's alpha is scaled,
  // so its edge does not take on a tint: alpha 200 at w = 128 gives 100.
  if (ca == 0) return WithAlpha(o, oa * w / 256u);
  if (oa == 0) return WithAlpha(c, ca * (256u - w) / 256u);
  if ((c & 0x00FFFFFFu) == (o & 0x00FFFFFFu)) return WithAlpha(c, LerpChannel(ca, oa, w));
  uint32_t out = 0;
  for (uint32_t shift = 0; shift < 32; shift += 8) {
    // Signed values are needed because the difference may be negative: from 200 to 100 at w = 64
    // gives 200 - 25 = 175.
    const int32_t from = static_cast<int32_t>((c >> shift) & 255u);
    const int32_t to = static_cast<int32_t>((o >> shift) & 255u);
    const int32_t v = from + (to - from) * static_cast<int32_t>(w) / 256;
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out;
}

// Reads cells of a resident layer, mixed with a second layer through a mask when both fit.
class CellReader {
 public:
  // Mask and second layer are taken together or not at all; if either is missing or differs in
  // size, the reader returns this layer's cells alone. It keeps references, so the maps and the
  // mask must outlive it.
  CellReader(CPaintCellMap& map, int32_t w, int32_t h, CImage16* mask, CPaintCellMap* other)
      : map_(map), w_(w), h_(h) {
    if (mask && other && mask->GetWidth() == w && mask->GetHeight() == h && mask->GetPixels()) {
      const IRect ob = other->GetBounds();
      if (ob.right - ob.left == w && ob.bottom - ob.top == h) {
        mask_ = mask;
        other_ = other;
      }
    }
  }
  uint32_t At(int32_t x, int32_t y) const {
    // Cells outside the layer read as transparent, which lets the bilinear path ask for the
    // neighbour past the last column or row.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    const PaintCell* c = map_.PeekCell(x, y);
    uint32_t colour = c ? c->colour : 0;
    if (mask_) {
      const PaintCell* o = other_->PeekCell(x, y);
      const uint8_t* row = mask_->GetPixels() + static_cast<int64_t>(y) * mask_->GetStride();
      uint16_t m;
      std::memcpy(&m, row + 2 * static_cast<int64_t>(x), 2);
      colour = MaskBlend(colour, o ? o->colour : 0, m);
    }
    return colour;
  }
  // Sums alpha-weighted channels and the count of cells x0 <= x < x1 of row y, as At would
  // give them one by one: a missing tile adds its cells to the count and nothing else, so a
  // large empty layer costs a look per tile row rather than per cell.
  void SumRow(int32_t y, int32_t x0, int32_t x1, uint64_t sums[5]) const {
    if (x1 <= x0) return;
    // The whole span is counted before any clipping, so cells outside the layer weigh in as
    // transparent, just as At would return them.
    sums[4] += static_cast<uint64_t>(x1 - x0);
    const auto add = [&](uint32_t c) {
      const uint32_t ca = c >> 24;
      sums[0] += ((c >> 16) & 255u) * ca;
      sums[1] += ((c >> 8) & 255u) * ca;
      sums[2] += (c & 255u) * ca;
      sums[3] += ca;
    };
    if (mask_) {
      for (int32_t x = x0; x < x1; ++x) add(At(x, y));
      return;
    }
    if (y < 0 || y >= h_) return;
    for (int32_t x = x0 < 0 ? 0 : x0, end = x1 > w_ ? w_ : x1; x < end;) {
      // The first x of the next tile. With a mask of 63, x = 70 would give 128. Runs stop there
      // because the pointer from PeekCell is stepped through only within one tile's row.
      const int32_t tileEnd = (x | kPaintTileMask) + 1;
      const int32_t n = (tileEnd < end ? tileEnd : end) - x;
      if (const PaintCell* cell = map_.PeekCell(x, y))
        for (int32_t i = 0; i < n; ++i) add(cell[i].colour);
      x += n;
    }
  }

 private:
  CPaintCellMap& map_;
  int32_t w_;
  int32_t h_;
  CImage16* mask_ = nullptr;
  CPaintCellMap* other_ = nullptr;
};

// A rectangle wholly outside comes back inverted rather than empty, so callers test the result
// with LayerThumbnailIsEmptyRect.
IRect Clip(IRect r, int32_t w, int32_t h) {
  if (r.left < 0) r.left = 0;
  if (r.top < 0) r.top = 0;
  if (r.right > w) r.right = w;
  if (r.bottom > h) r.bottom = h;
  return r;
}

bool LayerThumbnailIsEmptyRect(const IRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// A layer rectangle mapped into an image of another size, one pixel wider on every side.
IRect MapRect(const IRect& r, int32_t tw, int32_t th, int32_t w, int32_t h) {
  auto scale = [](int32_t v, int32_t num, int32_t den) {
    return static_cast<int32_t>(static_cast<int64_t>(v) * num / den);
  };
  // The extra pixel makes up for the rounding of the division. Cells 100 to 200 of a layer 1000
  // wide map to 9..21 in an image 100 wide. The result can pass the image's edge, so it must be
  // clipped.
  return {scale(r.left, tw, w) - 1, scale(r.top, th, h) - 1, scale(r.right, tw, w) + 1,
          scale(r.bottom, th, h) + 1};
}

}  // namespace

gCStatus CLayer::RenderThumbnail(const IRect& rectIn, FPoint size, CImage16* mask, CLayer* other) {
  const int32_t tw = thumbnail_.GetWidth();
  const int32_t th = thumbnail_.GetHeight();
  // The negated comparisons also turn away a size that is not a number. Having nothing to draw
  // counts as success.
  if (tw <= 0 || th <= 0 || !cells_.IsSized() || !(size.x > 2.0f) || !(size.y > 2.0f))
    return kStatusOk;
  fresh_ = 0;
  uint8_t* first = nullptr;
  if (thumbnail_.LockAll(&first) != 0 || !first) return kStatusNoMemory;
  const IRect rect = Clip(rectIn, tw, th);
  if (LayerThumbnailIsEmptyRect(rect)) return kStatusOk;
  // The reader only peeks at tiles, so both layers' scopes have to last until the loops are done.
  ResidentScope resident(cells_);
  std::unique_ptr<ResidentScope> otherResident;
  if (other && other != this) otherResident = std::make_unique<ResidentScope>(other->cells_);
  const CellReader reader(cells_, GetWidth(), GetHeight(), mask,
                          other && other != this ? &other->cells_ : nullptr);
  const double sx = tw / static_cast<double>(size.x);
  const double sy = th / static_cast<double>(size.y);
  // Cells per thumbnail pixel in 16.16 fixed point: a size of 1024 over 128 pixels gives 8 cells,
  // or 0x80000.
  const int64_t stepX = std::llround(65536.0 / sx);
  const int64_t stepY = std::llround(65536.0 / sy);
  const int64_t stride = thumbnail_.GetLockedStride();
  // 0x14000 is 1.25 cells per pixel. Up to that on either axis four neighbours are blended; above
  // it on both axes all cells under the pixel are averaged, since four samples would skip some.
  const bool bilinear = stepX <= 0x14000 || stepY <= 0x14000;
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(first + y * stride);
    const int64_t py = y * stepY;
    for (int32_t x = rect.left; x < rect.right; ++x) {
      const int64_t px = x * stepX;
      uint32_t colour;
      if (bilinear) {
        const int32_t cx = static_cast<int32_t>(px >> 16);
        const int32_t cy = static_cast<int32_t>(py >> 16);
        colour = BilerpColour(reader.At(cx, cy), reader.At(cx + 1, cy), reader.At(cx, cy + 1),
                              reader.At(cx + 1, cy + 1), static_cast<uint32_t>(px >> 8) & 255u,
                              static_cast<uint32_t>(py >> 8) & 255u);
      } else {
        // Each box ends where the next begins, so no cell is skipped or counted twice. The step is
        // above 1.25 here, so a box holds at least one cell on each axis.
        const int32_t x0 = static_cast<int32_t>(px >> 16);
        const int32_t x1 = static_cast<int32_t>((px + stepX) >> 16);
        const int32_t y0 = static_cast<int32_t>(py >> 16);
        const int32_t y1 = static_cast<int32_t>((py + stepY) >> 16);
        uint64_t sums[5] = {0, 0, 0, 0, 0};
        for (int32_t cy = y0; cy < y1; ++cy) reader.SumRow(cy, x0, x1, sums);
        const uint64_t r = sums[0], g = sums[1], b = sums[2], a = sums[3], count = sums[4];
        colour = 0;
        // Alpha is averaged over all cells, but colour only by alpha weight, so empty cells do not
        // darken it: one opaque red cell among four gives alpha 63 and red 255. The test also
        // prevents a division by zero.
        if (a > 0 && count > 0)
          colour = static_cast<uint32_t>(a / count) << 24 | static_cast<uint32_t>(r / a) << 16 |
                   static_cast<uint32_t>(g / a) << 8 | static_cast<uint32_t>(b / a);
      }
      row[x] = OverChecker(colour, CheckerColour(x, y, tw, th));
    }
  }
  return kStatusOk;
}

gCStatus CLayer::RefreshThumbnail(FPoint size) {
  return RenderThumbnail({0, 0, thumbnail_.GetWidth(), thumbnail_.GetHeight()}, size, nullptr,
                         nullptr);
}

gCStatus CLayer::UpdateThumbnail(const ThumbnailRequest* request, FPoint size) {
  if (!request) return kStatusBadParameter;
  const int32_t w = GetWidth();
  const int32_t h = GetHeight();
  bool render = true;
  // Without a recorded change, or on a full refresh, the whole layer is taken, and only then can
  // the request turn the drawing off and have the existing thumbnail copied. A partial change is
  // always drawn.
  if (LayerThumbnailIsEmptyRect(changedRect_) || request->fullRefresh) {
    changedRect_ = {0, 0, w, h};
    render = request->render != 0;
  }
  CImage* image = request->widget ? request->widget->GetImage() : nullptr;
  // Returning here leaves changedRect_ set, so the change is still pending when an image becomes
  // available.
  if (!image || !image->GetPixels() || w < 2 || h < 2) return kStatusOk;
  const int32_t tw = thumbnail_.GetWidth();
  const int32_t th = thumbnail_.GetHeight();
  // The change is mapped twice because the thumbnail and the widget's image may differ in size;
  // both must be computed before changedRect_ is emptied.
  const IRect thumbRect = Clip(MapRect(changedRect_, tw, th, w, h), tw, th);
  const IRect widgetRect = Clip(MapRect(changedRect_, image->GetWidth(), image->GetHeight(), w, h),
                                image->GetWidth(), image->GetHeight());
  changedRect_ = {0, 0, 0, 0};
  if (LayerThumbnailIsEmptyRect(thumbRect) || LayerThumbnailIsEmptyRect(widgetRect))
    return kStatusOk;
  gCStatus status;
  if (render && (status = RenderThumbnail(thumbRect, size, request->mask, request->other)) != 0)
    return status;
  {
    CImNav source(&thumbnail_, &thumbRect);
    CImNav target(image, &widgetRect);
    if (!source.IsLocked() || !target.IsLocked()) return kStatusNoMemory;
    if ((status = ResampleImage(&target, &source, false)) != 0) return status;
  }
  request->widget->InvalidateRect(widgetRect, 1);
  return kStatusOk;
}

// Scales the full cell bounds to a centred fit, unlike RenderThumbnail, which maps cells from the
// image's top left corner by a given size.
gCStatus CLayer::RebuildThumbnail() {
  const int32_t tw = thumbnail_.GetWidth();
  const int32_t th = thumbnail_.GetHeight();
  const IRect bounds = cells_.GetBounds();
  if (tw <= 0 || th <= 0 || LayerThumbnailIsEmptyRect(bounds)) return kStatusOk;
  fresh_ = 0;
  uint8_t* first = nullptr;
  if (thumbnail_.LockAll(&first) != 0 || !first) return kStatusNoMemory;
  // The fitted picture may leave margins that the scaling does not touch, so old pixels are
  // cleared first.
  thumbnail_.Clear();
  const IRect fit = FitRectCentred(bounds, {0, 0, tw, th});
  {
    CPaintCellNav cells(&cells_, nullptr);
    if (cells.GetStatus() != 0) return cells.GetStatus();
    CImNav target(&thumbnail_, &fit);
    if (!target.IsLocked()) return kStatusNoMemory;
    const gCStatus status = ScaleCellsToImage(&cells, &target);
    if (status != 0) return status;
  }
  // The pixel pointer is fetched again after the scaling view is gone. The checkerboard goes in
  // last and over the whole image, margins included, because it needs the scaled alpha.
  if (thumbnail_.LockAll(&first) != 0 || !first) return kStatusNoMemory;
  const int64_t stride = thumbnail_.GetLockedStride();
  for (int32_t y = 0; y < th; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(first + y * stride);
    for (int32_t x = 0; x < tw; ++x) row[x] = OverChecker(row[x], CheckerColour(x, y, tw, th));
  }
  return kStatusOk;
}
