/*
 * Cuts a byte stream into UTF-16 lines. Fill loads blocks, NextUnit pairs their bytes into units,
 * and ReadLine gathers units up to a line end. AtEnd has to read a unit to learn whether one is
 * left; it parks that unit in the one-place pushback, which NextUnit empties first.
 */
#include "app/detail/ShortcutLineReader.h"

#include "framework/core/gCStream.h"

namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;
constexpr char16_t kSwappedMark = 0xFFFE;

}  // namespace

bool ShortcutLineReader::Fill() {
  if (ended_) return false;
  // An odd byte left over waits for its partner at the start of the new block.
  const uint64_t kept = size_ - next_;
  // NextUnit calls only with fewer than two bytes left, so at most one byte has to move.
  if (kept > 0) bytes_[0] = bytes_[next_];
  uint64_t got = 0;
  const gCStatus status = stream_->ReadCounted(bytes_ + kept, sizeof(bytes_) - kept, &got);
  size_ = kept + got;
  next_ = 0;
  if (status != kStatusOk) {
    status_ = status;
    ended_ = true;
    return false;
  }
  if (got == 0) {
    ended_ = true;
    return false;
  }
  return true;
}

bool ShortcutLineReader::NextUnit(char16_t* unit) {
  if (hasPushedBack_) {
    hasPushedBack_ = false;
    *unit = pushedBack_;
    return true;
  }
  for (;;) {
    // A loop, because one read may bring a single byte. A lone last byte of the stream is dropped.
    while (size_ - next_ < 2)
      if (!Fill()) return false;
    const uint8_t first = bytes_[next_];
    const uint8_t second = bytes_[next_ + 1];
    next_ += 2;
    const auto value =
        static_cast<char16_t>(bigEndian_ ? (first << 8) | second : (second << 8) | first);
    if (value == kByteOrderMark) continue;
    if (value == kSwappedMark) {
      // Bytes FE FF read low byte first give 0xFFFE, so the order flips for the units that follow.
      bigEndian_ = !bigEndian_;
      continue;
    }
    *unit = value;
    return true;
  }
}

bool ShortcutLineReader::AtEnd() {
  if (hasPushedBack_) return false;
  char16_t unit = 0;
  if (!NextUnit(&unit)) return true;
  pushedBack_ = unit;
  hasPushedBack_ = true;
  return false;
}

gCStatus ShortcutLineReader::ReadLine(gCString* line, bool* tooLong) {
  line->SetLength(0);
  *tooLong = false;
  char16_t units[kMaxLineUnits];
  int64_t count = 0;
  char16_t unit = 0;
  while (NextUnit(&unit)) {
    if (unit == u'\0') break;
    if (unit == u'\r' || unit == u'\n') {
      // The other of the pair belongs to this line's end.
      char16_t after = 0;
      if (NextUnit(&after)) {
        const bool pair = (unit == u'\r' && after == u'\n') || (unit == u'\n' && after == u'\r');
        if (!pair) {
          pushedBack_ = after;
          hasPushedBack_ = true;
        }
      }
      break;
    }
    // Units beyond the limit are counted but not stored, and reading goes on to the line's end.
    if (count < kMaxLineUnits)
      units[count] = unit;
    else
      *tooLong = true;
    ++count;
  }
  if (status_ != kStatusOk) return status_;
  if (*tooLong) return kStatusOk;
  return line->AssignN(units, count);
}
