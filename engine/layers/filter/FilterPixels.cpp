/*
 * Carries pixels between a layer, a filter's working block and a plug-in's channel buffers, and
 * settles transparency on both sides of a filter run. PrepareBackground readies the block's clear
 * or partly clear pixels, FinishBackground fixes the alpha of the result by the same kind of mode,
 * and WriteBack lays the block into the layer's cells. Three helpers change the block's layout in
 * place between 32-bit, packed 24-bit and planar. TransferImage is a separate path: it fills a
 * channel buffer from an image or mask, or writes one back to an image. Everything passes through
 * the arguments; no state is kept between calls.
 */
#include "engine/layers/detail/FilterPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/cells/ChannelPixels.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/filter/FilterRequests.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/AllocHooks.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"

namespace filterpixels {
namespace {

using channelpixels::GetSample;
using channelpixels::IsGreyMode;
using channelpixels::PixelAddress;
using channelpixels::PutSample;
using channelpixels::StoreColour;

// One below 255, so a ramp value can't be mistaken for the opaque pixels that RampAlpha's second
// pass looks for.
constexpr uint32_t kRampMost = 254;

uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 255u; }

// Bytes in a packed row, rounded up to a multiple of 4: a width of 5 needs 15 bytes and takes 16.
int64_t Stride24(int32_t width) { return (static_cast<int64_t>(width) * 3 + 3) & ~int64_t{3}; }

// The selection mask's weight: its two bytes each leave a share of 255.
uint32_t MaskWeight(uint16_t v) {
  // A word of 0 gives the full 255, and either byte at 255 gives 0. High byte 128 with low byte 0
  // gives 127 x 255 / 255 = 127.
  const uint32_t p = v >> 8, q = v & 255u;
  return (255u - p) * (255u - q) / 255u;
}

// One buffer pixel into a run-order pixel's bytes (R, G, B and, unless packed, A).
void LoadColour(const ChannelRequest& r, const uint8_t* pixel, uint8_t* out, bool packed) {
  const CPSFilterImageBuffer& b = *r.buffer;
  const uint32_t bytes = b.sampleBytes;
  if (b.mode <= kChannelModeGrey16) {
    const uint32_t v = GetSample(pixel, bytes);
    // Two samples are grey and alpha. A single sample is grey when the request starts at plane 0,
    // which also makes the pixel opaque; from any other plane it is taken as alpha and the colour
    // bytes stay as they were.
    if (b.samples == 2) {
      out[0] = out[1] = out[2] = static_cast<uint8_t>(v);
      if (!packed) out[3] = static_cast<uint8_t>(GetSample(pixel + bytes, bytes));
    } else if (r.firstPlane == 0) {
      out[0] = out[1] = out[2] = static_cast<uint8_t>(v);
      if (!packed) out[3] = 255;
    } else if (!packed) {
      out[3] = static_cast<uint8_t>(v);
    }
    return;
  }
  // The buffer holds just the requested planes, so the sample's place counts from firstPlane: with
  // planes 1 to 2, sample 0 goes to out[1] and sample 1 to out[2]. Bytes of planes outside the
  // range are kept, and a packed pixel has no place for plane 3.
  for (int32_t p = r.firstPlane; p <= r.lastPlane; ++p) {
    if (p == 3 && packed) continue;
    out[p] = static_cast<uint8_t>(
        GetSample(pixel + static_cast<uint32_t>(p - r.firstPlane) * bytes, bytes));
  }
}

// The colour (0xAARRGGBB) of a side's pixel; the caller keeps (x, y) inside.
class SideReader {
 public:
  // The image is taken before the mask when both are set; with neither, the pixels stay null and
  // Usable() is false. The side is held by reference, so it must outlive the reader.
  explicit SideReader(const ImageSide& side) : side_(side) {
    if (side.image) {
      pixels_ = side.image->GetPixels();
      stride_ = side.image->GetStride();
      packed_ = side.image->GetBitsPerPixel() == 24;
      width_ = side.image->GetWidth();
      height_ = side.image->GetHeight();
    } else if (side.mask) {
      pixels_ = side.mask->GetPixels();
      stride_ = side.mask->GetStride();
      width_ = side.mask->GetWidth();
      height_ = side.mask->GetHeight();
    }
  }
  bool Usable() const { return pixels_ != nullptr; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  uint32_t Colour(int32_t x, int32_t y) const {
    const uint8_t* row = pixels_ + static_cast<int64_t>(y) * stride_;
    // Packed pixels lie as red, green, blue in memory and carry no alpha, so they read as opaque.
    if (packed_) {
      const uint8_t* p = row + static_cast<int64_t>(x) * 3;
      return 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    }
    uint32_t v;
    std::memcpy(&v, row + static_cast<int64_t>(x) * 4, 4);
    // A run-order word has red in its low byte and is swapped to 0xAARRGGBB; a canvas-order word
    // already has that form.
    return side_.canvasOrder ? v : SwapRedBlue(v);
  }
  uint16_t Mask(int32_t x, int32_t y) const {
    uint16_t v;
    std::memcpy(&v, pixels_ + static_cast<int64_t>(y) * stride_ + static_cast<int64_t>(x) * 2, 2);
    return v;
  }

 private:
  const ImageSide& side_;
  uint8_t* pixels_ = nullptr;
  int64_t stride_ = 0;
  bool packed_ = false;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

void StoreMask(const ChannelRequest& r, uint8_t* pixel, uint16_t value) {
  const uint32_t p = value >> 8, q = value & 255u;
  if (r.buffer->sampleBytes == 1) {
    *pixel = static_cast<uint8_t>((255u - p) * (255u - q) / 255u);
    return;
  }
  // Scales the same product to 0..32768, since 130050 is twice 255 x 255. The largest case, 65025
  // x 65536, still fits in 32 bits, so the multiplication must stay unsigned. The value is stored
  // low byte first.
  const uint32_t v = (255u - p) * (255u - q) * 65536u / 130050u;
  pixel[0] = static_cast<uint8_t>(v);
  pixel[1] = static_cast<uint8_t>(v >> 8);
}

// Bilinear colour at a real position, held inside the image.
uint32_t SampleColour(const SideReader& s, double fx, double fy) {
  // The clamp keeps x0 and y0 on real pixels, and x1 and y1 stop at the last column and row, so
  // the border colour continues past the edge.
  fx = std::clamp(fx, 0.0, static_cast<double>(s.Width() - 1));
  fy = std::clamp(fy, 0.0, static_cast<double>(s.Height() - 1));
  const auto x0 = static_cast<int32_t>(fx), y0 = static_cast<int32_t>(fy);
  const int32_t x1 = std::min(x0 + 1, s.Width() - 1), y1 = std::min(y0 + 1, s.Height() - 1);
  // The fractions truncate to 0..255, so the neighbour never gets the full 256. Channels of 100
  // and 200 with wx 128 and wy 0 give 38400, then 9830400, and with the rounding term shifted
  // down, 150. Alpha is averaged like the colours and doesn't weight them.
  const auto wx = static_cast<uint32_t>((fx - x0) * 256.0),
             wy = static_cast<uint32_t>((fy - y0) * 256.0);
  const uint32_t c00 = s.Colour(x0, y0), c10 = s.Colour(x1, y0), c01 = s.Colour(x0, y1),
                 c11 = s.Colour(x1, y1);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const uint32_t top = Channel(c00, shift) * (256u - wx) + Channel(c10, shift) * wx;
    const uint32_t bottom = Channel(c01, shift) * (256u - wx) + Channel(c11, shift) * wx;
    out |= ((top * (256u - wy) + bottom * wy + 32768u) >> 16) << shift;
  }
  return out;
}

uint16_t SampleMask(const SideReader& s, double fx, double fy) {
  // Takes the nearest mask word whole instead of blending, so its two bytes stay a pair that was
  // stored together. Positions outside are held to the border pixels.
  const auto x =
      static_cast<int32_t>(std::clamp(std::lround(fx), 0L, static_cast<long>(s.Width() - 1)));
  const auto y =
      static_cast<int32_t>(std::clamp(std::lround(fy), 0L, static_cast<long>(s.Height() - 1)));
  return s.Mask(x, y);
}

constexpr int64_t kRowsAhead = 4;

// Red, green and blue of a row of run pixels, the planes nearly every filter asks for: four
// pixels at a time go out as three words.
void ReadRgbRow(const uint8_t* from, uint8_t* to, int32_t width) {
  const auto rgb = [](const uint8_t* p) {
    // The alpha byte must be masked off here: the words below are joined with OR, and a leftover
    // alpha would run into the next pixel's red.
    uint32_t v;
    std::memcpy(&v, p, 4);
    return (v >> 24) == 0 ? 0u : v & 0x00FFFFFFu;
  };
  int32_t i = 0;
  for (; i + 4 <= width; i += 4, from += 16, to += 12) {
    const uint32_t a = rgb(from), b = rgb(from + 4), c = rgb(from + 8), d = rgb(from + 12);
    // Each word takes what is left of one pixel and the start of the next: a's three bytes and b's
    // red, b's green and blue with c's red and green, then c's blue and all of d. This relies on
    // the low byte of a word coming first in memory.
    const uint32_t words[3] = {a | b << 24, b >> 8 | c << 16, c >> 16 | d << 8};
    std::memcpy(to, words, 12);
  }
  for (; i < width; ++i, from += 4, to += 3) {
    const uint32_t v = rgb(from);
    to[0] = static_cast<uint8_t>(v);
    to[1] = static_cast<uint8_t>(v >> 8);
    to[2] = static_cast<uint8_t>(v >> 16);
  }
}

// The common read, 8-bit colour samples from a run image: its pixels already lie in the
// plug-in's byte order (red, green, blue, alpha), so each sample is a byte of the pixel, and a
// clear pixel gives 0s, as StoreColour makes them. Row by row instead of a call per pixel.
void ReadRunPixels(const ChannelRequest& r, CImageBase& image, const IRect& area) {
  // There are no bounds checks: `area` must lie inside the buffer and, moved by the request's
  // origin, inside the image. TransferImage clips it to both before calling.
  const CPSFilterImageBuffer& b = *r.buffer;
  const uint8_t* pixels = image.GetPixels();
  const int64_t stride = image.GetStride();
  const int32_t first = r.firstPlane;
  const int32_t count = r.lastPlane - r.firstPlane + 1;
  const size_t step = b.samples;
  const int32_t width = area.right - area.left;
  for (int32_t by = area.top; by < area.bottom; ++by) {
    const uint8_t* from = pixels + static_cast<int64_t>(by + r.rect.top) * stride +
                          static_cast<int64_t>(area.left + r.rect.left) * 4;
    uint8_t* to = PixelAddress(b, area.left, by);
    // A tile's rows lie a whole image row apart, too short for the processor to see them
    // coming: the rows a few ahead are asked for while this one is read.
    if (by + kRowsAhead < area.bottom) {
      const uint8_t* ahead = from + kRowsAhead * stride;
      for (int64_t at = 0; at < static_cast<int64_t>(width) * 4; at += 64)
        __builtin_prefetch(ahead + at);
    }
    if (first == 0 && count == 3 && step == 3) {
      ReadRgbRow(from, to, width);
      continue;
    }
    // Advances by the buffer's samples per pixel but writes only `count` of them, so further
    // samples in a wider buffer pixel are left alone. `keep` is all ones or all zeros, which
    // clears the samples of a transparent pixel without a branch per plane.
    for (int32_t i = 0; i < width; ++i, from += 4, to += step) {
      const uint8_t keep = from[3] != 0 ? 0xFF : 0;
      for (int32_t k = 0; k < count; ++k) to[k] = static_cast<uint8_t>(from[first + k] & keep);
    }
  }
}

}  // namespace

// Lays a pixel over a background whose own alpha is ignored; the result is opaque in each case.
uint32_t CompositeOver(uint32_t pixel, uint32_t background) {
  const uint32_t a = pixel >> 24;
  const uint32_t opaque = 0xFF000000u | (background & 0x00FFFFFFu);
  if (a == 0 || (pixel & 0x00FFFFFFu) == (background & 0x00FFFFFFu)) return opaque;
  if (a == 255) return pixel;
  // Widens the alpha to a weight of 0..256 so that the division is a shift. White at alpha 128
  // over black gets weight 129, and (255 x 129 + 127) >> 8 = 128 per channel. Working on the size
  // of the difference rounds rising and falling channels alike.
  const uint32_t s = (a * 0x40807Fu) >> 22;
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t c = Channel(pixel, shift), b = Channel(background, shift);
    const uint32_t d = ((c > b ? c - b : b - c) * s + 127u) >> 8;
    out |= (c >= b ? b + d : b - d) << shift;
  }
  return out;
}

