/*
 * Reads and writes Windows bitmaps through a codec stream. Decoding parses the file header and
 * then the DIB header into one DibHeader, which carries size, masks, palette and pixel offset to
 * the pixel reader; that one seeks to the offset and hands ARGB rows to a row sink. The DIB half
 * takes an icon flag and does not need the 14-byte file header in front. Plain rows go out as they
 * are read, whereas run-length data is first expanded into a whole image. Encoding writes
 * uncompressed bottom-up rows, as 24-bit colour or 8-bit grey.
 */
#include "framework/image/codecs/detail/CodecBmp.h"

#include <bit>
#include <cstring>

#include "framework/image/CImage.h"

namespace {

constexpr uint32_t kRgb = 0;
constexpr uint32_t kRle8 = 1;
constexpr uint32_t kRle4 = 2;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;
constexpr uint64_t kFileHeaderSize = 14;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  // The bytes are widened before the shift, because p[3] << 24 would overflow a signed int from
  // 128 up.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// A channel under a bit mask, scaled to 0 .. 255.
uint32_t MaskedChannel(uint32_t pixel, uint32_t mask) {
  // An empty mask must leave here: its shift would be 32, too wide for the type, and max must not
  // be 0 in the division.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint32_t max = mask >> shift;
  // 64 bits, since a full 32-bit mask times 255 outgrows uint32_t. Adding max / 2 rounds to
  // nearest: pixel 0x4000 under mask 0x7C00 gives v 16 and max 31, so (4080 + 15) / 31 = 132.
  const uint64_t v = (pixel & mask) >> shift;
  return static_cast<uint32_t>((v * 255 + max / 2) / max);
}

uint32_t FromMasks(uint32_t pixel, const DibHeader& h) {
  // With useAlpha set but no alpha mask, as for 32-bit icons, the top byte is the alpha.
  const uint32_t a =
      h.useAlpha ? (h.masks[3] ? MaskedChannel(pixel, h.masks[3]) : pixel >> 24) : 255;
  return (a << 24) | (MaskedChannel(pixel, h.masks[0]) << 16) |
         (MaskedChannel(pixel, h.masks[1]) << 8) | MaskedChannel(pixel, h.masks[2]);
}

// Needs bits and topDown already set. 24-bit images pass with kRgb alone, so their rows can be
// converted without masks.
bool ValidCompression(const DibHeader& h) {
  switch (h.compression) {
    case kRgb:
      return true;
    case kRle8:
      return h.bits == 8 && !h.topDown;
    case kRle4:
      return h.bits == 4 && !h.topDown;
    case kBitFields:
    case kAlphaBitFields:
      return h.bits == 16 || h.bits == 32;
    default:
      return false;
  }
}

// One stored row to pixels.
void ConvertStoredRow(const DibHeader& h, const uint8_t* in, uint32_t* out) {
  const int32_t w = h.width;
  switch (h.bits) {
    case 1:
    case 4:
    case 8: {
      const uint32_t perByte = 8 / h.bits;
      const uint32_t mask = (1u << h.bits) - 1;
      for (int32_t x = 0; x < w; ++x) {
        // The leftmost pixel sits in the highest bits. At 4 bits pixel 0 gets shift 4 and pixel 1
        // shift 0; at 1 bit pixel 10 reads byte 1 with shift 5.
        const uint32_t shift = 8 - h.bits * (1 + static_cast<uint32_t>(x) % perByte);
        const uint32_t index = (in[static_cast<uint32_t>(x) / perByte] >> shift) & mask;
        // A palette may hold fewer entries than the depth can address; an index past its end
        // becomes opaque black.
        out[x] = index < h.paletteCount ? h.palette[index] : 0xFF000000u;
      }
      break;
    }
    case 16:
      for (int32_t x = 0; x < w; ++x) out[x] = FromMasks(U16(in + 2 * x), h);
      break;
    case 24:
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* p = in + 3 * x;
        out[x] = 0xFF000000u | (static_cast<uint32_t>(p[2]) << 16) |
                 (static_cast<uint32_t>(p[1]) << 8) | p[0];
      }
      break;
    default:
      for (int32_t x = 0; x < w; ++x) out[x] = FromMasks(U32(in + 4 * x), h);
      break;
  }
}

