/*
 * Plays a script's sounds on two voices, one streamed from a file the manager keeps open and one
 * loaded from memory; audioStopped_ is cleared only after a play has started and tells StopAudio
 * whether to stop the voices.
 */
#include "script/recording/CScriptAnnotationManager.h"

#include "framework/core/gCFPath.h"

gCStatus CScriptAnnotationManager::PlayAudioFile(const gCString& path) {
  // The voice must stop before the file it streams from is replaced.
  StopAudio();
  auto* file = new gCFile();
  if (!file) return kStatusCreateFailed;
  audioFile_.reset(file);
  const gCFPath place(path);
  gCStatus status = audioFile_->OpenExisting(&place, FileAccessMode::kRead);
  if (status == kStatusOk) status = voices_[0].AttachStream(audioFile_.get());
  if (status == kStatusOk && voices_[0].Play(0) == 0xFFFFFFFFu) status = kStatusReadWrite;
  if (status != kStatusOk) {
    audioFile_.reset();
    return status;
  }
  audioStopped_ = 0;
  return kStatusOk;
}

gCStatus CScriptAnnotationManager::PlayAudioData(CMemBlock* block) {
  const gCStatus loaded = voices_[1].LoadFromMemory(block);
  if (loaded != kStatusOk) return loaded;
  if (voices_[1].Play(0) == 0xFFFFFFFFu) return kStatusReadWrite;
  audioStopped_ = 0;
  return kStatusOk;
}

void CScriptAnnotationManager::StopAudio() {
  if (!audioStopped_) {
    voices_[0].Stop();
    voices_[1].Stop();
    audioStopped_ = 1;
  }
  audioFile_.reset();
}
