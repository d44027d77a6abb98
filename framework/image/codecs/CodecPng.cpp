/*
 * Reads and writes PNG through libpng, using the codec stream for input and output. Decoding turns
 * the header into a plan: transforms bring the pixels to a known row layout, and the plan says
 * whether rows can land directly in the sink's image. Plain images are delivered row by row, while
 * interlaced ones are reported only after the last pass. Encoding looks through 32-bit pixels for
 * transparency first, since that settles the colour type that has to be written before any row.
 */
#include "framework/image/codecs/detail/CodecPng.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace {

// libpng reports errors by longjmp. Every libpng call runs inside PngGuarded, and the frames a
// jump can cross (the guarded body and the stream callbacks) hold only trivially destructible
// values; nothing is ever thrown through the library.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

template <typename Body>
bool PngGuarded(png_structp png, Body&& body) {
  // Arms the jump buffer anew for each guarded block; the old target is void once the function
  // that set it has returned.
  if (setjmp(png_jmpbuf(png))) return false;
  body();
  return true;
}

// libpng asks for exact lengths, so a short read is raised as an error and jumps out to the guard.
void PngRead(png_structp png, png_bytep data, size_t length) {
  auto* in = static_cast<CodecStream*>(png_get_io_ptr(png));
  if (in->Read(data, length) != length) png_error(png, "read");
}

void PngWrite(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<CodecStream*>(png_get_io_ptr(png));
  if (!out->Write(data, length)) png_error(png, "write");
}

void PngFlush(png_structp) {}

