#include "engine/backbone/gradients/CGradientDef.h"
#include "framework/core/AllocHooks.h"
#include "framework/image/CImNav.h"

namespace {

// The value times 255, halves away from zero, masked to a byte. A value far outside 0..1 (a
// colour the engine never gives) is held to a range the cast can take.
uint32_t ToByte(float value) {
  float v = value * 255.0f;
  if (!(v == v)) v = 0.0f;
  if (v > 65535.0f) v = 65535.0f;
  if (v < -65535.0f) v = -65535.0f;
  v = v > 0.0f ? v + 0.5f : v - 0.5f;
  return static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu;
}

uint32_t BlendChannel(uint32_t c, uint32_t b, uint32_t f) {
  return c >= b ? b + (((c - b) * f + 127) >> 8) : b - (((b - c) * f + 127) >> 8);
}

// The column colour over one checkerboard square's grey, opaque.
uint32_t OverSquare(uint32_t colour, uint32_t square) {
  const uint32_t alpha = colour >> 24;
  if (alpha == 0) return 0xFF000000u | square;
  if (alpha == 255) return colour;
  if ((colour & 0xFFFFFFu) == square) return 0xFF000000u | square;
  // Alpha scaled so that 254 reaches 255.
  const uint32_t f = (alpha * 0x40807Fu) >> 22;
  uint32_t out = 0xFF000000u;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const uint32_t c = (colour >> shift) & 0xFFu;
    const uint32_t b = (square >> shift) & 0xFFu;
    out |= BlendChannel(c, b, f) << shift;
  }
  return out;
}

}  // namespace

gCStatus CGradientDef::RenderPreview(CImNav& nav, uint32_t reverse, uint32_t keepAlpha,
                                     const GradientColours& colours) const {
  if (!nav.IsLocked()) return kStatusInvalidObject;
  const int32_t w = nav.GetWidth();
  const int32_t h = nav.GetHeight();
  if (w <= 0 || h <= 0) return kStatusOk;
  uint32_t* row = static_cast<uint32_t*>(gCAlloc(static_cast<uint64_t>(w) * sizeof(uint32_t)));
  if (!row) return kStatusNoMemory;
  for (int32_t x = 0; x < w; ++x) {
    const float position = w > 1 ? static_cast<float>(x) / static_cast<float>(w - 1) : 0.0f;
    float rgba[4];
    GetColourAt(rgba, position, reverse, colours);
    row[x] = ToByte(rgba[3]) << 24 | ToByte(rgba[0]) << 16 | ToByte(rgba[1]) << 8 | ToByte(rgba[2]);
  }
  for (int32_t y = 0; y < h; ++y) {
    uint32_t* target = nav.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t square = ((x & 4) ^ (y & 4)) != 0 ? 0xF0F0F0u : 0xC0C0C0u;
      const uint32_t pixel = OverSquare(row[x], square);
      target[x] = keepAlpha != 0 ? (target[x] & 0xFF000000u) | (pixel & 0xFFFFFFu) : pixel;
    }
  }
  gCFree(row);
  return kStatusOk;
}
