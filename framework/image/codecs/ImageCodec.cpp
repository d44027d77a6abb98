/*
 * Carries bytes and pixels between streams, codecs and images. A codec reads or writes through a
 * buffered window whose positions are relative to its base, and a decoder passes its rows to a
 * sink, which converts them to the depth of the target image. The sink must have begun
 * successfully before it accepts rows, and a written window needs Finish before it goes away. A
 * window keeps its first failure, and later reads, writes and seeks check it before doing
 * anything.
 */
#include "framework/image/codecs/ImageCodec.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "framework/core/AllocHooks.h"
#include "framework/image/CImage.h"

static_assert(std::endian::native == std::endian::little,
              "pixel words are read as bytes blue, green, red, alpha");

// ---- CodecStream ----

CodecStream::CodecStream(gCStream* stream, Mode mode)
    : streamer_(&ownStreamer_), ownStreamer_(stream), mode_(mode) {
  if (mode_ == Mode::kRead)
    (void)ownStreamer_.Stat(&size_);  // a stream of unknown size reads as empty
}

// The new window borrows the streamer that the parent uses, so the window owning that streamer
// must outlive it. It has its own buffer and position, starting at 0 whatever the parent's
// position is.
CodecStream::CodecStream(CodecStream& parent, uint64_t offset, uint64_t size)
    : streamer_(parent.streamer_), ownStreamer_(nullptr), parent_(&parent), mode_(Mode::kRead) {
  const uint64_t parentSize = parent.Size();
  if (offset > parentSize) offset = parentSize;
  // Comparing with the space left avoids the overflow that offset + size could hit. In a parent of
  // 100 bytes, offset 90 and size 20 give a window of 10 bytes.
  if (size > parentSize - offset) size = parentSize - offset;
  base_ = parent.base_ + offset;
  size_ = size;
}

// Pending writes are not flushed here; without an earlier Finish they are lost.
CodecStream::~CodecStream() {
  if (buffer_) gCFree(buffer_);
}

uint64_t CodecStream::Size() const { return mode_ == Mode::kRead ? size_ : furthest_; }

bool CodecStream::Fill() {
  if (!buffer_) {
    buffer_ = static_cast<uint8_t*>(gCAlloc(kBufferSize));
    if (!buffer_) {
      Fail(kStatusNoMemory);
      return false;
    }
  }
  bufferStart_ = position_;
  bufferLength_ = 0;
  // A window of 100000 bytes read from the start is filled with 65536 bytes and then 34464.
  const uint64_t want = size_ - position_ < kBufferSize ? size_ - position_ : kBufferSize;
  if (want == 0) return false;
  // Windows sharing a streamer move its position under each other, so every fill seeks to its own
  // absolute place first.
  gCStatus status = streamer_->Seek(static_cast<int64_t>(base_ + position_),
                                    static_cast<uint32_t>(StreamerOrigin::kSet), nullptr);
  uint64_t got = 0;
  if (status == 0) status = streamer_->Read(buffer_, want, &got);
  if (status != 0) {
    Fail(status);
    return false;
  }
  bufferLength_ = got;
  return got > 0;
}

uint64_t CodecStream::Read(void* buffer, uint64_t count) {
  if (status_ != 0 || mode_ != Mode::kRead) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < count && position_ < size_) {
    // A position still inside the buffer, even after a seek backwards, is served without touching
    // the stream.
    if (position_ < bufferStart_ || position_ >= bufferStart_ + bufferLength_) {
      if (!Fill()) break;
    }
    const uint64_t offset = position_ - bufferStart_;
    uint64_t n = bufferLength_ - offset;
    if (n > count - done) n = count - done;
    std::memcpy(out + done, buffer_ + offset, static_cast<size_t>(n));  // within kBufferSize
    done += n;
    position_ += n;
  }
  return done;
}

bool CodecStream::FlushWrites() {
  if (bufferLength_ == 0) return status_ == 0;
  const uint64_t length = bufferLength_;
  // Cleared before the write is tried, so a failed run is not sent again by a later flush.
  bufferLength_ = 0;
  gCStatus status = streamer_->Seek(static_cast<int64_t>(base_ + bufferStart_),
                                    static_cast<uint32_t>(StreamerOrigin::kSet), nullptr);
  if (status == 0) status = streamer_->Write(buffer_, length, nullptr);
  if (status != 0) Fail(status);
  return status_ == 0;
}

