// Thumbnails of presets and tracing images as the toolbox block stores them.
#include "toolbox/ToolboxThumbnail.h"

#include "framework/core/CMemBlockT.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/Geometry.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Signature, IHDR length and type, width, height.
constexpr uint64_t kPngHeaderBytes = 24;

// PNG stores its numbers with the highest byte first: 00 00 01 00 gives 256. Each byte is widened
// before the shift, so a top byte of 0x80 or more never lands in a signed int's sign bit.
uint32_t BigEndian32(const unsigned char* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

// Decoding is refused from the header alone: the size a PNG declares decides the memory.
bool PngHeaderFits(const unsigned char* bytes, uint64_t size) {
  // Must come first, since the checks below index up to byte 23.
  if (size < kPngHeaderBytes) return false;
  for (int i = 0; i < 8; ++i)
    if (bytes[i] != kPngSignature[i]) return false;
  // The type sits after the 8 signature bytes and the 4-byte chunk length. Only with IHDR as the
  // first chunk do bytes 16 to 23 hold the width and height.
  if (bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R') return false;
  const uint32_t width = BigEndian32(bytes + 16);
  const uint32_t height = BigEndian32(bytes + 20);
  // Both limits are inclusive, and a side of zero is refused like one that is too large.
  return width >= 1 && height >= 1 && width <= kMaxToolboxThumbnailSide &&
         height <= kMaxToolboxThumbnailSide;
}

}  // namespace

// The image is encoded into memory first, as the record's header needs the PNG's length before its
// bytes. A failed encoding therefore leaves the stream untouched.
gCStatus WriteToolboxThumbnail(gCStream* stream, uint32_t tag, CImage* image) {
  if (stream == nullptr || image == nullptr) return kStatusBadParameter;
  gCMemFile png;
  if (const gCStatus status = SaveImageAs(&png, image, gCString(u"PNG"), DefaultImageSaveParams))
    return status;
  const int64_t length = png.GetSize();
  if (const gCStatus status = WriteChunkHeader(stream, tag, length)) return status;
  return stream->WriteBytes(png.GetData(), static_cast<uint64_t>(length));
}

gCStatus ReadToolboxThumbnail(gCStream* stream, int64_t size, std::unique_ptr<CImage>* out) {
  if (out == nullptr) return kStatusBadParameter;
  // Cleared before anything can fail, so a caller never keeps an earlier image after an error.
  out->reset();
  if (stream == nullptr || size < 0) return kStatusReadWrite;
  uint64_t position = 0;
  if (stream->GetPosition(&position) != kStatusOk) return kStatusReadWrite;
  const int64_t length = stream->GetLength();
  if (length < 0 || static_cast<uint64_t>(size) > static_cast<uint64_t>(length) - position)
    return kStatusReadWrite;
  CMemBlock bytes;
  // From here on, kStatusCreateFailed stands for a payload that gives no image, while
  // kStatusReadWrite stays reserved for the stream. An empty payload belongs to the former.
  if (size == 0 || bytes.SetSize(static_cast<uint64_t>(size), 0) == 0) return kStatusCreateFailed;
  if (stream->ReadBytes(bytes.GetData(), bytes.GetSize()) != kStatusOk) return kStatusReadWrite;
  if (!PngHeaderFits(bytes.GetData(), bytes.GetSize())) return kStatusCreateFailed;
  std::unique_ptr<CImage> image(new CImage());
  // A decoder that reports success but leaves no pixels allocated counts as a failure too.
  if (!image || LoadImageFromMemory(&bytes, image.get()) != kStatusOk || !image->IsAllocated())
    return kStatusCreateFailed;
  *out = std::move(image);
  return kStatusOk;
}

std::unique_ptr<CImage> FitToolboxThumbnail(CImage& source, int32_t boxWidth, int32_t boxHeight) {
  if (source.GetWidth() <= 0 || source.GetHeight() <= 0) return nullptr;
  // Only the size of the fitted rectangle matters. Its offset is dropped, so the result has no
  // margins: a fit from (0, 16) to (64, 48) makes a 64 by 32 image.
  const IRect fitted = FitRectCentred(IRect{0, 0, source.GetWidth(), source.GetHeight()},
                                      IRect{0, 0, boxWidth, boxHeight});
  const int32_t width = fitted.right - fitted.left;
  const int32_t height = fitted.bottom - fitted.top;
  std::unique_ptr<CImage> image(new CImage());
  // An empty box or a fit that collapses to a zero side ends in null, as do failures to create or
  // copy, so callers must be ready for no thumbnail.
  if (!image || width <= 0 || height <= 0 || image->Create(width, height) != kStatusOk ||
      CopyImage(image.get(), &source, true) != kStatusOk)
    return nullptr;
  return image;
}
