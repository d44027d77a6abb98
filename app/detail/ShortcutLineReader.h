#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCStream;

// The lines of a shortcut file: UTF-16, little-endian until a swapped byte-order mark says
// otherwise (a mark anywhere is dropped), ended by CR, LF, CR LF, LF CR or NUL. Reads ahead of
// the lines it hands out, so the stream's position is past them.
class ShortcutLineReader {
 public:
  // Longer lines are read to their end and handed out empty with `tooLong` set, so a damaged
  // file cannot make the reader hold it whole.
  static constexpr int64_t kMaxLineUnits = 4096;

  explicit ShortcutLineReader(gCStream* stream) : stream_(stream) {}

  // True once every unit has been handed out (an odd last byte counts as none).
  bool AtEnd();
  // The next line without its end; kStatusOk, or the stream's read failure.
  gCStatus ReadLine(gCString* line, bool* tooLong);

 private:
  // False at the end or on a failure (kept in status_).
  bool NextUnit(char16_t* unit);
  bool Fill();

  gCStream* stream_;
  gCStatus status_ = kStatusOk;
  bool bigEndian_ = false;
  bool ended_ = false;
  bool hasPushedBack_ = false;
  char16_t pushedBack_ = 0;
  uint8_t bytes_[4096] = {};
  uint64_t size_ = 0;
  uint64_t next_ = 0;
};
