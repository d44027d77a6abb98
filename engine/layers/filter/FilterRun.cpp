// A filter plug-in's run on one paint layer: the layer's pixels handed over in the plug-in's
// byte order (red lowest), transparent pixels shown as the background mode asks, and the result
// taken back into the cells.
#include <algorithm>
#include <cstring>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/detail/FilterPixels.h"
#include "engine/layers/filter/FilterRequests.h"
#include "engine/layers/filter/ImageWrappers.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/AllocHooks.h"
#include "framework/image/CImNav.h"
#include "framework/shell/gCProgress.h"

namespace {

constexpr uint32_t kCancelSteps = 100;
constexpr uint32_t kEndSteps = 7;

uint64_t FilterRunAsParam(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// Returns null for a missing layer and for a layer of another type, so one null test covers both.
// The run's opening and ending treat that null as nothing to do and return kStatusOk.
CLayer* FilterablePaintLayer(CLayerBase* layer) {
  return layer && layer->GetType() == kLayerPaint ? dynamic_cast<CLayer*>(layer) : nullptr;
}

void Step(gCProgress& progress) {
  (void)progress.SetStep(1);  // a cancelled report does not stop the write-back half-way
}

// Sets a layer up to be drawn alone as it looks (full opacity, visible, paged in) and puts it
// back afterwards.
class DrawnAlone {
 public:
  // The initialisers read opacity, visibility and residency before the body changes them. A
  // constructor cannot return the page-in result, so it is kept for Status(), which has to be
  // checked before drawing.
  explicit DrawnAlone(CLayer* layer)
      : layer_(layer),
        opacity_(layer->GetOpacity()),
        visible_(layer->GetVisible()),
        resident_(layer->IsResident()) {
    layer->SetOpacity(1.0f);
    layer->SetVisible(1);
    status_ = layer->PageIn();
  }
  // Runs on failure paths too, so the layer gets its own opacity and visibility back even when
  // PageIn or the render failed. Cells that were resident beforehand stay resident.
  ~DrawnAlone() {
    layer_->SetOpacity(opacity_);
    layer_->SetVisible(visible_);
    // A failed page-out only keeps the cells resident.
    if (!resident_) (void)layer_->PageOut();
  }
  DrawnAlone(const DrawnAlone&) = delete;
  DrawnAlone& operator=(const DrawnAlone&) = delete;
  gCStatus Status() const { return status_; }

 private:
  CLayer* layer_;
  float opacity_;
  uint32_t visible_;
  bool resident_;
  gCStatus status_ = kStatusOk;
};

}  // namespace

// Ends the hold on the run's images. With keep, the colour image and the block move to the spare
// slots for the next run to reuse; without it, the spares are freed as well.
void CLayerManager::DropFilterImages(bool keep) {
  delete filterBuffer_;  // a wrapper: leaves the block alone
  filterBuffer_ = nullptr;
  // An old spare is given up only when a current image replaces it, so a second call with keep
  // leaves the spares as they are.
  if (keep && filterColour_) {
    delete spareColour_;
    spareColour_ = filterColour_;
    filterColour_ = nullptr;
  }
  if (keep && filterBlock_) {
    gCFree(spareBlock_);
    spareBlock_ = filterBlock_;
    spareBlockBytes_ = filterBlockBytes_;
    filterBlock_ = nullptr;
  }
  delete filterColour_;
  filterColour_ = nullptr;
  gCFree(filterBlock_);
  filterBlock_ = nullptr;
  // Cleared with keep too; by then the size has been copied to spareBlockBytes_ along with the
  // block.
  filterBlockBytes_ = 0;
  if (keep) return;
  delete spareColour_;
  spareColour_ = nullptr;
  gCFree(spareBlock_);
  spareBlock_ = nullptr;
  spareBlockBytes_ = 0;
}

gCStatus CLayerManager::DescribeLayer(FilterLayerDescription* record) const {
  if (!record) return kStatusBadParameter;
  const CLayerBase* layer = layers_.GetAtChecked(record->layerIndex);
  if (!layer) return kStatusBadParameter;
  // The type is filled in even when assigning the name fails; the returned status is that of the
  // name.
  const gCStatus status = record->name.Assign(layer->GetName());
  record->type = layer->GetType();
  return status;
}

// Checks that the layer may be painted on, has BeginFilterRun make the images, then fills in the
// record. For a layer that is not a paint layer it returns kStatusOk with the record untouched.
// For a hidden layer or barred painting, the UI's answer to the message becomes the status.
gCStatus CLayerManager::OpenFilterRun(FilterLayerRequest* request) {
  if (!request) return kStatusBadParameter;
  CLayer* layer = FilterablePaintLayer(layers_.GetAtChecked(request->layerIndex));
  if (!layer) return kStatusOk;
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  if (layer->effectiveVisible == 0)
    return static_cast<uint32_t>(ForwardToUI(kMsgRefusedHidden, FilterRunAsParam(this), 0));
  if (canvas_ && canvas_->IsPaintingBarred())
    return static_cast<uint32_t>(ForwardToUI(kMsgRefusedBarred, FilterRunAsParam(this), 0));
  if (layer->GetPaintLocked() || layer->GetLockAll()) return layer->RefuseLocked();
  const gCStatus status = BeginFilterRun(request->layerIndex, request->backgroundMode,
                                         request->packedFlag, request->keepFlag, request->lender);
  if (status != 0) return status;
  request->width = layer->GetWidth();
  request->height = layer->GetHeight();
  request->bitsPerPixel = 32;
  request->bitsPerChannel = 8;
  request->selectionFlag = canvas_ && canvas_->GetActiveSelectionMask() ? 1 : 0;
  request->resolution = static_cast<int32_t>(ForwardToEngine(kMsgPaintingResolution, 0, 0));
  request->colour = static_cast<uint32_t>(ForwardToEngine(kMsgFilterColour, 0, 0));
  request->paperColour = paperColour_;
  // Both images stay the manager's property: the caller borrows them and must not delete them. The
  // next DropFilterImages takes them out of use.
  request->colourImage = filterColour_;
  request->bufferImage = filterBuffer_;
  // Has to follow BeginFilterRun, which may have drawn the filtered layer alone into this same
  // composite. Channel reads with an index outside the layer list take their pixels from it.
  if (canvas_) {
    bool rendered = false;
    // The composite is only the canvas's picture; a failed render leaves the run as it is.
    (void)canvas_->RenderIntoComposite(kRenderAllLayers, &rendered);
  }
  // Set only once the run is open; TransferFilterChannels compares against it to send this layer's
  // transfers to the run's images.
  filteredLayer_ = request->layerIndex;
  return kStatusOk;
}

// Makes the two images of a run: the colour image, showing the layer as it looks, and the starting
// image the filter works on. current_ points at the layer meanwhile, and each exit after that puts
// the old value back.
gCStatus CLayerManager::BeginFilterRun(int32_t index, int32_t background, int32_t packed,
                                       int32_t keep, FilterImageLender* lender) {
  CLayer* layer = FilterablePaintLayer(layers_.GetAtChecked(index));
  if (!layer) return kStatusOk;
  const int32_t savedCurrent = current_;
  current_ = index;
  DropFilterImages(true);
  const int32_t w = layer->GetWidth();
  const int32_t h = layer->GetHeight();
  // Widened before multiplying, because 40000 x 40000 x 4 is 6,400,000,000 and does not fit in 32
  // bits.
  const uint64_t bytes = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4u;
  // Every pixel of the colour image and of the starting image is written below: memory of an
  // earlier run serves as well as new.
  if (spareColour_ && spareColour_->GetWidth() == w && spareColour_->GetHeight() == h) {
    filterColour_ = spareColour_;
    spareColour_ = nullptr;
  } else {
    filterColour_ = new CImage(w, h);
  }
  // The block is plain bytes, so any spare that is large enough will do, while the colour image
  // must match in size exactly. A spare of 4,000,000 bytes from a 1000 x 1000 layer serves an 800
  // x 600 one, which needs 1,920,000. The true capacity is carried along, not the bytes needed
  // now.
  if (spareBlock_ && spareBlockBytes_ >= bytes) {
    filterBlock_ = spareBlock_;
    filterBlockBytes_ = spareBlockBytes_;
    spareBlock_ = nullptr;
  } else {
    gCFree(spareBlock_);
    spareBlock_ = nullptr;
    filterBlockBytes_ = bytes > 0 ? bytes : 1;
    filterBlock_ = static_cast<uint8_t*>(gCAlloc(filterBlockBytes_));
  }
  if (filterBlock_) filterBuffer_ = new CImWrapper(w, h, filterBlock_);
  // A layer with no pixels has nothing to allocate in its colour image, so IsAllocated is asked
  // only when bytes is above 0.
  if (!filterColour_ || (bytes > 0 && !filterColour_->IsAllocated()) || !filterBlock_ ||
      !filterBuffer_) {
    DropFilterImages();
    current_ = savedCurrent;
    return kStatusNoMemory;
  }

  // Thick, shaped or metallic paint is shown as the renderer draws it; flat paint by its colour.
  CImNav colour(filterColour_);
  bool rendered = false;
  gCStatus status = kStatusOk;
  if (!layer->Cells().IsFlat() && canvas_) {
    // Lives until the end of this block, so the layer's own settings return only after the picture
    // has been copied out.
    DrawnAlone alone(layer);
    status = alone.Status();
    if (status == 0) status = canvas_->RenderIntoComposite(index, &rendered);
    CImage* display = canvas_->GetCompositeImage();
    if (status == 0 && rendered && display) {
      CImNav shown(display);
      // The composite may be smaller than the layer: pixels beyond the shared area become 0, and
      // its rows are read only below ch.
      const int32_t cw = std::min(w, shown.GetWidth());
      const int32_t ch = std::min(h, shown.GetHeight());
      for (int32_t y = 0; y < h; ++y) {
        uint32_t* out = colour.Row(y);
        for (int32_t x = 0; x < w; ++x) out[x] = x < cw && y < ch ? shown.Row(y)[x] : 0u;
      }
    }
  }
  // Reached for flat paint, without a canvas, or when the renderer reported nothing drawn. The
  // image is cleared first because a reused one still holds an earlier run's pixels.
  if (status == 0 && !rendered) {
    CPaintCellNav cells(&layer->Cells(), nullptr);
    for (int32_t y = 0; y < h; ++y) std::memset(colour.Row(y), 0, static_cast<size_t>(w) * 4u);
    cells.GetColours(&colour);
  }
  if (status != 0) {
    DropFilterImages();
    current_ = savedCurrent;
    return status;
  }
  // Packed pixels are made in place in the block: only 4-byte ones go to lent memory.
  uint8_t* lent = lender && !packed ? lender->LendStartImage(w, h) : nullptr;
  auto* buffer = reinterpret_cast<uint32_t*>(lent ? lent : filterBlock_);
  // One pass turns the colour image to red-lowest order and fills the starting image from it, or
  // with 0 when keep is off. For example 0xFF102030 becomes 0xFF302010.
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* row = colour.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      row[x] = filterpixels::SwapRedBlue(row[x]);
      buffer[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          keep ? row[x] : 0u;
    }
  }
  // Modes 0 and 1 leave the starting image as it is. The paper colour is swapped because the
  // buffer is already in red-lowest order.
  if (background > 1)
    filterpixels::PrepareBackground(buffer, w, h, background,
                                    filterpixels::SwapRedBlue(paperColour_));
  // The 32-bit wrapper no longer fits the layout, so a 24-bit one over the same block replaces it.
  // Its bit depth is how EndFilterRun later knows that the pixels are packed.
  if (packed) {
    filterpixels::PackTo24(filterBlock_, w, h);
    delete filterBuffer_;
    filterBuffer_ = new CIm24Wrapper(w, h, filterBlock_);
    if (!filterBuffer_) {
      DropFilterImages();
      current_ = savedCurrent;
      return kStatusNoMemory;
    }
  }
  current_ = savedCurrent;
  return kStatusOk;
}

