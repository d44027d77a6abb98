#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "platform/Audio.h"

class CSound;
class CSoundVoice;
class CWaveRecorder;

// The application's sound output: the system audio device, the voices playing streamed sounds
// and an optional recorder. Main thread only; the voices' outputs report on their own threads.
class CSoundDevice : public gCBaseObject {
 public:
  // The system's device (plat::CreateAudioDevice).
  CSoundDevice();
  // A device of the caller's choosing; null stands for a machine whose device failed to start.
  explicit CSoundDevice(std::unique_ptr<plat::AudioDevice> device);
  // Stops and deletes every voice and the recorder, then releases the device.
  virtual ~CSoundDevice();
  CSoundDevice(const CSoundDevice&) = delete;
  CSoundDevice& operator=(const CSoundDevice&) = delete;

  // A static sound plays its buffer (0, or 0xFFFFFFFF when it cannot); one without a buffer
  // answers 0. A streamed sound gets a new voice, played once, whose id is returned
  // (0xFFFFFFFF when the voice cannot be made or kept).
  uint32_t PlaySound(CSound* sound, int32_t semitones);
  // Stops and deletes every voice of a streamed sound; stops a static sound's buffer.
  void StopSound(CSound* sound);
  // Deletes every voice that has finished, from the last to the first. The tick calls it.
  void FreeFinishedVoices();
  void StopAllVoices();
  void DeleteRecorder();

  // Takes a voice started elsewhere (a looping one, say); kStatusNoMemory with the voice deleted
  // when the list cannot grow.
  gCStatus AddVoice(CSoundVoice* voice);
  // Takes the recorder, replacing (and stopping) any other.
  void SetRecorder(CWaveRecorder* recorder);
  CWaveRecorder* GetRecorder() const { return recorder_; }
  plat::AudioDevice* GetAudioDevice() const { return device_.get(); }
  int32_t VoiceCount() const { return voices_.Count(); }
  CSoundVoice* GetVoice(int32_t index) const { return voices_.GetAtChecked(index); }

 private:
  void DeleteVoiceAt(int32_t index);

  gCArray<CSoundVoice*> voices_;
  CWaveRecorder* recorder_ = nullptr;
  std::unique_ptr<plat::AudioDevice> device_;
};

// The application's sound device, through which sounds play; null while no application runs.
// The application installs its own at start and removes it before it goes.
CSoundDevice* GetAppSoundDevice();
void SetAppSoundDevice(CSoundDevice* device);
