#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "framework/core/gCBaseObject.h"
#include "platform/Audio.h"

class CSound;

// The frequency ratio of a transposition: 2^(n / 12), computed as 10^(log10(2) / 12 x n) in
// double precision from the single-precision log10(2).
double SemitoneRatio(int32_t semitones);

// One playing instance of a streamed sound: two 32 KB buffers that the output's thread refills
// as each is played. Constructing the voice starts it; a voice whose output could not be opened
// or written is finished at once with the id 0xFFFFFFFF. Destroying it stops it and joins the
// output's thread, so no report can reach a voice that is gone.
class CSoundVoice : public gCBaseObject {
 public:
  static constexpr uint32_t kBufferBytes = 32768;

  // `loops`: how often the sound plays; -1 repeats until stopped.
  CSoundVoice(CSound* sound, int32_t semitones, int32_t loops, plat::AudioDevice* device);
  virtual ~CSoundVoice();
  CSoundVoice(const CSoundVoice&) = delete;
  CSoundVoice& operator=(const CSoundVoice&) = delete;

  // Ends playing: nothing is refilled any more, queued buffers are dropped, the output closes.
  void Stop();
  uint32_t IsFinished() const { return finished_; }
  uint32_t GetVoiceId() const { return voiceId_; }
  CSound* GetSound() const { return sound_; }
  float GetRateFactor() const { return rateFactor_; }
  double GetPosition();
  int32_t GetLoops();

 private:
  // Fills buffer `which` (0 is A, 1 is B) and queues it when bytes came; under the lock, so the
  // buffers reach the output in the order they were filled. The bytes filled.
  uint32_t FillAndWrite(int which);
  uint32_t Fill(uint8_t* buffer);
  static void VoiceWaveOutProc(void* context, plat::AudioBlock* block);

  std::atomic<uint32_t> finished_{0};
  std::atomic<uint32_t> stopping_{0};
  std::atomic<uint32_t> voiceId_;
  std::mutex lock_;  // the fill state: position, loops, buffers and their lengths
  float rateFactor_;
  double position_ = 0;
  int32_t loops_;
  CSound* sound_;
  uint8_t buffers_[2][kBufferBytes];
  std::unique_ptr<plat::AudioOutput> output_;
  plat::AudioBlock headers_[2];
};