// Picks the source of a transfer: the selection mask, the composite, the run's images or another
// paint layer's cells. A write to the mask is ignored with kStatusOk. The transferred field is set
// only when another layer's cells were used directly.
gCStatus CLayerManager::TransferFilterChannels(LayerChannelRequest* request, uint32_t write) {
  if (!request) return kStatusBadParameter;
  if (request->maskFlag) return write ? kStatusOk : TransferImageChannels(&request->channel, 0, 0);
  CLayerBase* layer = layers_.GetAtChecked(request->layerIndex);
  if (!layer) {
    // An index outside the list, such as -1, means the composite, which can only be read. An index
    // inside the list that yields no layer is an error, as is a write.
    const bool valid = request->layerIndex >= 0 && request->layerIndex < layers_.Count();
    if (valid || write) return kStatusBadParameter;
    return TransferImageChannels(&request->channel, 1, 0);
  }
  if (!IsPaintTypeLayer(layer->GetType())) return kStatusBadParameter;
  // The filtered layer is read as it looked at opening and written to the buffer; its cells do not
  // change before EndFilterRun.
  if (request->layerIndex == filteredLayer_)
    return TransferImageChannels(&request->channel, 2, write);
  auto* paint = dynamic_cast<CLayer*>(layer);
  if (!paint) return kStatusBadParameter;
  const gCStatus status = paint->TransferChannels(&request->channel, write);
  if (status == 0) request->transferred = 1;
  return status;
}

