// The adjustment dialogs' application of their settings: the work area, the undo step and the
// apply message of OK and of a played-back line, the change of the layer the message makes,
// the preview through the stand-in layer, and the cancel's re-render.
#include <algorithm>

#include "engine/backbone/core/EngineMembers.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/shell/gCProgress.h"
#include "ui/panes/AdjustBlur.h"
#include "ui/panes/AdjustmentUndoPeers.h"
#include "ui/panes/CAdjustmentDlgBase.h"

using namespace adjust_ids;

namespace {

// Intersects two rectangles whose right and bottom edges are exclusive. Rectangles that do not
// meet give an inverted result instead of a zeroed one: lefts 0 and 20 with rights 10 and 30 yield
// left 20, right 10. Pass the result through EmptyDialogArea before using it.
IRect ClipDialogArea(const IRect& a, const IRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
bool EmptyDialogArea(const IRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Builds the value byte by byte, lowest byte first, so the block needs no alignment and the
// machine's byte order does not matter: bytes 01 02 00 00 give 0x0201, which is 513.
uint32_t DialogU32(const uint8_t* at) {
  return uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) |
         (uint32_t{at[3]} << 24);
}

// The size of the record this program's dialogs send with each apply message: the message
// carries no length, so the reader takes the sender's own.
uint32_t SentRecordSize(uint32_t kind) {
  switch (kind) {
    case kAdjustKindBlur:
      return kBlurRecordSize;
    case kAdjustKindColour:
      return kColourRecordSize;
    default:
      return kNoiseSeededRecordSize;
  }
}

}  // namespace

gCStatus CAdjustmentDlgBase::PrepareWorkArea() {
  // The copies must go here: EnsureLayerRender reuses a render on matching size alone, so one left
  // from another layer of the same canvas would be taken for this layer's. The background preview
  // is stopped before they are released.
  background_.Stop();
  layerRender_.reset();
  previewLayer_.reset();
  CCanvas* canvas = Canvas();
  if (canvas == nullptr) return 0;
  const gCStatus status = area_.Prepare(canvas, layerIndex_, false);
  if (status != 0) return status;
  return RefreshThumbnail(0);
}

gCStatus CAdjustmentDlgBase::EnsureLayerRender(CCanvas* canvas) {
  if (layerRender_ && layerRender_->GetWidth() == canvas->GetWidth() &&
      layerRender_->GetHeight() == canvas->GetHeight()) {
    return 0;
  }
  // Built in a local and moved into the member only after the render succeeded, so a half-made
  // image can never pass the size test above on a later call.
  auto render = std::make_unique<CImage>();
  if (render->Create(canvas->GetWidth(), canvas->GetHeight()) != 0 ||
      render->GetPixels() == nullptr) {
    return kStatusNoMemory;
  }
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (renderer == nullptr) return kStatusBadParameter;
  const gCProgress progress(100, gCString(), 0);
  canvas->ResetDirtyRows();
  // Passing layerIndex_ limits the render to this one layer; the display renders further down pass
  // kRenderAllLayers in the same place.
  const gCStatus status =
      renderer->RenderTiles(render.get(), canvas, 1, 0, layerIndex_, nullptr, 0);
  if (status != 0) return status;
  layerRender_ = std::move(render);
  return 0;
}

void CAdjustmentDlgBase::InvalidateWholeView(CCanvas* canvas) {
  CImage* display = canvas->GetDisplayImage();
  if (display == nullptr) return;
  IRect view;
  ScalePoint({0, 0, display->GetWidth(), display->GetHeight()}, &view, canvas->GetZoom());
  canvas->GetUpdater().InvalidateCanvasRect(view, 1);
}

gCStatus CAdjustmentDlgBase::RecordUndo(int32_t layerIndex, uint32_t message, const uint8_t* record,
                                        uint32_t size) {
  CCanvas* canvas = Canvas();
  CLayer* layer = AdjustablePaintLayer(canvas, layerIndex);
  // Returns success without recording anything when there is no adjustable layer. Commit therefore
  // makes its own layer check before it calls this.
  if (layer == nullptr) return 0;
  (void)ForwardToEngine(kMsgPaintingModified, 0, 0);
  // A journal that cannot record must stop the change: the step would be missing.
  return GetUndoJournal()->RecordLayerAdjustment(layerIndex, layer, message, record, size);
}

// The undo step is recorded first, then the message is sent through the engine and comes back to
// HandleMessage, which runs HandleApply and ApplyToLayer. The outcome returns through lastApply_,
// not through the result of the send. A failure at any stage leaves the layer without an undo step
// for this change.
gCStatus CAdjustmentDlgBase::Commit() {
  CCanvas* canvas = Canvas();
  if (canvas == nullptr) return 0;
  record_.layerIndex = layerIndex_;
  CLayer* layer = AdjustablePaintLayer(canvas, layerIndex_);
  if (layer == nullptr) return kStatusBadParameter;
  if (layer->GetPaintLocked() != 0 || layer->GetLockAll() != 0) {
    (void)ForwardToUI(AdjustmentRefusalMessage(AdjustmentOpening::kLocked), 0, 0);
    return kStatusAdjustLocked;
  }
  // This buffer lives on the stack and the message carries only its address, so the apply has to
  // finish inside the ForwardToEngine call.
  uint8_t bytes[kAdjustmentRecordMax] = {};
  const uint32_t size = WriteAdjustmentRecord(record_, bytes);
  const uint32_t message = ApplyMessageOfKind(record_.kind);
  gCStatus status = RecordUndo(layerIndex_, message, bytes, size);
  if (status != 0) return status;
  // Both fields must be set before the send, because HandleMessage runs within it and stores its
  // status only while awaitingApply_ is true.
  awaitingApply_ = true;
  lastApply_ = kStatusFailure;  // stays when nobody applied the message
  (void)ForwardToEngine(message, reinterpret_cast<uint64_t>(this),
                        reinterpret_cast<uint64_t>(bytes));
  // HandleMessage has already cleared this if it applied the message. Clearing it again covers the
  // case where nobody did, so that a later message cannot overwrite lastApply_.
  awaitingApply_ = false;
  status = lastApply_;
  // The layer kept its cells (the change is made in a copy): the step must go with it.
  if (status != 0) (void)GetUndoJournal()->RewindLastRecord();
  return status;
}

gCStatus CAdjustmentDlgBase::HandleApply(uint64_t b) {
  AdjustmentRecord record;
  const auto* block = reinterpret_cast<const uint8_t*>(b);
  // The block does not say which kind it holds, so the kind comes from this dialog's own record.
  // The dialog's seed is handed over as the fallback for noise settings.
  gCStatus status = ReadAdjustmentRecord(ApplyMessageOfKind(record_.kind), block,
                                         SentRecordSize(record_.kind), record_.noise.seed, &record);
  if (status != 0) return status;
  const uint32_t dialogSeed = record_.noise.seed;
  // The whole record is replaced on the next line, so the dialog's colourizeHue is carried over
  // first; otherwise the value in the dialog would be lost.
  record.colour.colourizeHue = record_.colour.colourizeHue;
  record_ = record;
  layerIndex_ = record.layerIndex;
  status = ApplyToLayer();
  // The dialog's own seed stays what its opening drew.
  const AdjustmentRecord applied = record_;
  // Restored before the status is tested, so a failed apply keeps the dialog's seed as well. The
  // script line is written from the copy taken above, which still holds the seed that was really
  // used.
  record_.noise.seed = dialogSeed;
  if (status != 0) return status;
  if (EngineScriptManager* script = GetAdjustmentScriptManager())
    WriteAdjustmentLine(*script, applied);
  return 0;
}

// Plays back one script line. The header holds the layer index in bytes 0 to 3 and the kind in
// bytes 4 to 7; a line of another kind returns 0 and changes nothing here.
gCStatus CAdjustmentDlgBase::HandleLine(uint64_t a, uint64_t b) {
  const auto* header = reinterpret_cast<const uint8_t*>(a);
  if (DialogU32(header + 4) != record_.kind) return 0;
  EngineScriptManager* script = GetAdjustmentScriptManager();
  if (script == nullptr) return kStatusReadWrite;
  const auto layerIndex = static_cast<int32_t>(DialogU32(header));
  AdjustmentRecord record;
  const gCStatus status = ReadAdjustmentLine(*script, *reinterpret_cast<const gCString*>(b),
                                             record_.kind, layerIndex, record_.noise.seed, &record);
  if (status != 0) return status;
  // Set before PrepareWorkArea, which builds the work area and the thumbnail for layerIndex_.
  layerIndex_ = layerIndex;
  record_.layerIndex = layerIndex;
  if (const gCStatus prepared = PrepareWorkArea(); prepared != 0) return prepared;
  // Must come before the record is replaced: colourizeHue is taken from the settings as this reset
  // leaves them, and all other settings then come from the line.
  ResetForLine();
  const uint32_t dialogSeed = record_.noise.seed;
  record.colour.colourizeHue = record_.colour.colourizeHue;
  record_ = record;
  const gCStatus committed = Commit();
  // HandleApply restores the seed it found in record_, which during this Commit is the line's.
  // Only this assignment brings back the dialog's own seed, whether or not the commit succeeded.
  record_.noise.seed = dialogSeed;
  return committed;
}

gCStatus CAdjustmentDlgBase::ApplyToLayer() {
  CCanvas* canvas = Canvas();
  if (canvas == nullptr) return 0;
  // A large layer takes a while: the progress pane shows that the program works.
  const gCProgress progress(100, gCString(), 0);
  canvas->ResetDirtyRows();
  background_.Stop();
  AdjustmentImages images;
  if (NeedsLayerRender()) {
    if (const gCStatus status = EnsureLayerRender(canvas); status != 0) return status;
    images.render = layerRender_.get();
    // The display image is rendered again afterwards: its pixels serve as the blur's scratch.
    CImage* display = canvas->GetDisplayImage();
    // The display is borrowed only when it covers the canvas in both directions and has pixels. A
    // 500 by 400 display under a 1000 by 800 canvas fails the test, and a separate image of canvas
    // size is made.
    if (display != nullptr && display->GetWidth() >= canvas->GetWidth() &&
        display->GetHeight() >= canvas->GetHeight() && display->GetPixels() != nullptr) {
      images.scratch = display;
    } else {
      scratch_ = std::make_unique<CImage>();
      if (scratch_->Create(canvas->GetWidth(), canvas->GetHeight()) != 0) return kStatusNoMemory;
      images.scratch = scratch_.get();
    }
  }
  // The preview copy was taken from the layer before this change. Dropping it makes the next
  // preview copy the layer afresh.
  previewLayer_.reset();
  const gCStatus status = ApplyAdjustmentToLayer(canvas, record_, &area_, images);
  if (status != 0) {
    // The layer kept its cells, but the blur may have used the display as scratch.
    if (images.scratch == canvas->GetDisplayImage()) (void)CancelPreview();
    return status;
  }
  (void)ForwardToEngine(kMsgCanvasRenderAll, reinterpret_cast<uint64_t>(this), 1);
  InvalidateWholeView(canvas);
  return 0;
}

gCStatus CAdjustmentDlgBase::ApplyToTiles(CLayer* destination, CLayer* source, const IRect& rect,
                                          uint32_t preview) {
  AdjustmentImages images{layerRender_.get(), nullptr};
  if (record_.kind == kAdjustKindBlur) {
    // The blur works in a square whose side follows from the tile and the radius. The image is
    // remade whenever the side differs, even if the old one is larger, and the old one is replaced
    // only once the new one exists.
    const int32_t side = BlurScratchSide(rect, record_.radius);
    if (!scratch_ || scratch_->GetWidth() != side || scratch_->GetHeight() != side) {
      auto scratch = std::make_unique<CImage>();
      if (scratch->Create(side, side) != 0 || scratch->GetPixels() == nullptr)
        return kStatusNoMemory;
      scratch_ = std::move(scratch);
    }
    images.scratch = scratch_.get();
  }
  return ApplyRecordToCells(record_, &destination->Cells(), source, rect, images, preview);
}

gCStatus CAdjustmentDlgBase::ApplyInRect(const IRect& rect, uint32_t preview) {
  CCanvas* canvas = Canvas();
  CLayer* layer = AdjustablePaintLayer(canvas, layerIndex_);
  if (layer == nullptr) return 0;
  // Grows the area by one pixel on each side, then clips it to the work area: {10, 10, 20, 20}
  // becomes {9, 9, 21, 21}, and a work area of {0, 0, 15, 15} cuts that to {9, 9, 15, 15}.
  const IRect r =
      ClipDialogArea({rect.left - 1, rect.top - 1, rect.right + 1, rect.bottom + 1}, area_.Rect());
  if (EmptyDialogArea(r)) return 0;
  if (NeedsLayerRender())
    if (const gCStatus status = EnsureLayerRender(canvas); status != 0) return status;
  // Without preview the rectangle only decides whether anything happens; the adjustment then runs
  // over the whole layer.
  if (preview == 0) return ApplyToLayer();
  if (!previewLayer_) {
    auto copy = std::make_unique<CLayer>();
    gCStatus status = copy->SetSize(layer->GetWidth(), layer->GetHeight());
    if (status == 0) status = copy->CopyFrom(layer);
    if (status != 0) return status;
    previewLayer_ = std::move(copy);
  }
  gCArray<CLayerBase*>& list = canvas->GetLayerManager().GetLayerArray();
  // The copy stands in for the real layer so that the renderer draws the adjusted cells. From here
  // to the line that puts the layer back there must be no early return, or the list would keep
  // pointing at the copy; failures travel in status instead.
  list[layerIndex_] = previewLayer_.get();
  gCStatus status = ApplyToTiles(previewLayer_.get(), layer, r, 1);
  if (status == 0) status = area_.RestoreUnselected(canvas, &previewLayer_->Cells(), r);
  CImage* display = canvas->GetDisplayImage();
  if (status == 0 && display != nullptr) {
    canvas->ResetDirtyRows();
    const IRect shown = ClipDialogArea(r, {0, 0, display->GetWidth(), display->GetHeight()});
    if (!EmptyDialogArea(shown)) {
      canvas->MarkDirtyRect(shown);
      // The column range takes the last column itself, while the rectangle's right edge is
      // exclusive: 9 to 21 is passed as 9 and 20.
      canvas->ExtendDirtyColumnRange(shown.left, shown.right - 1);
      if (CanvasRenderer* renderer = GetCanvasRenderer())
        status = renderer->RenderTiles(display, canvas, 0, 0, kRenderAllLayers, nullptr, 0);
    }
  }
  list[layerIndex_] = layer;
  (void)previewLayer_->Clear();
  return status;
}

// Needs no saved pixels: the layer list holds the real layer again after each preview, so
// rendering all layers into the display is enough to remove the previewed change.
gCStatus CAdjustmentDlgBase::CancelPreview() {
  CCanvas* canvas = Canvas();
  CImage* display = canvas != nullptr ? canvas->GetDisplayImage() : nullptr;
  if (display == nullptr) return 0;
  const gCProgress progress(100, gCString(), 0);
  canvas->ResetDirtyRows();
  if (CanvasRenderer* renderer = GetCanvasRenderer()) {
    const gCStatus status =
        renderer->RenderTiles(display, canvas, 1, 0, kRenderAllLayers, nullptr, 0);
    if (status != 0) return status;
  }
  InvalidateWholeView(canvas);
  return 0;
}
