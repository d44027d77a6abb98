/*
 * Holds WAV sounds and hands them to the application's sound device, either as a static buffer
 * with every sample or as a place in a stream that voices read later. The resource loaders locate
 * a block, step over its byte count and meet in LoadWave, which shares ParseHeader with
 * AttachStream. Buffer sizes derive from bytesPerFrame_, so a format has to be stored before a
 * length. A non-null source_ marks a sound as streamed, and both the device and SoundBufferGuard
 * branch on it.
 */
#include "framework/shell/CSound.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/shell/CSoundDevice.h"
#include "framework/shell/ResourceBlock.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/WavHeader.h"

namespace {
std::atomic<uint32_t> gSoundSerial{0};
}  // namespace

CSound::CSound() : gCResourceObject(kSoundTypeTag), serial_(++gSoundSerial) {}

CSound::~CSound() {
  // No voice may go on reading a sound that is gone.
  Stop();
}

plat::PcmFormat CSound::GetPcmFormat() const {
  return plat::PcmFormat{stereo_ ? 2u : 1u, rate_, is16Bit_ ? 16u : 8u};
}

gCStatus CSound::LoadResourceByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  const ResourceSource source = ResolveResourceSource(file, index);
  return LoadAfterBlock(LocateResourceByName(this, kResourceSound, name, source), source.file);
}

gCStatus CSound::LoadResourceById(uint32_t id, gCStream* file, ResourceIndex* index) {
  const ResourceSource source = ResolveResourceSource(file, index);
  return LoadAfterBlock(LocateResourceById(this, kResourceSound, id, source), source.file);
}

gCStatus CSound::LoadAfterBlock(gCStatus located, gCStream* file) {
  if (located != 0) return located;
  uint32_t count = 0;
  // The count is read only to bring the stream to the WAV header; LoadWave takes its length from
  // that header.
  const gCStatus status = file->ReadUInt32(&count);
  if (status != 0) {
    ReportError(kStatusResourceRead, gCString(u"Sound load size failed."));
    return status;
  }
  return LoadWave(file);
}

CSound* CSound::CreateFromResource(uint32_t id, gCStream* file, ResourceIndex* index) {
  CSound* sound = new CSound();
  if (sound == nullptr) return nullptr;
  if (sound->LoadResourceById(id, file, index) != 0) {
    delete sound;
    return nullptr;
  }
  return sound;
}

gCStatus CSound::ParseHeader(gCStream* stream, WavFormat* out) {
  const gCStatus status = ParseWavHeader(stream, out);
  if (status != 0) return status;
  // With no frames there is nothing to hold yet, so only a missing device can fail here.
  (void)SetFormat(out->bits, out->stereo, out->rate, 0);
  return kStatusOk;
}

gCStatus CSound::LoadWave(gCStream* stream) {
  // StopSound looks for voices only while the sound has a source stream, so clearing source_ first
  // would leave them running.
  Stop();
  source_ = nullptr;
  WavFormat wav;
  const gCStatus status = ParseHeader(stream, &wav);
  if (status != 0) return status;
  (void)SetLength(wav.dataLength /
                  bytesPerFrame_);  // a sound that cannot be held stays empty, as dataLength_ shows
  if (dataLength_ == 0) return kStatusOk;
  SoundBufferGuard guard(*this);
  // SetLength stores dataLength_ before it tries to make the buffer, so a device that makes none
  // shows up here as null data.
  if (guard.Data() == nullptr) return kStatusNoMemory;
  return stream->ReadBytes(guard.Data(), guard.Size());
}

gCStatus CSound::LoadFromMemory(CMemBlock* block) {
  if (block == nullptr || block->GetSize() < 20) return kStatusInvalidFile;
  // The stream can be a local because LoadWave reads the samples out of it and leaves source_
  // null.
  gCMemFile stream(block);
  return LoadWave(&stream);
}

gCStatus CSound::AttachStream(gCStream* stream) {
  WavFormat wav;
  const gCStatus status = ParseHeader(stream, &wav);
  if (status != 0) return status;
  // ParseHeader has already stopped the sound through SetFormat, while the old source_ still let
  // the device find its voices.
  source_ = stream;
  dataOffset_ = wav.dataOffset;
  dataLength_ = wav.dataLength;
  return kStatusOk;
}

gCStatus CSound::SetFormat(uint32_t bits, uint32_t stereo, uint32_t rate, uint32_t frames) {
  // Any depth but 16 is treated as 8-bit; 16-bit stereo gives 2 x 2 = 4 bytes a frame.
  is16Bit_ = bits == 16 ? 1 : 0;
  stereo_ = stereo ? 1 : 0;
  rate_ = rate;
  bytesPerFrame_ = (is16Bit_ ? 2 : 1) * (stereo_ ? 2 : 1);
  return SetLength(frames);
}

gCStatus CSound::SetLength(uint32_t frames) {
  Stop();
  // The product is formed in 64 bits: 0x40000000 frames of 4 bytes would wrap to 0 in 32 bits, but
  // here are refused with dataLength_ unchanged.
  const uint64_t bytes = uint64_t{frames} * bytesPerFrame_;
  if (bytes > 0xFFFFFFFFu) return kStatusBadParameter;
  dataLength_ = static_cast<uint32_t>(bytes);
  return CreateBuffer();
}

void CSound::ReleaseBuffer() { buffer_.reset(); }

gCStatus CSound::CreateBuffer() {
  CSoundDevice* device = GetAppSoundDevice();
  plat::AudioDevice* output = device ? device->GetAudioDevice() : nullptr;
  if (output == nullptr) return kStatusCreateFailed;
  ReleaseBuffer();
  if (dataLength_ == 0) return kStatusOk;
  // Only whole frames are asked for: 1003 bytes at 4 a frame become 250 x 4 = 1000.
  buffer_ =
      output->CreateStaticBuffer(GetPcmFormat(), dataLength_ / bytesPerFrame_ * bytesPerFrame_);
  return buffer_ ? kStatusOk : kStatusCreateFailed;
}

uint32_t CSound::Play(int32_t semitones) {
  CSoundDevice* device = GetAppSoundDevice();
  return device ? device->PlaySound(this, semitones) : 0xFFFFFFFFu;
}

void CSound::Stop() {
  if (CSoundDevice* device = GetAppSoundDevice()) {
    device->StopSound(this);
  } else if (buffer_) {
    buffer_->Stop();
  }
}

SoundBufferGuard::SoundBufferGuard(CSound& sound) : sound_(sound) {
  plat::StaticAudioBuffer* buffer = sound.GetBuffer();
  if (buffer == nullptr || sound.GetSourceStream() != nullptr) return;
  buffer->Stop();
  data_ = buffer->Data();
  size_ = buffer->Size();
}

SoundBufferGuard::~SoundBufferGuard() {
  // Null data means the guard never took the buffer, and a streamed sound's length, which
  // describes its stream, must stay as it is.
  if (data_) sound_.SetDataLength(size_);
}
