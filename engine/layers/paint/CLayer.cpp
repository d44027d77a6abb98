/*
 * Keeps a paint layer's cells, paper grain and thumbnail in step while the layer is sized, turned,
 * copied, converted or paged. The cell map holds the true size, and width_ and height_ are copies
 * renewed after a size change. Operations that alter the whole picture change the cells first,
 * then mark everything changed, then refresh the thumbnail. The layer owns its paper image, and
 * replacing it goes through TakePaperImage so that the image and its id change together.
 */
#include "engine/layers/paint/CLayer.h"

#include <atomic>
#include <cmath>
#include <new>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/image/PixelCopy.h"

namespace {

IPoint gThumbnailSize;
// Paper image ids, never reused within a run: a stored id can only ever find its own image.
std::atomic<uint64_t> gNextPaperImageId{1};

}  // namespace

CLayer::CLayer() {
  type_ = kLayerPaint;
  visible_ = 1;
}

CLayer::~CLayer() {
  // Done first, while the cells still exist: members are destroyed only after this body.
  GetLayerEngineHost()->EndTransformOf(this);
  delete paperImage_;
}

IPoint CLayer::GetThumbnailSize() { return gThumbnailSize; }
void CLayer::SetThumbnailSize(IPoint size) { gThumbnailSize = size; }

int64_t CLayer::HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) {
  if (id != kMsgPaperSettings) return 0;
  // The message's second value carries a PaperSettings pointer; a nonzero flag writes the settings
  // into the layer, zero reads them out.
  return AccessPaperSettings(reinterpret_cast<PaperSettings*>(static_cast<uintptr_t>(b)),
                             flag != 0 ? 1u : 0u);
}

void CLayer::MarkWholeChanged() { changedRect_ = {0, 0, GetWidth(), GetHeight()}; }

FPoint LayerSizeOf(const CLayer& layer) {
  return {static_cast<float>(layer.GetWidth()), static_cast<float>(layer.GetHeight())};
}

gCStatus CLayer::Resize(const CellResizeRequest& request) {
  const gCStatus status = cells_.ResizeCells(request);
  if (status != 0) return status;
  // Taken from the cell bounds rather than the request, and only after success, so a failed resize
  // leaves the old numbers. Nothing here refreshes the thumbnail.
  width_ = static_cast<uint32_t>(GetWidth());
  height_ = static_cast<uint32_t>(GetHeight());
  return kStatusOk;
}

gCStatus CLayer::Rotate90(uint32_t clockwise) {
  const gCStatus status = cells_.RotateQuarter(clockwise);
  if (status != 0) return status;
  // A quarter turn swaps the sides, so the copies must be renewed; Rotate180 can leave them alone.
  width_ = static_cast<uint32_t>(GetWidth());
  height_ = static_cast<uint32_t>(GetHeight());
  MarkWholeChanged();
  return RefreshThumbnail(LayerSizeOf(*this));
}

gCStatus CLayer::Rotate180() {
  const gCStatus status = cells_.RotateHalf();
  if (status != 0) return status;
  MarkWholeChanged();
  return RefreshThumbnail(LayerSizeOf(*this));
}

gCStatus CLayer::BuildReshape(const LayerReshape& reshape, CPaintCellMap** built) {
  if (!built) return kStatusBadParameter;
  *built = nullptr;
  // The layer's state before the build decides where the new cells will wait.
  const bool paged = !cells_.IsResident();
  gCStatus status = kStatusOk;
  switch (reshape.kind) {
    case LayerReshape::kReshapeResize:
      status = cells_.BuildResizedCells(reshape.request, built);
      break;
    case LayerReshape::kReshapeQuarterTurn:
      status = cells_.BuildQuarterTurn(reshape.clockwise, built);
      break;
    case LayerReshape::kReshapeHalfTurn:
      status = cells_.BuildHalfTurn(built);
      break;
  }
  if (status != 0 || !*built || !paged) return status;
  // A paged layer's new cells wait in a page file of their own, not in memory.
  status = (*built)->PageOut();
  if (status != 0) {
    // The caller receives either a usable map or null, never one it would have to clean up after
    // an error.
    delete *built;
    *built = nullptr;
  }
  return status;
}

