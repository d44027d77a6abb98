/*
 * Answers the undo journal's stencil calls by passing them to the manager held in manager_.
 * Without a manager the count and ids are 0, the calls that return a status give
 * kStatusBadParameter, and StencilsChanged does nothing, so the peer can stand installed before a
 * manager is set.
 */
#include "content/stencils/StencilUndoPeer.h"

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"
#include "framework/core/gCStream.h"

StencilUndoPeer::StencilUndoPeer(CKV3FrisketManager* manager)
    : manager_(manager), before_(GetUndoRecordPeers()) {
  // before_ is read in the initialiser list, ahead of this call; read afterwards it would be this
  // object, and the forwarded calls would recurse without end.
  SetUndoRecordPeers(this);
}

StencilUndoPeer::~StencilUndoPeer() {
  // If other peers have been installed since, they stay in place.
  if (GetUndoRecordPeers() == this) SetUndoRecordPeers(before_);
}

int32_t StencilUndoPeer::GetStencilCount() { return manager_ ? manager_->GetFrisketCount() : 0; }

uint32_t StencilUndoPeer::GetStencilId(int32_t index) {
  CFrisketWidget* stencil = manager_ ? manager_->GetFrisketAt(index) : nullptr;
  return stencil ? stencil->GetId() : 0;
}

gCStatus StencilUndoPeer::WriteStencil(uint32_t id, gCStream* stream, uint32_t flag) {
  CFrisketWidget* stencil = manager_ ? manager_->GetFrisket(id) : nullptr;
  if (!stencil || !stream) return kStatusBadParameter;
  return stencil->Write(*stream, flag);
}

gCStatus StencilUndoPeer::ReadStencil(uint32_t id, gCStream* stream, int64_t size) {
  if (!manager_) return kStatusBadParameter;
  return manager_->RestoreFrisketState(id, stream, size);
}

gCStatus StencilUndoPeer::CreateStencil(gCStream* stream, int64_t size, uint32_t id) {
  if (!manager_) return kStatusBadParameter;
  return manager_->RecreateFrisket(stream, size, id);
}

gCStatus StencilUndoPeer::CreateStencilFromValue(uint32_t value, uint32_t id) {
  if (!manager_) return kStatusBadParameter;
  return manager_->RecreateFrisketFromLayer(value, id);
}

gCStatus StencilUndoPeer::RemoveStencil(uint32_t id) {
  if (!manager_) return kStatusBadParameter;
  return manager_->RemoveFrisketById(id);
}

void StencilUndoPeer::StencilsChanged() {
  if (manager_) manager_->UpdateCanvasView();
}

StencilUndoPeer& InstallStencilUndoPeer() {
  static StencilUndoPeer peer;
  return peer;
}
