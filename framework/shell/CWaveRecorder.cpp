/*
 * Fills in the two open size fields of a WAV header when recording stops, then returns the stream
 * to where it was.
 */
#include "framework/shell/CWaveRecorder.h"

#include "framework/core/gCStream.h"

CWaveRecorder::CWaveRecorder(gCStream* target, uint64_t riffSizePosition, uint64_t dataSizePosition)
    : target_(target), riffSizePosition_(riffSizePosition), dataSizePosition_(dataSizePosition) {}

gCStatus CWaveRecorder::Stop() {
  stopped_ = 1;
  if (target_ == nullptr) return kStatusOk;
  uint64_t position = 0;
  gCStatus status = target_->GetPosition(&position);
  if (status != 0) return status;
  if ((status = target_->Seek(riffSizePosition_)) == 0 &&
      (status = target_->WriteUInt32(recorded_ + 40)) == 0 &&
      (status = target_->Seek(dataSizePosition_)) == 0) {
    status = target_->WriteUInt32(recorded_);
  }
  // Also done after a failed write; that earlier failure is then reported rather than this seek's
  // code.
  const gCStatus back = target_->Seek(position);
  return status != 0 ? status : back;
}
