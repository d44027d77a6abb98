#include "framework/shell/WavHeader.h"

#include "framework/core/gCStream.h"

namespace {

constexpr uint32_t kRiff = 0x52494646;  // "RIFF"
constexpr uint32_t kWave = 0x57415645;  // "WAVE"
constexpr uint32_t kFmt = 0x666D7420;   // "fmt "
constexpr uint32_t kFact = 0x66616374;  // "fact"
constexpr uint32_t kData = 0x64617461;  // "data"
// Format tag, channels, rate, bytes per second, block align and bits.
constexpr uint32_t kFmtFieldsSize = 16;

// Bytes from the position to the end; 0 when either cannot be told.
uint64_t Remaining(gCStream* stream) {
  const int64_t position = stream->Tell();
  const int64_t length = stream->GetLength();
  return (position < 0 || length < position) ? 0 : static_cast<uint64_t>(length - position);
}

// Skips `count` bytes that must lie within the stream.
bool Skip(gCStream* stream, uint64_t count) {
  if (count > Remaining(stream)) return false;
  return stream->Seek(static_cast<uint64_t>(stream->Tell()) + count) == 0;
}

}  // namespace

gCStatus ParseWavHeader(gCStream* stream, WavFormat* out) {
  if (stream == nullptr || out == nullptr) return kStatusBadParameter;
  if (Remaining(stream) < 20) return kStatusInvalidFile;
  uint32_t tag = 0, size = 0;
  if (stream->ReadUInt32BE(&tag) != 0) return kStatusInvalidFile;
  if (tag != kRiff) return kStatusNotWritten;  // not a RIFF stream
  if (stream->ReadUInt32(&size) != 0 || size > Remaining(stream)) return kStatusInvalidFile;
  if (stream->ReadUInt32BE(&tag) != 0 || tag != kWave) return kStatusInvalidFile;

  if (stream->ReadUInt32BE(&tag) != 0 || tag != kFmt) return kStatusInvalidFile;
  uint32_t fmtSize = 0;
  if (stream->ReadUInt32(&fmtSize) != 0) return kStatusInvalidFile;
  // The fields must lie inside the chunk, and the chunk inside the stream.
  if (fmtSize < kFmtFieldsSize || fmtSize > Remaining(stream)) return kStatusInvalidFile;
  const uint64_t nextChunk = static_cast<uint64_t>(stream->Tell()) + fmtSize;
  uint16_t formatTag = 0, channels = 0, blockAlign = 0, bits = 0;
  uint32_t rate = 0, bytesPerSecond = 0;
  if (stream->ReadUInt16(&formatTag) != 0 || stream->ReadUInt16(&channels) != 0 ||
      stream->ReadUInt32(&rate) != 0 || stream->ReadUInt32(&bytesPerSecond) != 0 ||
      stream->ReadUInt16(&blockAlign) != 0 || stream->ReadUInt16(&bits) != 0) {
    return kStatusInvalidFile;
  }
  if (bits == 0 && blockAlign == 1) bits = 8;
  // Other depths would be played as 8-bit samples, which is noise.
  if (bits != 8 && bits != 16) return kStatusInvalidFile;
  if (blockAlign != static_cast<uint32_t>(bits) * channels / 8) return kStatusInvalidFile;
  if (stream->Seek(nextChunk) != 0) return kStatusInvalidFile;

  if (stream->ReadUInt32BE(&tag) != 0) return kStatusInvalidFile;
  if (tag == kFact) {
    if (stream->ReadUInt32(&size) != 0 || !Skip(stream, size) || stream->ReadUInt32BE(&tag) != 0) {
      return kStatusInvalidFile;
    }
  }
  if (tag != kData || stream->ReadUInt32(&size) != 0 || size > Remaining(stream)) {
    return kStatusInvalidFile;
  }
  out->bits = bits;
  out->stereo = channels == 2 ? 1 : 0;
  out->rate = rate;
  out->dataOffset = static_cast<uint64_t>(stream->Tell());
  out->dataLength = size;
  return kStatusOk;
}
