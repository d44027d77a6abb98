/*
 * Supplies the clone brush's source pixels as rows of paint cells, shifted by the distance between
 * the brush's source and destination points. Bind picks where the cells come from, an image or a
 * canvas, and ReadSource reads one row from it in source coordinates. A render band goes through
 * Prepare and then Fetch, with rows kept in its own scratch, while ReadCloneSourceRow binds a
 * temporary reader for a single row. Reading makes sense only after a bind that succeeded and left
 * the reader active.
 */
#include "engine/layers/detail/CloneRows.h"

#include <algorithm>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasCloneSource.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImNav.h"

CloneRows::CloneRows() = default;
CloneRows::~CloneRows() = default;

gCStatus CloneRows::Bind(CKV3Renderer& renderer, CanvasCloneSource* source, CCanvas* painting,
                         int32_t band, uint32_t* work, int64_t count) {
  // Stays false on each early return, so kStatusOk alone does not mean there is something to read;
  // callers have to test Active() too.
  active_ = false;
  source_ = source;
  if (!source_) return kStatusOk;
  renderer_ = &renderer;
  band_ = band;
  canvas_ = source_->GetCloneCanvas();
  CImage* image = canvas_ ? nullptr : source_->GetCloneImage();
  if (!canvas_ && !image) return kStatusOk;
  for (int i = 0; i < 3; ++i) work_[i] = work + i * count;
  if (image) {
    image_ = std::make_unique<CImNav>(image);
    if (!image_->IsLocked()) return kStatusCreateFailed;
  }
  // Source point (10, 10) and destination (110, 60) give the offset (100, 50), so painting column
  // 130 reads source column 30.
  const IPoint to = source_->GetDestinationPoint(), from = source_->GetSourcePoint();
  offset_ = {to.x - from.x, to.y - from.y};
  // Used only when a canvas is composed; -1 leaves no layer out.
  skipLayer_ = -1;
  if (canvas_ == painting && !source_->GetKeepOwnLayer())
    skipLayer_ = painting->GetLayerManager().GetCurrentIndex();
  active_ = true;
  return kStatusOk;
}

gCStatus CloneRows::Prepare(CKV3Renderer& renderer, CKV3Renderer::BandScratch& scratch,
                            CCanvas* painting, int32_t x0, int32_t x1, int32_t band) {
  active_ = false;
  // The clone brush implements the source beside its tool interface.
  auto* source = dynamic_cast<CanvasCloneSource*>(painting->GetCurrentTool());
  if (!source || x1 < x0) return kStatusOk;
  x0_ = x0;
  x1_ = x1;
  const int32_t width = painting->GetWidth();
  const gCStatus status = CKV3Renderer::BandScratch::Grow(scratch.cloneExtras, width, 3);
  if (status != kStatusOk) return status;
  // Two rows of the full canvas width, so any span of columns fits without growing again.
  if (scratch.cloneCells.GetSize() < static_cast<uint64_t>(width) * 2 &&
      !scratch.cloneCells.SetSize(static_cast<uint64_t>(width) * 2, 1))
    return kStatusNoMemory;
  cells_ = scratch.cloneCells.GetData();
  stride_ = width;
  auto* first = reinterpret_cast<uint32_t*>(scratch.cloneExtras.GetPixels());
  if (!first) return kStatusNoMemory;
  return Bind(renderer, source, painting, band, first, scratch.cloneExtras.GetStride() / 4);
}

gCStatus CloneRows::Fetch(int32_t r) {
  // Even and odd rows alternate between the two halves, so row r overwrites r - 2 and leaves r - 1
  // readable.
  PaintCell* out = cells_ + (r & 1) * stride_;
  return ReadSource(x0_ - offset_.x, r - offset_.y, x1_ - x0_ + 1, out);
}

gCStatus CloneRows::ReadSource(int32_t x, int32_t y, int32_t count, PaintCell* out) {
  std::fill_n(out, count, PaintCell{});
  int32_t w = 0, h = 0;
  if (image_) {
    w = image_->GetWidth();
    h = image_->GetHeight();
  } else if (canvas_) {
    w = canvas_->GetWidth();
    h = canvas_->GetHeight();
  }
  // Clips to the source, the rest staying empty from the fill above: x = -2 with count 5 gives
  // columns 0 to 2, written from out + 2.
  const int32_t from = std::max(x, 0), to = std::min(x + count - 1, w - 1);
  if (y < 0 || y >= h || from > to) return kStatusOk;
  PaintCell* at = out + (from - x);
  if (image_) {
    const uint32_t* pixels = image_->Row(y);
    for (int32_t i = from; i <= to; ++i) at[i - from].colour = pixels[i];
    return kStatusOk;
  }
  CLayerManager& layers = canvas_->GetLayerManager();
  if (source_->GetCurrentLayerOnly()) {
    const int32_t n = layers.GetLayerCount();
    CLayerBase* layer =
        n > 0 ? layers.GetLayer(std::clamp(layers.GetCurrentIndex(), 0, n - 1)) : nullptr;
    if (!layer || !IsPaintTypeLayer(layer->GetType())) return kStatusOk;
    // The cells are peeked at directly below, so the layer has to be paged in first.
    const gCStatus status = layer->PageIn();
    if (status != kStatusOk) return status;
    CPaintCellMap& map = static_cast<CLayer*>(layer)->Cells();
    const IRect b = map.GetBounds();
    // The layer's map may be smaller than its canvas, so row and columns are checked against its
    // own size as well.
    if (y >= b.bottom - b.top) return kStatusOk;
    for (int32_t i = from; i <= std::min(to, b.right - b.left - 1); ++i)
      if (const PaintCell* c = map.PeekCell(i, y)) at[i - from] = *c;
    return kStatusOk;
  }
  return renderer_->RenderRowCells(canvas_, y, at, from, to, source_->GetIncludePaper(), skipLayer_,
                                   work_[0], reinterpret_cast<int32_t*>(work_[1]), work_[2], band_);
}

gCStatus CKV3Renderer::ReadCloneSourceRow(CanvasCloneSource* source, CCanvas* painting, int32_t x,
                                          int32_t y, int32_t count, PaintCell* out) {
  if (!source || !painting || !out || count <= 0) return kStatusBadParameter;
  CMemBlockT<uint32_t> work;
  // Three working rows of `count` words laid end to end, which is the spacing Bind is given.
  if (!work.SetSize(static_cast<uint64_t>(count) * 3, 1)) return kStatusNoMemory;
  CloneRows rows;
  const gCStatus status = rows.Bind(*this, source, painting, 0, work.GetData(), count);
  if (status != kStatusOk) return status;
  if (!rows.Active()) {
    std::fill_n(out, count, PaintCell{});
    return kStatusOk;
  }
  return rows.ReadSource(x - rows.Offset().x, y - rows.Offset().y, count, out);
}