// Run-length pixels into a whole image of transparent black; true when the data ended with
// its end mark or filled the image.
bool DecodeRunLength(CodecStream& in, const DibHeader& h, uint32_t* image) {
  const bool four = h.compression == kRle4;
  int64_t x = 0, row = 0;  // row counts from the bottom
  // x advances even for a pixel outside the image, so an overlong run is cut at the right edge
  // instead of wrapping into the next row.
  auto plot = [&](uint32_t index) {
    if (x < h.width && row < h.height) {
      image[(h.height - 1 - row) * static_cast<int64_t>(h.width) + x] =
          index < h.paletteCount ? h.palette[index] : 0xFF000000u;
    }
    ++x;
  };
  uint8_t pair[2];
  while (row < h.height) {
    if (!in.ReadExact(pair, 2)) return false;
    // A first byte above 0 repeats the second that many times. In the 4-bit form the two nibbles
    // alternate, high one first: the pair 5, 0x12 draws 1 2 1 2 1.
    if (pair[0] > 0) {
      for (uint32_t i = 0; i < pair[0]; ++i)
        plot(four ? ((i & 1) ? pair[1] & 15 : pair[1] >> 4) : pair[1]);
      continue;
    }
    switch (pair[1]) {
      // End of line. After the top row this also ends the loop, so data without a final end mark
      // still counts as complete.
      case 0:
        x = 0;
        ++row;
        break;
      case 1:
        return true;
      // A jump right and up; the pixels passed over keep the image's initial value.
      case 2: {
        uint8_t delta[2];
        if (!in.ReadExact(delta, 2)) return false;
        x += delta[0];
        row += delta[1];
        break;
      }
      default: {
        // A literal run of 3 to 255 indices, padded to an even number of bytes. Five 4-bit pixels
        // take 3 bytes and one pad, so 4 are read; the longest run, 255 bytes and a pad, exactly
        // fills data.
        const uint32_t count = pair[1];
        const uint32_t bytes = four ? (count + 1) / 2 : count;
        uint8_t data[256];
        if (!in.ReadExact(data, bytes + (bytes & 1))) return false;
        for (uint32_t i = 0; i < count; ++i)
          plot(four ? ((i & 1) ? data[i / 2] & 15 : data[i / 2] >> 4) : data[i]);
        break;
      }
    }
  }
  return true;
}

class SinkRows final : public DibRowSink {
 public:
  explicit SinkRows(DecodeSink& sink) : sink_(sink) {}
  void Row(int32_t y, const uint32_t* pixels) override {
    sink_.PutRow(y, pixels, RowLayout::kARGB32);
  }

 private:
  DecodeSink& sink_;
};

bool ReadFileHeader(CodecStream& in, DibHeader* h) {
  uint8_t file[kFileHeaderSize];
  if (!in.ReadExact(file, kFileHeaderSize) || file[0] != 'B' || file[1] != 'M') return false;
  if (!ReadDibHeader(in, false, h)) return false;
  // The stored offset is trusted when it lies after the headers and inside the file.
  const uint64_t offset = U32(file + 10);
  // Otherwise the offset set by ReadDibHeader, just behind the palette, stays in force.
  if (offset >= kFileHeaderSize + h->headerSize && offset < in.Size()) h->pixelOffset = offset;
  return true;
}

}  // namespace

