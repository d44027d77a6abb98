/*
 * Turns images into clipboard bytes and back. Writing goes either through a codec's save function
 * into a memory stream, or straight into a 32-bit BMP file built byte by byte. Reading first runs
 * ParseHeaders, which fills a Bitmap with offsets checked against the block; the compression and
 * bit depth then choose one of four readers. The uncompressed and run-length readers size and lock
 * the image through SizedImage and store pixels as 0xAARRGGBB words, while embedded JPEG or PNG
 * data goes to the load function in gCodecs. The readers do no header checks of their own, so
 * ParseHeaders must have succeeded before them.
 */
#include "framework/shell/ClipboardImage.h"

#include <bit>
#include <cstring>
#include <new>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"

namespace {

// These three adapters give the image library's functions the signatures the codec table needs.
// The savers take the image first and the stream second, the reverse of SaveImageAs.
gCStatus LoadAnyImage(gCStream* stream, CImage* image) {
  return LoadImageFromStream(stream, image);
}
gCStatus SavePng(CImage* image, gCStream* stream) {
  return SaveImageAs(stream, image, gCString(u"PNG"), DefaultImageSaveParams);
}
gCStatus SaveTiff(CImage* image, gCStream* stream) {
  return SaveImageAs(stream, image, gCString(u"TIFF"), DefaultImageSaveParams);
}

// Shared by the reader of embedded data and the public getter. It starts with the library's codecs
// and is replaced as a whole, so its load pointer may be null and is tested before use.
ClipboardImageCodecs gCodecs = DefaultClipboardImageCodecs();

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kJpeg = 4, kPng = 5;
// Where JPEG and PNG data start in a block without a file header.
constexpr uint64_t kEmbeddedDataOffset = 136;
// Run-length data may describe at most this many pixels per byte, so a tiny block cannot ask
// for a huge image.
constexpr uint64_t kMaxRunLengthPixelsPerByte = 256;
// The readers' single answer for every refusal, equal to the kStatusHandled that callers of
// ReadClipboardBitmap see.
constexpr gCStatus kNotDecoded = kStatusHandled;

// Stores the low byte first, so 0x1234 becomes 34 12. It overwrites existing elements and does not
// grow the vector, which must already reach at + 2 bytes.
void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  PutU16(out, at, value & 0xFFFF);
  PutU16(out, at + 2, value >> 16);
}

