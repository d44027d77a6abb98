#pragma once
// Images made in the tests: filled from vectors, read back to vectors, random content with
// runs (so that it compresses) or noise.
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace fixtures {

template <typename Image, typename Pixel>
std::unique_ptr<Image> Make(int32_t width, int32_t height, const std::vector<Pixel>& pixels) {
  auto image = std::make_unique<Image>(width, height);
  CImNavBase nav(image.get(), nullptr);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      reinterpret_cast<Pixel*>(nav.RowBytes(y))[x] = pixels[static_cast<size_t>(y) * width + x];
  return image;
}

inline std::unique_ptr<CImage> Make32(int32_t width, int32_t height,
                                      const std::vector<uint32_t>& pixels) {
  return Make<CImage>(width, height, pixels);
}
inline std::unique_ptr<CImage8> Make8(int32_t width, int32_t height,
                                      const std::vector<uint8_t>& pixels) {
  return Make<CImage8>(width, height, pixels);
}
inline std::unique_ptr<CImage16> Make16(int32_t width, int32_t height,
                                        const std::vector<uint16_t>& pixels) {
  return Make<CImage16>(width, height, pixels);
}

// Every pixel of an uncompressed image, row by row.
template <typename Pixel>
std::vector<Pixel> Read(CImageBase* image) {
  std::vector<Pixel> out;
  CImNavBase nav(image, nullptr);
  if (!nav.IsLocked()) return out;
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x)
      out.push_back(reinterpret_cast<const Pixel*>(nav.RowBytes(y))[x]);
  return out;
}
inline std::vector<uint32_t> Read32(CImageBase* image) { return Read<uint32_t>(image); }
inline std::vector<uint8_t> Read8(CImageBase* image) { return Read<uint8_t>(image); }
inline std::vector<uint16_t> Read16(CImageBase* image) { return Read<uint16_t>(image); }

// Pixels of every alpha, including fully transparent ones with colour.
inline std::vector<uint32_t> Noise32(std::mt19937& rng, size_t n) {
  std::vector<uint32_t> out(n);
  for (auto& p : out) {
    p = rng();
    if ((rng() & 7u) == 0) p &= 0x00FFFFFFu;
    if ((rng() & 7u) == 0) p |= 0xFF000000u;
  }
  return out;
}

// Runs of 3 to 10 equal pixels along each row, so the image is worth compressing.
template <typename Pixel>
std::vector<Pixel> Runs(std::mt19937& rng, int32_t width, int32_t height) {
  std::vector<Pixel> out(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    int32_t x = 0;
    while (x < width) {
      const int32_t run = 3 + static_cast<int32_t>(rng() % 8);
      const Pixel value = static_cast<Pixel>(rng());
      for (int32_t i = 0; i < run && x < width; ++i, ++x)
        out[static_cast<size_t>(y) * width + x] = value;
    }
  }
  return out;
}

}  // namespace fixtures
