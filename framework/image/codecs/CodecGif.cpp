/*
 * Reads the first image of a GIF and writes single-image GIFs, leaving block structure and LZW
 * coding to giflib. The codec stream travels through giflib as its user data, and two callbacks
 * turn giflib's reads and writes back into stream calls. Decoding walks the records to the first
 * image descriptor, then turns palette indices into ARGB rows on a canvas large enough for the
 * frame. Encoding settles one global palette first and maps the pixels to it in a second pass.
 */
#include "framework/image/codecs/detail/CodecGif.h"

#include <gif_lib.h>

#include <cstring>

namespace {

CodecStream* StreamOf(GifFileType* gif) { return static_cast<CodecStream*>(gif->UserData); }

int GifRead(GifFileType* gif, GifByteType* buffer, int length) {
  if (length <= 0) return 0;
  return static_cast<int>(StreamOf(gif)->Read(buffer, static_cast<uint64_t>(length)));
}

int GifWrite(GifFileType* gif, const GifByteType* buffer, int length) {
  if (length <= 0) return 0;
  // giflib compares the result with the length it asked for, so 0 makes its current call fail.
  return StreamOf(gif)->Write(buffer, static_cast<uint64_t>(length)) ? length : 0;
}

class GifReader {
 public:
  // DGifOpen reads the signature and screen descriptor at once and returns null when they are bad,
  // which is the whole of Probe's test. The stream must outlive the reader.
  explicit GifReader(CodecStream& in) {
    int error = 0;
    gif_ = DGifOpen(&in, GifRead, &error);
  }
  ~GifReader() {
    int error = 0;
    if (gif_) DGifCloseFile(gif_, &error);
  }
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;
  GifFileType* gif_ = nullptr;
};

// Reads records up to the first image descriptor, keeping the transparent index of a graphic
// control block met on the way. False when there is no image.
bool FindFirstImage(GifFileType* gif, int* transparent) {
  *transparent = -1;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    // On success the stream stands at the image's line data, ready for DGifGetLine.
    if (type == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) == GIF_OK;
    if (type != EXTENSION_RECORD_TYPE) return false;
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    // block[0] is the data length, the low bit of block[1] says whether there is a transparent
    // index, and block[4] is that index. A later control block replaces an earlier one, even back
    // to -1.
    if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
      *transparent = (block[1] & 1) ? block[4] : -1;
    // The remaining sub-blocks must be consumed, because the next record starts behind them.
    while (block) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
  }
}

// First row and row distance of the four interlace passes. Ten rows arrive as 0 8, then 4, then 2
// 6, then 1 3 5 7 9.
constexpr int kInterlaceStart[4] = {0, 4, 2, 1};
constexpr int kInterlaceStep[4] = {8, 8, 4, 2};

// Exact palettes for images of few colours: colour -> index by open addressing.
class ColourIndex {
 public:
  static constexpr uint32_t kSlots = 1024;
  // The index of a colour, adding it while there is room; -1 once more than 256 are met.
  int Find(uint32_t rgb, bool add) {
    // The top ten bits of the product pick one of the 1024 slots. At most 256 are ever filled, so
    // the probing below meets the colour or an empty slot and ends.
    uint32_t slot = (rgb * 2654435761u) >> 22;
    for (;;) {
      // Keys are stored plus one, so that black, which is 0, differs from an empty slot.
      if (keys_[slot] == rgb + 1) return indices_[slot];
      if (keys_[slot] == 0) break;
      slot = (slot + 1) & (kSlots - 1);
    }
    if (!add || count_ == 256) {
      // A failed lookup without add leaves the flag alone; it is the 257th distinct colour that
      // sets it.
      full_ = full_ || add;
      return -1;
    }
    keys_[slot] = rgb + 1;
    indices_[slot] = static_cast<uint16_t>(count_);
    colours_[count_] = rgb;
    return count_++;
  }
  int Count() const { return count_; }
  bool Full() const { return full_; }
  uint32_t Colour(int i) const { return colours_[i]; }

 private:
  uint32_t keys_[kSlots] = {};
  uint16_t indices_[kSlots] = {};
  uint32_t colours_[256] = {};
  int count_ = 0;
  bool full_ = false;
};

// Nearest entry of a cube with 6 red, 7 green and 6 blue levels, 252 in all. 0xFF8000 gives levels
// 5, 3, 0 and index (5 * 7 + 3) * 6 = 228. Encode's fallback palette must keep the same order.
uint8_t CubeIndex(uint32_t rgb) {
  const uint32_t r = (((rgb >> 16) & 0xFF) * 5 + 127) / 255;
  const uint32_t g = (((rgb >> 8) & 0xFF) * 6 + 127) / 255;
  const uint32_t b = ((rgb & 0xFF) * 5 + 127) / 255;
  return static_cast<uint8_t>((r * 7 + g) * 6 + b);
}

}  // namespace

