/*
 * Reads and writes JPEG through libjpeg, with the codec stream plugged in as a custom data source
 * and destination. Library calls run in guarded blocks: a fatal error jumps back to the guard,
 * which answers false, and the caller turns that into a status. Decoding opens the header, picks
 * an output colour space, calls the sink's Begin, then pulls one scanline at a time into the sink.
 * Encoding feeds rows to the compressor, releases it on success and failure alike, and finishes
 * the stream only if all went well.
 */
#include "framework/image/codecs/detail/CodecJpeg.h"

#include <csetjmp>
#include <cstring>

// clang-format off
#include <cstdio>  // before the library's headers, which use FILE
#include <jerror.h>
#include <jpeglib.h>
// clang-format on

namespace {

// libjpeg reports fatal errors through error_exit, which jumps back into JpegGuarded. The
// frames between (libjpeg's own, the guarded body and the stream callbacks) hold only trivially
// destructible values, so nothing needs unwinding; nothing is ever thrown through the library.
struct JpegError {
  // Must stay the first member: the error exit gets a pointer to the manager and casts it back to
  // the whole struct.
  jpeg_error_mgr manager;
  jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegSilent(j_common_ptr) {}

template <typename Body>
bool JpegGuarded(JpegError& error, Body&& body) {
  // The jump target is valid only while this call is running, so each group of library calls needs
  // its own guard. Locals of the calling function keep their values after a jump, because setjmp
  // is called in this frame and not in theirs.
  if (setjmp(error.jump)) return false;
  body();
  return true;
}

void InitError(JpegError& error) {
  // Fills in the whole table of handlers, so the two replacements have to come after it.
  jpeg_std_error(&error.manager);
  error.manager.error_exit = JpegErrorExit;
  error.manager.output_message = JpegSilent;
}

constexpr uint64_t kSourceBufferSize = 16384;

// The source: our stream in blocks; its end reads as an end-of-image marker, so a cut file
// decodes as far as it goes.
struct JpegSource {
  // First member for the same reason as in JpegError: the callbacks cast the library's pointer
  // back to JpegSource.
  jpeg_source_mgr manager;
  CodecStream* in;
  JOCTET* buffer;
};

void SourceInit(j_decompress_ptr) {}
void SourceTerm(j_decompress_ptr) {}

boolean SourceFill(j_decompress_ptr info) {
  auto* source = reinterpret_cast<JpegSource*>(info->src);
  // A short block is fine; only a read of zero bytes counts as the end, and it yields the two
  // marker bytes FF D9.
  uint64_t got = source->in->Read(source->buffer, kSourceBufferSize);
  if (got == 0) {
    source->buffer[0] = 0xFF;
    source->buffer[1] = JPEG_EOI;
    got = 2;
  }
  source->manager.next_input_byte = source->buffer;
  source->manager.bytes_in_buffer = static_cast<size_t>(got);  // at most the buffer's size
  return TRUE;
}

// Skips within the buffer when it can. With 100 bytes buffered and 300 to skip, the buffer is
// emptied and the stream moves on by the other 200; the empty buffer makes the library call
// SourceFill next.
void SourceSkip(j_decompress_ptr info, long count) {
  auto* source = reinterpret_cast<JpegSource*>(info->src);
  if (count <= 0) return;
  const auto n = static_cast<uint64_t>(count);
  if (n <= source->manager.bytes_in_buffer) {
    const auto skipped = static_cast<size_t>(n);  // no more than the buffer holds
    source->manager.next_input_byte += skipped;
    source->manager.bytes_in_buffer -= skipped;
    return;
  }
  // Past the buffer: move the stream instead of reading through it (never past the end).
  const uint64_t beyond = n - source->manager.bytes_in_buffer;
  source->manager.bytes_in_buffer = 0;
  CodecStream& in = *source->in;
  in.Seek(beyond < in.Remaining() ? in.Tell() + beyond : in.Size());
}

constexpr uint64_t kDestinationBufferSize = 65536;

struct JpegDestination {
  jpeg_destination_mgr manager;
  CodecStream* out;
  JOCTET* buffer;
};

// Runs at the start of compression and again after each full buffer is written, to hand the whole
// buffer back.
void DestinationInit(j_compress_ptr info) {
  auto* destination = reinterpret_cast<JpegDestination*>(info->dest);
  destination->manager.next_output_byte = destination->buffer;
  destination->manager.free_in_buffer = kDestinationBufferSize;
}

boolean DestinationEmpty(j_compress_ptr info) {
  auto* destination = reinterpret_cast<JpegDestination*>(info->dest);
  // The library calls this when the buffer is full and its own counters may be stale, so the full
  // size is written without consulting free_in_buffer.
  if (!destination->out->Write(destination->buffer, kDestinationBufferSize))
    ERREXIT(info, JERR_FILE_WRITE);
  DestinationInit(info);
  return TRUE;
}

void DestinationTerm(j_compress_ptr info) {
  auto* destination = reinterpret_cast<JpegDestination*>(info->dest);
  // What is left in the buffer at the end: with 65000 bytes free, the last 536 are written.
  const uint64_t used = kDestinationBufferSize - destination->manager.free_in_buffer;
  if (used > 0 && !destination->out->Write(destination->buffer, used))
    ERREXIT(info, JERR_FILE_WRITE);
}

// Owns the library object together with the source, buffer and error handler it points to, so all
// of them live until the destructor has run. Open must succeed before the header fields in info_
// mean anything.
class Decompressor {
 public:
  Decompressor() {
    // The destructor runs even when Open failed before creating anything; destroying a zeroed
    // struct does nothing.
    std::memset(&info_, 0, sizeof(info_));
    InitError(error_);
    info_.err = &error_.manager;
  }
  ~Decompressor() { jpeg_destroy_decompress(&info_); }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  // Creates the decompressor on the stream and reads the header; false when it does not parse.
  bool Open(CodecStream& in) {
    if (!buffer_.Allocate(kSourceBufferSize)) return false;
    source_.in = &in;
    source_.buffer = buffer_.Data();
    return JpegGuarded(error_, [&] {
      // Creation clears the struct apart from the error pointer, so the source can only be
      // attached afterwards.
      jpeg_create_decompress(&info_);
      source_.manager.init_source = SourceInit;
      source_.manager.fill_input_buffer = SourceFill;
      source_.manager.skip_input_data = SourceSkip;
      source_.manager.resync_to_restart = jpeg_resync_to_restart;
      source_.manager.term_source = SourceTerm;
      // An empty buffer makes the first read go through SourceFill.
      source_.manager.bytes_in_buffer = 0;
      source_.manager.next_input_byte = nullptr;
      info_.src = &source_.manager;
      if (jpeg_read_header(&info_, TRUE) != JPEG_HEADER_OK) ERREXIT(&info_, JERR_NO_IMAGE);
    });
  }