// Second half of the reshape. A null map means the cells needed no change; the size copies and,
// for turns, the thumbnail are still brought up to date.
gCStatus CLayer::TakeReshape(const LayerReshape& reshape, CPaintCellMap* built) {
  if (built) {
    if (!built->IsResident()) {
      const gCStatus status = built->PageIn();
      if (status != 0) {
        // The map was handed over with the call, so it is deleted here when its cells cannot be
        // paged in; the layer keeps its old ones.
        delete built;
        return status;
      }
    }
    // kStatusInvalidObject leaves the layer as it was; any other failure is the page-out
    // afterwards, which leaves the new cells resident and whole.
    const gCStatus status = cells_.HandOverCells(built);
    if (status == kStatusInvalidObject) return status;
  }
  width_ = static_cast<uint32_t>(GetWidth());
  height_ = static_cast<uint32_t>(GetHeight());
  if (reshape.kind == LayerReshape::kReshapeResize) return kStatusOk;
  MarkWholeChanged();
  // The thumbnail is the panel's; a stale one is redrawn on the next change.
  (void)RefreshThumbnail(LayerSizeOf(*this));
  return kStatusOk;
}

bool CLayer::IsEmpty() { return cells_.IsEmpty(); }

int32_t CLayer::GetWidth() const {
  const IRect b = cells_.GetBounds();
  return b.right - b.left;
}

int32_t CLayer::GetHeight() const {
  const IRect b = cells_.GetBounds();
  return b.bottom - b.top;
}

IPoint CLayer::GetSize() const { return {GetWidth(), GetHeight()}; }

gCStatus CLayer::SetSize(int32_t width, int32_t height) {
  // A new size drops every cell; so does the same size, which the map itself would keep.
  const bool same = cells_.IsSized() && width == GetWidth() && height == GetHeight();
  gCStatus status = cells_.Resize(width, height);
  if (status != 0) return status;
  if (same) cells_.FreeTiles();
  width_ = static_cast<uint32_t>(width);
  height_ = static_cast<uint32_t>(height);
  // Until the interface has chosen a size, the thumbnail is left as it is.
  if (gThumbnailSize.x > 0 && gThumbnailSize.y > 0)
    status = SetImageSize(gThumbnailSize.x, gThumbnailSize.y);
  return status;
}

gCStatus CLayer::SetImageSize(int32_t width, int32_t height) {
  if (thumbnail_.IsAllocated() && thumbnail_.GetWidth() == width &&
      thumbnail_.GetHeight() == height)
    return kStatusOk;
  const gCStatus status = thumbnail_.Resize(width, height);
  if (status != 0) return status;
  // A resized thumbnail has to be redrawn in full, so the whole layer counts as changed.
  MarkWholeChanged();
  return kStatusOk;
}

// Makes this layer a copy of another paint layer. Type and locks are checked before anything
// changes; once SetSize has run, the old paint is gone, even if a later step fails.
gCStatus CLayer::CopyFrom(CLayerBase* otherBase) {
  if (!otherBase || otherBase->GetType() != kLayerPaint || type_ != kLayerPaint)
    return kStatusBadParameter;
  if (PaintLockedOrAll()) return RefuseLocked();
  CLayer* other = static_cast<CLayer*>(otherBase);
  gCStatus status = SetSize(other->GetWidth(), other->GetHeight());
  if (status != 0) return status;
  // The paper first: a lockAll copied from the other layer would refuse it.
  if ((status = SetPaperImage(other->paperImage_)) != 0) return status;
  paperDepth_ = other->paperDepth_;
  paperScale_ = other->paperScale_;
  CopySettingsFrom(*other);
  if ((status = cells_.CopyFrom(&other->cells_)) != 0) return status;
  MarkWholeChanged();
  return RefreshThumbnail(LayerSizeOf(*this));
}

