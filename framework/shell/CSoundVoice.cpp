/*
 * Streams a sound through two buffers that take turns at an audio output. The constructor fills
 * them, and from then on the output reports each played block to VoiceWaveOutProc, which refills
 * it through FillAndWrite. Progress is position_, a fraction from 0 to 1 of the playable frames,
 * and loops_ decides whether reaching 1 starts again. Refills run on the output's thread, so this
 * state is kept under lock_, while the flags and the id are atomics.
 */
#include "framework/shell/CSoundVoice.h"

#include <algorithm>
#include <cmath>

#include "framework/core/gCStream.h"
#include "framework/shell/CSound.h"

namespace {
std::atomic<uint32_t> gVoiceSerial{0};
constexpr uint32_t kNoVoice = 0xFFFFFFFFu;
// A fill stops rather than write a tail of this many frames or fewer.
constexpr uint32_t kSmallestFill = 255;
}  // namespace

double SemitoneRatio(int32_t semitones) {
  const float log2 = std::log10(2.0f);
  // Zero semitones give exactly 1, which Fill tests for; 12 give about 2 and -12 about 0.5.
  return std::pow(10.0, static_cast<double>(log2) / 12.0 * semitones);
}

CSoundVoice::CSoundVoice(CSound* sound, int32_t semitones, int32_t loops, plat::AudioDevice* device)
    : voiceId_(++gVoiceSerial),
      rateFactor_(static_cast<float>(SemitoneRatio(semitones))),
      loops_(loops),
      sound_(sound) {
  for (int i = 0; i < 2; ++i) headers_[i] = plat::AudioBlock{buffers_[i], 0, this};
  if (sound_ != nullptr && device != nullptr) {
    output_ = device->OpenOutput(sound_->GetPcmFormat(), &CSoundVoice::VoiceWaveOutProc, this);
  }
  if (!output_) {
    finished_ = 1;
    voiceId_ = kNoVoice;
    return;
  }
  FillAndWrite(0);
  if (finished_ != 0 || GetPosition() >= 1.0) return;  // the whole sound fitted in buffer A
  FillAndWrite(1);
}

CSoundVoice::~CSoundVoice() { Stop(); }

void CSoundVoice::Stop() {
  // The flag goes up before Reset so that blocks handed back by it are not refilled. No lock is
  // held here, because closing the output waits for its thread, and a refill under way there needs
  // lock_ to finish.
  stopping_ = 1;
  if (!output_) return;
  output_->Reset();
  output_.reset();
}

double CSoundVoice::GetPosition() {
  std::lock_guard<std::mutex> hold(lock_);
  return position_;
}

int32_t CSoundVoice::GetLoops() {
  std::lock_guard<std::mutex> hold(lock_);
  return loops_;
}

uint32_t CSoundVoice::FillAndWrite(int which) {
  std::lock_guard<std::mutex> hold(lock_);
  plat::AudioBlock& header = headers_[which];
  // At the end of a sound A's refill stores 0 while B still plays; only B's empty refill then
  // finishes the voice.
  header.length = Fill(buffers_[which]);
  if (header.length != 0) {
    if (!output_->Write(&header)) {
      voiceId_ = kNoVoice;
      finished_ = 1;
    }
  } else if (headers_[0].length == 0 && headers_[1].length == 0) {
    finished_ = 1;  // nothing more came and neither buffer is still playing
  }
  return header.length;
}

uint32_t CSoundVoice::Fill(uint8_t* buffer) {
  if (sound_ == nullptr || position_ >= 1.0 || loops_ == 0) return 0;
  const uint32_t frameBytes = sound_->GetBytesPerFrame();
  const int64_t total = sound_->GetDataLength() / frameBytes;
  const int64_t playable = total - 2;
  gCStream* stream = sound_->GetSourceStream();
  uint32_t filled = 0;
  while ((kBufferBytes - filled) / frameBytes > kSmallestFill) {
    int64_t frames = (kBufferBytes - filled) / frameBytes;
    double start = 0;
    if (playable > 0) {
      // With 44100 frames of 16-bit stereo, 44098 are playable and a buffer holds 8192, so the
      // first fill runs from 0 to 8192 and position_ becomes about 0.186. The sixth is cut at the
      // end to about 3138 frames.
      start = static_cast<double>(playable) * position_;
      const double end = std::min(start + rateFactor_ * static_cast<double>(frames),
                                  static_cast<double>(playable));
      frames = std::llround((end - start) / rateFactor_);
      frames = std::clamp<int64_t>(frames, 0, (kBufferBytes - filled) / frameBytes);
      position_ = std::min(end / static_cast<double>(playable), 1.0);
    }
    // The position may be rewound before the read because start already holds this pass's place.
    // With loops_ at 2 the first end leaves 1 and rewinds; the second leaves 0 and position_ stays
    // at 1, so later fills return 0.
    if (position_ >= 1.0) {
      if (loops_ == -1) {
        position_ = 0;
      } else if (loops_ >= 1 && --loops_ > 0) {
        position_ = 0;
      }
    }
    // Transposed streamed sounds are not resampled: they fill nothing, which plays as silence.
    if (rateFactor_ != 1.0f) break;
    if (total < 3) {
      if (stream != nullptr && stream->IsEOF() != 0) finished_ = 1;
      break;
    }
    if (stream == nullptr) return 0;
    const uint64_t bytes = static_cast<uint64_t>(frames) * frameBytes;
    const uint64_t from =
        sound_->GetDataOffset() + static_cast<uint64_t>(std::llround(start)) * frameBytes;
    // Each pass seeks, since another voice of the same sound may have moved the shared stream.
    // With data at offset 44, frame 8192 of 4 bytes lies at 44 + 32768 = 32812.
    if (stream->Seek(from) != 0 || stream->ReadBytes(buffer + filled, bytes) != 0) return 0;
    filled += static_cast<uint32_t>(bytes);
    if (loops_ == 0) break;
  }
  return filled;
}

void CSoundVoice::VoiceWaveOutProc(void* context, plat::AudioBlock* block) {
  auto* voice = static_cast<CSoundVoice*>(context);
  if (voice->stopping_ != 0) return;
  voice->FillAndWrite(block == &voice->headers_[0] ? 0 : 1);
}