  jpeg_decompress_struct info_;
  JpegError error_;
  JpegSource source_{};
  ScratchBlock buffer_;
};

uint8_t CmykChannel(uint32_t c, uint32_t k, bool inverted) {
  // Adobe's files store the inks inverted.
  return static_cast<uint8_t>(inverted ? (c * k + 127) / 255 : ((255 - c) * (255 - k) + 127) / 255);
}

}  // namespace

bool JpegCodec::MatchesSignature(const uint8_t* head, uint64_t size) const {
  return size >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

bool JpegCodec::Probe(CodecStream& in) {
  Decompressor d;
  return d.Open(in) && d.info_.image_width > 0 && d.info_.image_height > 0;
}

gCStatus JpegCodec::Decode(CodecStream& in, DecodeSink& sink) {
  Decompressor d;
  if (!d.Open(in)) return kStatusInvalidFile;
  jpeg_decompress_struct& info = d.info_;
  if (info.saw_JFIF_marker) {
    // Unit 1 is dots per inch and unit 2 dots per centimetre, so 118 per centimetre becomes
    // 299.72. Other units give only an aspect ratio and yield 0.
    const double scale = info.density_unit == 1 ? 1.0 : (info.density_unit == 2 ? 2.54 : 0.0);
    sink.SetResolution(info.X_density * scale, info.Y_density * scale);
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE;
  // In a 32-bit target, colour scanlines decode straight into the sink's rows; grey and CMYK go
  // through a scratch row.
  const bool direct = !cmyk && !grey && sink.TargetBits() == 32;
  // The output format has to be chosen after the header is read and before decompression starts.
  // YCCK comes out as CMYK, which the library can produce; the step to RGB is done here.
  info.out_color_space =
      cmyk ? JCS_CMYK : (grey ? JCS_GRAYSCALE : (direct ? JCS_EXT_BGRA : JCS_RGB));
  info.dct_method = JDCT_ISLOW;
  if (info.image_width > INT32_MAX || info.image_height > INT32_MAX) return kStatusInvalidFile;
  const gCStatus begun =
      sink.Begin(static_cast<int32_t>(info.image_width), static_cast<int32_t>(info.image_height));
  if (begun != 0) return begun;
  if (!JpegGuarded(d.error_, [&] { jpeg_start_decompress(&info); })) return kStatusInvalidFile;
  // The sink was sized from the image dimensions, so rows of another output size would not fit it.
  if (info.output_width != info.image_width || info.output_height != info.image_height)
    return kStatusInvalidFile;

  // Declared outside the guarded body, so an error jump does not pass over their destructors.
  ScratchBlock row, converted;
  const int32_t width = sink.Width();
  if (!row.Allocate(static_cast<uint64_t>(width) * info.output_components) ||
      (cmyk && !converted.Allocate(static_cast<uint64_t>(width) * 3)))
    return kStatusNoMemory;
  const bool inverted = info.saw_Adobe_marker;
  const bool ok = JpegGuarded(d.error_, [&] {
    // The library advances output_scanline itself as rows are read.
    while (info.output_scanline < info.output_height) {
      const auto y = static_cast<int32_t>(info.output_scanline);
      JSAMPROW target = direct ? reinterpret_cast<JSAMPROW>(sink.DirectRow(y)) : row.Data();
      if (jpeg_read_scanlines(&info, &target, 1) != 1) break;
      if (direct) {
        // The pixels are already in place, so the sink is only told that the row is complete.
        sink.RowDone();
      } else if (grey) {
        sink.PutRow(y, row.Data(), RowLayout::kGrey8);
      } else if (cmyk) {
        const uint8_t* s = row.Data();
        uint8_t* rgb = converted.Data();
        for (int32_t x = 0; x < width; ++x, s += 4, rgb += 3) {
          rgb[0] = CmykChannel(s[0], s[3], inverted);
          rgb[1] = CmykChannel(s[1], s[3], inverted);
          rgb[2] = CmykChannel(s[2], s[3], inverted);
        }
        sink.PutRow(y, converted.Data(), RowLayout::kRGB8);
      } else {
        sink.PutRow(y, row.Data(), RowLayout::kRGB8);
      }
    }
    // Raises an error when rows are still outstanding, so leaving the loop early makes the guard
    // answer false.
    jpeg_finish_decompress(&info);
  });
  // An error after the last row, such as in trailing data, still counts as success because the
  // picture is complete.
  return ok || sink.RowsDone() == sink.Height() ? kStatusOk : kStatusInvalidFile;
}

// Takes 32-bit colour, 16-bit grey reduced to 8 bits, and treats other depths as one grey byte a
// pixel. Alpha is not stored.
gCStatus JpegCodec::Encode(CodecStream& out, const EncodeImage& image,
                           const EncodeOptions& options) {
  if (image.width < 1 || image.height < 1 || !image.first || image.width > JPEG_MAX_DIMENSION ||
      image.height > JPEG_MAX_DIMENSION)
    return kStatusReadWrite;
  ScratchBlock buffer, greyRow;
  if (!buffer.Allocate(kDestinationBufferSize)) return kStatusNoMemory;
  if (image.bits == 16 && !greyRow.Allocate(static_cast<uint64_t>(image.width)))
    return kStatusNoMemory;
  jpeg_compress_struct info;
  // Zeroed so that the destroy call below also works when creation itself fails.
  std::memset(&info, 0, sizeof(info));
  JpegError error;
  InitError(error);
  info.err = &error.manager;
  JpegDestination destination{};
  destination.out = &out;
  destination.buffer = buffer.Data();
  // A negative quality selects the default and values over 100 become 100; the library raises 0 to
  // 1.
  int quality = options.quality < 0 ? kDefaultQuality : options.quality;
  if (quality > 100) quality = 100;

  const bool ok = JpegGuarded(error, [&] {
    jpeg_create_compress(&info);
    destination.manager.init_destination = DestinationInit;
    destination.manager.empty_output_buffer = DestinationEmpty;
    destination.manager.term_destination = DestinationTerm;
    info.dest = &destination.manager;
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = image.bits == 32 ? 4 : 1;
    info.in_color_space = image.bits == 32 ? JCS_EXT_BGRX : JCS_GRAYSCALE;
    // Relies on the input colour space set above and resets the other parameters, so quality, DCT
    // method and density must follow it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.dct_method = JDCT_ISLOW;
    info.write_JFIF_header = TRUE;
    info.density_unit = 1;
    // The header field has 16 bits, so the density is held within 1 to 65535 before the cast.
    info.X_density =
        static_cast<UINT16>(options.xDpi < 1 ? 1 : (options.xDpi > 65535 ? 65535 : options.xDpi));
    info.Y_density =
        static_cast<UINT16>(options.yDpi < 1 ? 1 : (options.yDpi > 65535 ? 65535 : options.yDpi));
    jpeg_start_compress(&info, TRUE);
    for (int32_t y = 0; y < image.height; ++y) {
      JSAMPROW row = const_cast<JSAMPROW>(image.Row(y));
      if (image.bits == 16) {
        const auto* wide = reinterpret_cast<const uint16_t*>(image.Row(y));
        for (int32_t x = 0; x < image.width; ++x)
          greyRow.Data()[x] = static_cast<uint8_t>(wide[x] >> 8);
        row = greyRow.Data();
      }
      jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
  });
  jpeg_destroy_compress(&info);
  if (!ok) return kStatusReadWrite;
  return out.Finish() == 0 ? kStatusOk : kStatusReadWrite;
}
