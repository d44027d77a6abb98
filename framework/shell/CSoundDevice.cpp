/*
 * Plays static sounds through their own buffer and streamed ones through voices kept in a list,
 * with GetSourceStream choosing the path for both playing and stopping. The device owns the voices
 * and the recorder and deletes them itself. Voices play through outputs opened from device_, so
 * the destructor ends them before that member is released.
 */
#include "framework/shell/CSoundDevice.h"

#include <chrono>
#include <thread>

#include "framework/shell/CSound.h"
#include "framework/shell/CSoundVoice.h"
#include "framework/shell/CWaveRecorder.h"

namespace {
CSoundDevice* gAppSoundDevice = nullptr;
constexpr uint32_t kPlayFailed = 0xFFFFFFFFu;
}  // namespace

CSoundDevice* GetAppSoundDevice() { return gAppSoundDevice; }
void SetAppSoundDevice(CSoundDevice* device) { gAppSoundDevice = device; }

CSoundDevice::CSoundDevice() : CSoundDevice(plat::CreateAudioDevice()) {}

CSoundDevice::CSoundDevice(std::unique_ptr<plat::AudioDevice> device)
    : device_(std::move(device)) {}

CSoundDevice::~CSoundDevice() {
  StopAllVoices();
  // A device that has been replaced must not unregister its successor.
  if (gAppSoundDevice == this) gAppSoundDevice = nullptr;
}

uint32_t CSoundDevice::PlaySound(CSound* sound, int32_t semitones) {
  if (sound == nullptr) return kPlayFailed;
  if (sound->GetSourceStream() == nullptr) {
    plat::StaticAudioBuffer* buffer = sound->GetBuffer();
    if (buffer == nullptr) return 0;
    return buffer->Play() ? 0 : kPlayFailed;
  }
  auto* voice = new CSoundVoice(sound, semitones, 1, device_.get());
  if (voice == nullptr || AddVoice(voice) != 0) return kPlayFailed;
  // A voice whose output failed to open is in the list too: its id already reads 0xFFFFFFFF, and
  // being finished it goes with the next FreeFinishedVoices.
  return voice->GetVoiceId();
}

void CSoundDevice::StopSound(CSound* sound) {
  if (sound == nullptr) return;
  if (sound->GetSourceStream() != nullptr) {
    // Going backwards keeps the indexes still to be visited valid when DeleteVoiceAt closes the
    // gap.
    for (int32_t i = voices_.Count() - 1; i >= 0; --i) {
      if (voices_[i]->GetSound() == sound) DeleteVoiceAt(i);
    }
    return;
  }
  plat::StaticAudioBuffer* buffer = sound->GetBuffer();
  if (buffer == nullptr) return;
  buffer->Stop();
  // The caller waits for the buffer to fall quiet, but at most 2 seconds, so a buffer that keeps
  // reporting itself as playing cannot hang it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (buffer->IsPlaying() && std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();
  }
}

void CSoundDevice::FreeFinishedVoices() {
  for (int32_t i = voices_.Count() - 1; i >= 0; --i) {
    if (voices_[i]->IsFinished() != 0) DeleteVoiceAt(i);
  }
}

void CSoundDevice::StopAllVoices() {
  while (voices_.Count() > 0) DeleteVoiceAt(voices_.Count() - 1);
  (void)voices_.RemoveAll();  // always kStatusOk
  DeleteRecorder();
}

void CSoundDevice::DeleteRecorder() {
  if (recorder_ == nullptr) return;
  (void)recorder_->Stop();  // the recorder goes either way
  delete recorder_;
  recorder_ = nullptr;
}

void CSoundDevice::SetRecorder(CWaveRecorder* recorder) {
  // Without this test, setting the current recorder again would delete it and then store the
  // dangling pointer.
  if (recorder == recorder_) return;
  DeleteRecorder();
  recorder_ = recorder;
}

gCStatus CSoundDevice::AddVoice(CSoundVoice* voice) {
  if (voice == nullptr) return kStatusBadParameter;
  const gCStatus status = voices_.Add(voice);
  if (status != 0) delete voice;
  return status;
}

void CSoundDevice::DeleteVoiceAt(int32_t index) {
  CSoundVoice* voice = voices_[index];
  voices_.RemoveAt(index);
  voice->Stop();
  delete voice;
}
