/*
 * Converts the list of extra plug-in folders between its settings payload and path strings. The
 * reader takes the paths by their NUL ends and uses the stored count only as a final check, so a
 * wrong count loses no folder. Both functions append to the caller's vector without clearing it,
 * and may leave part of the result there when memory runs out.
 */
#include "plugins/FilterFolderRecord.h"

#include <new>

#include "framework/core/gCFolderRef.h"

namespace {

// The count, then at least one byte of a path: a shorter payload holds no folder.
constexpr size_t kFolderRecordLeast = 5;
constexpr size_t kFolderRecordCount = 4;

void AppendFolderUnit(std::vector<uint8_t>* out, char16_t unit) {
  out->push_back(static_cast<uint8_t>(unit & 0xFF));
  out->push_back(static_cast<uint8_t>(unit >> 8));
}

}  // namespace

gCStatus ReadFolderRecord(std::span<const uint8_t> payload, std::vector<gCString>* paths) {
  if (paths == nullptr) return kStatusBadParameter;
  if (payload.empty()) return kStatusOk;
  if (payload.size() < kFolderRecordCount) return kStatusDamaged;
  const int32_t count = static_cast<int32_t>(
      static_cast<uint32_t>(payload[0]) | static_cast<uint32_t>(payload[1]) << 8 |
      static_cast<uint32_t>(payload[2]) << 16 | static_cast<uint32_t>(payload[3]) << 24);
  // Exactly four bytes are a whole record only when they say there are no folders.
  if (payload.size() < kFolderRecordLeast) return count == 0 ? kStatusOk : kStatusDamaged;
  const gCString blanks(u"\t \r\n");
  size_t at = kFolderRecordCount;
  int64_t held = 0;
  bool ended = true;
  while (payload.size() - at >= 2) {
    size_t end = at;
    while (payload.size() - end >= 2 && (payload[end] | payload[end + 1]) != 0) end += 2;
    // False when the payload ran out before a NUL unit. With count 1, the bytes 41 00 00 00 after
    // it give "A" and a whole record; 41 00 alone still gives "A", but the record is reported as
    // damaged.
    ended = payload.size() - end >= 2;
    gCString text;
    const auto units = static_cast<int64_t>((end - at) / 2);
    if (text.Reserve(units)) return kStatusNoMemory;
    for (int64_t i = 0; i < units; ++i) {
      const size_t byte = at + static_cast<size_t>(i) * 2;
      text.Buffer()[i] = static_cast<char16_t>(payload[byte] | payload[byte + 1] << 8);
    }
    text.SetLength(units);
    text.TrimSet(blanks);
    // The string reports a failed allocation through its status, but growing the vector throws, so
    // both are turned into kStatusNoMemory.
    try {
      paths->push_back(std::move(text));
    } catch (const std::bad_alloc&) {
      return kStatusNoMemory;
    }
    ++held;
    at = ended ? end + 2 : end;
  }
  const bool stray = at != payload.size();
  return held == count && ended && !stray ? kStatusOk : kStatusDamaged;
}

gCStatus WriteFolderRecord(std::span<const gCFolderRef> folders, std::vector<uint8_t>* out) {
  if (out == nullptr) return kStatusBadParameter;
  try {
    const auto count = static_cast<uint32_t>(folders.size());
    for (int shift = 0; shift < 32; shift += 8)
      out->push_back(static_cast<uint8_t>(count >> shift));
    for (const gCFolderRef& folder : folders) {
      gCString text;
      folder.GetPath(&text);
      for (int64_t i = 0; i < text.GetLength(); ++i) AppendFolderUnit(out, text.CharAt(i));
      AppendFolderUnit(out, u'\0');
    }
  } catch (const std::bad_alloc&) {
    return kStatusNoMemory;
  }
  return kStatusOk;
}
