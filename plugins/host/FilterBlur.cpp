/*
 * Blurs samples through a temporary 16-bit image and copies them back only after the blur
 * succeeds, so every failure leaves the caller's samples as they were.
 */
#include "plugins/host/FilterBlur.h"

#include <cstring>

#include "framework/image/CImage.h"
#include "framework/image/ops/Blur.h"

int32_t BlurFilterSamples(uint16_t* samples, int32_t width, int32_t height, double radius) {
  if (!samples || width < 1 || height < 1) return 5;
  CImage16 image(width, height);
  if (!image.GetPixels() || image.GetWidth() != width || image.GetHeight() != height) return 5;
  const size_t row = static_cast<size_t>(width) * 2;
  // Copied row by row because the image advances by its own stride, while the samples are packed
  // at `width` per row.
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(image.GetPixels() + y * image.GetStride(),
                samples + static_cast<size_t>(y) * static_cast<size_t>(width), row);
  if (BlurImage16(&image, static_cast<float>(radius)) == 0) return 5;
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(samples + static_cast<size_t>(y) * static_cast<size_t>(width),
                image.GetPixels() + y * image.GetStride(), row);
  return 0;
}