// Gives clear pixels an alpha that counts their distance along the row to paint, each row by
// itself. Three clear pixels between two painted ones get 0, 1, 2 from the left, and the pass from
// the right turns them into 0, 1, 0.
void RampAlpha(uint32_t* pixels, int32_t width, int32_t height) {
  const auto n = static_cast<size_t>(width);
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * n;
    // From the left: the first pass's ramp.
    uint32_t counter = 0;
    for (int32_t x = 0; x < width; ++x) {
      // Any cover at all counts as paint and becomes fully opaque. The second pass depends on
      // this, as it knows paint by alpha 255 alone.
      if (row[x] >> 24) {
        row[x] |= 0xFF000000u;
        counter = 0;
      } else {
        row[x] = (row[x] & 0x00FFFFFFu) | counter << 24;
        counter = std::min(counter + 1, kRampMost);
      }
    }
    // From the right: a pixel nearer an opaque one on that side takes that distance.
    bool seen = false;
    counter = 0;
    for (int32_t x = width - 1; x >= 0; --x) {
      const uint32_t a = row[x] >> 24;
      if (a == 255) {
        seen = true;
        counter = 0;
        continue;
      }
      // Until paint has been met, the counter measures from the right border and not from paint,
      // so pixels right of the last painted one keep their value from the first pass.
      if (seen && counter < a) row[x] = (row[x] & 0x00FFFFFFu) | counter << 24;
      counter = std::min(counter + 1, kRampMost);
    }
  }
}

