/*
 * Reads and writes TIFF through libtiff, which reaches the codec stream by way of callbacks.
 * Decoding gathers the first directory's layout, refuses impossible sizes and calls the sink's
 * Begin, then takes one of two routes. Common grey, RGB and palette layouts are read in bands of
 * strips or tiles and rebuilt row by row, so a broken file still yields the bands before the
 * damage. Other layouts go to libtiff's RGBA reader, which needs the whole image in memory.
 * Encoding writes LZW scanlines and closes the libtiff handle before it finishes the stream.
 */
#include "framework/image/codecs/detail/CodecTiff.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/image/CImage.h"

namespace {

// The widest pixel read: eight 16-bit samples. Wider ones would only make libtiff's general
// reader allocate and clear strips many times the image's size, from a file of a few bytes.
constexpr uint32_t kMaxPixelBits = 128;

// libtiff reports through handlers and return values, never by jumping; its messages are ours
// to drop, per handle.
int QuietHandler(TIFF*, void*, const char*, const char*, va_list) { return 1; }

CodecStream* CodecTiffStreamOf(thandle_t handle) { return static_cast<CodecStream*>(handle); }

// May return fewer bytes than asked for; libtiff judges short reads itself.
tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t size) {
  if (size <= 0) return 0;
  return static_cast<tmsize_t>(
      CodecTiffStreamOf(handle)->Read(buffer, static_cast<uint64_t>(size)));
}
tmsize_t TiffWrite(thandle_t handle, void* buffer, tmsize_t size) {
  if (size <= 0) return 0;
  // The stream's write either succeeds as a whole or fails, so the answer is the full size or -1,
  // never a partial count.
  return CodecTiffStreamOf(handle)->Write(buffer, static_cast<uint64_t>(size)) ? size : -1;
}
// A negative offset arrives as a huge unsigned number, and the wrapping addition gives the right
// target: with size 100, an offset of 2^64 - 10 from the end lands on 90.
toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
  CodecStream* stream = CodecTiffStreamOf(handle);
  uint64_t target = offset;
  if (whence == SEEK_CUR) target = stream->Tell() + offset;
  if (whence == SEEK_END) target = stream->Size() + offset;
  return stream->Seek(target) ? target : static_cast<toff_t>(-1);
}
// Leaves the stream open: it belongs to the caller, and Encode still has to finish it after the
// handle is gone.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t handle) { return CodecTiffStreamOf(handle)->Size(); }
// Zero says that mapping is not available, so libtiff goes through the read and seek callbacks.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

// Ties the libtiff handle to a scope. The stream passed in has to outlive it, as closing a written
// file may still use the callbacks.
class TiffHandle {
 public:
  TiffHandle(CodecStream& stream, const char* mode) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) return;
    // A nonzero answer from the handler stops libtiff from passing the message on to its global
    // handler.
    TIFFOpenOptionsSetErrorHandlerExtR(options, QuietHandler, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, QuietHandler, nullptr);
    // Caps any single allocation by libtiff, so sizes claimed by a small file cannot demand
    // unlimited memory.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxImageBytes));
    tiff_ = TIFFClientOpenExt("image", mode, &stream, TiffRead, TiffWrite, TiffSeek, TiffClose,
                              TiffSize, TiffMap, TiffUnmap, options);
    // libtiff copies the settings while opening, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
  }
  ~TiffHandle() {
    if (tiff_) TIFFClose(tiff_);
  }
  TiffHandle(const TiffHandle&) = delete;
  TiffHandle& operator=(const TiffHandle&) = delete;
  // Stays null when the options or the open failed; users test it before any call.
  TIFF* tiff_ = nullptr;
};

// The first directory's layout, as far as decoding needs it.
struct TiffInfo {
  // Stays 0 when the tag is missing, which Decode then refuses.
  uint32_t width = 0;
  uint32_t height = 0;
  uint16_t bits = 1;
  uint16_t samples = 1;
  uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t format = SAMPLEFORMAT_UINT;
  uint16_t compression = COMPRESSION_NONE;
  bool tiled = false;
  bool hasAlpha = false;
  bool associated = false;
  // Borrowed from libtiff: the tables are valid only while the handle is open. They stay null
  // without a colour map.
  uint16_t* map[3] = {};
};

