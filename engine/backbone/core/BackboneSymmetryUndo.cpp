/*
 * Puts the engine's symmetry settings under undo. While the object lives it is both the undo
 * record peer and the symmetry recorder: recording goes to the engine's journal, reading and
 * writing to its current symmetry member.
 */
#include "engine/backbone/detail/BackboneSymmetryUndo.h"

#include "engine/backbone/core/CDWXBackbone.h"

BackboneSymmetryUndo::BackboneSymmetryUndo(CDWXBackbone* engine)
    : engine_(engine), before_(GetUndoRecordPeers()), recorderBefore_(GetSymmetryUndoRecorder()) {
  SetUndoRecordPeers(this);
  SetSymmetryUndoRecorder(this);
}

BackboneSymmetryUndo::~BackboneSymmetryUndo() {
  // A slot that another object has taken since is left alone.
  if (GetUndoRecordPeers() == this) SetUndoRecordPeers(before_);
  if (GetSymmetryUndoRecorder() == this) SetSymmetryUndoRecorder(recorderBefore_);
}

gCStatus BackboneSymmetryUndo::RecordSymmetryState() {
  return engine_->GetJournal().RecordSymmetryState();
}

// The nested form, as the painting file keeps it.
gCStatus BackboneSymmetryUndo::WriteSymmetryState(gCStream* stream) {
  return engine_->GetSymmetry().WriteState(stream, 1);
}

gCStatus BackboneSymmetryUndo::ReadSymmetryState(gCStream* stream, int64_t size) {
  return engine_->GetSymmetry().ReadState(stream, size);
}
