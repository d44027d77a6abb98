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
  // A longer line is refused (kStatusNoMemory): no script text may hold it.
  static constexpr size_t kMaxLineUnits = size_t{1} << 24;

  ScriptFileReader() = default;
  ~ScriptFileReader();
  ScriptFileReader(const ScriptFileReader&) = delete;
  ScriptFileReader& operator=(const ScriptFileReader&) = delete;

  // Only a plain file is read: a folder, a pipe or a device is refused (kStatusReadWrite) as a
  // file too large is (kStatusNoMemory) or one beyond the scripts' memory budget; `Refusal`
  // then says why in words.
  gCStatus Open(const gCFPath& path);
  const gCString& Refusal() const { return refusal_; }
  // The text as if read from a file of these units; for scripts made in memory.
  void SetUnits(std::u16string units);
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
  gCString refusal_;
  // What the text holds against the scripts' memory budget.
  uint64_t charged_ = 0;
};