// Collects the tags and passes the resolution on; it judges nothing, which is left to Decode and
// ReadableByBands.
void ReadInfo(TIFF* tiff, TiffInfo* info, DecodeSink* sink) {
  TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &info->width);
  TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &info->height);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &info->bits);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &info->samples);
  // Without the tag, three or more samples are taken as RGB and fewer as grey.
  if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &info->photometric))
    info->photometric = info->samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &info->planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &info->format);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &info->compression);
  info->tiled = TIFFIsTiled(tiff) != 0;
  uint16_t extraCount = 0;
  uint16_t* extraTypes = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes) && extraCount > 0 &&
      extraTypes) {
    // Only the first extra sample can serve as alpha, as it follows the colour samples directly.
    // Further ones are ignored.
    info->hasAlpha =
        extraTypes[0] == EXTRASAMPLE_ASSOCALPHA || extraTypes[0] == EXTRASAMPLE_UNASSALPHA;
    info->associated = extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
  }
  if (info->photometric == PHOTOMETRIC_PALETTE)
    TIFFGetField(tiff, TIFFTAG_COLORMAP, &info->map[0], &info->map[1], &info->map[2]);
  float x = 0, y = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y)) {
    // Dots per centimetre are multiplied by 2.54; a file without an absolute unit yields 0.
    const double scale = unit == RESUNIT_INCH ? 1.0 : (unit == RESUNIT_CENTIMETER ? 2.54 : 0.0);
    sink->SetResolution(x * scale, y * scale);
  }
}

uint32_t BaseChannels(const TiffInfo& info) { return info.photometric == PHOTOMETRIC_RGB ? 3 : 1; }

// Chooses the route: true only for layouts that StripRowBuilder can turn into rows. Its limits are
// what the index arithmetic there relies on.
bool ReadableByBands(const TiffInfo& info) {
  // Signed and floating samples need another interpretation than the integer arithmetic here
  // gives.
  if (info.format != SAMPLEFORMAT_UINT || info.compression == COMPRESSION_OJPEG || info.samples > 8)
    return false;
  // Colour and alpha must be samples the pixel holds: an alpha declared over the colour
  // samples would read past every row.
  if (BaseChannels(info) + (info.hasAlpha ? 1u : 0u) > info.samples) return false;
  const uint16_t b = info.bits;
  switch (info.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
      // Samples under 8 bits are accepted only alone in a pixel, because Packed finds them by
      // pixel number and knows nothing of neighbours.
      return b == 8 || b == 16 || ((b == 1 || b == 2 || b == 4) && info.samples == 1);
    case PHOTOMETRIC_RGB:
      return (b == 8 || b == 16) && info.samples >= 3;
    case PHOTOMETRIC_PALETTE:
      // All three colour tables must be present, as the builder reads them without a further test.
      return (b == 1 || b == 2 || b == 4 || b == 8) && info.samples == 1 && info.map[0] &&
             info.map[1] && info.map[2];
    default:
      return false;
  }
}

// Undoes premultiplied alpha with rounding: c = 64, a = 128, max = 255 gives (16320 + 64) / 128 =
// 128. A colour above its alpha is capped at max. For 16-bit samples the largest sum is
// 4294868992, which still fits 32 bits.
uint32_t Unpremultiply(uint32_t c, uint32_t a, uint32_t max) {
  if (a == 0) return c;
  const uint32_t v = (c * max + a / 2) / a;
  return v > max ? max : v;
}

// Builds one row in our layout from the strip buffers of each plane.
class StripRowBuilder {
 public:
  // Keeps a reference, so the info must outlive the builder. Expects a layout that ReadableByBands
  // has accepted.
  explicit StripRowBuilder(const TiffInfo& info) : info_(info) {
    channels_ = BaseChannels(info) + (info.hasAlpha ? 1 : 0);
    wide_ = info.bits == 16;
    if (info.photometric == PHOTOMETRIC_PALETTE) {
      // Some writers store 8-bit colour maps; those are widened like 16-bit ones.
      const uint32_t entries = 1u << info.bits;
      narrowMap_ = true;
      // The map counts as 8-bit only if all its entries are below 256; a single larger one means
      // the values are 16-bit already.
      for (uint32_t i = 0; i < entries && narrowMap_; ++i)
        for (int c = 0; c < 3; ++c) narrowMap_ = narrowMap_ && info.map[c][i] < 256;
    }
  }