// Assembling the value from single bytes means the address needs no alignment, which matters
// because a file header shifts everything after it by 14 bytes.
uint32_t U16(const uint8_t* p) { return p[0] | p[1] << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

// One channel's place in a pixel word.
struct Channel {
  uint32_t mask = 0;
  int lead = 0;  // leading zero bits of the mask

  static Channel Of(uint32_t mask) { return Channel{mask, mask ? std::countl_zero(mask) : 0}; }
  // The eight bits from the mask's top bit down. Shifting left keeps a mask that sits in the
  // lowest byte (lead beyond 24) from becoming a negative shift.
  uint32_t Take8(uint32_t pixel) const {
    if (mask == 0) return 0;
    // The mask gets the same shift as the pixel, so bits of a neighbouring field are cut off when
    // this one is narrower than eight bits. Nothing is stretched here: a full five-bit field gives
    // 0xF8, not 0xFF.
    return ((pixel << lead) >> 24) & ((mask << lead) >> 24);
  }
  // The field scaled to 0..255 whatever its width.
  uint32_t Scaled(uint32_t pixel) const {
    if (mask == 0) return 0;
    const int low = std::countr_zero(mask);
    // The width spans from the highest to the lowest set bit. For 0x7C00, lead is 17 and low is
    // 10, which leaves 5.
    const int width = 32 - lead - low;
    const uint64_t value = (pixel & mask) >> low;
    if (width >= 8) return static_cast<uint32_t>(value >> (width - 8));
    const uint64_t top = (uint64_t{1} << width) - 1;
    // Adding half of top rounds to the nearest value. With five bits top is 31, so 31 becomes 255
    // and 16 becomes (4080 + 15) / 31 = 132.
    return static_cast<uint32_t>((value * 255 + top / 2) / top);
  }
};

// The headers of one bitmap, checked against its block.
struct Bitmap {
  const uint8_t* dib = nullptr;
  uint64_t size = 0;
  uint32_t headerSize = 0;
  int32_t width = 0, height = 0;
  uint32_t absWidth = 0, absHeight = 0;
  uint32_t bits = 0, compression = 0, sizeImage = 0;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  uint64_t palette = 0, paletteCount = 0;
  uint64_t pixels = 0;
  bool fileHeader = false;

  // Image row y comes from stored row y of a top-down bitmap, from the other end otherwise.
  uint32_t StoredRow(uint32_t y) const { return height < 0 ? y : absHeight - 1 - y; }
  // Entries are stored blue, green, red, and their fourth byte is ignored. An index past the table
  // gives opaque black, which can happen when the header declares fewer colours than the bit depth
  // can address.
  uint32_t PaletteColour(uint64_t index) const {
    if (index >= paletteCount) return 0xFF000000u;
    const uint8_t* entry = dib + palette + index * 4;
    return 0xFF000000u | entry[2] << 16 | entry[1] << 8 | entry[0];
  }
};

// Fills bm and returns false on the first inconsistency. After success the header, the palette and
// the start of the pixels lie inside the block, but the length of the pixel data is still
// unchecked; each reader does that for its own layout.
bool ParseHeaders(const uint8_t* bytes, uint64_t size, Bitmap& bm) {
  uint64_t pixelOffset = 0;
  if (size >= kFileHeaderSize && bytes[0] == 'B' && bytes[1] == 'M') {
    const uint32_t offBits = U32(bytes + 10);
    if (offBits < kFileHeaderSize) return false;
    bm.fileHeader = true;
    // The file counts its pixel offset from its own start, while the offsets in Bitmap count from
    // the info header. An offset of 138 becomes 124.
    pixelOffset = offBits - kFileHeaderSize;
    bytes += kFileHeaderSize;
    size -= kFileHeaderSize;
  }
  // This also covers the fixed-offset reads below, the furthest of which ends at byte 56.
  if (size <= kBitmapV5HeaderSize) return false;
  bm.dib = bytes;
  bm.size = size;
  bm.headerSize = U32(bytes);
  if (bm.headerSize < kInfoHeaderSize || bm.headerSize > size) return false;
  bm.width = static_cast<int32_t>(U32(bytes + 4));
  bm.height = static_cast<int32_t>(U32(bytes + 8));
  // INT32_MIN has no positive counterpart in 32 bits, so it must be refused before the negations
  // below.
  if (bm.width == INT32_MIN || bm.height == INT32_MIN || bm.width == 0 || bm.height == 0) {
    return false;
  }
  bm.absWidth = static_cast<uint32_t>(bm.width < 0 ? -bm.width : bm.width);
  bm.absHeight = static_cast<uint32_t>(bm.height < 0 ? -bm.height : bm.height);
  bm.bits = U16(bytes + 14);
  bm.compression = U32(bytes + 16);
  bm.sizeImage = U32(bytes + 20);
  const uint32_t clrUsed = U32(bytes + 32);

  uint64_t after = bm.headerSize;
  // Longer headers hold the colour masks at offset 40, and from 56 bytes on an alpha mask at 52.
  // In a shorter header the alpha mask stays 0, which later makes the pixels opaque.
  if (bm.headerSize >= 52) {
    for (int i = 0; i < 3; ++i) bm.masks[i] = U32(bytes + 40 + 4 * i);
    if (bm.headerSize >= 56) bm.masks[3] = U32(bytes + 52);
  } else if (bm.compression == kBitFields) {
    // A short header keeps its three masks after itself.
    if (after + 12 > size) return false;
    for (int i = 0; i < 3; ++i) bm.masks[i] = U32(bytes + after + 4 * i);
    after += 12;
  }
  // An unset colour count means a full table for depths up to eight. An 8-bit bitmap with a
  // 40-byte header then has 256 entries at 40, and without a file header its pixels start at 40 +
  // 1024 = 1064. The 64-bit count keeps the multiplication by 4 from wrapping.
  bm.paletteCount = clrUsed != 0 ? clrUsed : (bm.bits <= 8 ? uint64_t{1} << bm.bits : 0);
  bm.palette = after;
  if (bm.palette + bm.paletteCount * 4 > size) return false;
  bm.pixels = bm.fileHeader ? pixelOffset : bm.palette + bm.paletteCount * 4;
  return bm.pixels <= size;
}

// The image sized to the bitmap and locked for writing its rows.
class SizedImage {
 public:
  SizedImage(const Bitmap& bm, CImage* image)
      : sized_(image->Resize(static_cast<int32_t>(bm.absWidth),
                             static_cast<int32_t>(bm.absHeight)) == 0),
        nav_(image) {}
  bool Ready() const { return sized_ && nav_.IsLocked(); }
  uint32_t* Row(uint64_t y) const {
    return reinterpret_cast<uint32_t*>(nav_.RowBytes(static_cast<int32_t>(y)));
  }

 private:
  // Members are initialised in declaration order, so sized_ must stay ahead of nav_: the resize
  // has to happen before the navigator is built on the image. Row may be used only once Ready has
  // returned true.
  bool sized_;
  CImNav nav_;
};

// 32-bit rows, masks or the default places, alpha only where a mask gives it.
gCStatus Read32(const Bitmap& bm, CImage* image) {
  const uint64_t row = uint64_t{bm.absWidth} * 4;
  // Neither dimension exceeds 2^31 - 1, so the product fits 64 bits, and ParseHeaders guarantees
  // pixels <= size, so the subtraction cannot wrap. Testing before the resize leaves the image
  // untouched when the block is too short.
  if (row * bm.absHeight > bm.size - bm.pixels) return kNotDecoded;
  Channel r = Channel::Of(0x00FF0000), g = Channel::Of(0x0000FF00), b = Channel::Of(0x000000FF),
          a = Channel::Of(0xFF000000);
  const bool fields = bm.compression == kBitFields;
  if (fields) {
    const Channel mr = Channel::Of(bm.masks[0]), mg = Channel::Of(bm.masks[1]);
    // The header's masks replace the defaults only if red is present and red and green start at
    // different bits.
    if (bm.masks[0] != 0 && mr.lead != mg.lead) {
      r = mr;
      g = mg;
      b = Channel::Of(bm.masks[2]);
      a = Channel::Of(bm.masks[3]);
    }
  }
  const bool keepAlpha = fields && bm.masks[3] != 0;
  const SizedImage out(bm, image);
  if (!out.Ready()) return kNotDecoded;
  for (uint32_t y = 0; y < bm.absHeight; ++y) {
    const uint8_t* src = bm.dib + bm.pixels + uint64_t{bm.StoredRow(y)} * row;
    uint32_t* dst = out.Row(y);
    for (uint32_t x = 0; x < bm.absWidth; ++x, src += 4) {
      const uint32_t p = U32(src);
      const uint32_t alpha = keepAlpha ? a.Take8(p) : 255;
      dst[x] = alpha << 24 | r.Take8(p) << 16 | g.Take8(p) << 8 | b.Take8(p);
    }
  }
  return kStatusOk;
}

// Uncompressed 1, 4, 8, 16 and 24-bit rows, each padded to four bytes.
gCStatus ReadRows(const Bitmap& bm, CImage* image) {
  // Rounds the row's bits up to whole 32-bit words. Five pixels of 24 bits are 120 bits, giving
  // (120 + 31) / 32 * 4 = 16 bytes, one of them padding.
  const uint64_t stride = (uint64_t{bm.absWidth} * bm.bits + 31) / 32 * 4;
  if (stride * bm.absHeight > bm.size - bm.pixels) return kNotDecoded;
  Channel r = Channel::Of(0x7C00), g = Channel::Of(0x03E0), b = Channel::Of(0x001F);
  if (bm.bits == 16 && bm.compression == kBitFields && bm.masks[0] != 0) {
    r = Channel::Of(bm.masks[0]);
    g = Channel::Of(bm.masks[1]);
    b = Channel::Of(bm.masks[2]);
  }
  const SizedImage out(bm, image);
  if (!out.Ready()) return kNotDecoded;
  for (uint32_t y = 0; y < bm.absHeight; ++y) {
    const uint8_t* src = bm.dib + bm.pixels + uint64_t{bm.StoredRow(y)} * stride;
    uint32_t* dst = out.Row(y);
    for (uint32_t x = 0; x < bm.absWidth; ++x) {
      uint32_t colour;
      switch (bm.bits) {
        case 1:
          // The leftmost pixel sits in the highest bit of its byte; in the 4-bit case below, the
          // even pixel sits in the high half.
          colour = bm.PaletteColour((src[x >> 3] >> (7 - (x & 7))) & 1);
          break;
        case 4:
          colour = bm.PaletteColour((src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15);
          break;
        case 8:
          colour = bm.PaletteColour(src[x]);
          break;
        case 16: {
          const uint32_t p = U16(src + 2 * x);
          colour = 0xFF000000u | r.Scaled(p) << 16 | g.Scaled(p) << 8 | b.Scaled(p);
          break;
        }
        default:  // 24
          colour = 0xFF000000u | src[3 * x + 2] << 16 | src[3 * x + 1] << 8 | src[3 * x];
          break;
      }
      dst[x] = colour;
    }
  }
  return kStatusOk;
}

// RLE8 and RLE4 data, bottom-up. Pixels the runs skip stay opaque black; kNotDecoded when the
// data ends before its end mark.
gCStatus ReadRunLength(const Bitmap& bm, CImage* image) {
  const bool four = bm.compression == kRle4;
  const uint64_t available = bm.size - bm.pixels;
  // Top-down bitmaps are refused because the runs are placed from the bottom row up. By the size
  // limit, 100 bytes of data may describe at most 25600 pixels.
  if (bm.height < 0 ||
      uint64_t{bm.absWidth} * bm.absHeight > available * kMaxRunLengthPixelsPerByte) {
    return kNotDecoded;
  }
  const SizedImage out(bm, image);
  if (!out.Ready()) return kNotDecoded;
  for (uint32_t y = 0; y < bm.absHeight; ++y) {
    uint32_t* row = out.Row(y);
    for (uint32_t x = 0; x < bm.absWidth; ++x) row[x] = 0xFF000000u;
  }
  const uint8_t* p = bm.dib + bm.pixels;
  const uint8_t* end = p + available;
  uint64_t x = 0, y = 0;  // y counts stored rows from the bottom
  // Pixels outside the image are dropped but still advance x, so a run that is too long is clipped
  // at the right edge instead of spilling into the next row.
  auto put = [&](uint32_t index) {
    if (x < bm.absWidth && y < bm.absHeight)
      out.Row(bm.absHeight - 1 - y)[x] = bm.PaletteColour(index);
    ++x;
  };
  while (end - p >= 2) {
    const uint32_t count = p[0], value = p[1];
    p += 2;
    if (count > 0) {
      // In RLE4 one byte carries two alternating colours: count 3 with value 0x5A puts 5, 10, 5.
      for (uint32_t i = 0; i < count; ++i) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      ++y;
    } else if (value == 1) {  // end of bitmap
      return kStatusOk;
    } else if (value == 2) {  // move right and up
      if (end - p < 2) break;
      x += p[0];
      y += p[1];
      p += 2;
    } else {  // `value` literal pixels, padded to a 16-bit boundary
      // Five RLE4 literals take 3 bytes and are padded to 4; three RLE8 literals also occupy 4.
      const uint64_t bytes = four ? (value + 1) / 2 : value;
      const uint64_t padded = (bytes + 1) & ~uint64_t{1};
      if (static_cast<uint64_t>(end - p) < padded) break;
      for (uint32_t i = 0; i < value; ++i)
        put(four ? ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4) : p[i]);
      p += padded;
    }
  }
  // The rows written so far stay in the image, so the caller must go by the status.
  return kNotDecoded;
}

// JPEG or PNG data inside the bitmap, as many bytes as the header says, all inside the block.
gCStatus ReadEmbedded(const Bitmap& bm, CImage* image) {
  const uint64_t start = bm.fileHeader ? bm.pixels : kEmbeddedDataOffset;
  // Without a file header the block is only known to exceed 124 bytes, so offset 136 may lie past
  // its end. Testing start first keeps size - start from wrapping.
  if (gCodecs.load == nullptr || start > bm.size || bm.sizeImage > bm.size - start) {
    return kNotDecoded;
  }
  gCOSMemBlock block(const_cast<uint8_t*>(bm.dib + start), bm.sizeImage);
  gCMemFile stream(&block);
  return gCodecs.load(&stream, image) == 0 ? kStatusOk : kNotDecoded;
}

}  // namespace