// The stream must stand at the header's size field, which selects the layout. On success it stands
// behind the palette, and that position is the pixel offset; on false the header may be partly
// filled.
bool ReadDibHeader(CodecStream& in, bool icon, DibHeader* h) {
  const uint64_t start = in.Tell();
  uint8_t b[124] = {};
  if (!in.ReadExact(b, 4)) return false;
  h->headerSize = U32(b);
  switch (h->headerSize) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124:
      break;
    default:
      return false;
  }
  if (!in.ReadExact(b + 4, h->headerSize - 4)) return false;
  int64_t height;
  // This oldest layout has unsigned 16-bit sides, so it cannot describe a top-down image.
  if (h->headerSize == 12) {
    h->width = U16(b + 4);
    height = U16(b + 6);
    h->bits = U16(b + 10);
  } else {
    h->width = static_cast<int32_t>(U32(b + 4));
    height = static_cast<int32_t>(U32(b + 8));
    h->bits = U16(b + 14);
    // The 16-byte header ends after the depth; coding, resolution and palette count then keep
    // their initial values.
    if (h->headerSize >= 40) {
      h->compression = U32(b + 16);
      h->xPerMetre = static_cast<int32_t>(U32(b + 24));
      h->yPerMetre = static_cast<int32_t>(U32(b + 28));
      h->paletteCount = U32(b + 32);
    }
  }
  if (h->headerSize == 64 && h->compression > kRle4) return false;  // OS/2 codings
  // Height is 64 bits wide so that -2147483648 can be negated. An icon's DIB counts colour rows
  // and mask rows together, so a stored 64 means a 32-row picture.
  h->topDown = height < 0;
  if (height < 0) height = -height;
  if (icon) height /= 2;
  if (h->width < 1 || height < 1 || height > INT32_MAX) return false;
  h->height = static_cast<int32_t>(height);
  if (h->bits != 1 && h->bits != 4 && h->bits != 8 && h->bits != 16 && h->bits != 24 &&
      h->bits != 32)
    return false;
  if (!ValidCompression(*h)) return false;

  // Masks: in the larger headers, else after a 40-byte header that asks for them.
  if (h->compression == kBitFields || h->compression == kAlphaBitFields) {
    const uint32_t count = h->compression == kAlphaBitFields ? 4 : 3;
    if (h->headerSize >= 52) {
      // The bound skips a fourth mask that the header lacks: at 52 bytes, i = 3 would need 56.
      for (uint32_t i = 0; i < 4 && 40 + 4 * i + 4 <= h->headerSize; ++i)
        h->masks[i] = U32(b + 40 + 4 * i);
    } else {
      uint8_t m[16];
      if (!in.ReadExact(m, 4 * count)) return false;
      for (uint32_t i = 0; i < count; ++i) h->masks[i] = U32(m + 4 * i);
    }
    h->useAlpha = h->masks[3] != 0;
  } else if (h->bits == 16) {
    // Without stated masks, 16 bits mean five per channel with the top bit ignored.
    h->masks[0] = 0x7C00;
    h->masks[1] = 0x03E0;
    h->masks[2] = 0x001F;
  } else if (h->bits == 32) {
    h->masks[0] = 0xFF0000;
    h->masks[1] = 0x00FF00;
    h->masks[2] = 0x0000FF;
    h->useAlpha = icon;
  }

  // The palette: its stated count, else the full one for the depth.
  const uint32_t entrySize = h->headerSize == 12 ? 3 : 4;
  uint32_t stored = h->paletteCount;
  if (h->bits <= 8 && stored == 0) stored = 1u << h->bits;
  if (stored > 256 && h->bits <= 8) return false;
  // Comparing with the bytes left bounds the loop below by the stream's size, whatever count the
  // header states.
  if (static_cast<uint64_t>(stored) * entrySize > in.Remaining()) return false;
  // Deeper images may carry a palette too. Its entries are still read, so that the pixel offset
  // falls behind them, but the count becomes 0 because no pixel indexes them.
  h->paletteCount = h->bits <= 8 ? stored : 0;
  for (uint32_t i = 0; i < stored; ++i) {
    uint8_t e[4];
    if (!in.ReadExact(e, entrySize)) return false;
    if (i < 256) {
      h->palette[i] = 0xFF000000u | (static_cast<uint32_t>(e[2]) << 16) |
                      (static_cast<uint32_t>(e[1]) << 8) | e[0];
    }
  }
  h->pixelOffset = in.Tell();
  return in.Tell() > start;
}

// Rows handed over before a failure stay with the sink, so a cut file can still show part of its
// picture.
gCStatus DecodeDibPixels(CodecStream& in, const DibHeader& h, DibRowSink& rows) {
  if (!in.Seek(h.pixelOffset)) return kStatusInvalidFile;
  const uint64_t width = static_cast<uint64_t>(h.width);
  if (h.compression == kRle8 || h.compression == kRle4) {
    ScratchBlock image;
    // Both sides are below 2^31, so the product with 4 stays below 2^64 and the limit test cannot
    // wrap.
    if (width * h.height * 4 > kMaxImageBytes || !image.Allocate(width * h.height * 4))
      return kStatusNoMemory;
    // Nothing at all read leaves nothing; a cut stream still shows what it held.
    const uint64_t before = in.Tell();
    const bool complete = DecodeRunLength(in, h, image.As<uint32_t>());
    if (in.Tell() == before) return kStatusInvalidFile;
    for (int32_t y = 0; y < h.height; ++y) rows.Row(y, image.As<uint32_t>() + width * y);
    return complete ? kStatusOk : kStatusInvalidFile;
  }
  ScratchBlock stored, pixels;
  if (!stored.Allocate(h.Stride()) || !pixels.Allocate(width * 4)) return kStatusNoMemory;
  for (int32_t i = 0; i < h.height; ++i) {
    if (!in.ReadExact(stored.Data(), h.Stride())) return kStatusInvalidFile;
    ConvertStoredRow(h, stored.Data(), pixels.As<uint32_t>());
    // Bottom-up files store the last row first: at height 3, stored rows 0, 1, 2 become y 2, 1, 0.
    rows.Row(h.topDown ? i : h.height - 1 - i, pixels.As<uint32_t>());
  }
  return 0;
}

