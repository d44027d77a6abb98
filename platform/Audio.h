#pragma once
#include <cstdint>
#include <memory>

namespace plat {

// Integer PCM, interleaved, little-endian; 8-bit samples are unsigned.
struct PcmFormat {
  uint32_t channels = 1;
  uint32_t rate = 22050;
  uint32_t bits = 16;  // 8 or 16

  uint32_t BytesPerFrame() const { return channels * (bits / 8); }
};

// One block queued on an output. The caller owns the bytes and keeps them unchanged until the
// block is reported done.
struct AudioBlock {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  void* user = nullptr;
};

// Reports a block played or dropped. It runs on the output's own thread (or inside Reset) and
// may write the block again.
using AudioBlockDone = void (*)(void* context, AudioBlock* block);

// A stream of blocks played in order on a thread of the output's own.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Queues a block; false when the output can take no more.
  virtual bool Write(AudioBlock* block) = 0;
  // Drops what is queued: every block not yet reported is reported done before this returns.
  virtual void Reset() = 0;
};

// A whole sound held by the device, played from its start.
class StaticAudioBuffer {
 public:
  virtual ~StaticAudioBuffer() = default;
  virtual uint8_t* Data() = 0;
  virtual uint32_t Size() const = 0;
  // Starts playing from the beginning; a buffer already playing plays on.
  virtual bool Play() = 0;
  virtual void Stop() = 0;
  virtual bool IsPlaying() const = 0;
};

// The sound output of the machine. Destroying an output stops it and joins its thread.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Null when the format cannot be played.
  virtual std::unique_ptr<AudioOutput> OpenOutput(const PcmFormat& format, AudioBlockDone done,
                                                  void* context) = 0;
  // Null when the format cannot be played or memory runs out. The bytes start as silence.
  virtual std::unique_ptr<StaticAudioBuffer> CreateStaticBuffer(const PcmFormat& format,
                                                                uint32_t bytes);
};

// The system's sound output: ALSA where it is built in and the backend is not headless; each
// output that cannot open a device plays into a silent sink that keeps the real pace.
std::unique_ptr<AudioDevice> CreateAudioDevice();
// Makes the devices CreateAudioDevice hands out while set (a test's recording device); null
// goes back to the system's.
using AudioDeviceFactory = std::unique_ptr<AudioDevice> (*)();
void SetAudioDeviceFactory(AudioDeviceFactory factory);
AudioDeviceFactory GetAudioDeviceFactory();
// Plays nothing, at the pace the sound would play.
std::unique_ptr<AudioDevice> CreateSilentAudioDevice();

// False for formats no device plays: no channels, no rate, or a depth other than 8 or 16.
bool IsPlayableFormat(const PcmFormat& format);

}  // namespace plat
