/*
 * Decodes the first image of an icon file by handing the bytes at its directory offset to the PNG
 * or the DIB decoder. Both Probe and Decode parse the directory, open a sub-stream at that offset
 * and look for a PNG signature, rewinding before the real reader starts. For a DIB the rows gather
 * in a scratch image first, because the transparency mask lies behind all the colour rows. Only
 * then do the decoded rows go to the sink.
 */
#include <cstring>

#include "framework/image/CImage.h"
#include "framework/image/codecs/detail/CodecBmp.h"
#include "framework/image/codecs/detail/CodecPng.h"

namespace {

constexpr uint64_t kDirectoryHeaderSize = 6;
constexpr uint64_t kEntrySize = 16;

// Where the first icon's data lies; false when the directory does not parse.
bool ReadFirstEntry(CodecStream& in, uint64_t* offset) {
  // Header and first entry are read as one 22-byte block, so later entries are never looked at,
  // whatever the count says.
  uint8_t head[kDirectoryHeaderSize + kEntrySize];
  if (!in.ReadExact(head, sizeof(head))) return false;
  const uint32_t reserved = head[0] | (head[1] << 8);
  const uint32_t type = head[2] | (head[3] << 8);
  const uint32_t count = head[4] | (head[5] << 8);
  if (reserved != 0 || type != 1 || count == 0) return false;
  const uint8_t* entry = head + kDirectoryHeaderSize;
  // The top byte is widened before the shift: as a plain int, a value of 128 or more shifted by 24
  // would reach the sign bit.
  const uint32_t bytes = static_cast<uint32_t>(entry[8]) | (entry[9] << 8) | (entry[10] << 16) |
                         (static_cast<uint32_t>(entry[11]) << 24);
  *offset = static_cast<uint32_t>(entry[12]) | (entry[13] << 8) | (entry[14] << 16) |
            (static_cast<uint32_t>(entry[15]) << 24);
  // The length is only checked for zero; the data is taken to run from the offset to the end of
  // the stream.
  return bytes > 0 && *offset >= sizeof(head) && *offset < in.Size();
}

// Moves the stream past the bytes it reads, so callers seek back to 0 before decoding.
bool IsPngAt(CodecStream& in) {
  uint8_t head[8];
  PngCodec png;
  return in.ReadExact(head, 8) && png.MatchesSignature(head, 8);
}

// Collects the colour rows, then the mask decides transparency.
class IconRows final : public DibRowSink {
 public:
  IconRows(uint32_t* pixels, uint8_t* decoded, int32_t width)
      : pixels_(pixels), decoded_(decoded), width_(width) {}
  void Row(int32_t y, const uint32_t* row) override {
    std::memcpy(pixels_ + static_cast<int64_t>(y) * width_, row, static_cast<size_t>(width_) * 4);
    decoded_[y] = 1;
  }

 private:
  uint32_t* pixels_;
  uint8_t* decoded_;
  int32_t width_;
};

// The AND mask: one bit a pixel, bottom-up rows after the colour rows. A set bit is
// transparent. Rows that cannot be read leave their pixels opaque.
void ApplyMask(CodecStream& in, const DibHeader& h, uint32_t* pixels) {
  // Mask rows are padded to 32 bits: a width of 33 gives (33 + 31) / 32 * 4 = 8 bytes.
  const uint64_t stride = (static_cast<uint64_t>(h.width) + 31) / 32 * 4;
  const uint64_t start = h.pixelOffset + h.Stride() * static_cast<uint64_t>(h.height);
  ScratchBlock row;
  // A start beyond the end is clamped to the end; the first read then fails and no pixel changes.
  if (!row.Allocate(stride) || !in.Seek(start < in.Size() ? start : in.Size())) return;
  for (int32_t i = 0; i < h.height; ++i) {
    if (!in.ReadExact(row.Data(), stride)) return;
    uint32_t* out = pixels + static_cast<int64_t>(h.topDown ? i : h.height - 1 - i) * h.width;
    for (int32_t x = 0; x < h.width; ++x) {
      // The highest bit is the leftmost pixel: x = 10 tests byte 1 after a shift by 5.
      if ((row.Data()[x >> 3] >> (7 - (x & 7))) & 1) out[x] = 0;
    }
  }
}

}  // namespace

bool IcoCodec::MatchesSignature(const uint8_t* head, uint64_t size) const {
  return size >= 6 && head[0] == 0 && head[1] == 0 && head[2] == 1 && head[3] == 0 &&
         (head[4] | head[5]) != 0;
}

bool IcoCodec::Probe(CodecStream& in) {
  uint64_t offset = 0;
  if (!ReadFirstEntry(in, &offset)) return false;
  // Offsets inside the image data count from its own start, so the decoders get a stream whose
  // position 0 is there.
  CodecStream icon(in, offset, in.Size() - offset);
  if (IsPngAt(icon)) {
    icon.Seek(0);
    PngCodec png;
    return png.Probe(icon);
  }
  icon.Seek(0);
  DibHeader h;
  return ReadDibHeader(icon, true, &h);
}

gCStatus IcoCodec::Decode(CodecStream& in, DecodeSink& sink) {
  uint64_t offset = 0;
  if (!ReadFirstEntry(in, &offset)) return kStatusInvalidFile;
  CodecStream icon(in, offset, in.Size() - offset);
  if (IsPngAt(icon)) {
    icon.Seek(0);
    PngCodec png;
    return png.Decode(icon, sink);
  }
  icon.Seek(0);
  DibHeader h;
  if (!ReadDibHeader(icon, true, &h)) return kStatusInvalidFile;
  const gCStatus begun = sink.Begin(h.width, h.height);
  if (begun != 0) return begun;
  const uint64_t count = static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height);
  ScratchBlock pixels, decoded;
  if (count * 4 > kMaxImageBytes || !pixels.Allocate(count * 4) ||
      !decoded.Allocate(static_cast<uint64_t>(h.height)))
    return kStatusNoMemory;
  IconRows rows(pixels.As<uint32_t>(), decoded.Data(), h.width);
  const gCStatus status = DecodeDibPixels(icon, h, rows);
  // 32-bit icons carry their own alpha; an all-transparent alpha means they rely on the mask.
  bool ownAlpha = false;
  if (h.bits == 32) {
    for (uint64_t i = 0; i < count && !ownAlpha; ++i)
      ownAlpha = (pixels.As<uint32_t>()[i] >> 24) != 0;
    if (!ownAlpha) {
      // Opaque alpha goes in first, so that afterwards only the mask makes pixels transparent.
      for (uint64_t i = 0; i < count; ++i) pixels.As<uint32_t>()[i] |= 0xFF000000u;
    }
  }
  if (!ownAlpha) ApplyMask(icon, h, pixels.As<uint32_t>());
  for (int32_t y = 0; y < h.height; ++y) {
    // Rows that never arrived are held back, while those decoded before a failure still reach the
    // sink along with the failing status.
    if (decoded.Data()[y])
      sink.PutRow(y, pixels.As<uint32_t>() + static_cast<int64_t>(y) * h.width, RowLayout::kARGB32);
  }
  return status;
}
