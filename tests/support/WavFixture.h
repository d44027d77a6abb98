#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/gCMemFile.h"
#include "framework/shell/CSound.h"

namespace shelltest {

// The parts of a WAV file a test may bend.
struct WavSpec {
  uint16_t channels = 1;
  uint32_t rate = 22050;
  uint16_t bits = 16;
  int32_t blockAlign = -1;  // -1: bits x channels / 8
  uint32_t fmtSize = 16;    // bytes beyond 16 are zero padding
  std::string extraTag;     // a chunk between "fmt " and "data", when not empty
  uint32_t extraSize = 4;
  std::vector<uint8_t> data;
  int64_t riffSize = -1;  // -1: the true size
  int64_t dataSize = -1;  // -1: the data's size
  const char* riffTag = "RIFF";
};

inline void PutTag(std::vector<uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}
inline void PutU16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

inline std::vector<uint8_t> MakeWav(const WavSpec& s) {
  std::vector<uint8_t> body;
  PutTag(body, "WAVE");
  PutTag(body, "fmt ");
  PutU32(body, s.fmtSize);
  PutU16(body, 1);
  PutU16(body, s.channels);
  PutU32(body, s.rate);
  const uint32_t align =
      s.blockAlign >= 0 ? static_cast<uint32_t>(s.blockAlign) : uint32_t{s.bits} * s.channels / 8;
  PutU32(body, s.rate * align);
  PutU16(body, align);
  PutU16(body, s.bits);
  for (uint32_t i = 16; i < s.fmtSize; ++i) body.push_back(0);
  if (!s.extraTag.empty()) {
    PutTag(body, s.extraTag.c_str());
    PutU32(body, s.extraSize);
    body.insert(body.end(), s.extraSize, 0);
  }
  PutTag(body, "data");
  PutU32(body, s.dataSize >= 0 ? static_cast<uint32_t>(s.dataSize)
                               : static_cast<uint32_t>(s.data.size()));
  body.insert(body.end(), s.data.begin(), s.data.end());
  std::vector<uint8_t> out;
  PutTag(out, s.riffTag);
  PutU32(out,
         s.riffSize >= 0 ? static_cast<uint32_t>(s.riffSize) : static_cast<uint32_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Bytes 0, 1, 2, ... wrapping, so every position of a sound is recognisable.
inline std::vector<uint8_t> Ramp(size_t count) {
  std::vector<uint8_t> out(count);
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return out;
}

// A streamed sound over a memory stream holding a WAV of `data`; the sound goes first, so its
// voices stop before the stream does.
struct StreamedSound {
  explicit StreamedSound(std::vector<uint8_t> data, uint16_t bits = 16, uint16_t channels = 1) {
    WavSpec spec;
    spec.bits = bits;
    spec.channels = channels;
    spec.data = std::move(data);
    const std::vector<uint8_t> wav = MakeWav(spec);
    ok = stream.WriteBytes(wav.data(), wav.size()) == 0 && stream.Rewind() == 0 &&
         sound.AttachStream(&stream) == 0;
  }
  bool ok = false;
  gCMemFile stream;
  CSound sound;
};

}  // namespace shelltest
