// The answer to an update check: "Results:[KEY:value,...%%]" in an 8-bit head, then
// "News:[" and items each closed by "%%", the last one followed by "]".
#include <cstring>

#include "net/CKV3NewsBundle.h"
#include "net/CKVUTransferManager.h"
#include "net/UpdateMessages.h"

namespace {

// Where `marker` starts in [from, end) of `data`, or -1.
int64_t FindMarker(const unsigned char* data, uint64_t from, uint64_t end, const char* marker) {
  const size_t length = std::strlen(marker);
  // The order matters: with end below from, the unsigned subtraction would wrap to a huge length.
  if (end < from || end - from < length) return -1;
  const void* at = memmem(data + from, static_cast<size_t>(end - from), marker, length);
  if (at == nullptr) return -1;
  // The offset counts from data, not from `from`, so callers can use it directly as an index.
  return static_cast<const unsigned char*>(at) - data;
}

// Each byte becomes the character of that code: no code page.
gCStatus AssignBytes(gCString& text, const unsigned char* bytes, uint64_t count) {
  if (text.Reserve(static_cast<int64_t>(count)) != kStatusOk) return kStatusNoMemory;
  char16_t* out = text.Buffer();
  for (uint64_t i = 0; i < count; ++i) out[i] = bytes[i];
  text.SetLength(static_cast<int64_t>(count));
  return kStatusOk;
}

// A UTF-16 item from `at` up to and without "%%", or to the body's end; `at` moves past it.
gCStatus ReadWideItem(gCString& text, const unsigned char* data, uint64_t size, uint64_t& at,
                      bool bigEndian) {
  // The units left in the body bound what the loop can store, so it writes to the buffer without
  // further checks.
  const uint64_t units = (size - at) / 2;
  if (text.Reserve(static_cast<int64_t>(units)) != kStatusOk) return kStatusNoMemory;
  char16_t* out = text.Buffer();
  uint64_t n = 0;
  bool marked = false;
  while (size - at >= 2) {
    const unsigned char* p = data + at;
    const char16_t unit = bigEndian ? static_cast<char16_t>(p[0] << 8 | p[1])
                                    : static_cast<char16_t>(p[1] << 8 | p[0]);
    at += 2;
    out[n++] = unit;
    // The comparison is on whole units, so a 0x25 byte that is half of another character does not
    // end the item.
    if (unit == u'%' && n >= 2 && out[n - 2] == u'%') {
      marked = true;
      break;
    }
  }
  // The two percent signs were stored before they were recognised, so they are cut off here.
  text.SetLength(static_cast<int64_t>(marked ? n - 2 : n));
  return kStatusOk;
}

}  // namespace

