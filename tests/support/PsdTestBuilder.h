#pragma once
// PSD fixtures built in the tests: big-endian bytes in which every field can be set to any
// value, so each damage a reader must survive can be made on purpose.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/gCMemFile.h"

namespace psdtest {

using ByteVector = std::vector<uint8_t>;

class Bytes {
 public:
  Bytes& U8(uint32_t v) {
    data.push_back(static_cast<uint8_t>(v));
    return *this;
  }
  Bytes& U16(uint32_t v) { return U8(v >> 8).U8(v); }
  Bytes& U32(uint32_t v) { return U16(v >> 16).U16(v); }
  Bytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  Bytes& F64(double v) {
    uint64_t bits;
    static_assert(sizeof(bits) == sizeof(v));
    __builtin_memcpy(&bits, &v, sizeof(bits));
    return U32(static_cast<uint32_t>(bits >> 32)).U32(static_cast<uint32_t>(bits));
  }
  // Four characters, as they stand.
  Bytes& Key(const char* four) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(four[i]));
    return *this;
  }
  Bytes& Raw(const ByteVector& bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes& Text(const std::string& text) { return Raw(ByteVector(text.begin(), text.end())); }
  // A length byte and the bytes.
  Bytes& Pascal(const std::string& text) { return U8(text.size()).Text(text); }
  // A u32 unit count, then big-endian units (and a terminating zero unit when asked).
  Bytes& Unicode(const std::u16string& text, bool zero = true) {
    U32(static_cast<uint32_t>(text.size() + (zero ? 1 : 0)));
    for (char16_t c : text) U16(c);
    if (zero) U16(0);
    return *this;
  }
  // An identifier stored as a four-character key.
  Bytes& Id(const char* four) { return U32(0).Key(four); }
  // An identifier stored as text.
  Bytes& IdText(const std::string& text) {
    return U32(static_cast<uint32_t>(text.size())).Text(text);
  }

  size_t Size() const { return data.size(); }
  void Put16(size_t at, uint32_t v) {
    data[at] = static_cast<uint8_t>(v >> 8);
    data[at + 1] = static_cast<uint8_t>(v);
  }
  void Put32(size_t at, uint32_t v) {
    Put16(at, v >> 16);
    Put16(at + 2, v);
  }

  ByteVector data;
};

inline void Load(gCMemFile& stream, const ByteVector& bytes) {
  EXPECT_EQ(kStatusOk, stream.SetLength(0));
  if (!bytes.empty()) {
    EXPECT_EQ(kStatusOk, stream.WriteBytes(bytes.data(), bytes.size()));
  }
  EXPECT_EQ(kStatusOk, stream.Rewind());
}

inline ByteVector Contents(gCMemFile& stream) {
  const uint8_t* data = stream.GetData();
  return data ? ByteVector(data, data + stream.GetSize()) : ByteVector();
}

// A row packed as literals only: the tests' own packer, independent of the one under test.
inline ByteVector PackLiterals(const uint8_t* row, size_t count) {
  ByteVector out;
  for (size_t i = 0; i < count; i += 128) {
    const size_t n = count - i < 128 ? count - i : 128;
    out.push_back(static_cast<uint8_t>(n - 1));
    out.insert(out.end(), row + i, row + i + n);
  }
  return out;
}

// An additional layer block: signature, key, length (the data's size unless given), data.
inline ByteVector Block(const char* key, const ByteVector& data, const char* signature = "8BIM",
                        std::optional<uint32_t> length = std::nullopt) {
  Bytes b;
  b.Key(signature).Key(key).U32(length ? *length : static_cast<uint32_t>(data.size())).Raw(data);
  return b.data;
}

struct Layer {
  int32_t top = 0, left = 0, bottom = 1, right = 1;
  std::vector<std::pair<int16_t, uint32_t>> channels{{0, 2}};
  const char* signature = "8BIM";
  const char* blend = "norm";
  uint8_t opacity = 255, clipping = 0, flags = 0;
  bool extra = true;  // false: an extra-data length of 0
  ByteVector mask, ranges;
  std::string name;  // 8-bit, padded with its length byte to a multiple of 4
  ByteVector blocks;
  std::optional<uint32_t> extraLength, maskLength, rangesLength;
};

