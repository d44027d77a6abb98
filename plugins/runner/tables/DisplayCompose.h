#pragma once
// One row of the pixel display's picture, from the map's components laid out one byte a pixel:
// the colour (or the checkerboard for modes that are not converted), then the overlay's tint
// blended over it, then the result blended over the checkerboard with the mask's opacity.
#include <cstdint>

namespace runner {

struct DisplayPlanes {
  // Red, green and blue one byte a pixel (the same plane three times for gray); null for a mode
  // the display does not convert, whose colour is the checkerboard.
  const uint8_t* red = nullptr;
  const uint8_t* green = nullptr;
  const uint8_t* blue = nullptr;
  const uint8_t* mask = nullptr;  // null: opaque
  bool inverted = false;          // mask description 4
  const uint8_t* overlay = nullptr;
  bool amountIsByte = false;  // overlay algorithm 1
  uint32_t tint = 0;          // 0xFFRRGGBB
  uint32_t tintOpacity = 0;   // 0..255
  // The picture's column of the row's first pixel and its row, for the checkerboard.
  int64_t column = 0;
  int64_t row = 0;
};

// `width` pixels of 0xFFRRGGBB into `out`.
void ComposeDisplayRow(const DisplayPlanes& planes, int64_t width, uint32_t* out);

// `count` pixels of three bytes each (red, green, blue) split into their planes.
void SplitDisplayColours(const uint8_t* pixels, int64_t count, uint8_t* red, uint8_t* green,
                         uint8_t* blue);

}  // namespace runner
