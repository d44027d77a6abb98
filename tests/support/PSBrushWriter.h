#pragma once
// Photoshop brush files made from their documented layout, big-endian, for the brush import's
// tests and fuzz seeds: version 1 and 2 files of computed and sampled brushes, version 6 files
// of sampled brushes in a "samp" section, and PackBits rows.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace psbrushwriter {

class Bytes {
 public:
  Bytes& U8(uint32_t v) {
    data.push_back(uint8_t(v));
    return *this;
  }
  Bytes& U16(uint32_t v) { return U8(v >> 8).U8(v); }
  Bytes& U32(uint32_t v) { return U16(v >> 16).U16(v); }
  Bytes& I32(int32_t v) { return U32(uint32_t(v)); }
  Bytes& Raw(const std::vector<uint8_t>& more) {
    data.insert(data.end(), more.begin(), more.end());
    return *this;
  }
  Bytes& Zeros(size_t n) {
    data.insert(data.end(), n, 0);
    return *this;
  }
  size_t Size() const { return data.size(); }
  std::vector<uint8_t> data;
};

struct Tip {
  int32_t width = 0, height = 0;
  uint32_t depth = 8;
  uint32_t compression = 0;     // 0 raw, else PackBits
  std::vector<uint8_t> pixels;  // raw rows, or the packed bytes with their row counts
};

// The packed form of rows: literal runs only, one count per row first.
inline std::vector<uint8_t> PackRows(const std::vector<std::vector<uint8_t>>& rows) {
  Bytes counts, body;
  for (const auto& row : rows) {
    Bytes packed;
    for (size_t i = 0; i < row.size(); i += 128) {
      const size_t n = std::min<size_t>(128, row.size() - i);
      packed.U8(uint32_t(n - 1));
      packed.Raw(std::vector<uint8_t>(row.begin() + long(i), row.begin() + long(i + n)));
    }
    counts.U16(uint32_t(packed.Size()));
    body.Raw(packed.data);
  }
  return counts.Raw(body.data).data;
}

// The bounds, depth, compression and pixels of a sampled tip.
inline void WriteTip(Bytes& out, const Tip& tip) {
  out.I32(0).I32(0).I32(tip.height).I32(tip.width);
  out.U16(tip.depth).U8(tip.compression).Raw(tip.pixels);
}

struct Brush {
  uint32_t type = 2;  // 1 computed, 2 sampled
  uint32_t spacing = 25;
  std::u16string name;  // version 2 only
  // Computed.
  uint32_t diameter = 20, roundness = 100, hardness = 0;
  int32_t angle = 0;
  // Sampled.
  Tip tip;
};

// A version 1 or 2 file.
inline std::vector<uint8_t> WriteV1(uint32_t version, const std::vector<Brush>& brushes) {
  Bytes out;
  out.U16(version).U16(uint32_t(brushes.size()));
  for (const Brush& b : brushes) {
    Bytes data;
    data.U32(0).U16(b.spacing);
    if (version == 2) {
      data.U32(uint32_t(b.name.size()));
      for (char16_t c : b.name) data.U16(c);
    }
    if (b.type == 1) {
      data.U16(b.diameter).U16(b.roundness).U16(uint32_t(b.angle) & 0xFFFF).U16(b.hardness);
    } else if (b.type == 2) {
      data.Zeros(9);
      WriteTip(data, b.tip);
    }
    out.U16(b.type).U32(uint32_t(data.Size())).Raw(data.data);
  }
  return out.data;
}

// A version 6 file: one section before "samp", then each tip as a brush of the sub-version,
// padded to four bytes. `lengths` may name a brush's length field outright.
inline std::vector<uint8_t> WriteV6(uint32_t sub, const std::vector<Tip>& tips,
                                    const std::vector<int32_t>& lengths = {}) {
  Bytes samp;
  for (size_t i = 0; i < tips.size(); ++i) {
    Bytes brush;
    brush.U8(4).Raw({'k', 'e', 'y', uint8_t('0' + i % 10)}).Zeros(sub == 1 ? 10 : 264);
    WriteTip(brush, tips[i]);
    const int32_t length = i < lengths.size() ? lengths[i] : int32_t(brush.Size());
    // The next brush stands the length, rounded up to four, after the length field.
    const size_t padded = length > 0 ? (size_t(length) + 3) & ~size_t(3) : brush.Size();
    while (brush.Size() < padded || brush.Size() % 4) brush.U8(0);
    samp.I32(length).Raw(brush.data);
  }
  Bytes out;
  out.U16(6).U16(sub);
  out.U32(0x3842494D).U32(0x64657363).I32(6).Raw({1, 2, 3, 4, 5, 6});  // "desc", skipped
  out.U32(0x3842494D).U32(0x73616D70).I32(int32_t(samp.Size())).Raw(samp.data);
  return out.data;
}

}  // namespace psbrushwriter