bool BmpCodec::MatchesSignature(const uint8_t* head, uint64_t size) const {
  return size >= 2 && head[0] == 'B' && head[1] == 'M';
}

bool BmpCodec::Probe(CodecStream& in) {
  DibHeader h;
  return ReadFileHeader(in, &h);
}

gCStatus BmpCodec::Decode(CodecStream& in, DecodeSink& sink) {
  DibHeader h;
  if (!ReadFileHeader(in, &h)) return kStatusInvalidFile;
  sink.SetResolution(DpiFromDotsPerMetre(h.xPerMetre), DpiFromDotsPerMetre(h.yPerMetre));
  const gCStatus begun = sink.Begin(h.width, h.height);
  if (begun != 0) return begun;
  SinkRows rows(sink);
  return DecodeDibPixels(in, h, rows);
}

gCStatus BmpCodec::Encode(CodecStream& out, const EncodeImage& image,
                          const EncodeOptions& options) {
  if (image.width < 1 || image.height < 1 || !image.first) return kStatusReadWrite;
  const uint32_t bits = image.bits == 32 ? 24 : 8;
  // Rows are padded to whole 32-bit words: 10 pixels of 24 bits give (240 + 31) / 32 * 4 = 32
  // bytes for 30 bytes of colour.
  const uint64_t stride = (static_cast<uint64_t>(image.width) * bits + 31) / 32 * 4;
  const uint64_t paletteBytes = bits == 8 ? 1024 : 0;
  const uint64_t offset = kFileHeaderSize + 40 + paletteBytes;
  const uint64_t fileSize = offset + stride * static_cast<uint64_t>(image.height);
  // The header's size and offset fields hold 32 bits, so a larger file cannot be described.
  if (fileSize > 0xFFFFFFFFu) return kStatusReadWrite;

  uint8_t header[kFileHeaderSize + 40] = {'B', 'M'};
  Put32(header + 2, static_cast<uint32_t>(fileSize));
  Put32(header + 10, static_cast<uint32_t>(offset));
  uint8_t* info = header + kFileHeaderSize;
  Put32(info, 40);
  Put32(info + 4, static_cast<uint32_t>(image.width));
  Put32(info + 8, static_cast<uint32_t>(image.height));
  Put16(info + 12, 1);
  Put16(info + 14, bits);
  Put32(info + 16, kRgb);
  Put32(info + 20, static_cast<uint32_t>(stride * static_cast<uint64_t>(image.height)));
  Put32(info + 24, DotsPerMetreFromDpi(options.xDpi));
  Put32(info + 28, DotsPerMetreFromDpi(options.yDpi));
  Put32(info + 32, bits == 8 ? 256 : 0);
  if (!out.Write(header, sizeof(header))) return kStatusReadWrite;
  if (bits == 8) {
    uint8_t palette[1024];
    // The multiplication repeats i in blue, green and red and leaves the fourth byte 0.
    for (uint32_t i = 0; i < 256; ++i) Put32(palette + 4 * i, i * 0x010101u);
    if (!out.Write(palette, sizeof(palette))) return kStatusReadWrite;
  }
  ScratchBlock row;
  if (!row.Allocate(stride)) return kStatusNoMemory;
  // The positive height in the header promises bottom-up order, so the last image row goes first.
  for (int32_t y = image.height - 1; y >= 0; --y) {
    uint8_t* o = row.Data();
    for (int32_t x = 0; x < image.width; ++x) {
      // Colour goes out low byte first, as blue, green, red, and alpha is dropped. A 16-bit grey
      // keeps its high byte, which undoes the scaling by 257: 0x8080 becomes 0x80.
      if (image.bits == 32) {
        const uint32_t p = reinterpret_cast<const uint32_t*>(image.Row(y))[x];
        *o++ = static_cast<uint8_t>(p);
        *o++ = static_cast<uint8_t>(p >> 8);
        *o++ = static_cast<uint8_t>(p >> 16);
      } else if (image.bits == 16) {
        *o++ = static_cast<uint8_t>(reinterpret_cast<const uint16_t*>(image.Row(y))[x] >> 8);
      } else {
        *o++ = image.Row(y)[x];
      }
    }
    if (!out.Write(row.Data(), stride)) return kStatusReadWrite;
  }
  return out.Finish() == 0 ? kStatusOk : kStatusReadWrite;
}
