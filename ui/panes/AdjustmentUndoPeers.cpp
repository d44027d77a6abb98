/*
 * Lets the undo journal replay adjustments by placing AdjustmentUndoPeers in front of the record
 * peers that were installed before it. It handles the three apply messages itself and passes other
 * calls on to those peers. A replayed block is decoded by ReadAdjustmentRecord and handed to the
 * target; CanvasAdjustmentTarget then finds the canvas, renders the images the record needs and
 * changes the layer. InstallAdjustmentUndoPeers builds this chain once, with EngineCanvas as the
 * source of the canvas.
 */
#include "ui/panes/AdjustmentUndoPeers.h"

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "framework/core/gCCmdTarget.h"

gCStatus PrepareAdjustmentImages(CCanvas* canvas, int32_t layerIndex, CImage* render,
                                 CImage* scratch) {
  if (canvas == nullptr || render == nullptr || scratch == nullptr) return kStatusBadParameter;
  const int32_t w = canvas->GetWidth(), h = canvas->GetHeight();
  // The render must match the canvas size exactly, so a larger image left from another canvas is
  // created anew. An image that fits is used again without a new allocation.
  if (render->GetWidth() != w || render->GetHeight() != h || render->GetPixels() == nullptr) {
    if (render->Create(w, h) != kStatusOk || render->GetPixels() == nullptr) return kStatusNoMemory;
  }
  // The scratch image only has to be large enough: one of 2000 x 2000 stays in use for a canvas of
  // 1000 x 800.
  if (scratch->GetWidth() < w || scratch->GetHeight() < h || scratch->GetPixels() == nullptr) {
    if (scratch->Create(w, h) != kStatusOk || scratch->GetPixels() == nullptr) {
      return kStatusNoMemory;
    }
  }
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (renderer == nullptr) return kStatusBadParameter;
  // The dirty rows are reset before the render and after the allocations, so running out of memory
  // leaves them as they were.
  canvas->ResetDirtyRows();
  return renderer->RenderTiles(render, canvas, 1, 0, layerIndex, nullptr, 0);
}

gCStatus CanvasAdjustmentTarget::ApplyRecord(const AdjustmentRecord& record) {
  // The canvas is asked for on every call and not kept, since a replay can come long after this
  // target was made.
  CCanvas* canvas = canvas_ != nullptr ? canvas_() : nullptr;
  if (canvas == nullptr) return kStatusBadParameter;
  AdjustmentImages images;
  // Blur and flattened colour get a fresh render of the canvas; for other records `images` stays
  // at its defaults and the cost of the render is saved.
  const bool needsRender =
      record.kind == kAdjustKindBlur || (record.kind == kAdjustKindColour && record.colour.flatten);
  if (needsRender) {
    const gCStatus status = PrepareAdjustmentImages(canvas, record.layerIndex, &render_, &scratch_);
    if (status != kStatusOk) return status;
    images = {&render_, &scratch_};
  }
  return ApplyAdjustmentToLayer(canvas, record, &area_, images);
}

AdjustmentUndoPeers::AdjustmentUndoPeers(AdjustmentReplayTarget* target)
    : target_(target), before_(GetUndoRecordPeers()) {
  SetUndoRecordPeers(this);
}

AdjustmentUndoPeers::~AdjustmentUndoPeers() {
  // The earlier peers return only while this object is still the installed one, so peers installed
  // later are not displaced.
  if (GetUndoRecordPeers() == this) SetUndoRecordPeers(before_);
}