bool CodecStream::Write(const void* buffer, uint64_t count) {
  if (status_ != 0 || mode_ != Mode::kWrite) return false;
  if (!buffer_) {
    buffer_ = static_cast<uint8_t*>(gCAlloc(kBufferSize));
    if (!buffer_) {
      Fail(kStatusNoMemory);
      return false;
    }
  }
  // After 10 bytes at position 0 and a seek to 4, the next write finds the pending run ending at
  // 10, flushes it and starts a new run at 4. The furthest byte stays 10.
  const auto* in = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    // Pending bytes are always one run ending at the position.
    if (bufferLength_ == kBufferSize ||
        (bufferLength_ > 0 && bufferStart_ + bufferLength_ != position_)) {
      if (!FlushWrites()) return false;
    }
    if (bufferLength_ == 0) bufferStart_ = position_;
    uint64_t n = kBufferSize - bufferLength_;
    if (n > count) n = count;
    std::memcpy(buffer_ + bufferLength_, in, static_cast<size_t>(n));  // within kBufferSize
    bufferLength_ += n;
    position_ += n;
    in += n;
    count -= n;
    if (position_ > furthest_) furthest_ = position_;
  }
  return true;
}

bool CodecStream::Seek(uint64_t position) {
  if (status_ != 0) return false;
  if (mode_ == Mode::kRead && position > size_) return false;
  // Only the window's position changes; the stream itself moves at the next fill or flush.
  position_ = position;
  return true;
}

gCStatus CodecStream::Finish() {
  if (mode_ != Mode::kWrite) return status_;
  if (!FlushWrites()) return status_;
  // The last flush may have ended earlier than the furthest byte, for instance after a header was
  // patched, so the stream is moved there explicitly.
  const gCStatus status = streamer_->Seek(static_cast<int64_t>(base_ + furthest_),
                                          static_cast<uint32_t>(StreamerOrigin::kSet), nullptr);
  if (status != 0) Fail(status);
  return status_;
}

// ---- ScratchBlock ----

ScratchBlock::~ScratchBlock() {
  if (data_) gCFree(data_);
}

bool ScratchBlock::Allocate(uint64_t size) {
  if (data_) gCFree(data_);
  // Assigned on every path, so the freed block is never kept. A size of 0 counts as a failure.
  data_ = size > 0 && size <= kMaxImageBytes ? static_cast<uint8_t*>(gCAlloc(size)) : nullptr;
  if (data_) std::memset(data_, 0, static_cast<size_t>(size));  // at most kMaxImageBytes
  return data_ != nullptr;
}

// ---- Row conversion ----

namespace {

// One pixel's samples at the layout's own width (8 or 16 bits); grey counts as three equal
// colour samples, and a layout without alpha as opaque.
struct Samples {
  uint32_t r, g, b, a;
  bool wide;
};

Samples SamplesAt(const void* row, RowLayout layout, int32_t x) {
  const auto* b8 = static_cast<const uint8_t*>(row);
  const auto* b16 = static_cast<const uint16_t*>(row);
  switch (layout) {
    case RowLayout::kGrey8:
      return {b8[x], b8[x], b8[x], 255, false};
    case RowLayout::kGreyAlpha8: {
      const uint32_t v = b8[2 * x];
      return {v, v, v, b8[2 * x + 1], false};
    }
    case RowLayout::kRGB8:
      return {b8[3 * x], b8[3 * x + 1], b8[3 * x + 2], 255, false};
    case RowLayout::kRGBA8:
      return {b8[4 * x], b8[4 * x + 1], b8[4 * x + 2], b8[4 * x + 3], false};
    case RowLayout::kARGB32:
      // The word 0x80102030 lies in memory as 30 20 10 80, so red is byte 2 and alpha byte 3.
      return {b8[4 * x + 2], b8[4 * x + 1], b8[4 * x], b8[4 * x + 3], false};
    case RowLayout::kGrey16:
      return {b16[x], b16[x], b16[x], 65535, true};
    case RowLayout::kGreyAlpha16: {
      const uint32_t v = b16[2 * x];
      return {v, v, v, b16[2 * x + 1], true};
    }
    case RowLayout::kRGB16:
      return {b16[3 * x], b16[3 * x + 1], b16[3 * x + 2], 65535, true};
    case RowLayout::kRGBA16:
      return {b16[4 * x], b16[4 * x + 1], b16[4 * x + 2], b16[4 * x + 3], true};
  }
  return {0, 0, 0, 0, false};
}

// The division truncates: 10, 20 and 31 give 20. Three 16-bit samples sum to at most 196605, well
// within 32 bits.
uint32_t Mean(uint32_t r, uint32_t g, uint32_t b) { return (r + g + b) / 3; }

}  // namespace

void ConvertRowToARGB(uint32_t* out, const void* samples, RowLayout layout, int32_t count) {
  if (layout == RowLayout::kARGB32) {
    std::memcpy(out, samples, static_cast<size_t>(count) * 4);
    return;
  }
  for (int32_t x = 0; x < count; ++x) {
    const Samples s = SamplesAt(samples, layout, x);
    const int shift = s.wide ? 8 : 0;  // 16-bit samples keep their high byte
    out[x] =
        ((s.a >> shift) << 24) | ((s.r >> shift) << 16) | ((s.g >> shift) << 8) | (s.b >> shift);
  }
}