// The modes fall into two groups. The "over" modes composite each pixel onto black, grey or white
// and leave the block opaque; the others give a colour to wholly clear pixels alone and leave
// partly covered ones as they are. A mode not named here leaves the block untouched.
void PrepareBackground(uint32_t* pixels, int32_t width, int32_t height, int32_t mode,
                       uint32_t paper) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (mode == kFilterBackgroundRamp) {
    RampAlpha(pixels, width, height);
    return;
  }
  uint32_t over = 0;
  switch (mode) {
    case kFilterBackgroundOverBlack:
      over = 0;
      break;
    case kFilterBackgroundOverGrey:
      over = 0x7F7F7Fu;
      break;
    case kFilterBackgroundOverWhite:
      over = 0xFFFFFFu;
      break;
    default: {
      uint32_t fill = 0;
      switch (mode) {
        case kFilterBackgroundBlack:
        // The colour mode fills with black at this stage; the engine's colour comes in only in
        // FinishBackground.
        case kFilterBackgroundColour:
          fill = 0xFF000000u;
          break;
        case kFilterBackgroundGrey:
          fill = 0xFF7F7F7Fu;
          break;
        case kFilterBackgroundWhite:
          fill = 0xFFFFFFFFu;
          break;
        case kFilterBackgroundPaper:
          fill = paper | 0xFF000000u;
          break;
        default:
          return;
      }
      for (size_t i = 0; i < count; ++i)
        if ((pixels[i] >> 24) == 0) pixels[i] = fill;
      return;
    }
  }
  for (size_t i = 0; i < count; ++i) pixels[i] = CompositeOver(pixels[i], over);
}