// From the layer count on: the count, then each record.
inline ByteVector LayerRecords(int16_t count, const std::vector<Layer>& layers) {
  Bytes b;
  b.U16(static_cast<uint16_t>(count));
  for (const Layer& layer : layers) {
    b.I32(layer.top).I32(layer.left).I32(layer.bottom).I32(layer.right);
    b.U16(static_cast<uint32_t>(layer.channels.size()));
    for (const auto& [id, length] : layer.channels) b.U16(static_cast<uint16_t>(id)).U32(length);
    b.Key(layer.signature)
        .Key(layer.blend)
        .U8(layer.opacity)
        .U8(layer.clipping)
        .U8(layer.flags)
        .U8(0);
    if (!layer.extra) {
      b.U32(0);
      continue;
    }
    Bytes extra;
    extra.U32(layer.maskLength ? *layer.maskLength : layer.mask.size()).Raw(layer.mask);
    extra.U32(layer.rangesLength ? *layer.rangesLength : layer.ranges.size()).Raw(layer.ranges);
    extra.Pascal(layer.name);
    for (size_t pad = (4 - (layer.name.size() + 1) % 4) % 4; pad > 0; --pad) extra.U8(0);
    extra.Raw(layer.blocks);
    b.U32(layer.extraLength ? *layer.extraLength : static_cast<uint32_t>(extra.Size()));
    b.Raw(extra.data);
  }
  return b.data;
}

// A layer-and-mask section's content: the layer information (its length, the records and the
// channel data) and an empty global mask.
inline ByteVector LayerSection(const ByteVector& records, const ByteVector& channelData = {}) {
  Bytes b;
  b.U32(static_cast<uint32_t>(records.size() + channelData.size())).Raw(records).Raw(channelData);
  b.U32(0);
  return b.data;
}

struct File {
  const char* signature = "8BPS";
  uint16_t version = 1;
  uint16_t channels = 3;
  int32_t height = 1, width = 1;
  uint16_t depth = 8, mode = 3;
  ByteVector colourModeData, resources, layerSection;
  std::optional<uint32_t> colourModeLength, resourcesLength, layerSectionLength;
  uint16_t compression = 0;
  // Each plane holds height rows of width x (depth / 8) bytes.
  std::vector<ByteVector> planes;
  // For compression 1: the row counts written instead of the packed sizes.
  std::optional<std::vector<uint16_t>> rowCounts;
  // For compression 1: replaces the packed rows.
  std::optional<ByteVector> packedRows;
};

inline ByteVector Build(const File& f) {
  Bytes b;
  b.Key(f.signature).U16(f.version).U32(0).U16(0).U16(f.channels);
  b.I32(f.height).I32(f.width).U16(f.depth).U16(f.mode);
  b.U32(f.colourModeLength ? *f.colourModeLength : f.colourModeData.size()).Raw(f.colourModeData);
  b.U32(f.resourcesLength ? *f.resourcesLength : f.resources.size()).Raw(f.resources);
  b.U32(f.layerSectionLength ? *f.layerSectionLength : f.layerSection.size()).Raw(f.layerSection);
  b.U16(f.compression);
  if (f.compression != 1) {
    for (const ByteVector& plane : f.planes) b.Raw(plane);
    return b.data;
  }
  const size_t rowBytes = static_cast<size_t>(f.width) * (f.depth / 8);
  std::vector<uint16_t> counts;
  Bytes rows;
  for (const ByteVector& plane : f.planes)
    for (int32_t y = 0; y < f.height; ++y) {
      const ByteVector packed = PackLiterals(plane.data() + y * rowBytes, rowBytes);
      counts.push_back(static_cast<uint16_t>(packed.size()));
      rows.Raw(packed);
    }
  for (uint16_t count : f.rowCounts ? *f.rowCounts : counts) b.U16(count);
  b.Raw(f.packedRows ? *f.packedRows : rows.data);
  return b.data;
}

}  // namespace psdtest
