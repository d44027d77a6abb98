#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCString.h"
#include "framework/shell/CSound.h"

// A script's audio annotations: a sound file played once, and the sound of an "Audio
// Annotation" data block. Recording annotations is not offered, so no capture is held.
class CScriptAnnotationManager : public gCCmdTarget {
 public:
  CScriptAnnotationManager() = default;
  ~CScriptAnnotationManager() override { StopAudio(); }
  CScriptAnnotationManager(const CScriptAnnotationManager&) = delete;
  CScriptAnnotationManager& operator=(const CScriptAnnotationManager&) = delete;

  // Streams the file into the first voice and plays it once.
  gCStatus PlayAudioFile(const gCString& path);
  // Loads a WAV sound from memory into the second voice and plays it once; a play that fails
  // is a damaged annotation (kStatusReadWrite).
  gCStatus PlayAudioData(CMemBlock* block);
  void StopAudio();
  uint32_t IsAudioStopped() const { return audioStopped_; }

 private:
  CSound voices_[2];
  uint32_t audioStopped_ = 1;
  std::unique_ptr<gCFile> audioFile_;
};
