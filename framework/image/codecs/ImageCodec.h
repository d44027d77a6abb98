#pragma once
#include <cstdint>

#include "framework/core/CStreamer.h"
#include "framework/core/FileTypes.h"
#include "framework/core/gCStatus.h"

class CImageBase;
class gCStream;

// The byte window a codec reads or writes: position 0 is where the stream stood when the window
// was made (through a CStreamer), so a codec works the same on a file, a memory stream or an
// image inside a larger file. Reads are buffered and a read window never seeks past its end (a
// memory stream would grow). Writes are buffered too and leave the stream after the furthest
// byte written once Finish is called. The first failure sticks: later operations do nothing.
class CodecStream {
 public:
  static constexpr uint64_t kBufferSize = 65536;

  enum class Mode { kRead, kWrite };
  CodecStream(gCStream* stream, Mode mode);
  // A read window of `size` bytes (clamped to the parent's) from `offset` of the parent's.
  CodecStream(CodecStream& parent, uint64_t offset, uint64_t size);
  ~CodecStream();
  CodecStream(const CodecStream&) = delete;
  CodecStream& operator=(const CodecStream&) = delete;

  // Up to `count` bytes; fewer only at the window's end or after a failure.
  uint64_t Read(void* buffer, uint64_t count);
  bool ReadExact(void* buffer, uint64_t count) { return Read(buffer, count) == count; }
  bool Write(const void* buffer, uint64_t count);
  // A read window refuses a position past its end.
  bool Seek(uint64_t position);
  bool Skip(uint64_t count) { return Seek(position_ + count); }
  uint64_t Tell() const { return position_; }
  // Read: the window's size. Write: the furthest byte written so far.
  uint64_t Size() const;
  uint64_t Remaining() const { return Size() > position_ ? Size() - position_ : 0; }
  // Writes what is buffered and leaves the stream after the furthest byte written.
  gCStatus Finish();
  gCStatus Status() const { return status_; }
  bool Failed() const { return status_ != 0; }

 private:
  bool Fill();
  bool FlushWrites();
  void Fail(gCStatus status) {
    if (status_ == 0) status_ = status;
  }

  CStreamer* streamer_;
  CStreamer ownStreamer_;
  CodecStream* parent_ = nullptr;
  Mode mode_;
  uint64_t base_ = 0;  // the window's start, in the streamer's positions
  uint64_t size_ = 0;  // read windows only
  uint64_t position_ = 0;
  uint64_t furthest_ = 0;
  uint8_t* buffer_ = nullptr;
  uint64_t bufferStart_ = 0;  // read: window position of buffer_[0]; write: of the first pending
  uint64_t bufferLength_ = 0;
  gCStatus status_ = 0;
};

// A zeroed scratch block through the allocation hooks, freed with its scope.
class ScratchBlock {
 public:
  ScratchBlock() = default;
  ~ScratchBlock();
  ScratchBlock(const ScratchBlock&) = delete;
  ScratchBlock& operator=(const ScratchBlock&) = delete;

  // False (and no block) when the size cannot be had.
  bool Allocate(uint64_t size);
  uint8_t* Data() const { return data_; }
  template <typename T>
  T* As() const {
    return reinterpret_cast<T*>(data_);
  }

 private:
  uint8_t* data_ = nullptr;
};

// How a codec hands over one row of samples. 16-bit samples are in host order.
enum class RowLayout : uint8_t {
  kGrey8,
  kGreyAlpha8,
  kRGB8,
  kRGBA8,
  kARGB32,  // 0xAARRGGBB words, the image's own form
  kGrey16,
  kGreyAlpha16,
  kRGB16,
  kRGBA16,
};

// Converts rows into the image a load fills, at its depth: 32-bit pixels (16-bit samples keep
// their high byte), the truncated mean of red, green and blue for 8-bit images, and 16-bit
// grey (8-bit values times 257, 16-bit grey as it is, 16-bit colour as the mean) for 16-bit
// images. Rows never handed over stay as the resize left them.
class DecodeSink {
 public:
  explicit DecodeSink(CImageBase* image) : image_(image) {}
  DecodeSink(const DecodeSink&) = delete;
  DecodeSink& operator=(const DecodeSink&) = delete;

  uint32_t TargetBits() const;
  // Sizes the image and locks it: kStatusOk, kStatusNoMemory when it cannot be sized or locked,
  // kStatusBadParameter for a depth the loaders do not fill. Once only.
  gCStatus Begin(int32_t width, int32_t height);
  bool Begun() const { return first_ != nullptr; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Dots per inch as the file states them; 0 when it states none.
  void SetResolution(double x, double y) {
    xDpi_ = x;
    yDpi_ = y;
  }
  double XDpi() const { return xDpi_; }
  double YDpi() const { return yDpi_; }

  // Row y (0 at the top) from `width` samples. Rows outside the image are ignored.
  void PutRow(int32_t y, const void* samples, RowLayout layout);
  // A 32-bit image's row for a codec that decodes into it in place, or null; the codec then
  // calls RowDone for it.
  uint32_t* DirectRow(int32_t y);
  void RowDone() { ++rowsDone_; }
  int64_t RowsDone() const { return rowsDone_; }
  // Blanks the image again (a decode that produced nothing usable).
  void ClearImage();

 private:
  CImageBase* image_;
  uint8_t* first_ = nullptr;
  int64_t stride_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  double xDpi_ = 0;
  double yDpi_ = 0;
  int64_t rowsDone_ = 0;
};

// One row of samples in a layout, to a 32-bit row; shared with codecs that collect rows first.
void ConvertRowToARGB(uint32_t* out, const void* samples, RowLayout layout, int32_t count);

// The pixels a save hands to an encoder: 8, 16 or 32 bits a pixel, top-down rows.
struct EncodeImage {
  uint32_t bits = 32;
  int32_t width = 0;
  int32_t height = 0;
  int64_t stride = 0;
  const uint8_t* first = nullptr;
  const uint8_t* Row(int32_t y) const { return first + static_cast<int64_t>(y) * stride; }
};

// What the encoder parameters of a save say.
struct EncodeOptions {
  int32_t quality = -1;        // 0 to 100 when the save passes a quality; -1 for the default
  bool colourDepth16 = false;  // a 16-bit image: keep 16 bits where the format can
  uint32_t xDpi = 72;
  uint32_t yDpi = 72;
};

// One image format: its recognition, its decoder and, when it has one, its encoder.
class ImageCodec {
 public:
  virtual ~ImageCodec() = default;

  // True when the window's first bytes are this format's signature. `head` holds up to 16
  // bytes from the window's start.
  virtual bool MatchesSignature(const uint8_t* head, uint64_t size) const = 0;
  // True when the header parses as well; the position afterwards is the caller's to restore.
  virtual bool Probe(CodecStream& in) = 0;
  // Decodes the first image into the sink. kStatusOk when every row arrived, else a failure status
  // (the rows handed over before it stay).
  virtual gCStatus Decode(CodecStream& in, DecodeSink& sink) = 0;
  virtual bool CanEncode() const { return false; }
  // kStatusOk, or the failure (kStatusReadWrite for anything the format cannot take or the
  // library refuses).
  virtual gCStatus Encode(CodecStream&, const EncodeImage&, const EncodeOptions&) {
    return kStatusReadWrite;
  }
};

// Dots per inch from dots per metre and back, as PNG and BMP store them.
double DpiFromDotsPerMetre(double perMetre);
uint32_t DotsPerMetreFromDpi(uint32_t dpi);