// Moves this layer's paint and paper into another layer instead of copying them, so on success
// this one is left without either.
gCStatus CLayer::ConvertInto(CLayer* target) {
  if (!target || target == this) return kStatusBadParameter;
  gCStatus status = target->SetSize(GetWidth(), GetHeight());
  if (status != 0) return status;
  target->opacity_ = opacity_;
  target->blendMode_ = blendMode_;
  target->bumpBlend_ = bumpBlend_;
  if ((status = target->SetName(name_)) != 0) return status;
  target->paperDepth_ = paperDepth_;
  target->paperScale_ = paperScale_;
  // The target counts as shown while it is filled. Its real visibility is set at the end and
  // decides whether its cells stay in memory or are paged out.
  target->visible_ = 1;
  if ((status = target->PageIn()) != 0) return status;
  // This layer keeps its paint when the move fails.
  if ((status = cells_.MoveTilesTo(&target->cells_)) != 0) return status;
  if (paperImage_) {
    target->TakePaperImage(paperImage_);
    // Ownership has passed to the target; keeping the pointer would make both destructors delete
    // the same image.
    paperImage_ = nullptr;
    paperImageId_ = 0;
  }
  target->MarkWholeChanged();
  if ((status = target->RefreshThumbnail(LayerSizeOf(*target))) != 0) return status;
  target->visible_ = visible_;
  return visible_ ? target->PageIn() : target->PageOut();
}

// Takes ownership and deletes the previous image, so it must not be given the one already held. An
// id of 0 means no paper.
void CLayer::TakePaperImage(CImage8* image) {
  delete paperImage_;
  paperImage_ = image;
  // Relaxed order is enough: the ids need only be distinct, and they guard no other data.
  paperImageId_ = image ? gNextPaperImageId.fetch_add(1, std::memory_order_relaxed) : 0;
}

gCStatus CLayer::SetPaperImage(const CImage8* image) {
  // AccessPaperSettings hands out this very pointer, so settings read and written back keep the
  // image and its id. This comes before the lock test, so an unchanged paper is accepted on a
  // locked layer too.
  if (image == paperImage_) return kStatusOk;
  if (lockAll_) return RefuseLocked();
  if (!image) {
    TakePaperImage(nullptr);
    return kStatusOk;
  }
  CImage8* copy = new CImage8();
  if (!copy) {
    TakePaperImage(nullptr);
    return kStatusNoMemory;
  }
  gCStatus status = copy->Create(image->GetWidth(), image->GetHeight());
  if (status == 0) status = ConvertImage(copy, image);
  if (status != 0) {
    delete copy;
    // If the copy fails, the layer ends up with no paper rather than the old one.
    copy = nullptr;
  }
  TakePaperImage(copy);
  return status;
}

gCStatus CLayer::SetPaperSettings(const PaperSettings* paper) {
  if (!paper) return kStatusBadParameter;
  paperScale_ = paper->scale;
  paperDepth_ = paper->depth;
  return SetPaperImage(paper->grainImage);
}

gCStatus CLayer::AccessPaperSettings(PaperSettings* record, uint32_t set) {
  if (!record) return kStatusOk;
  if (!set) {
    record->scale = paperScale_;
    record->depth = paperDepth_;
    // A borrowed pointer: the layer still owns the image and deletes it when the paper is
    // replaced.
    record->grainImage = paperImage_;
    // The layer has no values of its own for these four, so they are zeroed for the reader.
    record->colour = 0;
    record->opacity = 0;
    record->shine = 0.0f;
    record->reflect = 0.0f;
    return kStatusOk;
  }
  if (PaintLockedOrAll()) return RefuseLocked();
  gCStatus status = SetPaperSettings(record);
  if (status != 0) return status;
  if ((status = RefreshThumbnail(LayerSizeOf(*this))) != 0) return status;
  // The canvas is rendered again with the new paper, and the engine's answer becomes the status.
  const int64_t answer = ForwardToEngine(kMsgRenderCanvas, reinterpret_cast<uintptr_t>(this), 0);
  return static_cast<uint32_t>(answer);
}

