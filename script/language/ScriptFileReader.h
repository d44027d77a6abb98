#pragma once
#include <cstdint>
#include <string>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCFPath;

// A script file's UTF-16 lines, read from memory. The whole file is read once when opened:
// loops and calls seek back on every pass, and a seek within a buffer costs no system call,
// so a loop's line is found again by index rather than by reading the disk.
class ScriptFileReader {
 public:
  // Larger files are refused (kStatusNoMemory) rather than held whole.
  static constexpr uint64_t kMaxBytes = uint64_t{64} << 20;

  gCStatus Open(const gCFPath& path);
  // The text as if read from a file of these units; for scripts made in memory.
  void SetUnits(std::u16string units) { units_ = std::move(units), at_ = 0; }
  // Up to the next carriage return, a line feed or byte-order mark at the start skipped;
  // kStatusReadWrite when no unit is left.
  gCStatus ReadLine(gCString* line);
  // Byte positions, as a file's; kStatusReadWrite past the end.
  gCStatus Seek(uint64_t position);
  int64_t Tell() const { return static_cast<int64_t>(2 * at_); }
  uint64_t Length() const { return 2 * static_cast<uint64_t>(units_.size()); }
  const gCString& Path() const { return path_; }

 private:
  std::u16string units_;
  size_t at_ = 0;
  gCString path_;
};
