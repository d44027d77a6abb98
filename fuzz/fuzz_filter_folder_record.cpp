// Reads arbitrary bytes as the settings record of the user's filter folders. No input may crash
// or hang, and whatever a record gives (damaged or not) is written back as a whole record that
// reads again without damage and with as many folders: a damaged record loses no folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCFolderRef.h"
#include "plugins/FilterFolderRecord.h"

namespace {

std::vector<uint8_t> FolderSeed(const std::vector<const char16_t*>& paths) {
  std::vector<gCFolderRef> folders;
  for (const char16_t* path : paths) folders.emplace_back(gCString(path));
  std::vector<uint8_t> bytes;
  (void)WriteFolderRecord(folders, &bytes);
  return bytes;
}

void WriteSeeds() {
  WriteFuzzSeed("folders-three",
                FolderSeed({u"/home/a/filters/", u"/opt/b c/", u"/\u00E9t\u00E9/"}));
  WriteFuzzSeed("folders-none", FolderSeed({}));
  std::vector<uint8_t> cut = FolderSeed({u"/one/", u"/two/"});
  cut.resize(cut.size() - 3);
  WriteFuzzSeed("folders-cut", cut);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<gCString> paths;
  const gCStatus read = ReadFolderRecord({data, size}, &paths);
  if (read != kStatusOk && read != kStatusDamaged) std::abort();
  std::vector<gCFolderRef> folders;
  for (const gCString& path : paths) folders.emplace_back(path);
  std::vector<uint8_t> written;
  if (WriteFolderRecord(folders, &written) != kStatusOk) std::abort();
  std::vector<gCString> again;
  if (ReadFolderRecord(written, &again) != kStatusOk) std::abort();
  if (again.size() != paths.size()) std::abort();
  return 0;
}