// Starts a transform only when the point hits paint; otherwise it answers kStatusHandled and
// changes nothing.
gCStatus CLayer::BeginTransformAt(FPoint point) {
  const float x = std::round(point.x);
  const float y = std::round(point.y);
  // Written as a negated test so that NaN, which fails every comparison, is turned away before the
  // integer casts. Rounding comes first, so 99.6 on a layer 100 wide is outside.
  if (!(x >= 0.0f && y >= 0.0f && x < static_cast<float>(GetWidth()) &&
        y < static_cast<float>(GetHeight())))
    return kStatusHandled;
  // One cell with exclusive right and bottom: (3.6, 2.2) gives 4, 2, 5, 3.
  const IRect cell{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x) + 1,
                   static_cast<int32_t>(y) + 1};
  {
    // The inner block ends the navigator's hold on the cells before BeginTransform works on them.
    CPaintCellNav nav(&cells_, &cell);
    int32_t n = 0;
    const PaintCell* c = nav.Span(0, 0, &n, false);
    if (!c || IsEmptyPaintCell(*c)) return kStatusHandled;
  }
  return BeginTransform();
}

// Keeps the grain in place relative to the paint when the layer's size changes. Mode 0 moves the
// paint without scaling it; other modes scale the grain too.
void CLayer::AdjustPaperForResize(const CellResizeRequest& request, IPoint oldSize) {
  const float dx = static_cast<float>(oldSize.x - request.width) * 0.5f;
  const float dy = static_cast<float>(oldSize.y - request.height) * 0.5f;
  if (request.mode == 0) {
    // Growing from 1000 to 1200 wide gives dx = -100, so a request offset of 100, which keeps the
    // paint centred, leaves the paper offset unchanged.
    paperOffset_.x += dx + static_cast<float>(request.offset.x);
    paperOffset_.y += dy + static_cast<float>(request.offset.y);
    return;
  }
  paperOffset_.x += dx;
  paperOffset_.y += dy;
  // A layer that had no size has no grain scale to carry over.
  if (oldSize.x <= 0 || oldSize.y <= 0) return;
  // The grain has one scale for both axes, so it takes the mean of the two ratios: 1000 x 1000 to
  // 2000 x 1500 multiplies it by 1.75.
  float t = SliderToScale(paperScale_) *
            (static_cast<float>(request.width) / static_cast<float>(oldSize.x) +
             static_cast<float>(request.height) / static_cast<float>(oldSize.y)) *
            0.5f;
  // The negated test sends NaN to the lower limit as well.
  if (!(t >= 0.5f)) t = 0.5f;
  paperScale_ = ScaleToSlider(t);
}

void CLayer::NoteChangedRect(const IRect& rect) {
  // An empty rectangle is replaced, not joined, or its corner would stretch the result. Otherwise
  // the box around both is kept: 10, 10, 20, 20 with 50, 5, 60, 15 gives 10, 5, 60, 20.
  if (changedRect_.top == changedRect_.bottom || changedRect_.left == changedRect_.right) {
    changedRect_ = rect;
    return;
  }
  if (rect.left < changedRect_.left) changedRect_.left = rect.left;
  if (rect.top < changedRect_.top) changedRect_.top = rect.top;
  if (rect.right > changedRect_.right) changedRect_.right = rect.right;
  if (rect.bottom > changedRect_.bottom) changedRect_.bottom = rect.bottom;
}

gCStatus CLayer::PageOut() {
  // The exchange reads and clears the flag in one step, before visibility is tested, so it is used
  // up by a hidden layer too and spares at most one page-out.
  if (readFromPainting_.exchange(false) && visible_) return kStatusOk;
  return cells_.PageOut();
}
gCStatus CLayer::PageIn() {
  readFromPainting_.store(false, std::memory_order_relaxed);
  return cells_.PageIn();
}
bool CLayer::IsResident() { return cells_.IsResident(); }

gCStatus CLayer::GetTileBounds(CRegion* region) {
  if (!region) return kStatusBadParameter;
  return cells_.GetTileBounds(region, false);
}

IRect CLayer::GetContentBounds(CImage16* mask) { return cells_.GetPaintBounds(mask); }

gCStatus CLayer::TransferChannels(ChannelRequest* request, uint32_t write) {
  return cells_.TransferChannels(request, write);
}

// A plain paint layer has nothing to add to its record; this is a hook for derived layers.
gCStatus CLayer::WriteExtraRecords(gCStream*, CImage16*) { return kStatusOk; }
