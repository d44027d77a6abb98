/*
 * Scans and converts text for the HTTP code and keeps no state, so the functions can be called in
 * any order. Searches answer with an offset or -1, while EncodeExact answers with a status and
 * fills its buffer only once the whole text has proved convertible. Offsets count UTF-16 units in
 * the string helpers but bytes in FindBytes, so the two kinds must not be mixed.
 */
#include "net/HTTPText.h"

#include <cstring>

namespace httptext {

bool IsRequestSafe(const gCString& text) {
  const char16_t* t = text.Text();
  for (int64_t i = 0; i < text.GetLength(); ++i)
    if (t[i] < 0x20 || t[i] == 0x7F) return false;
  return true;
}

gCStatus EncodeExact(const gCString& text, CMemBlockT<unsigned char>& out) {
  const gCByteString bytes = text.ToAnsi();
  if (bytes.Failed()) return kStatusNoMemory;
  const int64_t length = text.GetLength();
  // One byte per unit is what lets the loop below index both buffers with the same i.
  if (bytes.Size() != static_cast<uint64_t>(length)) return kStatusBadParameter;
  const char16_t* units = text.Text();
  const char* data = bytes.CStr();
  // ToAnsi writes '?' for what it cannot hold: a round trip shows it.
  for (int64_t i = 0; i < length; ++i)
    if (Windows1252ToUnit(static_cast<uint8_t>(data[i])) != units[i]) return kStatusBadParameter;
  // A result of 0 means failure only when bytes were asked for; an empty text sizes the buffer to
  // 0 as well.
  if (out.SetSize(static_cast<uint64_t>(length), 1) == 0 && length != 0) return kStatusNoMemory;
  if (length != 0) std::memcpy(out.GetData(), data, static_cast<size_t>(length));
  return kStatusOk;
}

int64_t FindCrLf(const gCString& text, int64_t from) {
  const char16_t* t = text.Text();
  for (int64_t i = from < 0 ? 0 : from; i + 1 < text.GetLength(); ++i)
    if (t[i] == u'\r' && t[i + 1] == u'\n') return i;
  return -1;
}

bool SplitAt(const gCString& text, char16_t separator, gCString& head, gCString& tail) {
  const char16_t* t = text.Text();
  for (int64_t i = 0; i < text.GetLength(); ++i)
    if (t[i] == separator) {
      head = text.Left(i);
      tail = text.MidToEnd(i + 1);
      return true;
    }
  head = text;
  tail = gCString();
  return false;
}

int64_t FindBytes(const unsigned char* data, uint64_t from, uint64_t end, const char* pattern,
                  uint64_t count) {
  if (count == 0 || end < count) return -1;
  for (uint64_t i = from; i + count <= end; ++i) {
    // Only offsets where the whole pattern still fits are searched: with end 10, count 4 and i 0
    // that is 7 bytes, offsets 0 to 6, so memcmp stays below end.
    const void* hit = std::memchr(data + i, static_cast<unsigned char>(pattern[0]),
                                  static_cast<size_t>(end - count + 1 - i));
    if (hit == nullptr) return -1;
    i = static_cast<uint64_t>(static_cast<const unsigned char*>(hit) - data);
    if (std::memcmp(data + i, pattern, static_cast<size_t>(count)) == 0)
      return static_cast<int64_t>(i);
  }
  return -1;
}

uint32_t ParseHex8(const gCString& text) {
  const char16_t* t = text.Text();
  int64_t i = 0;
  const int64_t n = text.GetLength();
  if (n >= 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) i = 2;
  uint32_t value = 0;
  // Eight digits fill 32 bits, so value cannot overflow and a ninth digit is ignored. "0x1F" skips
  // two characters and gives 1 * 16 + 15 = 31.
  for (int digits = 0; i < n && digits < 8; ++i, ++digits) {
    const char16_t c = t[i];
    uint32_t d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      break;
    value = value * 16 + d;
  }
  return value;
}

}  // namespace httptext