  RowLayout Layout() const {
    // Palette rows are always 16-bit RGB, since that is the precision of the colour map.
    if (info_.photometric == PHOTOMETRIC_PALETTE) return RowLayout::kRGB16;
    static constexpr RowLayout kNarrow[] = {RowLayout::kGrey8, RowLayout::kGreyAlpha8,
                                            RowLayout::kRGB8, RowLayout::kRGBA8};
    static constexpr RowLayout kWide[] = {RowLayout::kGrey16, RowLayout::kGreyAlpha16,
                                          RowLayout::kRGB16, RowLayout::kRGBA16};
    // The channel count, 1 to 4, picks the entry: grey with alpha has 2 channels and takes index
    // 1.
    return (wide_ ? kWide : kNarrow)[channels_ - 1];
  }
  uint64_t RowBytes() const {
    // A palette pixel becomes three 16-bit values, hence 6 bytes.
    return static_cast<uint64_t>(info_.width) *
           (info_.photometric == PHOTOMETRIC_PALETTE ? 6 : channels_ * (wide_ ? 2 : 1));
  }

  // `planes[p]` points at the row in plane p (one plane for contiguous samples).
  void Build(const uint8_t* const* planes, void* out) const {
    // With one sample a pixel both arrangements are the same, so that case is treated as
    // contiguous.
    const bool separate = info_.planar == PLANARCONFIG_SEPARATE && info_.samples > 1;
    const uint32_t max = wide_ ? 65535u : (1u << info_.bits) - 1u;
    for (uint32_t x = 0; x < info_.width; ++x) {
      if (info_.photometric == PHOTOMETRIC_PALETTE) {
        const uint32_t index = Packed(planes[0], x);
        auto* rgb = static_cast<uint16_t*>(out) + 3 * x;
        for (int c = 0; c < 3; ++c) {
          const uint16_t v = info_.map[c][index];
          // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 200
          // becomes 51400.
          rgb[c] = narrowMap_ ? static_cast<uint16_t>(v * 257u) : v;
        }
        continue;
      }
      uint32_t v[4];
      for (uint32_t c = 0; c < channels_; ++c) {
        // A separate plane holds one sample a pixel. In contiguous rows the stride covers all
        // samples, also the unused ones: x = 2 with 4 samples and c = 1 reads sample 9.
        v[c] = separate ? Sample(planes[c], x, 1, 0) : Sample(planes[0], x, info_.samples, c);
      }
      // Stretches small greys to a full byte: the 4-bit value 5 becomes 5 * 255 / 15 = 85.
      if (info_.bits < 8) v[0] = v[0] * 255 / max;
      // Small samples were stretched just above, so they are inverted against 255 and not against
      // their own maximum.
      if (info_.photometric == PHOTOMETRIC_MINISWHITE) v[0] = (info_.bits < 8 ? 255 : max) - v[0];
      if (info_.associated) {
        const uint32_t a = v[channels_ - 1];
        // The last channel is the alpha and is left as it is. Alpha needs at least two samples,
        // which rules out small bit depths, so max is 255 or 65535 here.
        for (uint32_t c = 0; c + 1 < channels_; ++c) v[c] = Unpremultiply(v[c], a, max);
      }
      for (uint32_t c = 0; c < channels_; ++c) {
        if (wide_) {
          static_cast<uint16_t*>(out)[channels_ * x + c] = static_cast<uint16_t>(v[c]);
        } else {
          static_cast<uint8_t*>(out)[channels_ * x + c] = static_cast<uint8_t>(v[c]);
        }
      }
    }
  }

 private:
  uint32_t Sample(const uint8_t* row, uint32_t x, uint32_t stride, uint32_t c) const {
    if (info_.bits < 8) return Packed(row, x);
    const uint64_t i = static_cast<uint64_t>(x) * stride + c;
    // libtiff has already put 16-bit samples into the machine's byte order.
    return wide_ ? reinterpret_cast<const uint16_t*>(row)[i] : row[i];
  }
  uint32_t Packed(const uint8_t* row, uint32_t x) const {
    if (info_.bits == 8) return row[x];
    // Pixels are packed from the high bit down. With 2 bits and x = 5 the bit position is 10, so
    // byte 1 is shifted right by 8 - 2 - 2 = 4 and masked with 3.
    const uint64_t bit = static_cast<uint64_t>(x) * info_.bits;
    const uint32_t shift = 8 - info_.bits - static_cast<uint32_t>(bit & 7);
    return (row[bit >> 3] >> shift) & ((1u << info_.bits) - 1u);
  }