// Drops each pixel's fourth byte, in place. With a width of 5, pixel (1, 1) moves from byte 24 to
// byte 19. Padding at the row ends isn't cleared and keeps old bytes.
void PackTo24(uint8_t* block, int32_t width, int32_t height) {
  const int64_t stride = Stride24(width);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The 24-bit place never lies after the 32-bit one: forward moves are safe.
      std::memmove(block + y * stride + x * 3, block + (static_cast<int64_t>(y) * width + x) * 4,
                   3);
    }
  }
}

void UnpackFrom24(uint8_t* block, int32_t width, int32_t height) {
  const int64_t stride = Stride24(width);
  // Runs from the last pixel to the first because pixels move to higher addresses here: pixel 1 of
  // the first row goes from byte 3 to byte 4 and covers the first byte of pixel 2, which must have
  // been moved by then.
  for (int32_t y = height - 1; y >= 0; --y) {
    for (int32_t x = width - 1; x >= 0; --x) {
      uint8_t* to = block + (static_cast<int64_t>(y) * width + x) * 4;
      std::memmove(to, block + y * stride + x * 3, 3);
      to[3] = 255;
    }
  }
}

gCStatus InterleavePlanes(uint8_t* block, int32_t width, int32_t height, bool packed) {
  // The block arrives as whole planes of width x height bytes with no row padding. A 2 x 1 block
  // of planes 00 11 22 33, two bytes each, becomes 0123 0123. Each output pixel gathers bytes from
  // all over the block, hence the copy; if that can't be had, the block is left unchanged.
  const uint64_t plane = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  const uint64_t planes = packed ? 3u : 4u;
  auto* copy = static_cast<uint8_t*>(gCAlloc(plane * planes));
  if (!copy) return kStatusNoMemory;
  // The block holds at least this much: it was made for 4 bytes a pixel.
  std::memcpy(copy, block, static_cast<size_t>(plane * planes));
  const int64_t stride = packed ? Stride24(width) : static_cast<int64_t>(width) * 4;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint64_t i =
          static_cast<uint64_t>(y) * static_cast<uint64_t>(width) + static_cast<uint64_t>(x);
      uint8_t* to = block + y * stride + x * static_cast<int64_t>(planes);
      for (uint64_t p = 0; p < planes; ++p) to[p] = copy[p * plane + i];
    }
  }
  gCFree(copy);
  return kStatusOk;
}