// Reads the "Results" section into key values, then walks the news items, and sends both to the
// engine as one bundle. An answer that lacks a required part gives kStatusReadWrite before
// anything is sent.
gCStatus CKVUTransferManager::ParseResults(gCMemFile& body) {
  gCStatus r = body.Rewind();
  if (r != kStatusOk) return r;
  const int64_t length = body.GetLength();
  if (length > kMaxAnswerBytes) return kStatusReadWrite;
  const unsigned char* data = body.GetData();
  const auto size = static_cast<uint64_t>(length);
  if (data == nullptr || size == 0) return kStatusReadWrite;
  // The markers are text: they count only before the first zero byte.
  const void* nul = std::memchr(data, 0, static_cast<size_t>(size));
  const uint64_t textEnd =
      nul != nullptr ? static_cast<uint64_t>(static_cast<const unsigned char*>(nul) - data) : size;

  const int64_t results = FindMarker(data, 0, textEnd, "Results:[");
  if (results < 0) return kStatusReadWrite;
  // 9 is the length of "Results:[", so the section starts right behind the bracket.
  const auto sectionStart = static_cast<uint64_t>(results) + 9;
  const int64_t sectionEnd = FindMarker(data, sectionStart, textEnd, "%%]");
  if (sectionEnd < 0) return kStatusReadWrite;

  gCString upToDate;
  gCString latest;
  gCString updateUrl;  // read, not used
  uint64_t item = sectionStart;
  // The bound is inclusive because an item may be empty at sectionEnd; the last itemEnd is
  // sectionEnd, and adding 1 ends the loop. In "UPTODATE:NO,LATESTVER:3" the first comma is at
  // offset 11, so the second item starts at 12.
  while (item <= static_cast<uint64_t>(sectionEnd)) {
    const void* comma = std::memchr(data + item, ',', static_cast<size_t>(sectionEnd - item));
    const uint64_t itemEnd =
        comma != nullptr ? static_cast<uint64_t>(static_cast<const unsigned char*>(comma) - data)
                         : static_cast<uint64_t>(sectionEnd);
    // The first colon divides key from value, so further colons stay in the value. An item without
    // a colon is skipped.
    const void* colon = std::memchr(data + item, ':', static_cast<size_t>(itemEnd - item));
    if (colon != nullptr) {
      const auto keyEnd = static_cast<uint64_t>(static_cast<const unsigned char*>(colon) - data);
      gCString key;
      gCString value;
      r = key.AssignAnsiN(reinterpret_cast<const char*>(data + item),
                          static_cast<int64_t>(keyEnd - item));
      if (r == kStatusOk)
        r = value.AssignAnsiN(reinterpret_cast<const char*>(data + keyEnd + 1),
                              static_cast<int64_t>(itemEnd - keyEnd - 1));
      if (r != kStatusOk) return r;
      // Keys are not trimmed: " LATESTVER" is another key.
      key.MakeUpper();
      if (key == u"UPTODATE")
        upToDate = value;
      else if (key == u"LATESTVER")
        latest = value;
      else if (key == u"UPDATEURL")
        updateUrl = value;
    }
    item = itemEnd + 1;
  }
  // UPTODATE is the one key the answer must have; without LATESTVER the bundle just carries an
  // empty version.
  if (upToDate.IsEmpty()) return kStatusReadWrite;

  // Only the marker has to lie before the first zero byte. The items run up to size, because
  // UTF-16 text may contain zero bytes.
  const int64_t news = FindMarker(data, 0, textEnd, "News:[");
  if (news < 0) return kStatusReadWrite;
  gCString lastItem;
  uint64_t at = static_cast<uint64_t>(news) + 6;
  // If nothing follows "News:[", the loop does not run and the bundle goes out with an empty news
  // text.
  while (at < size) {
    gCString text;
    if (size - at < 2) return kStatusReadWrite;
    const unsigned char b0 = data[at];
    const unsigned char b1 = data[at + 1];
    // Each item chooses its own encoding: FF FE is little-endian UTF-16, FE FF big-endian, and
    // anything else is read as single bytes.
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) {
      at += 2;
      r = ReadWideItem(text, data, size, at, b0 == 0xFE);
      if (r != kStatusOk) return r;
    } else {
      const int64_t end = FindMarker(data, at, size, "%%");
      const uint64_t itemEnd = end >= 0 ? static_cast<uint64_t>(end) : size;
      r = AssignBytes(text, data + at, itemEnd - at);
      if (r != kStatusOk) return r;
      at = end >= 0 ? itemEnd + 2 : size;
    }
    // Every item overwrites the one before, so only the last one reaches the bundle.
    lastItem = static_cast<gCString&&>(text);
    // The byte after an item decides: "]" ends the news, anything else starts the next item.
    if (at >= size) return kStatusReadWrite;
    if (data[at] == ']') break;
    // A single leftover byte cannot hold another item, so it ends the news without an error.
    if (at + 1 >= size) break;
  }

  CKV3NewsBundle bundle;
  gCString answer = upToDate;
  answer.MakeUpper();
  // The sense is inverted: the server says whether the client is up to date, so "NO", in any
  // letter case, sets the flag to 1.
  bundle.updateAvailable = answer == u"NO" ? 1u : 0u;
  bundle.latestVersion = latest;
  bundle.newsText = lastItem;
  // The bundle is a local, so the address sent is valid only until this function returns.
  return MessageStatus(ForwardToEngine(UpdateMessageId::kNewsResult,
                                       reinterpret_cast<uint64_t>(this),
                                       reinterpret_cast<uint64_t>(&bundle)));
}
