/*
 * Holds a tracing image's settings to usable values and moves them to and from a stream of tagged
 * records. The setters refuse what is not finite or not a mode, while the Used functions apply the
 * ranges only when a value is needed, so Write stores the number as it was given. Read sends the
 * real values and the mode through those setters and steps from record to record by the declared
 * sizes.
 */
#include "engine/backbone/tracing/CTracingImageDef.h"

#include <algorithm>
#include <cmath>

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"

namespace {

// A record's payload as far as the field needs it: the stream is left wherever the read ended,
// the caller seeks past the whole payload.
gCStatus ReadInt32Field(gCStream* stream, int64_t size, int32_t* value) {
  // A short payload counts as success and leaves *value alone, so the caller must start with a
  // value it is willing to keep.
  if (size < 4) return kStatusOk;
  return stream->ReadInt32(value);
}

gCStatus ReadFloatField(gCStream* stream, int64_t size, float* value) {
  if (size < 4) return kStatusOk;
  return stream->ReadFloat(value);
}

}  // namespace

// Only finiteness is checked: 5.0 is stored as 5.0, and UsedOpacity later answers 1.0 for it.
bool CTracingImageDef::SetOpacity(float value) {
  if (!std::isfinite(value)) return false;
  opacity = value;
  return true;
}

bool CTracingImageDef::SetValue4(float value) {
  if (!std::isfinite(value)) return false;
  value4 = value;
  return true;
}

bool CTracingImageDef::SetScale(float value) {
  if (!std::isfinite(value)) return false;
  scale = value;
  return true;
}

bool CTracingImageDef::SetScaleMode(int32_t mode) {
  if (mode < 0 || mode > kLastTracingScaleMode) return false;
  scaleMode = mode;
  return true;
}

float CTracingImageDef::UsedOpacity() const {
  // The fields are public: a value put there by hand is held here too.
  return std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
}

// 0.05 is used as 0.1 and 50 as 10; a value that is not finite falls back to 1, the image's own
// size.
float CTracingImageDef::UsedScale() const {
  return std::isfinite(scale) ? std::clamp(scale, kTracingMinScale, kTracingMaxScale) : 1.0f;
}

uint32_t CTracingImageDef::Strength() const {
  // The default opacity 0.4 gives 0.4 x 220 = 88.
  return static_cast<uint32_t>(RoundHalfAway(UsedOpacity() * 220.0f));
}

gCStatus CTracingImageDef::Write(gCStream* stream) const {
  if (!stream) return kStatusBadParameter;
  gCStatus status = kStatusOk;
  if ((status = WriteChunkInt32(stream, tracingdef::kVisible, visible)) != 0 ||
      (status = WriteChunkInt32(stream, tracingdef::kAutoTrace, autoTrace)) != 0 ||
      (status = WriteChunkInt32(stream, tracingdef::kScaleMode, scaleMode)) != 0 ||
      (status = WriteChunkFloat32(stream, tracingdef::kOpacity, opacity)) != 0 ||
      (status = WriteChunkFloat32(stream, tracingdef::kValue4, value4)) != 0 ||
      (status = WriteChunkFloat32(stream, tracingdef::kScale, scale)) != 0 ||
      (status = WriteChunkIPoint(stream, tracingdef::kOffset, &offset)) != 0)
    return status;
  // The size is the bytes the text takes, so a reader that steps by sizes lands after it.
  return WriteChunkString(stream, tracingdef::kPath, path);
}

gCStatus CTracingImageDef::Read(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  const int64_t length = stream->GetLength();
  for (;;) {
    const int64_t at = stream->Tell();
    if (at < 0 || length < 0) return kStatusReadWrite;
    // Fewer than the 12 bytes of a header, 4 for the tag and 8 for the size, count as the end of
    // the records, not as damage.
    if (length - at < 4) return kStatusHandled;
    uint32_t tag = 0;
    gCStatus status = stream->ReadUInt32(&tag);
    if (status != 0) return status;
    if (length - at - 4 < 8) return kStatusHandled;
    int64_t size = 0;
    if ((status = stream->ReadInt64(&size)) != 0) return status;
    const int64_t payload = at + 12;
    // Compared by subtraction, so a huge size cannot overflow. With a length of 100 and a record
    // at 60, the payload starts at 72 and may take up to 28 bytes.
    if (size < 0 || size > length - payload) return kStatusReadWrite;
    switch (tag) {
      case tracingdef::kVisible:
        status = ReadInt32Field(stream, size, &visible);
        break;
      case tracingdef::kAutoTrace:
        status = ReadInt32Field(stream, size, &autoTrace);
        break;
      case tracingdef::kScaleMode: {
        // Starts as the current mode, so a payload too short to read simply offers the old mode
        // again.
        int32_t mode = scaleMode;
        status = ReadInt32Field(stream, size, &mode);
        if (status == 0) (void)SetScaleMode(mode);  // a mode that is none keeps the old one
        break;
      }
      case tracingdef::kOpacity:
      case tracingdef::kValue4:
      case tracingdef::kScale: {
        float value = 0.0f;
        // Needed although ReadFloatField checks as well: it would report success with value still
        // 0, and that 0 would overwrite the setting.
        if (size < 4) break;
        status = ReadFloatField(stream, size, &value);
        if (status != 0) break;
        // A value that is no number keeps the old one.
        if (tag == tracingdef::kOpacity)
          (void)SetOpacity(value);
        else if (tag == tracingdef::kValue4)
          (void)SetValue4(value);
        else
          (void)SetScale(value);
        break;
      }
      case tracingdef::kOffset:
        if (size >= 8) status = stream->ReadIPoint(&offset);
        break;
      case tracingdef::kPath: {
        // Read into a local first, so a failed read leaves the old path in place.
        gCString text;
        status = ReadChunkString(stream, size, &text);
        if (status == 0) {
          text.TrimSet(gCString(u"\t \r\n"));
          path = text;
        }
        break;
      }
      default:
        break;
    }
    if (status != 0) return status;
    // Skips whatever the field did not read, including the whole payload of an unknown tag.
    if ((status = stream->Seek(static_cast<uint64_t>(payload + size))) != 0) return status;
  }
}