void FinishBackground(uint32_t* pixels, int32_t width, int32_t height, int32_t mode,
                      const CPaintCellMap& cells, uint32_t paper, uint32_t engineColour) {
  uint32_t over = 0;
  // Stays -1 for the modes that composite onto `over`; 0 or more selects the branch that reads the
  // cover from the layer's cells. An unnamed mode returns before any pixel is touched.
  int32_t b = -1;
  switch (mode) {
    case kFilterBackgroundOverBlack:
      b = 0;
      break;
    case kFilterBackgroundOverGrey:
      b = 127;
      break;
    case kFilterBackgroundOverWhite:
      b = 255;
      break;
    case kFilterBackgroundBlack:
      over = 0;
      break;
    case kFilterBackgroundGrey:
      over = 0x808080u;
      break;
    case kFilterBackgroundWhite:
      over = 0xFFFFFFu;
      break;
    case kFilterBackgroundPaper:
      over = paper;
      break;
    case kFilterBackgroundColour:
      over = engineColour;
      break;
    case kFilterBackgroundOpaque:
      break;
    default:
      return;
  }
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      if (mode == kFilterBackgroundOpaque) {
        row[x] |= 0xFF000000u;
      } else if (b < 0) {
        row[x] = CompositeOver(row[x], over);
      } else {
        const PaintCell* cell = cells.PeekCell(x, y);
        // A place without a cell counts as cover 0, for which the division below returns the
        // colour unchanged. Full cover must leave before it, as 255 - a would be a divisor of 0.
        const auto a = static_cast<int32_t>(cell ? cell->colour >> 24 : 0u);
        if (a == 255) {
          row[x] |= 0xFF000000u;
          continue;
        }
        // Un-compositing overshoots where the filter moved a colour past what the alpha allows:
        // held to 0..255 rather than wrapping.
        uint32_t out = 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
          const auto c = static_cast<int32_t>(Channel(row[x], shift));
          const int32_t v = (255 * c - a * b) / (255 - a);
          out |= static_cast<uint32_t>(std::clamp(v, 0, 255)) << shift;
        }
        row[x] = out;
      }
    }
  }
}

