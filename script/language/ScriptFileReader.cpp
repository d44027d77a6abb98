/*
 * Loads a whole script file into memory as UTF-16 units and serves it line by line, with byte
 * positions like a file's. Open checks kind, size and memory budget before it reads, then hands
 * the text to SetUnits, which also rewinds and charges the budget. ReadLine and Seek share the
 * unit index `at_`, so a position taken with Tell can be sought again later.
 */
#include "script/language/ScriptFileReader.h"

#include <bit>

#include "framework/core/FileSystem.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "script/language/ScriptMemory.h"

ScriptFileReader::~ScriptFileReader() { ScriptMemory::Recharge(charged_, 0); }

void ScriptFileReader::SetUnits(std::u16string units) {
  units_ = std::move(units);
  at_ = 0;
  // The capacity is charged, not the length, because that is the memory the string really holds.
  ScriptMemory::Recharge(charged_, ScriptTextBytes(static_cast<int64_t>(units_.capacity())));
}

gCStatus ScriptFileReader::Open(const gCFPath& path) {
  refusal_.Free();
  gCString full;
  path.GetFullPath(&full);
  uint64_t size = 0;
  // Reading a pipe waits for a writer and a device may never end: neither is a script.
  const char16_t* why = nullptr;
  gCStatus refused = kStatusReadWrite;
  switch (GetEntryKind(full, &size)) {
    case EntryKind::kMissing:
      why = u"it does not exist.";
      refused = kStatusFileNotFound;
      break;
    case EntryKind::kFolder:
      why = u"it is a folder.";
      break;
    case EntryKind::kPipe:
      why = u"it is a pipe, not a file.";
      break;
    case EntryKind::kDevice:
      why = u"it is a device, not a file.";
      break;
    case EntryKind::kSocket:
      why = u"it is a socket, not a file.";
      break;
    case EntryKind::kFile:
      if (size > kMaxBytes) {
        why = u"it is larger than the 64 MB a script file may be.";
        refused = kStatusNoMemory;
      }
      break;
  }
  if (why) {
    refusal_ = gCString(why);
    return refused;
  }
  // Tested before the buffer is made, so a text beyond the budget is never allocated.
  if (!ScriptMemory::Fits(size)) {
    refusal_ = gCString(u"its text would pass the scripts' memory budget.");
    return kStatusNoMemory;
  }
  gCFile file;
  gCStatus status = file.OpenExisting(&path, FileAccessMode::kRead);
  // The size was taken before the file was opened; if it has changed since, the limits were tested
  // on the wrong number and the read is given up.
  if (status == kStatusOk && file.GetLength() != static_cast<int64_t>(size))
    status = kStatusReadWrite;
  std::u16string units;
  if (status == kStatusOk) {
    // An odd last byte is dropped: 7 bytes give 3 units.
    units.assign(static_cast<size_t>(size) / 2, u'\0');
    if (!units.empty())
      status = file.ReadBytes(units.data(), 2 * static_cast<uint64_t>(units.size()));
  }
  if (status != kStatusOk) {
    refusal_ = gCString(u"it cannot be read.");
    return status;
  }
  // The file's units are little-endian, as the host's.
  static_assert(std::endian::native == std::endian::little);
  // Members change only from here on, so a failed Open keeps the earlier text, position and path;
  // only the refusal is replaced.
  file.GetPathString(&path_);
  SetUnits(std::move(units));
  return kStatusOk;
}

gCStatus ScriptFileReader::ReadLine(gCString* line) {
  size_t at = at_;
  // Lines end at the carriage return, so the line feed of a pair is met here, at the start of the
  // next line. A file ending in both therefore yields no extra empty line.
  if (at < units_.size() && (units_[at] == u'\n' || units_[at] == u'\uFEFF')) ++at;
  if (at >= units_.size()) return kStatusReadWrite;
  size_t end = at;
  while (end < units_.size() && units_[end] != u'\r') ++end;
  if (end - at > kMaxLineUnits) return kStatusNoMemory;
  if (line->AssignN(units_.data() + at, static_cast<int64_t>(end - at)) != 0)
    return kStatusNoMemory;
  // `at_` moves only on success; a refused line leaves the position where it was.
  at_ = end < units_.size() ? end + 1 : end;
  return kStatusOk;
}

gCStatus ScriptFileReader::Seek(uint64_t position) {
  if (position > Length()) return kStatusReadWrite;
  // Positions are bytes and the index counts units, so an odd position rounds down: 7 gives unit
  // 3.
  at_ = static_cast<size_t>(position / 2);
  return kStatusOk;
}
