#pragma once
#include "engine/backbone/undo/UndoRecordPeers.h"

// The journal's sticker calls answered on sticker layers: undo and redo of types 27 to 30 go
// through InsertSticker, RemoveSticker and SetStickerState and repaint the collected area once.
// Every call that is not about stickers (stencils, symmetry, adjustments) goes to the peers that
// stood before, unchanged, so installing this loses nothing. The application installs it
// (InstallHooks); it puts the earlier peers back when it goes.
class StickerUndoPeer final : public UndoRecordPeers {
 public:
  StickerUndoPeer();
  ~StickerUndoPeer() override;
  StickerUndoPeer(const StickerUndoPeer&) = delete;
  StickerUndoPeer& operator=(const StickerUndoPeer&) = delete;

  gCStatus GetStickerPlacement(CLayerBase* layer, int32_t index, uint8_t* placement) override;
  gCStatus SetStickerPlacement(CLayerBase* layer, int32_t index, const uint8_t* placement,
                               IRect* changed) override;
  gCStatus InsertSticker(CLayerBase* layer, int32_t index, const uint8_t* placement,
                         IRect* changed) override;
  gCStatus RemoveSticker(CLayerBase* layer, int32_t index, IRect* changed) override;
  gCStatus MoveSticker(CLayerBase* layer, int32_t from, int32_t to, IRect* changed) override;
  void RenderStickers(CLayerBase* layer, const IRect& area) override;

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
  gCStatus WriteSymmetryState(gCStream* stream) override {
    return before_->WriteSymmetryState(stream);
  }
  gCStatus ReadSymmetryState(gCStream* stream, int64_t size) override {
    return before_->ReadSymmetryState(stream, size);
  }
  gCStatus ApplyAdjustment(CLayerBase* layer, const uint8_t* block, IPoint size,
                           uint32_t mode) override {
    return before_->ApplyAdjustment(layer, block, size, mode);
  }
  bool IsReplayableMessage(uint32_t id) override { return before_->IsReplayableMessage(id); }
  gCStatus ReplayMessage(uint32_t id, const uint8_t* block, uint32_t length) override {
    return before_->ReplayMessage(id, block, length);
  }

 private:
  UndoRecordPeers* before_;
};
