/*
 * Finds the picture stored in a painting file by walking its tagged records, then decodes that
 * record with the general image loader. Read starts the walk at nesting depth 0; the walk hands
 * the chosen record's offset and size to LoadPicture, which calls Flatten when a visible
 * background must show through. The walk ends at the first picture it meets, so a background
 * colour counts only if its record comes earlier. Depth rises by one with each nested load and is
 * checked before the stream is touched.
 */
#include "framework/image/codecs/gCKVPtgIO.h"

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/codecs/detail/ImageFilesNesting.h"
#include "framework/image/ops/BlendModes.h"

namespace {

// Truncating mean of red, green and blue, with alpha ignored: 10, 20 and 21 give 51 / 3 = 17.
uint32_t MeanOf(uint32_t pixel) {
  return (((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) / 3;
}

// Lays the decoded picture onto the background colour, into the image at its depth.
gCStatus Flatten(CImage& picture, uint32_t background, CImageBase* image) {
  const int32_t width = picture.GetWidth(), height = picture.GetHeight();
  // Sizing comes before the navigators below, which lock the pixels that are written. Whatever
  // code it fails with, the caller sees kStatusNoMemory.
  const gCStatus sized =
      image->IsCompressed() ? image->Create(width, height) : image->Resize(width, height);
  if (sized != 0) return kStatusNoMemory;
  CImNav source(&picture);
  CImNavBase target(image, nullptr);
  if (!source.IsLocked() || !target.IsLocked()) return kStatusNoMemory;
  const uint32_t bytes = target.GetBytesPerPixel();
  // A grey target has no alpha of its own: the background counts as opaque.
  const uint32_t base = bytes == 4 ? background : background | 0xFF000000u;
  for (int32_t y = 0; y < source.GetHeight(); ++y) {
    const uint32_t* in = source.Row(y);
    uint8_t* out = target.RowBytes(y);
    for (int32_t x = 0; x < source.GetWidth(); ++x) {
      const uint32_t flat = ColourOver(base, in[x]);
      if (bytes == 4) {
        reinterpret_cast<uint32_t*>(out)[x] = flat;
      } else if (bytes == 2) {
        // Times 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535 and 128 becomes
        // 32896.
        reinterpret_cast<uint16_t*>(out)[x] = static_cast<uint16_t>(MeanOf(flat) * 257);
      } else {
        out[x] = static_cast<uint8_t>(MeanOf(flat));
      }
    }
  }
  return 0;
}

// Loads `size` bytes at `offset` of the stream as an image file of its own, so the picture's
// decoder never reads outside its record.
gCStatus LoadPicture(gCStream* stream, uint64_t offset, uint64_t size, bool flatten,
                     uint32_t background, CImageBase* image, uint32_t depth) {
  gCMemFile payload;
  gCStatus status = payload.CopyFrom(stream, offset, size);
  // The decoder has to start at the first byte of the copy.
  if (status == 0) status = payload.Rewind();
  if (status != 0) return status;
  // A background with zero alpha would add nothing, so the picture is decoded straight into the
  // caller's image. The colour starts as 0, so a file without a background record comes this way
  // too.
  if (!flatten || (background >> 24) == 0)
    return LoadImageNested(&payload, image, nullptr, depth + 1);
  // Decoded apart from the target, which may be 8 or 16 bits deep while the blending needs full
  // colour and alpha. A failed decode leaves the caller's image untouched.
  CImage picture;
  status = LoadImageNested(&payload, &picture, nullptr, depth + 1);
  if (status != 0) return status;
  return Flatten(picture, background, image);
}

}  // namespace

gCStatus ReadPaintingPreviewNested(gCStream* stream, CImageBase* image, uint32_t depth) {
  if (!stream || !image) return kStatusBadParameter;
  const uint32_t bits = image->GetBitsPerPixel();
  // These depths are the 1, 2 and 4 bytes per pixel that Flatten can write.
  if (bits != 8 && bits != 16 && bits != 32) return kStatusBadParameter;
  if (depth >= kMaxPreviewNesting) return kStatusInvalidFile;
  const int32_t generation = CheckPaintingFileHeader(stream);
  if (generation < 1) return kStatusReadWrite;
  const int64_t length = stream->GetLength();
  uint32_t background = 0;
  for (;;) {
    const int64_t pos = stream->Tell();
    // With four bytes or fewer left the walk ends without error: in a stream of 100 bytes,
    // position 96 stops and 95 still goes on to the reads.
    if (pos < 0 || pos >= length - 4) return 0;
    uint32_t tag = 0;
    int64_t size = 0;
    gCStatus status = stream->ReadUInt32(&tag);
    if (status == 0) status = stream->ReadInt64(&size);
    if (status != 0) return status;
    // Every size must fit in what follows the header: anything else is the end of the walk.
    const int64_t payload = pos + static_cast<int64_t>(kChunkHeaderSize);
    if (size < 1 || size > length - payload) return 0;
    // Cannot overflow: the size was compared with the space left, not added to the position first,
    // so the end is at most the stream's length.
    const int64_t end = payload + size;

    // A picture tag counts only in its own generation; in the other one its record is skipped like
    // any unknown tag.
    const bool picture = (generation == 1 && tag == kPaintingPictureTagGen1) ||
                         (generation == 2 && tag == kPaintingPictureTag);
    if (tag == kPaintingBackgroundTag) {
      // A record under four bytes leaves the colour as it was, and a later one replaces an earlier
      // one.
      if (size >= 4 && (status = stream->ReadUInt32(&background)) != 0) return status;
    } else if (picture) {
      return LoadPicture(stream, static_cast<uint64_t>(payload), static_cast<uint64_t>(size), true,
                         background, image, depth);
    } else if (generation == 2 && tag == kPaintingFlatPictureTag) {
      // The picture right after it, when it is a 0xFF003B00 record, replaces this one.
      if (end + static_cast<int64_t>(kChunkHeaderSize) <= length) {
        uint32_t nextTag = 0;
        int64_t nextSize = 0;
        // Looks ahead at the next record's header. Moving the stream does no harm, since
        // LoadPicture is given absolute offsets.
        status = stream->Seek(static_cast<uint64_t>(end));
        if (status == 0) status = stream->ReadUInt32(&nextTag);
        if (status == 0) status = stream->ReadInt64(&nextSize);
        if (status != 0) return status;
        const int64_t nextPayload = end + static_cast<int64_t>(kChunkHeaderSize);
        if (nextSize < 1 || nextSize > length - nextPayload) return 0;
        if (nextTag == kPaintingPictureTag) {
          return LoadPicture(stream, static_cast<uint64_t>(nextPayload),
                             static_cast<uint64_t>(nextSize), false, background, image, depth);
        }
      }
      return LoadPicture(stream, static_cast<uint64_t>(payload), static_cast<uint64_t>(size), false,
                         background, image, depth);
    }
    // Always on at the record's end, whatever was read of it.
    if ((status = stream->Seek(static_cast<uint64_t>(end))) != 0) return status;
  }
}

gCStatus gCKVPtgIO::Read(gCStream* stream, CImageBase* image) {
  return ReadPaintingPreviewNested(stream, image, 0);
}

gCStatus gCKVPtgIO::Write(gCStream*, CImageBase*) { return kStatusNotWritten; }