// Replaces the layer's paint with the filtered block, pixel by pixel. The order matters: the alpha
// lock is applied first and the mask then mixes old and new, so a locked cell mixes two equal
// alphas and keeps its cover exactly.
gCStatus WriteBack(const uint32_t* pixels, int32_t width, int32_t height, CLayer* layer,
                   CImage16* mask, uint32_t paper) {
  const IRect whole{0, 0, width, height};
  CPaintCellNav nav(&layer->Cells(), &whole);
  if (nav.GetStatus() != 0) return nav.GetStatus();
  std::unique_ptr<CImNav16> weights;
  if (mask) weights = std::make_unique<CImNav16>(mask);
  const bool keepAlpha = layer->GetLocked() != 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t p = row[x];
      int32_t run = 0;
      PaintCell* cell = nav.Span(x, y, &run, false);
      if (!cell) {
        // A locked layer can't gain cover where it has no cell, so such pixels are skipped
        // whatever their colour.
        if ((p >> 24) == 0 || keepAlpha) continue;  // nothing to show: no tile is made
        cell = nav.Span(x, y, &run, true);
        if (!cell) return kStatusNoMemory;
      }
      // The filtered colour comes with zeros in the other fields, so without a mask the old
      // amount, surface and metallic values are dropped.
      PaintCell next{p, 0, 0, 0};
      if (keepAlpha) {
        const uint32_t oa = cell->colour >> 24, pa = p >> 24;
        uint32_t rgb = p & 0x00FFFFFFu;
        // The division by `oa` is sound only inside this branch, where oa > pa makes it at least
        // 1. With oa 200, pa 50, a channel of 255 and paper 0, the result is 255 x 50 / 200 = 63.
        // When pa is not smaller, the colour is taken as it is and the extra cover dropped.
        if (pa < oa) {
          // Less cover than the lock keeps: the rest of the cover shows the paper.
          rgb = 0;
          for (int shift = 0; shift < 24; shift += 8)
            rgb |= ((Channel(p, shift) * pa + Channel(paper, shift) * (oa - pa)) / oa) << shift;
        }
        next.colour = oa << 24 | rgb;
      }
      if (weights) {
        // Weight 0 keeps the cell as it was, which is also what pixels beyond the mask, or under
        // one that couldn't be locked, receive. At weight 127 an amount of 100 fades toward 0 as
        // 100 x 128 / 255 = 50.
        uint32_t w = 0;
        if (weights->IsLocked() && x < weights->GetWidth() && y < weights->GetHeight())
          w = MaskWeight(weights->Row(y)[x]);
        const auto mix = [w](uint32_t from, uint32_t to) {
          return (from * (255u - w) + to * w) / 255u;
        };
        uint32_t colour = 0;
        for (int shift = 0; shift < 32; shift += 8)
          colour |= mix(Channel(cell->colour, shift), Channel(next.colour, shift)) << shift;
        next.colour = colour;
        next.amount = static_cast<uint16_t>(mix(cell->amount, 0));
        next.surface = static_cast<uint8_t>(mix(cell->surface, 0));
        next.metallic = static_cast<uint8_t>(mix(cell->metallic, 0));
      }
      *cell = next;
    }
  }
  layer->NoteChangedRect(whole);
  return kStatusOk;
}

