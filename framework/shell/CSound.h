#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCResourceObject.h"
#include "framework/core/gCStatus.h"
#include "platform/Audio.h"

class ResourceIndex;
class gCStream;
struct WavFormat;

// 'audi' as a four-character code.
inline constexpr uint32_t kSoundTypeTag = 0x61756469u;

// One WAV sound, either loaded whole into a static buffer of the sound device, or streamed from
// a stream that holds a WAV file (the sound does not own the stream). Loading makes it static.
class CSound : public gCResourceObject {
 public:
  CSound();
  ~CSound() override;
  CSound(const CSound&) = delete;
  CSound& operator=(const CSound&) = delete;

  // Finds the block, reads its u32 byte count (a failure shows "Sound load size failed." under
  // kStatusResourceRead and returns the read's code) and loads the WAV file that follows.
  virtual gCStatus LoadResourceByName(const gCString& name, gCStream* file, ResourceIndex* index);
  virtual gCStatus LoadResourceById(uint32_t id, gCStream* file, ResourceIndex* index);
  // A new sound loaded by id (a null file means the system resource file); null on failure.
  static CSound* CreateFromResource(uint32_t id, gCStream* file, ResourceIndex* index);

  // Stops the sound and reads a whole WAV file from the stream's position into a new static
  // buffer: the header's code (kStatusNotWritten, kStatusInvalidFile), kStatusNoMemory when no
  // buffer could be made, or the read's code.
  gCStatus LoadWave(gCStream* stream);
  // The same over a block; kStatusInvalidFile when it is shorter than 20 bytes.
  gCStatus LoadFromMemory(CMemBlock* block);
  // Reads the WAV header at the stream's position and plays from the stream from then on.
  gCStatus AttachStream(gCStream* stream);
  // Stores the format, stops the sound and makes a static buffer of `frames` frames.
  gCStatus SetFormat(uint32_t bits, uint32_t stereo, uint32_t rate, uint32_t frames);
  gCStatus SetLength(uint32_t frames);
  // A new static buffer for the data length: kStatusOk (no buffer for length 0),
  // kStatusCreateFailed without a sound device or when the device makes none,
  // kStatusBadParameter for a length the format cannot hold.
  gCStatus CreateBuffer();

  // Through the application's sound device: the voice id of a streamed sound, 0 for a static
  // one, 0xFFFFFFFF on failure or without an application.
  uint32_t Play(int32_t semitones);
  void Stop();

  CMemBlock& SampleBlock() { return sampleBlock_; }
  plat::StaticAudioBuffer* GetBuffer() { return buffer_.get(); }
  uint32_t Is16Bit() const { return is16Bit_; }
  uint32_t IsStereo() const { return stereo_; }
  uint32_t GetRate() const { return rate_; }
  uint32_t GetBytesPerFrame() const { return bytesPerFrame_; }
  gCStream* GetSourceStream() const { return source_; }
  uint64_t GetDataOffset() const { return dataOffset_; }
  uint32_t GetDataLength() const { return dataLength_; }
  void SetDataLength(uint32_t length) { dataLength_ = length; }
  uint32_t GetSerial() const { return serial_; }
  plat::PcmFormat GetPcmFormat() const;

 private:
  // The byte count and the WAV file after a block that `located` says was found in `file`.
  gCStatus LoadAfterBlock(gCStatus located, gCStream* file);
  // The header, with the format stored through SetFormat and no frames.
  gCStatus ParseHeader(gCStream* stream, WavFormat* out);
  void ReleaseBuffer();

  CMemBlock sampleBlock_;
  std::unique_ptr<plat::StaticAudioBuffer> buffer_;
  uint32_t is16Bit_ = 0;
  uint32_t stereo_ = 0;
  uint32_t rate_ = 22000;
  uint32_t bytesPerFrame_ = 1;
  gCStream* source_ = nullptr;
  uint64_t dataOffset_ = 0;
  uint32_t dataLength_ = 0;
  uint32_t serial_;
};

// Holds a static sound's whole buffer for writing; the sound's data length becomes the
// buffer's size when the guard ends. A streamed sound or one without a buffer gives no data.
class SoundBufferGuard {
 public:
  explicit SoundBufferGuard(CSound& sound);
  ~SoundBufferGuard();
  SoundBufferGuard(const SoundBufferGuard&) = delete;
  SoundBufferGuard& operator=(const SoundBufferGuard&) = delete;
  uint8_t* Data() const { return data_; }
  uint32_t Size() const { return size_; }

 private:
  CSound& sound_;
  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
};
