/*
 * Stream helpers shared by the gradient readers and writers: positions and remaining bytes as
 * unsigned values, lines of UTF-16 text, and records written whole from a finished payload.
 */
#include "engine/backbone/detail/GradientRecordIO.h"

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"

namespace gradientio {

uint64_t Position(gCStream* stream) {
  const int64_t at = stream->Tell();
  return at < 0 ? 0 : static_cast<uint64_t>(at);
}

// A failed Tell or a position past the end counts as nothing left, so a caller's check then
// refuses a size above zero.
uint64_t Remaining(gCStream* stream) {
  const int64_t at = stream->Tell();
  const int64_t length = stream->GetLength();
  if (at < 0 || length < at) return 0;
  return static_cast<uint64_t>(length - at);
}

gCStatus ReadTrimmedLine(gCStream* stream, uint64_t size, gCString* text) {
  if (size > Remaining(stream)) return kStatusReadWrite;
  gCStatus status = ReadChunkString(stream, static_cast<int64_t>(size), text);
  // kStatusInvalidFile is folded into kStatusReadWrite, the code that the size check above gives.
  if (status != kStatusOk) return status == kStatusInvalidFile ? kStatusReadWrite : status;
  // Cuts at the first CR, LF or zero: a stored "Fred" with CR, LF and zero gives "Fred", and text
  // after a line end is dropped.
  for (int64_t i = 0; i < text->GetLength(); ++i) {
    const char16_t unit = text->CharAt(i);
    if (unit == u'\r' || unit == u'\n' || unit == 0) {
      text->SetLength(i);
      break;
    }
  }
  text->TrimSet(gCString(u"\t \r\n"));
  return kStatusOk;
}

gCStatus WriteTextLine(gCStream* stream, const gCString& text) {
  gCStatus status = kStatusOk;
  for (int64_t i = 0; i < text.GetLength() && status == kStatusOk; ++i)
    status = stream->WriteUInt16(static_cast<uint16_t>(text.CharAt(i)));
  if (status == kStatusOk) status = stream->WriteUInt16(0x000D);
  if (status == kStatusOk) status = stream->WriteUInt16(0x000A);
  if (status == kStatusOk) status = stream->WriteUInt16(0);
  return status;
}

gCStatus WriteWholeRecord(gCStream* stream, uint32_t tag, gCStream* payload) {
  const int64_t length = payload->GetLength();
  gCStatus status = WriteChunkHeader(stream, tag, length);
  // Copied from offset 0, so the payload need not be rewound after it was filled.
  if (status == kStatusOk) status = stream->CopyFrom(payload, 0, static_cast<uint64_t>(length));
  return status;
}

}  // namespace gradientio