bool GifCodec::MatchesSignature(const uint8_t* head, uint64_t size) const {
  return size >= 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0);
}

bool GifCodec::Probe(CodecStream& in) {
  GifReader reader(in);
  return reader.gif_ != nullptr;
}

gCStatus GifCodec::Decode(CodecStream& in, DecodeSink& sink) {
  GifReader reader(in);
  GifFileType* gif = reader.gif_;
  int transparent = -1;
  if (!gif || !FindFirstImage(gif, &transparent)) return kStatusInvalidFile;
  const GifImageDesc& frame = gif->Image;
  if (frame.Left < 0 || frame.Top < 0 || frame.Width < 1 || frame.Height < 1)
    return kStatusInvalidFile;
  const int64_t right = static_cast<int64_t>(frame.Left) + frame.Width;
  const int64_t bottom = static_cast<int64_t>(frame.Top) + frame.Height;
  // A frame may reach past the stated screen, and the canvas grows to hold it: screen width 100
  // with a 20-wide frame at 90 gives 110.
  const int64_t width = gif->SWidth > right ? gif->SWidth : right;
  const int64_t height = gif->SHeight > bottom ? gif->SHeight : bottom;
  if (width > INT32_MAX || height > INT32_MAX) return kStatusInvalidFile;

  uint32_t colours[256];
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  for (uint32_t i = 0; i < 256; ++i) {
    if (!map) {
      colours[i] = 0xFF000000u | (i * 0x010101u);
    } else if (static_cast<int>(i) < map->ColorCount) {
      const GifColorType& c = map->Colors[i];
      colours[i] = 0xFF000000u | (static_cast<uint32_t>(c.Red) << 16) |
                   (static_cast<uint32_t>(c.Green) << 8) | c.Blue;
    } else {
      // An index past the map's end is drawn as transparent black.
      colours[i] = 0;
    }
  }
  if (transparent >= 0) colours[transparent] &= 0x00FFFFFFu;

  const gCStatus begun = sink.Begin(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (begun != 0) return begun;
  ScratchBlock row, indices, decoded;
  const uint64_t frameWidth = static_cast<uint64_t>(frame.Width);
  if (!row.Allocate(static_cast<uint64_t>(width) * 4)) return kStatusNoMemory;
  // Plain images need one line of indices; interlaced ones need the whole frame, since their rows
  // arrive out of order.
  const uint64_t lines = frame.Interlace ? static_cast<uint64_t>(frame.Height) : 1;
  if (!indices.Allocate(frameWidth * lines) || !decoded.Allocate(lines)) return kStatusNoMemory;

  // The sink gets canvas-wide rows: the frame's line lands at frame.Left, and pixels beside it are
  // not written here.
  auto putLine = [&](int32_t r, const uint8_t* line) {
    uint32_t* out = row.As<uint32_t>() + frame.Left;
    for (uint64_t x = 0; x < frameWidth; ++x) out[x] = colours[line[x]];
    sink.PutRow(frame.Top + r, row.Data(), RowLayout::kARGB32);
  };
  if (!frame.Interlace) {
    for (int32_t r = 0; r < frame.Height; ++r) {
      if (DGifGetLine(gif, indices.Data(), frame.Width) != GIF_OK) return kStatusInvalidFile;
      putLine(r, indices.Data());
    }
    return 0;
  }
  gCStatus status = 0;
  for (int pass = 0; pass < 4 && status == 0; ++pass) {
    for (int32_t r = kInterlaceStart[pass]; r < frame.Height && status == 0;
         r += kInterlaceStep[pass]) {
      // A row is marked after it has decoded in full, so when the data breaks off, the loop below
      // still delivers the finished rows, top to bottom, before the error is returned.
      if (DGifGetLine(gif, indices.Data() + frameWidth * r, frame.Width) != GIF_OK) {
        status = kStatusInvalidFile;
      } else {
        decoded.Data()[r] = 1;
      }
    }
  }
  for (int32_t r = 0; r < frame.Height; ++r) {
    if (decoded.Data()[r]) putLine(r, indices.Data() + frameWidth * r);
  }
  return status;
}

gCStatus GifCodec::Encode(CodecStream& out, const EncodeImage& image, const EncodeOptions&) {
  // GIF stores the sides as 16-bit numbers.
  if (image.width < 1 || image.height < 1 || !image.first || image.width > 65535 ||
      image.height > 65535)
    return kStatusReadWrite;
  // The palette: grey for 8- and 16-bit images; for 32-bit images the image's own colours
  // when they fit, else the cube.
  ColourIndex colourIndex;
  ColourIndex* index = &colourIndex;
  bool anyTransparent = false;
  if (image.bits == 32) {
    for (int32_t y = 0; y < image.height && !index->Full(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image.Row(y));
      for (int32_t x = 0; x < image.width; ++x) {
        if ((row[x] >> 24) < 128) {
          anyTransparent = true;
        } else {
          index->Find(row[x] & 0xFFFFFFu, true);
        }
      }
    }
  }
  // Transparency needs a palette entry of its own: 256 opaque colours plus a transparent pixel
  // would take 257, so that image uses the cube.
  const bool exact =
      image.bits == 32 && !index->Full() && index->Count() + (anyTransparent ? 1 : 0) <= 256;
  GifColorType colours[256] = {};
  int used = 256;
  if (image.bits != 32) {
    for (int i = 0; i < 256; ++i)
      colours[i].Red = colours[i].Green = colours[i].Blue = static_cast<GifByteType>(i);
  } else if (exact) {
    used = index->Count();
    for (int i = 0; i < used; ++i) {
      const uint32_t c = index->Colour(i);
      colours[i] = {static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                    static_cast<GifByteType>(c)};
    }
  } else {
    used = 252;
    // The inverse of CubeIndex: entry 228 has levels 228 / 42 = 5, 38 % 7 = 3 and 228 % 6 = 0,
    // which is the colour 255, 127, 0.
    for (int i = 0; i < used; ++i) {
      colours[i] = {static_cast<GifByteType>((i / 42) * 51),
                    static_cast<GifByteType>(((i / 6) % 7) * 255 / 6),
                    static_cast<GifByteType>((i % 6) * 51)};
    }
  }
  const int transparentIndex = image.bits == 32 && anyTransparent ? used++ : -1;
  // giflib accepts colour maps with a power of two entries: 129 used entries need a map of 256,
  // and the surplus ones stay black.
  int mapSize = 2;
  while (mapSize < used) mapSize *= 2;

  ScratchBlock line;
  ColorMapObject* map = GifMakeMapObject(mapSize, colours);
  bool ok = map && line.Allocate(static_cast<uint64_t>(image.width));
  int error = 0;
  GifFileType* gif = ok ? EGifOpen(&out, GifWrite, &error) : nullptr;
  ok = gif != nullptr;
  if (ok) {
    // Transparency sits in an extension block, which belongs to the 89a version, so the version
    // must be set before the screen descriptor is written.
    EGifSetGifVersion(gif, transparentIndex >= 0);
    ok = EGifPutScreenDesc(gif, image.width, image.height, 8, 0, map) == GIF_OK;
  }
  if (ok && transparentIndex >= 0) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, transparentIndex};
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block) == GIF_OK;
  }
  // The null map makes the image use the global palette.
  ok = ok && EGifPutImageDesc(gif, 0, 0, image.width, image.height, false, nullptr) == GIF_OK;
  for (int32_t y = 0; y < image.height && ok; ++y) {
    uint8_t* o = line.Data();
    for (int32_t x = 0; x < image.width; ++x) {
      if (image.bits == 8) {
        o[x] = image.Row(y)[x];
      } else if (image.bits == 16) {
        o[x] = static_cast<uint8_t>(reinterpret_cast<const uint16_t*>(image.Row(y))[x] >> 8);
      } else {
        const uint32_t p = reinterpret_cast<const uint32_t*>(image.Row(y))[x];
        if ((p >> 24) < 128) {
          o[x] = static_cast<uint8_t>(transparentIndex);
        } else {
          // An exact palette means the first pass entered every opaque colour, so this lookup
          // cannot return -1.
          o[x] = exact ? static_cast<uint8_t>(index->Find(p & 0xFFFFFFu, false))
                       : CubeIndex(p & 0xFFFFFFu);
        }
      }
    }
    ok = EGifPutLine(gif, o, image.width) == GIF_OK;
  }
  // Closing still writes the file's trailer, so its failure counts and it has to come before the
  // stream is finished.
  if (gif && EGifCloseFile(gif, &error) == GIF_ERROR) ok = false;
  if (map) GifFreeMapObject(map);
  if (!ok) return kStatusReadWrite;
  return out.Finish() == 0 ? kStatusOk : kStatusReadWrite;
}
