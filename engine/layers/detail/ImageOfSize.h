#pragma once
#include <cstdint>

// A new image of the size with its pixels; null when either cannot be had.
template <class Image>
Image* MakeImageOfSize(int32_t width, int32_t height) {
  auto* image = new Image();
  if (!image) return nullptr;
  if (image->Create(width, height) != 0 || image->GetPixels() == nullptr) {
    delete image;
    return nullptr;
  }
  return image;
}
