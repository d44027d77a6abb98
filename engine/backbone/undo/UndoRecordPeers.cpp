/*
 * Gives the journal a host it can call at any time, even before start-up installs a real one. The
 * default host keeps no state and owns nothing: it answers reads and edits with
 * kStatusBadParameter, reports no stencils and does nothing when asked to render. One file-level
 * pointer names the current host; the setter replaces it, falling back to the default on null, and
 * the getter hands it out, so callers need no null check.
 */
#include "engine/backbone/undo/UndoRecordPeers.h"

namespace {

class CNoRecordPeers final : public UndoRecordPeers {
 public:
  gCStatus GetStickerPlacement(CLayerBase*, int32_t, uint8_t*) override {
    return kStatusBadParameter;
  }
  gCStatus SetStickerPlacement(CLayerBase*, int32_t, const uint8_t*, IRect*) override {
    return kStatusBadParameter;
  }
  gCStatus InsertSticker(CLayerBase*, int32_t, const uint8_t*, IRect*) override {
    return kStatusBadParameter;
  }
  gCStatus RemoveSticker(CLayerBase*, int32_t, IRect*) override { return kStatusBadParameter; }
  gCStatus MoveSticker(CLayerBase*, int32_t, int32_t, IRect*) override {
    return kStatusBadParameter;
  }
  void RenderStickers(CLayerBase*, const IRect&) override {}
  // Zero keeps loops over the stencils from running, so a record of all stencils holds a count of
  // 0 and no chunks.
  int32_t GetStencilCount() override { return 0; }
  uint32_t GetStencilId(int32_t) override { return 0; }
  gCStatus WriteStencil(uint32_t, gCStream*, uint32_t) override { return kStatusBadParameter; }
  gCStatus ReadStencil(uint32_t, gCStream*, int64_t) override { return kStatusBadParameter; }
  gCStatus CreateStencil(gCStream*, int64_t, uint32_t) override { return kStatusBadParameter; }
  gCStatus CreateStencilFromValue(uint32_t, uint32_t) override { return kStatusBadParameter; }
  gCStatus RemoveStencil(uint32_t) override { return kStatusBadParameter; }
  void StencilsChanged() override {}
  gCStatus WriteSymmetryState(gCStream*) override { return kStatusBadParameter; }
  gCStatus ReadSymmetryState(gCStream*, int64_t) override { return kStatusBadParameter; }
  gCStatus ApplyAdjustment(CLayerBase*, const uint8_t*, IPoint, uint32_t) override {
    return kStatusBadParameter;
  }
  bool IsReplayableMessage(uint32_t) override { return false; }
  gCStatus ReplayMessage(uint32_t, const uint8_t*, uint32_t) override {
    return kStatusBadParameter;
  }
};

CNoRecordPeers gNoPeers;
// Not owned: a host installed here must stay alive until another one, or null, replaces it.
UndoRecordPeers* gPeers = &gNoPeers;

}  // namespace

void SetUndoRecordPeers(UndoRecordPeers* peers) { gPeers = peers ? peers : &gNoPeers; }
UndoRecordPeers* GetUndoRecordPeers() { return gPeers; }
