/*
 * Moves text between strings and streams as 16-bit units closed by a line break. Reading gathers
 * units in a stack buffer and appends them to the output in batches; writing splits units into
 * bytes, low byte first, and sends those in batches too. The storable check guards the writer, so
 * that no written field holds a unit the reader would take for its end.
 */
#include "framework/shell/LineField.h"

#include <cstring>
#include <string_view>

#include "framework/core/TextParts.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"

namespace {

constexpr char16_t kCR = 0x000D;
constexpr char16_t kLF = 0x000A;

bool IsBreak(char16_t u) { return u == kCR || u == kLF; }

}  // namespace

gCStatus ReadLineField(gCStream* stream, gCString* out, uint64_t limit) {
  if (!stream || !out) return kStatusBadParameter;
  const int64_t start = stream->Tell();
  if (start < 0) return kStatusReadWrite;
  out->SetLength(0);
  uint64_t position = static_cast<uint64_t>(start);
  char16_t pending[128];
  size_t n = 0;
  auto flush = [&]() -> gCStatus {
    const gCStatus status = AppendText(*out, std::u16string_view(pending, n));
    n = 0;
    return status;
  };
  for (;;) {
    // The first test keeps the subtraction from wrapping. With position 10 and limit 11 one byte
    // is left, too few for a unit.
    if (position > limit || limit - position < 2) return kStatusReadWrite;
    uint16_t u = 0;
    gCStatus status = stream->ReadUInt16(&u);
    if (status) return status;
    position += 2;
    if (IsBreak(u)) {
      // The other break unit right after makes a pair; anything else belongs to what follows.
      uint16_t next = 0;
      if (position <= limit && limit - position >= 2 && stream->ReadUInt16(&next) == 0) {
        // CR CR is two breaks, so the second is given back and later reads as an empty field; CR
        // LF stays consumed.
        if (!IsBreak(next) || next == u) status = stream->Seek(position);
      }
      if (status) return status;
      return flush();
    }
    pending[n++] = static_cast<char16_t>(u);
    // Emptying at 128 units keeps the next store inside the buffer.
    if (n == sizeof pending / sizeof pending[0] && (status = flush()) != 0) return status;
  }
}

bool IsStorableFieldText(const gCString& text) {
  for (char16_t u : TextView(text)) {
    if (IsBreak(u) || u == 0 || u == 0xFEFF || u == 0xFFFE) return false;
  }
  return true;
}

uint64_t LineFieldSize(const gCString& text) {
  return 2 * static_cast<uint64_t>(text.GetLength()) + 4;
}

gCStatus WriteLineField(gCStream* stream, const gCString& text) {
  if (!stream || !IsStorableFieldText(text)) return kStatusBadParameter;
  unsigned char bytes[512];
  size_t n = 0;
  auto put = [&](char16_t u) -> gCStatus {
    bytes[n++] = static_cast<unsigned char>(u & 0xFF);
    bytes[n++] = static_cast<unsigned char>(u >> 8);
    if (n < sizeof bytes) return 0;
    n = 0;
    return stream->WriteBytes(bytes, sizeof bytes);
  };
  for (char16_t u : TextView(text)) {
    if (const gCStatus status = put(u)) return status;
  }
  if (const gCStatus status = put(kCR)) return status;
  if (const gCStatus status = put(kLF)) return status;
  // 254 units with CR LF fill exactly 512 bytes; put has then sent them and this count is 0.
  return stream->WriteBytes(bytes, n);
}
