/*
 * Loads a UTF-16 string from a resource block, found by name or by id, into text_. Both loads take
 * the same path: they settle which file and index to search, let the lookup supply the block's
 * end, and pass the file to ReadText, which reads from the stream's current position. text_ is
 * replaced only after the closing NUL has been found and the stream placed behind it.
 */
#include "framework/fonts/CText.h"

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCStream.h"
#include "framework/shell/ResourceBlock.h"
#include "framework/shell/ResourceIndex.h"

namespace {

constexpr uint64_t kUnitsAPiece = 256;

gCStatus Fail(gCStatus status) {
  ReportError(kStatusResourceRead, gCString(u"Error reading CText string."));
  return status;
}

}  // namespace

CText::CText() : gCResourceObject(kResourceText) {}

gCStatus CText::LoadByName(const gCString& name, gCStream* file, ResourceIndex* index) {
  const ResourceSource source = ResolveResourceSource(file, index);
  uint64_t end = 0;
  const gCStatus status = LocateResourceByName(this, kResourceText, name, source, &end);
  return status ? status : ReadText(source.file, end);
}

gCStatus CText::LoadById(uint32_t id, gCStream* file, ResourceIndex* index) {
  const ResourceSource source = ResolveResourceSource(file, index);
  uint64_t end = 0;
  const gCStatus status = LocateResourceById(this, kResourceText, id, source, &end);
  return status ? status : ReadText(source.file, end);
}

gCStatus CText::ReadText(gCStream* stream, uint64_t end) {
  if (!stream) return kStatusBadParameter;
  uint64_t at = 0;
  gCStatus status = stream->GetPosition(&at);
  if (status) return Fail(status);
  // Read in pieces, so a damaged block costs no more memory than the text it really holds.
  gCString read;
  gCString piece;
  unsigned char bytes[kUnitsAPiece * 2];
  char16_t units[kUnitsAPiece];
  while (at < end) {
    // Counts whole units only: with a single odd byte left before `end`, room is 0 and the read
    // fails for want of a NUL.
    const uint64_t room = (end - at) / 2;
    if (room == 0) break;
    const uint64_t want = room < kUnitsAPiece ? room : kUnitsAPiece;
    uint64_t got = 0;
    if ((status = stream->ReadCounted(bytes, want * 2, &got)) != 0) return Fail(status);
    const uint64_t count = got / 2;
    uint64_t n = 0;
    for (; n < count; ++n) {
      // Units are stored low byte first, so the bytes 41 00 give 0x0041 whatever the machine's own
      // byte order.
      units[n] = static_cast<char16_t>(bytes[2 * n] | (bytes[2 * n + 1] << 8));
      if (units[n] == 0) break;
    }
    if (piece.AssignN(units, static_cast<int64_t>(n)) != 0 ||
        read.Insert(piece, read.GetLength()) != 0) {
      return Fail(kStatusNoMemory);
    }
    if (n < count) {
      // Leave the stream just after the NUL, where a reader of the next value expects it.
      if ((status = stream->Seek(at + 2 * (n + 1))) != 0) return Fail(status);
      if ((status = text_.Assign(read)) != 0) return Fail(status);
      return 0;
    }
    at += count * 2;
    if (got < want * 2) break;
  }
  return Fail(kStatusResourceRead);
}
