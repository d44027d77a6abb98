#pragma once
#include <cstdint>
#include <cstring>

#include "engine/cells/ChannelTransfer.h"
#include "engine/cells/PaintCell.h"

// The sample walk of a filter buffer, shared by the cells' transfers and the filter run's
// image side.
namespace channelpixels {

inline uint8_t* PixelAddress(const CPSFilterImageBuffer& b, int32_t x, int32_t y) {
  return static_cast<uint8_t*>(b.data) +
         static_cast<uint64_t>(b.samples) * b.sampleBytes * static_cast<uint32_t>(x) +
         static_cast<uint64_t>(static_cast<uint32_t>(y)) * b.rowBytes;
}

inline void PutSample(uint8_t* at, uint32_t sampleBytes, uint32_t byte) {
  if (sampleBytes == 1) {
    *at = static_cast<uint8_t>(byte);
    return;
  }
  const uint32_t v = ChannelSampleFromByte(byte);
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

inline uint32_t GetSample(const uint8_t* at, uint32_t sampleBytes) {
  if (sampleBytes == 1) return *at;
  return ChannelByteFromSample(uint32_t{at[0]} | uint32_t{at[1]} << 8);
}

inline uint32_t Grey(uint32_t colour) {
  return (((colour >> 16) & 255u) + ((colour >> 8) & 255u) + (colour & 255u)) / 3u;
}

// Where plane p (0 red, 1 green, 2 blue, 3 alpha) lies in a colour.
inline int PlaneShift(int32_t plane) { return plane == 3 ? 24 : 16 - 8 * plane; }

inline bool IsGreyMode(uint32_t mode) { return mode <= kChannelModeGrey16; }

// One colour into one buffer pixel, as every read stores it.
inline void StoreColour(const ChannelRequest& r, uint8_t* pixel, uint32_t colour) {
  const CPSFilterImageBuffer& b = *r.buffer;
  const uint32_t bytes = b.sampleBytes;
  if (IsGreyMode(b.mode)) {
    if (b.samples == 2) {
      PutSample(pixel, bytes, Grey(colour));
      PutSample(pixel + bytes, bytes, colour >> 24);
    } else {
      PutSample(pixel, bytes, r.firstPlane == 0 ? Grey(colour) : colour >> 24);
    }
    return;
  }
  const bool clear = (colour >> 24) == 0;
  for (int32_t p = r.firstPlane; p <= r.lastPlane; ++p)
    PutSample(pixel + static_cast<uint32_t>(p - r.firstPlane) * bytes, bytes,
              clear ? 0u : (colour >> PlaneShift(p)) & 255u);
}

}  // namespace channelpixels
