/*
 * Joins two roles in one object: it records symmetry changes for undo, and it answers the
 * journal's requests about records whose contents the journal does not interpret. The three
 * symmetry methods are implemented by this class. The sticker, stencil, adjustment and message
 * calls go straight to the peers held in before_, with arguments and status unchanged. That
 * pointer therefore has to be valid before the first such call arrives.
 */
#pragma once
#include <memory>

#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/backbone/undo/UndoRecordPeers.h"

class CDWXBackbone;

// While it lives, a change of the symmetry settings is a step in the engine's journal, and
// undoing it gives the settings back to the engine's symmetry member. The other owners of the
// journal's opaque records (stickers, stencils, adjustments) keep the peers that stood before.
class BackboneSymmetryUndo final : public SymmetryUndoRecorder, public UndoRecordPeers {
 public:
  explicit BackboneSymmetryUndo(CDWXBackbone* engine);
  ~BackboneSymmetryUndo() override;

  gCStatus RecordSymmetryState() override;
  // This and ReadSymmetryState must agree on the byte layout, since undo reads back what was
  // written here; a change to one needs the same change in the other.
  gCStatus WriteSymmetryState(gCStream* stream) override;
  gCStatus ReadSymmetryState(gCStream* stream, int64_t size) override;

  gCStatus GetStickerPlacement(CLayerBase* layer, int32_t index, uint8_t* placement) override {
    return before_->GetStickerPlacement(layer, index, placement);
  }
  // The changed pointer is handed on untested, so whether it may be null is up to the peers behind
  // before_.
  gCStatus SetStickerPlacement(CLayerBase* layer, int32_t index, const uint8_t* placement,
                               IRect* changed) override {
    return before_->SetStickerPlacement(layer, index, placement, changed);
  }
  gCStatus InsertSticker(CLayerBase* layer, int32_t index, const uint8_t* placement,
                         IRect* changed) override {
    return before_->InsertSticker(layer, index, placement, changed);
  }
  gCStatus RemoveSticker(CLayerBase* layer, int32_t index, IRect* changed) override {
    return before_->RemoveSticker(layer, index, changed);
  }
  gCStatus MoveSticker(CLayerBase* layer, int32_t from, int32_t to, IRect* changed) override {
    return before_->MoveSticker(layer, from, to, changed);
  }
  void RenderStickers(CLayerBase* layer, const IRect& area) override {
    before_->RenderStickers(layer, area);
  }
  // Stencils are listed by index but written, read and removed by id. Both go to the same peers,
  // so an id obtained here means the same stencil there.
  int32_t GetStencilCount() override { return before_->GetStencilCount(); }
  uint32_t GetStencilId(int32_t index) override { return before_->GetStencilId(index); }
  gCStatus WriteStencil(uint32_t id, gCStream* stream, uint32_t flag) override {
    return before_->WriteStencil(id, stream, flag);
  }
  gCStatus ReadStencil(uint32_t id, gCStream* stream, int64_t size) override {
    return before_->ReadStencil(id, stream, size);
  }
  gCStatus CreateStencil(gCStream* stream, int64_t size, uint32_t id) override {
    return before_->CreateStencil(stream, size, id);
  }
  gCStatus CreateStencilFromValue(uint32_t value, uint32_t id) override {
    return before_->CreateStencilFromValue(value, id);
  }
  gCStatus RemoveStencil(uint32_t id) override { return before_->RemoveStencil(id); }
  void StencilsChanged() override { before_->StencilsChanged(); }
  gCStatus ApplyAdjustment(CLayerBase* layer, const uint8_t* block, IPoint size,
                           uint32_t mode) override {
    return before_->ApplyAdjustment(layer, block, size, mode);
  }
  // The test and the replay ask the same peers, so a message accepted here is replayed by whoever
  // accepted it.
  bool IsReplayableMessage(uint32_t id) override { return before_->IsReplayableMessage(id); }
  gCStatus ReplayMessage(uint32_t id, const uint8_t* block, uint32_t length) override {
    return before_->ReplayMessage(id, block, length);
  }

 private:
  CDWXBackbone* engine_;
  // Dereferenced without a null test by every forwarding method above, so it must be non-null and
  // outlive those calls.
  UndoRecordPeers* before_;
  // Kept apart from before_ because the recorder and the peers are separate interfaces, which
  // different objects may have been serving.
  SymmetryUndoRecorder* recorderBefore_;
};