// Copies one to one when the buffer has the size of the requested rectangle and resamples
// otherwise. buffer.area reports the part of the buffer that the image covers; samples outside it
// aren't written, and an empty area means the rectangle missed the image.
gCStatus TransferImage(const ChannelRequest& request, const ImageSide& side, uint32_t write) {
  CPSFilterImageBuffer& buffer = *request.buffer;
  const SideReader source(side);
  if (!source.Usable()) return kStatusOk;
  const IRect rect = request.rect;
  const int64_t rw = static_cast<int64_t>(rect.right) - rect.left;
  const int64_t rh = static_cast<int64_t>(rect.bottom) - rect.top;
  if (rw <= 0 || rh <= 0) return kStatusOk;
  const IRect bounds{0, 0, source.Width(), source.Height()};
  const IRect clipped = RectIntersection(rect, bounds);
  if (RectIsEmpty(clipped)) {
    buffer.area = IRect{};
    return kStatusOk;
  }
  if (buffer.width == rw && buffer.height == rh) {
    // Moves the clipped rectangle into buffer coordinates. For a rectangle from -10 to 90 on an
    // image 100 wide, the clip is 0 to 90 and the area 10 to 100, so buffer column 10 reads image
    // column 0.
    const IRect area = RectIntersection(RectOffsetBack(clipped, RectTopLeft(rect)),
                                        IRect{0, 0, buffer.width, buffer.height});
    buffer.area = area;
    const bool packed = side.image && side.image->GetBitsPerPixel() == 24;
    // The row reader copies bytes straight across, so it serves only reads of 32-bit run-order
    // images into 8-bit colour samples; other combinations need the conversion per pixel below.
    if (!write && side.image && !packed && !side.canvasOrder && buffer.sampleBytes == 1 &&
        !IsGreyMode(buffer.mode)) {
      ReadRunPixels(request, *side.image, area);
      return kStatusOk;
    }
    for (int32_t by = area.top; by < area.bottom; ++by) {
      for (int32_t bx = area.left; bx < area.right; ++bx) {
        const int32_t x = bx + rect.left, y = by + rect.top;
        uint8_t* at = PixelAddress(buffer, bx, by);
        if (side.mask) {
          StoreMask(request, at, source.Mask(x, y));
        } else if (!write) {
          StoreColour(request, at, source.Colour(x, y));
        } else {
          uint8_t* pixels = side.image->GetPixels();
          uint8_t* to = pixels + static_cast<int64_t>(y) * side.image->GetStride() +
                        static_cast<int64_t>(x) * (packed ? 3 : 4);
          LoadColour(request, at, to, packed);
        }
      }
    }
    return kStatusOk;
  }
  // A scaled buffer is only read.
  if (write) return kStatusOk;
  // Buffer pixels per image pixel, for each axis by itself, so the scaling may be uneven.
  const double sx = static_cast<double>(buffer.width) / static_cast<double>(rw);
  const double sy = static_cast<double>(buffer.height) / static_cast<double>(rh);
  IRect area{static_cast<int32_t>(std::lround((clipped.left - rect.left) * sx)),
             static_cast<int32_t>(std::lround((clipped.top - rect.top) * sy)),
             static_cast<int32_t>(std::lround((clipped.right - rect.left) * sx)),
             static_cast<int32_t>(std::lround((clipped.bottom - rect.top) * sy))};
  area = RectIntersection(area, IRect{0, 0, buffer.width, buffer.height});
  buffer.area = area;
  for (int32_t by = area.top; by < area.bottom; ++by) {
    // Maps pixel centres onto pixel centres. At half size, buffer row 0 lands on 0.5 / 0.5 - 0.5 =
    // 0.5, midway between the first two image rows; without the half-pixel terms the picture would
    // shift. Positions that fall slightly outside are clamped by the samplers.
    const double fy = rect.top + (by + 0.5) / sy - 0.5;
    for (int32_t bx = area.left; bx < area.right; ++bx) {
      const double fx = rect.left + (bx + 0.5) / sx - 0.5;
      uint8_t* at = PixelAddress(buffer, bx, by);
      if (side.mask) {
        StoreMask(request, at, SampleMask(source, fx, fy));
      } else {
        StoreColour(request, at, SampleColour(source, fx, fy));
      }
    }
  }
  return kStatusOk;
}

}  // namespace filterpixels