// Source 0 is the selection mask, 1 the composite and 2 the run's images. With no run open it does
// nothing and returns kStatusOk.
gCStatus CLayerManager::TransferImageChannels(ChannelRequest* request, int32_t source,
                                              uint32_t write) {
  if (!filterColour_ || !filterBuffer_) return kStatusOk;
  // The plug-in describes its own buffer: walked only when the description holds together.
  if (!request || !IsValidChannelRequest(*request)) return kStatusBadParameter;
  if (write && source != 2) return kStatusBadParameter;
  filterpixels::ImageSide side;
  if (source == 0) {
    CImage16* mask = canvas_ ? canvas_->GetActiveSelectionMask() : nullptr;
    // The mask goes only into a buffer with one sample; otherwise nothing is transferred and the
    // status is still kStatusOk.
    if (!mask || request->buffer->samples != 1) return kStatusOk;
    side.mask = mask;
  } else if (source == 1) {
    side.image = canvas_ ? canvas_->GetCompositeImage() : nullptr;
    // The composite was never swapped to red-lowest order as the run's images were, so the
    // transfer has to be told.
    side.canvasOrder = true;
    if (!side.image) return kStatusOk;
  } else {
    side.image = write ? filterBuffer_ : filterColour_;
  }
  return filterpixels::TransferImage(*request, side, write);
}

