#pragma once
// Where text coverage lands: the locked pixels of an 8-bit mask or a 32-bit ARGB image, and
// the three ways a coverage value is composited there.
#include <cstdint>

namespace textrender {

class CoverageTarget {
 public:
  // `depth` 8 or 32; rows `stride` bytes apart.
  CoverageTarget(uint8_t* first, int32_t stride, int32_t width, int32_t height, uint32_t depth,
                 uint32_t colour, uint32_t blend)
      : first_(first),
        stride_(stride),
        width_(width),
        height_(height),
        depth_(depth),
        colour_(colour),
        blend_(blend) {}

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  bool IsMask() const { return depth_ == 8; }
  uint8_t* Row(int32_t y) const { return first_ + static_cast<intptr_t>(y) * stride_; }

  // Composites coverage v at a pixel inside the image. `bitSet` marks a set bit of a one-bit
  // bitmap, which carries the colour's own alpha.
  void Put(int32_t x, int32_t y, uint32_t v, bool bitSet = false) const {
    uint8_t* row = first_ + static_cast<intptr_t>(y) * stride_;
    if (depth_ == 8) {
      if (v > row[x]) row[x] = static_cast<uint8_t>(v);
      return;
    }
    uint32_t& pixel = reinterpret_cast<uint32_t*>(row)[x];
    // About v × the colour's alpha / 256, taken from the top byte of (v + 1) × (C >> 8).
    const uint32_t alpha = bitSet ? colour_ >> 24 : (((v + 1) * (colour_ >> 8)) >> 24) & 0xFF;
    const uint32_t rgb = colour_ & 0x00FFFFFFu;
    if (blend_ == 0) {
      if ((pixel >> 24) < v) pixel = bitSet ? colour_ : rgb | (alpha << 24);
      return;
    }
    if (alpha == 0) return;
    if (alpha == 255) {
      pixel = rgb | 0xFF000000u;
      return;
    }
    if ((pixel & 0x00FFFFFFu) == rgb) return;
    const int32_t w = static_cast<int32_t>((alpha * 0x40807Fu) >> 22);
    uint32_t out = pixel & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
      const int32_t from = static_cast<int32_t>((pixel >> shift) & 0xFF);
      const int32_t to = static_cast<int32_t>((rgb >> shift) & 0xFF);
      out |= static_cast<uint32_t>(from + (((to - from) * w + 127) >> 8)) << shift;
    }
    pixel = out;
  }

 private:
  uint8_t* first_;
  int32_t stride_;
  int32_t width_;
  int32_t height_;
  uint32_t depth_;
  uint32_t colour_;
  uint32_t blend_;
};

}  // namespace textrender
