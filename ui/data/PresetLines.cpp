/*
 * Reads and writes UTF-16LE text that ends in a line break or a NUL unit. Both readers share
 * ReadUntil, which fetches whole blocks, scans them for the end mark and then seeks back to just
 * behind it. Consecutive reads can therefore follow one another on the same stream, which must
 * support Tell and Seek.
 */
#include "ui/data/PresetLines.h"

#include <cstring>

#include "framework/core/TextParts.h"
#include "framework/core/gCStream.h"

namespace {

constexpr uint64_t kBlock = 512;
constexpr uint64_t kMaxLineUnits = 512 * 1024;

enum class End { kLine, kNul };

// Reads blocks until the end mark; one read for a short line, then the position is set after it.
gCStatus ReadUntil(gCStream* stream, gCString* text, End end) {
  if (stream == nullptr || text == nullptr) return kStatusBadParameter;
  const int64_t start = stream->Tell();
  if (start < 0) return kStatusReadWrite;
  if (stream->IsEOF()) return kStatusReadWrite;
  gCString out;
  uint64_t consumed = 0;  // bytes of the line and its end mark
  unsigned char block[kBlock];
  bool pendingCr = false;
  for (;;) {
    uint64_t got = 0;
    if (const gCStatus status = stream->ReadCounted(block, kBlock, &got)) return status;
    // Only whole units count, so an odd last byte at the end of the stream is neither decoded nor
    // consumed.
    const uint64_t units = got / 2;
    uint64_t i = 0;
    bool done = false;
    for (; i < units; ++i) {
      const char16_t u = static_cast<char16_t>(block[2 * i] | (block[2 * i + 1] << 8));
      // The flag outlives the block, so a CR in the last unit of one block still pairs with an LF
      // that opens the next. Any other unit after the CR is left for the next read.
      if (pendingCr) {
        if (u == u'\n') consumed += 2;
        done = true;
        break;
      }
      consumed += 2;
      if (u == 0) {
        done = true;
        break;
      }
      if (end == End::kLine && (u == u'\r' || u == u'\n')) {
        if (u == u'\n') {
          done = true;
          break;
        }
        pendingCr = true;
        continue;
      }
      if (out.InsertChar(u, out.GetLength()) != kStatusOk) return kStatusNoMemory;
    }
    if (done || got < kBlock) break;
    // Checked only after a full block without an end mark, so the limit works in steps of 256
    // units.
    if (static_cast<uint64_t>(out.GetLength()) > kMaxLineUnits) return kStatusInvalidFile;
  }
  *text = std::move(out);
  // Gives back what was read ahead: from start 100, "ab" with CR LF consumes 8 bytes and leaves
  // the position at 108.
  return stream->Seek(static_cast<uint64_t>(start) + consumed);
}

}  // namespace

gCStatus WritePresetLine(gCStream* stream, const gCString& text) {
  if (stream == nullptr) return kStatusBadParameter;
  for (int64_t i = 0; i < text.GetLength(); ++i)
    if (const gCStatus status = stream->WriteUInt16(text.CharAt(i))) return status;
  if (const gCStatus status = stream->WriteUInt16(u'\r')) return status;
  return stream->WriteUInt16(u'\n');
}

gCStatus WriteNulText(gCStream* stream, const gCString& text) {
  if (stream == nullptr) return kStatusBadParameter;
  for (int64_t i = 0; i < text.GetLength(); ++i)
    if (const gCStatus status = stream->WriteUInt16(text.CharAt(i))) return status;
  return stream->WriteUInt16(0);
}

gCStatus ReadPresetLine(gCStream* stream, gCString* text) {
  return ReadUntil(stream, text, End::kLine);
}

gCStatus ReadNulText(gCStream* stream, gCString* text) {
  return ReadUntil(stream, text, End::kNul);
}

void TrimPresetLine(gCString* text) {
  if (text) text->TrimSet(gCString(u" \t\r\n"));
}

// substr shortens itself to the text's length, so a text shorter than the prefix simply compares
// unequal.
bool BeginsWith(const gCString& text, const gCString& prefix) {
  return TextView(text).substr(0, static_cast<size_t>(prefix.GetLength())) == TextView(prefix);
}