// Sticker, stencil and symmetry calls pass through unchanged; their status and changed area are
// those of the earlier peers.
gCStatus AdjustmentUndoPeers::GetStickerPlacement(CLayerBase* layer, int32_t index,
                                                  uint8_t* placement) {
  return before_->GetStickerPlacement(layer, index, placement);
}
gCStatus AdjustmentUndoPeers::SetStickerPlacement(CLayerBase* layer, int32_t index,
                                                  const uint8_t* placement, IRect* changed) {
  return before_->SetStickerPlacement(layer, index, placement, changed);
}
gCStatus AdjustmentUndoPeers::InsertSticker(CLayerBase* layer, int32_t index,
                                            const uint8_t* placement, IRect* changed) {
  return before_->InsertSticker(layer, index, placement, changed);
}
gCStatus AdjustmentUndoPeers::RemoveSticker(CLayerBase* layer, int32_t index, IRect* changed) {
  return before_->RemoveSticker(layer, index, changed);
}
gCStatus AdjustmentUndoPeers::MoveSticker(CLayerBase* layer, int32_t from, int32_t to,
                                          IRect* changed) {
  return before_->MoveSticker(layer, from, to, changed);
}
void AdjustmentUndoPeers::RenderStickers(CLayerBase* layer, const IRect& area) {
  before_->RenderStickers(layer, area);
}
int32_t AdjustmentUndoPeers::GetStencilCount() { return before_->GetStencilCount(); }
uint32_t AdjustmentUndoPeers::GetStencilId(int32_t index) { return before_->GetStencilId(index); }
gCStatus AdjustmentUndoPeers::WriteStencil(uint32_t id, gCStream* stream, uint32_t flag) {
  return before_->WriteStencil(id, stream, flag);
}
gCStatus AdjustmentUndoPeers::ReadStencil(uint32_t id, gCStream* stream, int64_t size) {
  return before_->ReadStencil(id, stream, size);
}
gCStatus AdjustmentUndoPeers::CreateStencil(gCStream* stream, int64_t size, uint32_t id) {
  return before_->CreateStencil(stream, size, id);
}
gCStatus AdjustmentUndoPeers::CreateStencilFromValue(uint32_t value, uint32_t id) {
  return before_->CreateStencilFromValue(value, id);
}
gCStatus AdjustmentUndoPeers::RemoveStencil(uint32_t id) { return before_->RemoveStencil(id); }
void AdjustmentUndoPeers::StencilsChanged() { before_->StencilsChanged(); }
gCStatus AdjustmentUndoPeers::WriteSymmetryState(gCStream* stream) {
  return before_->WriteSymmetryState(stream);
}
gCStatus AdjustmentUndoPeers::ReadSymmetryState(gCStream* stream, int64_t size) {
  return before_->ReadSymmetryState(stream, size);
}

// The 84-byte blocks are the layer transforms' records, whose owner stands before.
gCStatus AdjustmentUndoPeers::ApplyAdjustment(CLayerBase* layer, const uint8_t* block, IPoint size,
                                              uint32_t mode) {
  return before_->ApplyAdjustment(layer, block, size, mode);
}

bool AdjustmentUndoPeers::IsReplayableMessage(uint32_t id) {
  // These ids must stay the same as those ReplayMessage handles. A message answered here but
  // missing there would go to the earlier peers, which may not know it.
  return id == kMsgApplyColourAdjust || id == kMsgApplyBlur || id == kMsgApplyNoise ||
         before_->IsReplayableMessage(id);
}

gCStatus AdjustmentUndoPeers::ReplayMessage(uint32_t id, const uint8_t* block, uint32_t length) {
  if (id != kMsgApplyColourAdjust && id != kMsgApplyBlur && id != kMsgApplyNoise) {
    return before_->ReplayMessage(id, block, length);
  }
  // Without a target only the adjustment messages fail; forwarded ones do not need it.
  if (target_ == nullptr) return kStatusBadParameter;
  AdjustmentRecord record;
  // A noise block that carries its seed replays with that seed, and the target's seed serves only
  // blocks without one.
  const gCStatus status = ReadAdjustmentRecord(id, block, length, target_->DialogSeed(), &record);
  if (status != kStatusOk) return status;
  return target_->ApplyRecord(record);
}

CCanvas* EngineCanvas() {
  static gCCmdTarget asker;
  // The engine fills this in through the address passed as the parameter. If nothing answers, it
  // stays null and ApplyRecord returns kStatusBadParameter.
  CCanvas* canvas = nullptr;
  (void)asker.ForwardToEngine(kMsgGetCanvas, 0, reinterpret_cast<uintptr_t>(&canvas));
  return canvas;
}

void InstallAdjustmentUndoPeers() {
  // Kept for the whole run: the journal may replay until the last step is gone.
  static CanvasAdjustmentTarget target(&EngineCanvas);
  // The static is initialised on the first call only, so calling again does not put a second set
  // of peers in the chain. The object is never deleted, so its destructor does not run at exit.
  static AdjustmentUndoPeers* peers = new AdjustmentUndoPeers(&target);
  (void)peers;
}