gCStatus CLayerManager::FinishFilterRun(FilterLayerRequest* request) {
  if (!request) return kStatusBadParameter;
  // Cancelling needs no undo for the filtered layer, since its results went to the buffer and not
  // to the cells.
  if (request->width < 1 || request->height < 1) {
    gCProgress progress(kCancelSteps, gCString(), 0);
    (void)ForwardToEngine(kMsgRenderCanvas, FilterRunAsParam(this),
                          0);  // a notice; no answer expected
    return kStatusOk;
  }
  return EndFilterRun(request->layerIndex, request->backgroundMode, request->selectionOnlyFlag,
                      request->planarFlag);
}

// Undoes the steps of the opening in reverse on the block: planes, 24-bit packing, byte order,
// then background. Only after that are undo tiles saved and the cells written.
gCStatus CLayerManager::EndFilterRun(int32_t index, int32_t background, int32_t selectionOnly,
                                     int32_t planar) {
  CLayer* layer = FilterablePaintLayer(layers_.GetAtChecked(index));
  if (!layer || !filterBuffer_ || !filterBlock_) return kStatusOk;
  if (StrokeHoldsLayers()) return kStatusInvalidObject;
  gCProgress progress(kEndSteps + (planar ? 1u : 0u), gCString(), 0);
  const int32_t w = filterBuffer_->GetWidth();
  const int32_t h = filterBuffer_->GetHeight();
  const bool packed = filterBuffer_->GetBitsPerPixel() == 24;
  // A layer resized since the opening no longer matches the buffer; the result is not taken and
  // the cells stay as they are.
  if (w != layer->GetWidth() || h != layer->GetHeight()) return kStatusOk;
  gCStatus status = kStatusOk;
  // Must come before unpacking, because the planes are laid out for the pixel size the plug-in was
  // given.
  if (planar) {
    status = filterpixels::InterleavePlanes(filterBlock_, w, h, packed);
    if (status != 0) return status;
    Step(progress);
  }
  if (packed) filterpixels::UnpackFrom24(filterBlock_, w, h);
  Step(progress);
  auto* result = reinterpret_cast<uint32_t*>(filterBlock_);
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  // From here on the pixels are in the cells' own order, which is why paperColour_ is passed below
  // without swapping.
  for (size_t i = 0; i < count; ++i) result[i] = filterpixels::SwapRedBlue(result[i]);
  Step(progress);
  const auto engineColour = static_cast<uint32_t>(ForwardToEngine(kMsgFilterColour, 0, 0));
  {
    // Holds paged cells in while their alphas are read.
    CPaintCellNav cells(&layer->Cells(), nullptr);
    filterpixels::FinishBackground(result, w, h, background, layer->Cells(), paperColour_,
                                   engineColour);
  }
  Step(progress);

  // The cells' undo tiles go first: without them the result is not taken.
  if (canvas_) {
    // The undo record is made with the filtered layer as the current one. The old value is
    // restored before the status is tested, so a failed record does not leave the wrong layer
    // current.
    const int32_t saved = current_;
    current_ = index;
    status = canvas_->UndoBeginTileRecord(kUndoTiles);
    if (status == 0)
      status = canvas_->UndoSaveTilesInRect(layer, {0, 0, layer->GetWidth(), layer->GetHeight()});
    if (status == 0) status = canvas_->UndoFlushRecord();
    current_ = saved;
    if (status != 0) return status;
  }
  Step(progress);
  CImage16* mask = selectionOnly && canvas_ ? canvas_->GetActiveSelectionMask() : nullptr;
  status = filterpixels::WriteBack(result, w, h, layer, mask, paperColour_);
  // Comes before the status test, so a failed write ends the run too. A second call then finds no
  // buffer and returns kStatusOk.
  DropFilterImages(true);
  Step(progress);
  if (status != 0) return status;
  (void)layer->Cells().FreeEmptyTiles();
  UpdateGroups();
  (void)ForwardToEngine(kMsgPaintingModified, 0, 0);  // notices; no answer expected
  (void)ForwardToEngine(kMsgRenderCanvas, FilterRunAsParam(this), 1);
  Step(progress);
  return kStatusOk;
}