// Owns the libpng reader and its info struct. Either creation can fail, so Ok must hold before
// use; the destructor also copes with a reader that has no info struct.
class PngReadHandle {
 public:
  PngReadHandle() {
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngReadHandle() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  PngReadHandle(const PngReadHandle&) = delete;
  PngReadHandle& operator=(const PngReadHandle&) = delete;
  bool Ok() const { return png_ && info_; }
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// The writing twin of PngReadHandle, with the same rule about calling Ok first.
class PngWriteHandle {
 public:
  PngWriteHandle() {
    png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngWriteHandle() {
    if (png_) png_destroy_write_struct(&png_, info_ ? &info_ : nullptr);
  }
  PngWriteHandle(const PngWriteHandle&) = delete;
  PngWriteHandle& operator=(const PngWriteHandle&) = delete;
  bool Ok() const { return png_ && info_; }
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Expects the colour type after the transforms: palettes are already expanded to RGB by then, so
// the default case stands for RGBA.
RowLayout LayoutOf(int colourType, int bitDepth) {
  const bool wide = bitDepth == 16;
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY:
      return wide ? RowLayout::kGrey16 : RowLayout::kGrey8;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return wide ? RowLayout::kGreyAlpha16 : RowLayout::kGreyAlpha8;
    case PNG_COLOR_TYPE_RGB:
      return wide ? RowLayout::kRGB16 : RowLayout::kRGB8;
    default:
      return wide ? RowLayout::kRGBA16 : RowLayout::kRGBA8;
  }
}

// What the decode settles on once the header is read.
struct PngPlan {
  // Width and height come from the header; layout and row size describe the rows after the
  // transforms, not as stored.
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int passes = 1;
  bool direct = false;  // rows decode straight into a 32-bit image
  RowLayout layout = RowLayout::kRGBA8;
  size_t rowBytes = 0;
};

// Reads the header and sets the transforms that bring every PNG to one of our row layouts.
void ReadHeader(png_structp png, png_infop info, uint32_t targetBits, PngPlan* plan,
                DecodeSink* sink) {
  // Order matters here: first the info, then the transforms, then the update call, and only after
  // that the row size and final colour type.
  png_read_info(png, info);
  int bitDepth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &plan->width, &plan->height, &bitDepth, &colourType, &interlace, nullptr,
               nullptr);
  png_uint_32 xPerUnit = 0, yPerUnit = 0;
  int unit = 0;
  // Without a metre unit the chunk gives only a pixel aspect ratio, so no resolution is passed on.
  if (png_get_pHYs(png, info, &xPerUnit, &yPerUnit, &unit) && unit == PNG_RESOLUTION_METER)
    sink->SetResolution(DpiFromDotsPerMetre(xPerUnit), DpiFromDotsPerMetre(yPerUnit));

  // These three steps turn palette indices into RGB, scale small greys to a full byte (a 1-bit 1
  // becomes 255) and turn a transparency chunk into a real alpha channel.
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if ((colourType & PNG_COLOR_MASK_COLOR) == 0 && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (targetBits == 32) {
    // Blue, green, red, alpha bytes: the image's own pixel words.
    if (bitDepth == 16) png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    // Fills in opaque alpha only for rows that have none; an existing alpha channel is kept.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    plan->direct = true;
  } else if (targetBits == 16 && bitDepth == 16) {
    // PNG stores 16-bit samples high byte first; swapping gives the order of a little-endian
    // machine.
    png_set_swap(png);
  } else if (bitDepth == 16) {
    // Other targets get 8-bit samples, so a 16-bit layout arises only for a 16-bit target.
    png_set_strip_16(png);
  }
  // Gives 1 for a plain image and 7 for an interlaced one, and makes libpng merge the passes into
  // full rows. It has to precede the update call.
  plan->passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  plan->rowBytes = png_get_rowbytes(png, info);
  plan->layout = LayoutOf(png_get_color_type(png, info), png_get_bit_depth(png, info));
  // Direct rows must be exactly four bytes a pixel; otherwise decoding falls back to a scratch row
  // and PutRow.
  if (plan->direct && plan->rowBytes != static_cast<size_t>(plan->width) * 4) plan->direct = false;
}

}  // namespace

bool PngCodec::MatchesSignature(const uint8_t* head, uint64_t size) const {
  return size >= 8 && std::memcmp(head, kSignature, 8) == 0;
}

// Parses only the chunks before the image data, so success says nothing about the pixels.
bool PngCodec::Probe(CodecStream& in) {
  PngReadHandle h;
  if (!h.Ok()) return false;
  png_uint_32 width = 0, height = 0;
  const bool ok = PngGuarded(h.png_, [&] {
    png_set_read_fn(h.png_, &in, PngRead);
    png_read_info(h.png_, h.info_);
    width = png_get_image_width(h.png_, h.info_);
    height = png_get_image_height(h.png_, h.info_);
  });
  return ok && width > 0 && height > 0;
}

gCStatus PngCodec::Decode(CodecStream& in, DecodeSink& sink) {
  PngReadHandle h;
  if (!h.Ok()) return kStatusNoMemory;
  png_set_read_fn(h.png_, &in, PngRead);
  PngPlan plan;
  if (!PngGuarded(h.png_, [&] { ReadHeader(h.png_, h.info_, sink.TargetBits(), &plan, &sink); }))
    return kStatusInvalidFile;
  // The sink takes signed 32-bit sizes, so larger values are refused before the casts.
  if (plan.width > INT32_MAX || plan.height > INT32_MAX) return kStatusInvalidFile;
  const gCStatus begun =
      sink.Begin(static_cast<int32_t>(plan.width), static_cast<int32_t>(plan.height));
  if (begun != 0) return begun;
  const int32_t height = sink.Height();

  ScratchBlock rows;
  if (plan.passes == 1) {
    // One row is enough here, as it is handed to the sink before the next is read.
    if (!plan.direct && !rows.Allocate(plan.rowBytes)) return kStatusNoMemory;
    const bool ok = PngGuarded(h.png_, [&] {
      for (int32_t y = 0; y < height; ++y) {
        if (plan.direct) {
          png_read_row(h.png_, reinterpret_cast<png_bytep>(sink.DirectRow(y)), nullptr);
          sink.RowDone();
        } else {
          png_read_row(h.png_, rows.Data(), nullptr);
          sink.PutRow(y, rows.Data(), plan.layout);
        }
      }
      // Reads the chunks behind the image data. It stays inside the guard, so an error here still
      // leaves the row count to decide the result.
      png_read_end(h.png_, nullptr);
    });
    // A damaged tail after the last row costs nothing.
    return ok || sink.RowsDone() == height ? kStatusOk : kStatusInvalidFile;
  }

  // Interlaced: every pass refines rows already there, so rows count only once all are done.
  if (!plan.direct && !rows.Allocate(static_cast<uint64_t>(plan.rowBytes) * plan.height))
    return kStatusNoMemory;
  // Gives the same address for a row in every pass, because libpng adds the new pixels to those
  // already stored there.
  auto rowAt = [&](int32_t y) {
    return plan.direct ? reinterpret_cast<png_bytep>(sink.DirectRow(y))
                       : rows.Data() + static_cast<uint64_t>(plan.rowBytes) * y;
  };
  const bool ok = PngGuarded(h.png_, [&] {
    for (int pass = 0; pass < plan.passes; ++pass)
      for (int32_t y = 0; y < height; ++y) png_read_row(h.png_, rowAt(y), nullptr);
  });
  // A failure in any pass gives up before a single row is reported to the sink.
  if (!ok) return kStatusInvalidFile;
  for (int32_t y = 0; y < height; ++y) {
    if (plan.direct) {
      sink.RowDone();
    } else {
      sink.PutRow(y, rowAt(y), plan.layout);
    }
  }
  return 0;
}

// Writes 32-bit images as RGB or RGBA, 16-bit ones as grey and the rest as 8-bit indices into a
// grey palette. The level goes to libpng as its compression level.
gCStatus PngCodec::EncodePng(CodecStream& out, const EncodeImage& image,
                             const EncodeOptions& options, int level) {
  if (image.width < 1 || image.height < 1 || !image.first) return kStatusReadWrite;
  PngWriteHandle h;
  if (!h.Ok()) return kStatusNoMemory;
  // One pixel whose alpha is not 255 is enough to need the alpha channel, so the scan stops there.
  bool opaque = true;
  if (image.bits == 32) {
    for (int32_t y = 0; y < image.height && opaque; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(image.Row(y));
      for (int32_t x = 0; x < image.width; ++x) {
        if ((row[x] >> 24) != 0xFF) {
          opaque = false;
          break;
        }
      }
    }
  }
  // Entry i is the grey i, so pixel bytes can be written unchanged as palette indices.
  png_color greys[256];
  for (int i = 0; i < 256; ++i) {
    greys[i].red = greys[i].green = greys[i].blue = static_cast<png_byte>(i);
  }
  const bool ok = PngGuarded(h.png_, [&] {
    png_set_write_fn(h.png_, &out, PngWrite, PngFlush);
    png_set_compression_level(h.png_, level);
    const auto width = static_cast<png_uint_32>(image.width);
    const auto height = static_cast<png_uint_32>(image.height);
    if (image.bits == 32) {
      png_set_IHDR(h.png_, h.info_, width, height, 8,
                   opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    } else if (image.bits == 16) {
      png_set_IHDR(h.png_, h.info_, width, height, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    } else {
      png_set_IHDR(h.png_, h.info_, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                   PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
      png_set_PLTE(h.png_, h.info_, greys, 256);
    }
    if (options.xDpi > 0 && options.yDpi > 0) {
      png_set_pHYs(h.png_, h.info_, DotsPerMetreFromDpi(options.xDpi),
                   DotsPerMetreFromDpi(options.yDpi), PNG_RESOLUTION_METER);
    }
    // Header, palette and resolution must be set before this call, while the row transforms below
    // must follow it: writing the header resets the channel count that the filler changes.
    png_write_info(h.png_, h.info_);
    if (image.bits == 32) {
      png_set_bgr(h.png_);
      // Pixels in memory have four bytes but an opaque file has three, so the filler setting makes
      // libpng drop the fourth.
      if (opaque) png_set_filler(h.png_, 0, PNG_FILLER_AFTER);
    } else if (image.bits == 16) {
      // Turns little-endian samples into the high-byte-first order of the format.
      png_set_swap(h.png_);
    }
    for (int32_t y = 0; y < image.height; ++y) png_write_row(h.png_, image.Row(y));
    png_write_end(h.png_, nullptr);
  });
  if (!ok) return kStatusReadWrite;
  return out.Finish() == 0 ? kStatusOk : kStatusReadWrite;
}