  const TiffInfo& info_;
  uint32_t channels_ = 1;
  bool wide_ = false;
  bool narrowMap_ = false;
};

// Reads the rows [top, top + rows) of every plane into `bands` (one plane after another,
// `scanline` bytes a row); answers how many rows from the top arrived whole.
uint32_t ReadStripBand(TIFF* tiff, uint32_t top, uint32_t rows, uint32_t planes, uint64_t scanline,
                       uint8_t* bands) {
  const uint64_t bandBytes = scanline * rows;
  uint32_t available = rows;
  for (uint32_t p = 0; p < planes; ++p) {
    // The caller moves on by whole strips, so top is the first row of a strip and one strip a
    // plane covers the band.
    const tstrip_t strip = TIFFComputeStrip(tiff, top, static_cast<uint16_t>(p));
    const tmsize_t got =
        TIFFReadEncodedStrip(tiff, strip, bands + bandBytes * p, static_cast<tmsize_t>(bandBytes));
    // A failed read gives -1 and counts as no rows; a partial one counts only full rows, so 1000
    // bytes at 300 a row make 3. The smallest count among the planes wins, as a row needs all of
    // them.
    const uint64_t complete = got > 0 ? static_cast<uint64_t>(got) / scanline : 0;
    if (complete < available) available = static_cast<uint32_t>(complete);
  }
  return available;
}

// The same from a row of tiles. Tile widths are multiples of 16, so every tile starts on a
// whole byte of the row, whatever the sample size.
uint32_t ReadTileBand(TIFF* tiff, const TiffInfo& info, uint32_t top, uint32_t rows,
                      uint32_t planes, uint64_t scanline, uint32_t tileWidth, uint8_t* tile,
                      uint64_t tileBytes, uint8_t* bands) {
  const uint64_t bandBytes = scanline * rows;
  const uint64_t tileRowBytes = TIFFTileRowSize64(tiff);
  const uint32_t bitsPerPixel = info.bits * (planes > 1 ? 1u : info.samples);
  for (uint32_t p = 0; p < planes; ++p) {
    for (uint32_t x = 0; x < info.width; x += tileWidth) {
      const ttile_t index = TIFFComputeTile(tiff, x, top, 0, static_cast<uint16_t>(p));
      // One unreadable tile discards the whole band, since it would leave a hole in each of the
      // rows.
      if (TIFFReadEncodedTile(tiff, index, tile, static_cast<tmsize_t>(tileBytes)) < 0) return 0;
      // Byte position of the tile within the row: x = 256 at 24 bits a pixel starts at byte 768.
      const uint64_t at = static_cast<uint64_t>(x) * bitsPerPixel / 8;
      // Within one row of the band, whose size the caller held below kMaxImageBytes.
      const auto bytes =
          static_cast<size_t>(scanline - at < tileRowBytes ? scanline - at : tileRowBytes);
      // Stops at the band's own rows; tile rows below the image are not copied.
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(bands + bandBytes * p + scanline * r + at, tile + tileRowBytes * r, bytes);
    }
  }
  return rows;
}

