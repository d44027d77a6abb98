#pragma once
#include "engine/backbone/undo/UndoRecordPeers.h"

class CKV3FrisketManager;

// The journal's stencil calls answered by the stencil manager: undo and redo of records 19 to 22
// read a stencil's records back over it, make a removed one again with its id, remove an added
// one, and rebuild the maps over what changed. Every call that is not about stencils (stickers,
// symmetry, adjustments) goes to the peers that stood before, unchanged, so installing this
// loses nothing. The application installs one at start-up (InstallHooks), before the stencil
// manager exists, and the manager made later answers through it (SetManager); without one the
// stencil calls find no stencils. It puts the earlier peers back when it goes.
class StencilUndoPeer final : public UndoRecordPeers {
 public:
  explicit StencilUndoPeer(CKV3FrisketManager* manager = nullptr);
  ~StencilUndoPeer() override;
  StencilUndoPeer(const StencilUndoPeer&) = delete;
  StencilUndoPeer& operator=(const StencilUndoPeer&) = delete;

  void SetManager(CKV3FrisketManager* manager) { manager_ = manager; }
  CKV3FrisketManager* GetManager() const { return manager_; }

  int32_t GetStencilCount() override;
  uint32_t GetStencilId(int32_t index) override;
  gCStatus WriteStencil(uint32_t id, gCStream* stream, uint32_t flag) override;
  gCStatus ReadStencil(uint32_t id, gCStream* stream, int64_t size) override;
  gCStatus CreateStencil(gCStream* stream, int64_t size, uint32_t id) override;
  gCStatus CreateStencilFromValue(uint32_t value, uint32_t id) override;
  gCStatus RemoveStencil(uint32_t id) override;
  void StencilsChanged() override;

  gCStatus GetStickerPlacement(CLayerBase* layer, int32_t index, uint8_t* placement) override {
    return before_->GetStickerPlacement(layer, index, placement);
  }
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
  CKV3FrisketManager* manager_;
  UndoRecordPeers* before_;
};

// The program's one stencil peer, installed in the chain on the first call.
StencilUndoPeer& InstallStencilUndoPeer();
