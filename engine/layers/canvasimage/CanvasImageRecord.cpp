/*
 * Writes a canvas image record as a length followed by tagged fields for image, slider, offset and
 * opacity, and reads such fields back. ReadCanvasImageRecord walks the fields and hands each to
 * ReadCanvasImageField, which brings the numbers into range and falls back to the record's
 * defaults for unusable ones. The record owns its image unless the image is pooled, and
 * DropCanvasImage is where it lets go of it.
 */
#include "engine/layers/canvasimage/CanvasImageRecord.h"

#include <cmath>

#include "engine/layers/canvasimage/ImagePayload.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageChunk.h"

namespace {

constexpr int64_t kCanvasImageRecordSmallestContainer = 20;

// The payload of an image field into a new image; null when it does not load.
CImage* LoadFieldImage(gCStream* stream, int64_t size) {
  auto* image = new CImage();
  if (image && LoadImagePayload(stream, size, image) != 0) {
    delete image;
    return nullptr;
  }
  return image;
}

}  // namespace

float SliderToScaleOfRecord(const CanvasImageRecord& record) {
  return SliderToScale(record.scaleSlider);
}

void DropCanvasImage(CanvasImageRecord* record) {
  if (!record || !record->image) return;
  // A pooled image is left alive; just the record's pointer to it is cleared.
  if (!record->image->GetPooled()) delete record->image;
  record->image = nullptr;
}

gCStatus WriteCanvasImageRecord(const CanvasImageRecord& record, gCStream* stream,
                                uint32_t includeImage) {
  if (!stream) return kStatusBadParameter;
  // Holds the place for the length, filled in at the end, so the stream must be able to seek. The
  // length does not count its own 8 bytes: fields from 108 to 150 store 42 at 100.
  gCStatus status = stream->WriteInt64(0);
  if (status != 0) return status;
  const int64_t start = stream->Tell();
  if (start < 0) return kStatusReadWrite;
  if (record.image && includeImage) {
    status = WriteChunkImage(stream, kCanvasImageFieldImage, record.image, gCString(u"PNG"));
    if (status != 0) return status;
  }
  status = WriteChunkFloat32(stream, kCanvasImageFieldSlider, record.scaleSlider);
  if (status != 0) return status;
  const FPoint offset{record.offsetX, record.offsetY};
  status = WriteChunkFPoint(stream, kCanvasImageFieldOffset, &offset);
  if (status != 0) return status;
  status = WriteChunkFloat32(stream, kCanvasImageFieldOpacity, record.opacity);
  if (status != 0) return status;
  const int64_t end = stream->Tell();
  if (end < 0) return kStatusReadWrite;
  status = stream->Seek(static_cast<uint64_t>(start - 8));
  if (status == 0) status = stream->WriteInt64(end - start);
  if (status == 0) status = stream->Seek(static_cast<uint64_t>(end));
  return status;
}

gCStatus ReadCanvasImageRecord(CanvasImageRecord* record, gCStream* stream, int64_t size,
                               float loadScale) {
  if (!record || !stream) return kStatusBadParameter;
  // The old image goes first; other fields absent from the stream keep the values the record came
  // with.
  DropCanvasImage(record);
  const int64_t start = stream->Tell();
  const int64_t length = stream->GetLength();
  if (start < 0 || length < start) return kStatusReadWrite;
  const int64_t rest = length - start;
  if (size < kCanvasImageRecordSmallestContainer || size > rest) return kStatusReadWrite;
  int64_t consumed = 0;
  while (consumed < size) {
    uint32_t tag = 0;
    int64_t n = 0;
    gCStatus status = stream->ReadUInt32(&tag);
    if (status == 0) status = stream->ReadInt64(&n);
    if (status != 0) return status;
    // Measured against the container, not the stream: a field may not reach past its end, and
    // a negative size would never advance.
    if (n < 0 || n > size - consumed - static_cast<int64_t>(kChunkHeaderSize)) {
      const gCStatus seek = stream->Seek(static_cast<uint64_t>(start + size));
      return seek != 0 ? seek : kStatusReadWrite;
    }
    // A nested container's fields are read next, as if they were this container's.
    if (tag == kCanvasImageContainerTag) n = 0;
    (void)ReadCanvasImageField(record, stream, tag, n, loadScale);  // a bad field skips itself
    consumed += n + static_cast<int64_t>(kChunkHeaderSize);
    // Goes by the declared size, not by what the field read, so a failed or short read cannot
    // shift the next field.
    status = stream->Seek(static_cast<uint64_t>(start + consumed));
    if (status != 0) return status;
  }
  return stream->Seek(static_cast<uint64_t>(start + size));
}

gCStatus ReadCanvasImageField(CanvasImageRecord* record, gCStream* stream, uint32_t tag,
                              int64_t size, float loadScale) {
  if (!record || !stream) return kStatusBadParameter;
  const CanvasImageRecord defaults;
  switch (tag) {
    case kCanvasImageFieldImage:
      // A second image field replaces the first rather than leaking it, and an empty one leaves no
      // image.
      DropCanvasImage(record);
      if (size > 0) record->image = LoadFieldImage(stream, size);
      return kStatusOk;
    case kCanvasImageFieldSlider: {
      float v = 0.0f;
      const gCStatus status = stream->ReadFloat(&v);
      if (status != 0) return status;
      // NaN has to be caught before the clamp, whose comparisons are false for it and would let it
      // through.
      if (std::isnan(v)) {
        record->scaleSlider = defaults.scaleSlider;
        return kStatusOk;
      }
      v = v <= 0.01f ? 0.01f : (v > 10.0f ? 10.0f : v);
      // loadScale applies to the scale, so the slider value is converted there and back.
      float t = SliderToScale(v) * loadScale;
      // Written as a negation so that a NaN product also becomes 0.5.
      if (!(t >= 0.5f)) t = 0.5f;
      record->scaleSlider = ScaleToSlider(t);
      if (!std::isfinite(record->scaleSlider)) record->scaleSlider = defaults.scaleSlider;
      return kStatusOk;
    }
    case kCanvasImageFieldOffset: {
      FPoint p;
      const gCStatus status = stream->ReadFPoint(&p);
      if (status != 0) return status;
      const float x = p.x * loadScale;
      const float y = p.y * loadScale;
      // Each axis falls back on its own, as a large loadScale can overflow one and not the other.
      record->offsetX = std::isfinite(x) ? x : defaults.offsetX;
      record->offsetY = std::isfinite(y) ? y : defaults.offsetY;
      return kStatusOk;
    }
    case kCanvasImageFieldOpacity: {
      float v = 0.0f;
      const gCStatus status = stream->ReadFloat(&v);
      if (status != 0) return status;
      record->opacity =
          std::isnan(v) ? defaults.opacity : (v <= 0.0f ? 0.0f : (v >= 1.0f ? 1.0f : v));
      return kStatusOk;
    }
    default:
      // Unknown tags count as read, and ReadCanvasImageRecord steps over them.
      return kStatusOk;
  }
}
