/*
 * Keeps the program's copy of a filter's result and moves pixels between it and the shared
 * mapping. Pixels start interleaved, and SwitchToPlanes changes both copies to whole planes one
 * after the other. An admitted rectangle is only remembered; TakeBack copies it later, once the
 * plug-in has filled the mapping, while WritePlane stores into the image at once. Image rows
 * follow the image's stride, but mapping rows are packed, so interleaved copies work out the two
 * addresses separately.
 */
#include "plugins/host/FilterWorkingImage.h"

#include <cstring>

#include "framework/image/CImage.h"

// A null image is accepted here and counts as four bytes a pixel; CopyTo, Fits and WritePlane test
// for it before touching pixels.
FilterWorkingImage::FilterWorkingImage(CImageBase* image, int32_t width, int32_t height,
                                       int32_t channels, bool initialise)
    : image_(image),
      width_(width),
      height_(height),
      channels_(channels),
      pixelBytes_(image && image->GetBitsPerPixel() == 24 ? 3 : 4),
      initialise_(initialise) {}

uint8_t* FilterWorkingImage::Row(int32_t y) const {
  return image_->GetPixels() + static_cast<int64_t>(y) * image_->GetStride();
}

// A planar image is one block of whole planes from the first pixel on: the layer manager's
// block holds width x height x channels bytes whatever the pixel size.
uint8_t* FilterWorkingImage::Raw() const { return image_->GetPixels(); }

void FilterWorkingImage::CopyTo(uint8_t* mapping) const {
  if (!image_ || !image_->GetPixels()) return;
  const size_t row = static_cast<size_t>(width_) * static_cast<size_t>(pixelBytes_);
  for (int32_t y = 0; y < height_; ++y)
    std::memcpy(mapping + static_cast<size_t>(y) * row, Row(y), row);
}

// Relies on Admit having refused empty rectangles, a negative `lo` and `hi` below `lo`; the
// unsigned sums below need that.
bool FilterWorkingImage::Fits(const IRect& r, int32_t lo, int32_t hi, bool planar) const {
  if (!image_ || !image_->GetPixels() || r.left < 0 || r.top < 0 || r.right > width_ ||
      r.bottom > height_)
    return false;
  // A layer may have more channels than a pixel has bytes: plane 4 of a five-channel layer does
  // not fit a four-byte pixel.
  if (!planar) return hi < pixelBytes_;
  // Planes of `hi - lo + 1` samples a pixel from plane `lo` on, as the record's planar layout
  // places them: the last byte must stay inside the whole planes.
  const uint64_t w = static_cast<uint64_t>(width_), h = static_cast<uint64_t>(height_);
  const uint64_t column = static_cast<uint64_t>(hi - lo + 1);
  // For a 10 x 10 layer of 4 channels, planes 1 to 2 over the full rectangle end at 200 + 200 =
  // 400 and just fit; planes 2 to 3 end at 600 and are refused.
  const uint64_t last =
      w * h * static_cast<uint64_t>(lo) * column +
      (w * static_cast<uint64_t>(r.bottom - 1) + static_cast<uint64_t>(r.right)) * column;
  return last <= w * h * static_cast<uint64_t>(channels_);
}

void FilterWorkingImage::SwitchToPlanes(uint8_t* mapping,
                                        const std::vector<std::vector<uint8_t>>& planes) {
  planar_ = true;
  if (!initialise_) return;
  const size_t plane = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  // A plane that could not be read stays as it was.
  for (size_t i = 0; i < planes.size(); ++i)
    if (planes[i].size() == plane) std::memcpy(Raw() + i * plane, planes[i].data(), plane);
  std::memcpy(mapping, Raw(), plane * static_cast<size_t>(channels_));
}

void FilterWorkingImage::TakeBack(const uint8_t* mapping) {
  if (!pending_) return;
  // Cleared first, so a rectangle is copied once however many callers ask.
  pending_ = false;
  const Answered& a = answered_;
  const size_t w = static_cast<size_t>(width_), h = static_cast<size_t>(height_);
  const size_t across = static_cast<size_t>(a.rect.right - a.rect.left);
  const size_t left = static_cast<size_t>(a.rect.left);
  if (a.planar) {
    const size_t column = static_cast<size_t>(a.hi - a.lo + 1);
    // Both copies are unpadded here, so one offset serves both: with w = h = 10 and plane 2 alone,
    // row 4, column 3 is at 200 + 43 = 243.
    const size_t base = w * h * static_cast<size_t>(a.lo) * column;
    for (int32_t y = a.rect.top; y < a.rect.bottom; ++y) {
      const size_t at = base + (w * static_cast<size_t>(y) + left) * column;
      std::memcpy(Raw() + at, mapping + at, across * column);
    }
    return;
  }
  const size_t pixel = static_cast<size_t>(pixelBytes_);
  const bool whole = a.lo == 0 && a.hi == pixelBytes_ - 1;
  // The planes of a four-byte pixel as a mask over its word, in memory order.
  uint8_t maskBytes[4] = {};
  // Planes 1 to 2 give the bytes 00 FF FF 00; building the mask as bytes makes it independent of
  // the machine's byte order.
  for (int32_t p = a.lo; p <= a.hi && p < 4; ++p) maskBytes[p] = 0xFF;
  uint32_t mask;
  std::memcpy(&mask, maskBytes, 4);
  for (int32_t y = a.rect.top; y < a.rect.bottom; ++y) {
    const uint8_t* from = mapping + (w * static_cast<size_t>(y) + left) * pixel;
    uint8_t* to = Row(y) + left * pixel;
    if (whole) {
      std::memcpy(to, from, across * pixel);
    } else if (pixel == 4) {
      for (size_t x = 0; x < across; ++x) {
        uint32_t in, out;
        std::memcpy(&in, from + x * 4, 4);
        std::memcpy(&out, to + x * 4, 4);
        out = (out & ~mask) | (in & mask);
        std::memcpy(to + x * 4, &out, 4);
      }
    } else {
      // Three-byte pixels go byte by byte, since a four-byte word would reach into the next pixel.
      for (size_t x = 0; x < across; ++x)
        for (int32_t p = a.lo; p <= a.hi; ++p)
          to[x * pixel + static_cast<size_t>(p)] = from[x * pixel + static_cast<size_t>(p)];
    }
  }
}

bool FilterWorkingImage::WritePlane(int32_t plane, const IRect& r, const uint8_t* rows,
                                    uint64_t rowBytes) {
  if (!image_ || !image_->GetPixels() || plane < 0 || plane >= channels_ || r.left < 0 ||
      r.top < 0 || r.right > width_ || r.bottom > height_ || r.left >= r.right || r.top >= r.bottom)
    return false;
  if (!planar_ && plane >= pixelBytes_) return false;
  const size_t w = static_cast<size_t>(width_), h = static_cast<size_t>(height_);
  for (int32_t y = r.top; y < r.bottom; ++y) {
    // The source starts at the rectangle's own corner, not the layer's, hence the subtractions of
    // `top` and `left`.
    const uint8_t* from = rows + static_cast<size_t>(y - r.top) * rowBytes;
    for (int32_t x = r.left; x < r.right; ++x) {
      const uint8_t v = from[x - r.left];
      if (planar_)
        Raw()[static_cast<size_t>(plane) * w * h + static_cast<size_t>(y) * w +
              static_cast<size_t>(x)] = v;
      else
        Row(y)[static_cast<size_t>(x) * static_cast<size_t>(pixelBytes_) +
               static_cast<size_t>(plane)] = v;
    }
  }
  return true;
}
