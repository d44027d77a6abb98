#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

// A filter plug-in's pixel buffer, as the plug-in host describes it. The byte address of pixel
// (x, y) is data + samples * sampleBytes * x + y * rowBytes.
struct CPSFilterImageBuffer {
  void* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  // Grey modes: 1, or 2 for grey then alpha. Colour modes: one sample per requested plane.
  uint32_t samples = 1;
  uint32_t sampleBytes = 1;  // 1, or 2 for samples of 0..32768
  uint32_t rowBytes = 0;
  uint32_t mode = 0;  // kChannelMode...
  IRect area;         // written by the transfer: the part of the buffer that was transferred

  IRect GetBounds() const { return IRect{0, 0, width, height}; }
  // The first byte of a row of the transferred area; null without data or for a row that
  // lies outside the buffer.
  uint8_t* GetRowAddress(int32_t row) const {
    const int64_t y = static_cast<int64_t>(area.top) + row;
    if (!data || y < 0 || y >= height || area.left < 0 || area.left >= width) return nullptr;
    return static_cast<uint8_t*>(data) + static_cast<uint64_t>(area.left) * samples * sampleBytes +
           static_cast<uint64_t>(y) * rowBytes;
  }
};

inline constexpr uint32_t kChannelModeGrey8 = 0;
inline constexpr uint32_t kChannelModeGrey16 = 1;
inline constexpr uint32_t kChannelModeColour8 = 2;
inline constexpr uint32_t kChannelModeColour16 = 3;

// Planes 0 red, 1 green, 2 blue, 3 alpha; in the grey modes with one sample, plane 0 asks for
// grey and any other for alpha.
struct ChannelRequest {
  CPSFilterImageBuffer* buffer = nullptr;
  int32_t firstPlane = 0;
  int32_t lastPlane = 0;
  uint32_t forceSampling = 0;  // a scaled read samples instead of averaging
  IRect rect;                  // the area of the map, in cells
};

// False (the transfer answers kStatusBadParameter) unless the description can be walked safely:
// planes in 0..3 in order, a known mode whose sample size matches, a sample count the mode allows,
// rows that hold the pixels, and data.
bool IsValidChannelRequest(const ChannelRequest& request);

// Sample conversions of the 16-bit modes (0..32768); larger written samples count as 32768.
inline uint32_t ChannelSampleFromByte(uint32_t byte) { return byte * 32768u / 255u; }
inline uint32_t ChannelByteFromSample(uint32_t sample) {
  return ((sample > 32768u ? 32768u : sample) * 255u) >> 15;
}