ClipboardImageCodecs DefaultClipboardImageCodecs() {
  return ClipboardImageCodecs{&LoadAnyImage, &SavePng, &SaveTiff};
}
void SetClipboardImageCodecs(const ClipboardImageCodecs& codecs) { gCodecs = codecs; }
// Returns a reference to the live table, so a caller that keeps it sees later replacements.
const ClipboardImageCodecs& GetClipboardImageCodecs() { return gCodecs; }

std::vector<uint8_t> EncodeClipboardImage(gCStatus (*save)(CImage*, gCStream*), CImage* image) {
  std::vector<uint8_t> bytes;
  gCMemFile stream;
  // Any non-zero status from the encoder counts as failure. An empty vector is the caller's only
  // sign that something went wrong.
  if (save == nullptr || save(image, &stream) != 0 || stream.GetSize() <= 0) return bytes;
  try {
    bytes.assign(stream.GetData(), stream.GetData() + stream.GetSize());
  } catch (const std::bad_alloc&) {
    bytes.clear();
  }
  return bytes;
}

gCStatus WriteClipboardBitmap(CImage* image, std::vector<uint8_t>& out) {
  if (image == nullptr || !image->IsAllocated() || image->GetPixels() == nullptr ||
      image->IsCompressed()) {
    return kStatusHandled;
  }
  const uint32_t width = static_cast<uint32_t>(image->GetWidth());
  const uint32_t height = static_cast<uint32_t>(image->GetHeight());
  // An image never holds more than kMaxImageBytes, so every size here fits a u32.
  const uint32_t pixelBytes = width * height * 4;
  const uint32_t offBits = kFileHeaderSize + kBitmapV5HeaderSize;
  try {
    // Filling with zeros first means that header fields not set below are 0. A 2 by 2 image gives
    // 138 + 16 = 154 bytes.
    out.assign(uint64_t{offBits} + pixelBytes, 0);
  } catch (const std::bad_alloc&) {
    return kStatusNoMemory;
  }
  out[0] = 'B';
  out[1] = 'M';
  PutU32(out, 2, offBits + pixelBytes);
  PutU32(out, 10, offBits);
  const size_t h = kFileHeaderSize;
  PutU32(out, h + 0, kBitmapV5HeaderSize);
  PutU32(out, h + 4, width);
  PutU32(out, h + 8, height);
  PutU16(out, h + 12, 1);   // planes
  PutU16(out, h + 14, 32);  // bits per pixel
  PutU32(out, h + 16, kBitFields);
  PutU32(out, h + 20, pixelBytes);
  PutU32(out, h + 40, 0x00FF0000);
  PutU32(out, h + 44, 0x0000FF00);
  PutU32(out, h + 48, 0x000000FF);
  PutU32(out, h + 52, 0xFF000000);
  PutU32(out, h + 56, 0x57696E20);  // the system's colour space
  PutU32(out, h + 108, 4);          // rendering intent: images
  CImNav nav(image);
  // A failed lock leaves out holding finished headers over zeroed pixels, so its contents count
  // only with kStatusOk.
  if (!nav.IsLocked()) return kStatusHandled;
  for (uint32_t y = 0; y < height; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(nav.RowBytes(static_cast<int32_t>(y)));
    // The positive height in the header means bottom-up rows, so image row 0 goes last: in a 2 by
    // 2 image it starts at 138 + 8 = 146. Four bytes per pixel need no row padding.
    size_t at = offBits + size_t{height - 1 - y} * width * 4;
    for (uint32_t x = 0; x < width; ++x, at += 4) PutU32(out, at, src[x]);
  }
  return kStatusOk;
}

gCStatus ReadClipboardBitmap(const uint8_t* bytes, uint64_t size, CImage* image) {
  if (bytes == nullptr || image == nullptr) return kNotDecoded;
  Bitmap bm;
  if (!ParseHeaders(bytes, size, bm)) return kNotDecoded;
  if ((bm.compression == kRgb || bm.compression == kBitFields) && bm.bits == 32) {
    return Read32(bm, image);
  }
  if (bm.compression == kJpeg || bm.compression == kPng) return ReadEmbedded(bm, image);
  // ReadRows treats a depth it has no case for as 24 bits, so only the depths listed here may
  // reach it.
  const bool rows = (bm.compression == kRgb && (bm.bits == 1 || bm.bits == 4 || bm.bits == 8 ||
                                                bm.bits == 16 || bm.bits == 24)) ||
                    (bm.compression == kBitFields && bm.bits == 16);
  if (rows) return ReadRows(bm, image);
  if ((bm.compression == kRle8 && bm.bits == 8) || (bm.compression == kRle4 && bm.bits == 4)) {
    return ReadRunLength(bm, image);
  }
  return kNotDecoded;
}
