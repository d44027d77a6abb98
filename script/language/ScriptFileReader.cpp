#include "script/language/ScriptFileReader.h"

#include <bit>

#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"

gCStatus ScriptFileReader::Open(const gCFPath& path) {
  gCFile file;
  gCStatus status = file.OpenExisting(&path, FileAccessMode::kRead);
  if (status != kStatusOk) return status;
  const int64_t length = file.GetLength();
  if (length < 0) return kStatusReadWrite;
  if (static_cast<uint64_t>(length) > kMaxBytes) return kStatusNoMemory;
  std::u16string units(static_cast<size_t>(length) / 2, u'\0');
  if (!units.empty()) {
    status = file.ReadBytes(units.data(), 2 * static_cast<uint64_t>(units.size()));
    if (status != kStatusOk) return status;
  }
  // The file's units are little-endian, as the host's.
  static_assert(std::endian::native == std::endian::little);
  file.GetPathString(&path_);
  units_ = std::move(units);
  at_ = 0;
  return kStatusOk;
}

gCStatus ScriptFileReader::ReadLine(gCString* line) {
  size_t at = at_;
  if (at < units_.size() && (units_[at] == u'\n' || units_[at] == u'\uFEFF')) ++at;
  if (at >= units_.size()) return kStatusReadWrite;
  size_t end = at;
  while (end < units_.size() && units_[end] != u'\r') ++end;
  if (line->AssignN(units_.data() + at, static_cast<int64_t>(end - at)) != 0)
    return kStatusNoMemory;
  at_ = end < units_.size() ? end + 1 : end;
  return kStatusOk;
}

gCStatus ScriptFileReader::Seek(uint64_t position) {
  if (position > Length()) return kStatusReadWrite;
  at_ = static_cast<size_t>(position / 2);
  return kStatusOk;
}