namespace {

// The truncated mean of red, green and blue (of the high bytes for 16-bit samples).
void ConvertRowToMean8(uint8_t* out, const void* samples, RowLayout layout, int32_t count) {
  // The two layouts 8-bit planes come in (grey, and a palette expanded to colour) in loops of
  // their own: the same means, without asking the layout for every pixel.
  const auto* b8 = static_cast<const uint8_t*>(samples);
  if (layout == RowLayout::kGrey8) {
    std::memcpy(out, b8, static_cast<size_t>(count));
    return;
  }
  if (layout == RowLayout::kRGB8) {
    for (int32_t x = 0; x < count; ++x, b8 += 3)
      out[x] = static_cast<uint8_t>(Mean(b8[0], b8[1], b8[2]));
    return;
  }
  for (int32_t x = 0; x < count; ++x) {
    const Samples s = SamplesAt(samples, layout, x);
    const int shift = s.wide ? 8 : 0;
    out[x] = static_cast<uint8_t>(Mean(s.r >> shift, s.g >> shift, s.b >> shift));
  }
}

// 16-bit grey: 8-bit means times 257, 16-bit samples averaged at full width.
void ConvertRowToGrey16(uint16_t* out, const void* samples, RowLayout layout, int32_t count) {
  for (int32_t x = 0; x < count; ++x) {
    const Samples s = SamplesAt(samples, layout, x);
    const uint32_t mean = Mean(s.r, s.g, s.b);
    // The factor 257 maps 0 to 0 and 255 to 65535, so the full range is kept.
    out[x] = static_cast<uint16_t>(s.wide ? mean : mean * 257u);
  }
}

}  // namespace

// ---- DecodeSink ----

uint32_t DecodeSink::TargetBits() const { return image_ ? image_->GetBitsPerPixel() : 0; }

gCStatus DecodeSink::Begin(int32_t width, int32_t height) {
  // A non-null first_ marks a sink that has begun. It is set only after sizing and locking
  // succeed, so after a failure PutRow still ignores rows.
  if (!image_ || first_) return kStatusBadParameter;
  const uint32_t bits = TargetBits();
  if (bits != 8 && bits != 16 && bits != 32) return kStatusBadParameter;
  if (width < 1 || height < 1) return kStatusInvalidFile;
  // An image held only in its run-length copy is made anew: resizing to the same size would
  // keep the copy and give no pixels.
  const gCStatus sized =
      image_->IsCompressed() ? image_->Create(width, height) : image_->Resize(width, height);
  if (sized != 0) return kStatusNoMemory;
  uint8_t* first = nullptr;
  if (image_->LockAll(&first) != 0 || !first) return kStatusNoMemory;
  first_ = first;
  stride_ = image_->GetStride();
  width_ = width;
  height_ = height;
  return 0;
}

void DecodeSink::PutRow(int32_t y, const void* samples, RowLayout layout) {
  if (!first_ || y < 0 || y >= height_) return;
  uint8_t* row = first_ + static_cast<int64_t>(y) * stride_;
  switch (TargetBits()) {
    case 32:
      ConvertRowToARGB(reinterpret_cast<uint32_t*>(row), samples, layout, width_);
      break;
    case 16:
      ConvertRowToGrey16(reinterpret_cast<uint16_t*>(row), samples, layout, width_);
      break;
    default:
      ConvertRowToMean8(row, samples, layout, width_);
      break;
  }
  // Counts calls, not distinct rows: a row delivered twice counts twice.
  ++rowsDone_;
}

uint32_t* DecodeSink::DirectRow(int32_t y) {
  if (!first_ || TargetBits() != 32 || y < 0 || y >= height_) return nullptr;
  return reinterpret_cast<uint32_t*>(first_ + static_cast<int64_t>(y) * stride_);
}

// Only the pixels are blanked; the row count and the sink's begun state stay.
void DecodeSink::ClearImage() {
  if (first_) image_->Clear();
}

// ---- Resolution units ----

double DpiFromDotsPerMetre(double perMetre) { return perMetre * 0.0254; }

// Rounds to the nearest whole count: 72 dpi is 2834.65 per metre and gives 2835, which converts
// back to about 72.009.
uint32_t DotsPerMetreFromDpi(uint32_t dpi) {
  // Both formats keep the count below 2^31.
  const double perMetre = std::floor(static_cast<double>(dpi) / 0.0254 + 0.5);
  // Capped before the cast, since a large dpi gives a value beyond uint32_t, whose conversion
  // would be undefined. The cap takes effect above roughly 54.5 million dpi.
  return perMetre > 2147483647.0 ? 0x7FFFFFFFu : static_cast<uint32_t>(perMetre);
}