// Loads a band into memory, hands its rows to the sink, then reuses the same buffers for the next
// one. Memory depends on the strip or tile height, not on the image height alone.
gCStatus DecodeByBands(TIFF* tiff, const TiffInfo& info, DecodeSink& sink) {
  const bool separate = info.planar == PLANARCONFIG_SEPARATE && info.samples > 1;
  // Separate planes beyond colour and alpha are never read.
  const uint32_t planes = separate ? BaseChannels(info) + (info.hasAlpha ? 1 : 0) : 1;
  uint32_t bandRows = info.height, tileWidth = 0;
  uint64_t tileBytes = 0;
  if (info.tiled) {
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &bandRows);
    tileBytes = TIFFTileSize64(tiff);
    if (tileWidth == 0 || bandRows == 0 || tileBytes == 0 || TIFFTileRowSize64(tiff) == 0)
      return kStatusInvalidFile;
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &bandRows);
  }
  // A file without the strip tag gets libtiff's huge default, which is cut to the image height
  // here: the whole image is then one band.
  if (bandRows == 0 || bandRows > info.height) bandRows = info.height;
  const uint64_t scanline = TIFFScanlineSize64(tiff);
  if (scanline == 0) return kStatusInvalidFile;
  // A tile's rows may reach below the image: the band holds a whole tile's height.
  uint32_t heldRows = bandRows;
  // Asks again for the tile height, because bandRows may have been cut to the image height above.
  if (info.tiled) TIFFGetField(tiff, TIFFTAG_TILELENGTH, &heldRows);
  const uint64_t bandBytes = scanline * heldRows;
  StripRowBuilder builder(info);
  ScratchBlock bands, tile, row;
  // Dividing the limit by the planes avoids an overflow in the product, which is formed only once
  // the test has passed.
  if (bandBytes > kMaxImageBytes / planes || !bands.Allocate(bandBytes * planes) ||
      !row.Allocate(builder.RowBytes()) || (info.tiled && !tile.Allocate(tileBytes)))
    return kStatusNoMemory;

  // The image height is at most INT32_MAX and bandRows no more than that, so the sum cannot wrap
  // around 32 bits.
  for (uint32_t top = 0; top < info.height; top += bandRows) {
    const uint32_t rows = info.height - top < bandRows ? info.height - top : bandRows;
    const uint32_t available = info.tiled
                                   ? ReadTileBand(tiff, info, top, rows, planes, scanline,
                                                  tileWidth, tile.Data(), tileBytes, bands.Data())
                                   : ReadStripBand(tiff, top, rows, planes, scanline, bands.Data());
    for (uint32_t r = 0; r < available; ++r) {
      const uint8_t* rowsOfPlanes[8];
      // Planes lie `rows` apart, not `bandRows`, just as the band readers place them: in a last
      // band of 10 rows, plane 1 starts at 10 scanlines.
      for (uint32_t p = 0; p < planes; ++p)
        rowsOfPlanes[p] = bands.Data() + scanline * rows * p + scanline * r;
      builder.Build(rowsOfPlanes, row.Data());
      sink.PutRow(static_cast<int32_t>(top + r), row.Data(), builder.Layout());
    }
    // Checked after the rows that did arrive have been delivered, so the sink keeps them although
    // the decode fails.
    if (available < rows) return kStatusInvalidFile;
  }
  return 0;
}

// libtiff's general reader, for layouts the strip reader does not take. It premultiplies
// alpha, which is divided out again.
gCStatus DecodeByRgbaReader(TIFF* tiff, const TiffInfo& info, DecodeSink& sink) {
  char message[1024];
  // libtiff writes its reason into the buffer, which must hold 1024 characters; the text is
  // dropped.
  if (!TIFFRGBAImageOK(tiff, message)) return kStatusInvalidFile;
  const uint64_t bytes = static_cast<uint64_t>(info.width) * info.height * 4;
  ScratchBlock raster;
  if (bytes > kMaxImageBytes || !raster.Allocate(bytes)) return kStatusNoMemory;
  // Asks for the top row first, where libtiff would otherwise start at the bottom. The final 0
  // tells it to carry on past read errors.
  if (!TIFFReadRGBAImageOriented(tiff, info.width, info.height, raster.As<uint32_t>(),
                                 ORIENTATION_TOPLEFT, 0))
    return kStatusInvalidFile;
  for (uint32_t y = 0; y < info.height; ++y) {
    uint8_t* row = raster.Data() + static_cast<uint64_t>(y) * info.width * 4;
    if (info.hasAlpha) {
      for (uint32_t x = 0; x < info.width; ++x) {
        uint8_t* p = row + 4 * x;
        for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(Unpremultiply(p[c], p[3], 255));
      }
    }
    sink.PutRow(static_cast<int32_t>(y), row, RowLayout::kRGBA8);
  }
  return 0;
}

}  // namespace

bool TiffCodec::MatchesSignature(const uint8_t* head, uint64_t size) const {
  if (size < 4) return false;
  // The first two bytes give the byte order and so the place of the version: 42 for classic TIFF,
  // 43 for BigTIFF with its 64-bit offsets.
  return (head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
         (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43));
}

bool TiffCodec::Probe(CodecStream& in) {
  // The letter m turns off memory mapping, in line with TiffMap. Only the directory is read, no
  // pixels.
  TiffHandle h(in, "rm");
  if (!h.tiff_) return false;
  uint32_t width = 0, height = 0;
  return TIFFGetField(h.tiff_, TIFFTAG_IMAGEWIDTH, &width) &&
         TIFFGetField(h.tiff_, TIFFTAG_IMAGELENGTH, &height) && width > 0 && height > 0;
}

