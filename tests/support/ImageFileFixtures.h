#pragma once
// Image files made in the tests with our own writers, little byte builders for the layouts our
// writers never produce, and the codec tables set up around a suite.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"

namespace imagefiles {

using Bytes = std::vector<uint8_t>;

// Builds the codec tables from our registry for a suite and puts things back after it.
class CodecTablesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallImageCodecs();
    ClearImageCodecTables();
    ASSERT_EQ(EnumerateImageCodecs(), 0u);
  }
  static void TearDownTestSuite() {
    ClearImageCodecTables();
    SetImageCodecProvider(nullptr);
  }
};

inline Bytes StreamBytes(gCMemFile& stream) {
  const unsigned char* data = stream.GetData();
  return Bytes(data, data + stream.GetSize());
}

inline gCString Text(const char16_t* text) { return gCString(text); }

// The image saved as the named type; empty when the save failed.
inline Bytes Encode(CImageBase& image, const char16_t* type,
                    const ImageSaveParams& params = DefaultImageSaveParams) {
  gCMemFile stream;
  if (SaveImageAs(&stream, &image, Text(type), params) != 0) return {};
  return StreamBytes(stream);
}

// A memory stream holding the bytes, positioned at `at`.
inline void Fill(gCMemFile& stream, const Bytes& bytes, uint64_t at = 0) {
  // Under a test's allocation failure the stream may hold nothing: the load after it says so.
  if (!bytes.empty()) (void)stream.WriteBytes(bytes.data(), bytes.size());
  (void)stream.Seek(at);
}

inline gCStatus Load(const Bytes& bytes, CImageBase& image, ImageResolution* res = nullptr) {
  gCMemFile stream;
  Fill(stream, bytes);
  return LoadImageFromStream(&stream, &image, res);
}

inline FileTypeId Detect(const Bytes& bytes) {
  gCMemFile stream;
  Fill(stream, bytes);
  return DetectImageFormat(&stream);
}

// The decoder type id of a format name ("PNG"), as detection answers it.
inline FileTypeId DecoderId(const char16_t* name) {
  FileTypeRecord record;
  return FindDecoderType(Text(name), &record) == 0 ? static_cast<FileTypeId>(record.id) : -1;
}

// Little-endian byte builder.
struct ByteWriter {
  Bytes bytes;
  ByteWriter& U8(uint32_t v) {
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  ByteWriter& U16(uint32_t v) { return U8(v).U8(v >> 8); }
  ByteWriter& U32(uint32_t v) { return U16(v).U16(v >> 16); }
  ByteWriter& I64(int64_t v) {
    const auto u = static_cast<uint64_t>(v);
    return U32(static_cast<uint32_t>(u)).U32(static_cast<uint32_t>(u >> 32));
  }
  ByteWriter& Text8(const char* text) {
    bytes.insert(bytes.end(), text, text + std::strlen(text));
    return *this;
  }
  ByteWriter& Append(const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return *this;
  }
};

// A painting file: header lines with the creator text, then records.
inline ByteWriter PaintingHeader(const char* creator) {
  ByteWriter w;
  w.Text8(PaintingFileBanner).Text8("\r\n").Text8(creator).Text8("\r\n").U32(7);
  return w;
}
inline ByteWriter& Record(ByteWriter& w, uint32_t tag, const Bytes& payload) {
  w.U32(tag).I64(static_cast<int64_t>(payload.size())).Append(payload);
  return w;
}

// CRC-32 of PNG chunks, for fixtures that patch a chunk.
inline uint32_t Crc32(const uint8_t* data, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void PutBE32(Bytes& bytes, size_t at, uint32_t v) {
  bytes[at] = static_cast<uint8_t>(v >> 24);
  bytes[at + 1] = static_cast<uint8_t>(v >> 16);
  bytes[at + 2] = static_cast<uint8_t>(v >> 8);
  bytes[at + 3] = static_cast<uint8_t>(v);
}

// Rewrites the width and height of a PNG's header chunk (and its CRC).
inline Bytes WithPngSize(Bytes png, uint32_t width, uint32_t height) {
  PutBE32(png, 16, width);
  PutBE32(png, 20, height);
  PutBE32(png, 29, Crc32(png.data() + 12, 17));
  return png;
}

// The offset of a PNG's first IDAT chunk (its length field), or 0.
inline size_t FirstIdat(const Bytes& png) {
  size_t at = 8;
  while (at + 8 <= png.size()) {
    const uint32_t length =
        (uint32_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0) return at;
    at += 12 + length;
  }
  return 0;
}

// A smooth picture (gradients and soft discs), the kind photographs are made of.
inline std::vector<uint32_t> Smooth32(int32_t width, int32_t height) {
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t dx = x - width / 3, dy = y - height / 2;
      const uint32_t r = static_cast<uint32_t>(x * 255 / (width - 1));
      const uint32_t g = static_cast<uint32_t>(y * 255 / (height - 1));
      const int32_t d = dx * dx + dy * dy;
      const uint32_t b =
          d < 400 ? 200u : (d < 1600 ? 200u - static_cast<uint32_t>((d - 400) / 8) : 50u);
      out[static_cast<size_t>(y) * width + x] = 0xFF000000u | (r << 16) | (g << 8) | b;
    }
  }
  return out;
}

}  // namespace imagefiles
