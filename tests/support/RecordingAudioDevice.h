#pragma once
// A sound device that plays nothing and notes the data size of every sound it is asked to play,
// and a writer of sound blocks for an in-memory resource file, so a test can tell which sound
// played by its size.
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/gCString.h"
#include "framework/shell/CSound.h"
#include "framework/shell/ResourceWriter.h"
#include "platform/Audio.h"
#include "support/WavFixture.h"

namespace shelltest {

class RecordedAudioBuffer final : public plat::StaticAudioBuffer {
 public:
  RecordedAudioBuffer(uint32_t bytes, std::vector<uint32_t>* played)
      : bytes_(bytes), played_(played) {}
  uint8_t* Data() override { return bytes_.data(); }
  uint32_t Size() const override { return static_cast<uint32_t>(bytes_.size()); }
  bool Play() override {
    played_->push_back(Size());
    return true;
  }
  void Stop() override {}
  bool IsPlaying() const override { return false; }

 private:
  std::vector<uint8_t> bytes_;
  std::vector<uint32_t>* played_;
};

class RecordingAudioDevice final : public plat::AudioDevice {
 public:
  explicit RecordingAudioDevice(std::vector<uint32_t>* played) : played_(played) {}
  std::unique_ptr<plat::AudioOutput> OpenOutput(const plat::PcmFormat&, plat::AudioBlockDone,
                                                void*) override {
    return nullptr;
  }
  std::unique_ptr<plat::StaticAudioBuffer> CreateStaticBuffer(const plat::PcmFormat&,
                                                              uint32_t bytes) override {
    return std::make_unique<RecordedAudioBuffer>(bytes, played_);
  }

 private:
  std::vector<uint32_t>* played_;
};

// A sound block (its WAV's byte count, then the WAV) holding `dataBytes` bytes of `fill`.
inline gCStatus WriteSoundBlock(gCStream* file, uint32_t id, uint32_t dataBytes, uint8_t fill) {
  WavSpec spec;
  spec.data.assign(dataBytes, fill);
  const std::vector<uint8_t> wav = MakeWav(spec);
  std::vector<uint8_t> payload;
  for (int shift = 0; shift < 32; shift += 8)
    payload.push_back(static_cast<uint8_t>(wav.size() >> shift));
  payload.insert(payload.end(), wav.begin(), wav.end());
  return WriteResourceBlock(file, kSoundTypeTag, id, gCString(u"sound"), payload.data(),
                            payload.size());
}

}  // namespace shelltest
