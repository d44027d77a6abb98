// Feeds arbitrary bytes to the update client as an update list, 8-bit or UTF-16 by its mark.
// No input may crash, hang or read past the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "net/CKVUTransferManager.h"
#include "support/UpdateAnswerWriter.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives.

namespace {

void Seed(const std::string& name, const std::string& bytes) {
  WriteFuzzSeed(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void WriteSeeds() {
  using updatewire::Form;
  using updatewire::UpdateList;
  const std::vector<std::u16string> lines = {
      u"*4.0", u"+Faster brushes", u"Resources|07123%brushes.dat", u"|02005%KOLVANEUPDATER.EXE"};
  Seed("list-8bit", UpdateList(lines, Form::kBytes));
  Seed("list-utf16le", UpdateList(lines, Form::kUtf16LE));
  Seed("list-utf16be", UpdateList(lines, Form::kUtf16BE));
  Seed("list-crlf", "*4.4\r\n\r\n  +spaced  \r\nA|7%f\r\n%f%g\r\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKVUTransferManager manager;
  // One installed file, so the installed check has something to compare.
  auto* installed = new CFileData();
  if (installed == nullptr) return 0;
  installed->id = 7;
  installed->revision = 123;
  if (manager.InstalledFiles().Add(installed) != kStatusOk) {
    delete installed;
    return 0;
  }
  gCMemFile body;
  if (size > 0 && body.WriteBytes(data, size) != kStatusOk) return 0;
  (void)manager.ReadUpdateList(body);
  return 0;
}