gCStatus TiffCodec::Decode(CodecStream& in, DecodeSink& sink) {
  TiffHandle h(in, "rm");
  if (!h.tiff_) return kStatusInvalidFile;
  TiffInfo info;
  ReadInfo(h.tiff_, &info, &sink);
  // These limits are tested before Begin, so a refused file never sizes the image. The product of
  // two 16-bit values fits 32 bits.
  if (info.width == 0 || info.height == 0 || info.width > INT32_MAX || info.height > INT32_MAX ||
      static_cast<uint32_t>(info.samples) * info.bits > kMaxPixelBits)
    return kStatusInvalidFile;
  const gCStatus begun =
      sink.Begin(static_cast<int32_t>(info.width), static_cast<int32_t>(info.height));
  if (begun != 0) return begun;
  return ReadableByBands(info) ? DecodeByBands(h.tiff_, info, sink)
                               : DecodeByRgbaReader(h.tiff_, info, sink);
}

// Stores 32-bit images as RGB, with alpha only if some pixel needs it, 16-bit ones as grey and the
// rest as a grey palette.
gCStatus TiffCodec::Encode(CodecStream& out, const EncodeImage& image,
                           const EncodeOptions& options) {
  if (image.width < 1 || image.height < 1 || !image.first) return kStatusReadWrite;
  bool opaque = true;
  if (image.bits == 32) {
    for (int32_t y = 0; y < image.height && opaque; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image.Row(y));
      for (int32_t x = 0; x < image.width && opaque; ++x) opaque = (row[x] >> 24) == 0xFF;
    }
  }
  const uint16_t samples = image.bits == 32 ? (opaque ? 3 : 4) : 1;
  ScratchBlock row;
  // Only 32-bit pixels have to be reordered; the other depths are written from the image's own
  // rows.
  if (image.bits == 32 && !row.Allocate(static_cast<uint64_t>(image.width) * samples))
    return kStatusNoMemory;
  uint16_t greys[256];
  // Colour maps are 16-bit, so the ramp runs from 0 to 255 * 257 = 65535.
  for (uint32_t i = 0; i < 256; ++i) greys[i] = static_cast<uint16_t>(i * 257);

  bool ok = false;
  {
    // The letter l fixes little-endian output. On a little-endian machine libtiff then has no
    // samples to swap, which it would do in the buffer it is given, here the caller's own 16-bit
    // rows. The inner scope closes the handle before the stream is finished.
    TiffHandle h(out, "wl");
    TIFF* t = h.tiff_;
    if (!t) return kStatusReadWrite;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(image.bits == 16 ? 16 : 8));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    if (image.bits == 32) {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
      if (!opaque) {
        // Declares the alpha as not multiplied into the colours, since the pixels are written as
        // they are.
        const uint16_t extra[1] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
      }
    } else if (image.bits == 16) {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    } else {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      TIFFSetField(t, TIFFTAG_COLORMAP, greys, greys, greys);
    }
    if (options.xDpi > 0 && options.yDpi > 0) {
      TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<double>(options.xDpi));
      TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<double>(options.yDpi));
      TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    // The default is worked out from the row size, so width, samples and depth have to be set
    // first.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    ok = true;
    for (int32_t y = 0; y < image.height && ok; ++y) {
      void* data = const_cast<uint8_t*>(image.Row(y));
      if (image.bits == 32) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(image.Row(y));
        uint8_t* o = row.Data();
        for (int32_t x = 0; x < image.width; ++x) {
          // Takes the ARGB word apart into red, green and blue bytes, the order TIFF expects;
          // alpha follows only if the file has four samples.
          const uint32_t p = pixels[x];
          *o++ = static_cast<uint8_t>(p >> 16);
          *o++ = static_cast<uint8_t>(p >> 8);
          *o++ = static_cast<uint8_t>(p);
          if (samples == 4) *o++ = static_cast<uint8_t>(p >> 24);
        }
        data = row.Data();
      }
      // The first failed row ends the loop and keeps the directory from being written.
      ok = TIFFWriteScanline(t, data, static_cast<uint32_t>(y), 0) >= 0;
    }
    // Flushes the rows still held by libtiff and writes the tags, so the file can be read only
    // after this succeeds.
    ok = ok && TIFFWriteDirectory(t);
  }
  if (!ok) return kStatusReadWrite;
  // Success is reported only once the stream itself confirms that it has finished.
  return out.Finish() == 0 ? kStatusOk : kStatusReadWrite;
}
