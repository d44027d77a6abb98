// Reads arbitrary bytes as a swatch file and as a painting's swatch block. No input may crash,
// hang or allocate beyond its size; what is read writes again and reads back to the same
// colours and names.
#include <cstddef>
#include <cstdint>

#include "FuzzLibrarySupport.h"
#include "FuzzSeeds.h"
#include "ui/data/CKV3SwatchManager.h"

namespace {

void WriteSeeds(CKV3SwatchManager& manager) {
  for (uint32_t i = 0; i < 5; ++i)
    (void)manager.AddSwatchInfo(0, 0x102030u * i, i == 2 ? gCString() : gCString(u"Swatch"), 0,
                                nullptr);
  gCMemFile file;
  (void)manager.WriteSwatches(0, &file, nullptr);
  WriteFuzzSeed("swatch-file",
                std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize()));
  gCMemFile block;
  (void)manager.WriteSwatchBlock(0, &block, nullptr);
  WriteFuzzSeed("swatch-block",
                std::vector<uint8_t>(block.GetData(), block.GetData() + block.GetSize()));
  (void)manager.RemoveSwatchInfo(0, 0, 0);
}

bool SameSwatches(const SwatchList& a, const SwatchList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // An empty name is written as "%%".
    const gCString& name = a[i]->name.IsEmpty() ? gCString(u"%%") : a[i]->name;
    if (a[i]->colour != b[i]->colour || !(name == b[i]->name)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseFuzzLibraryProgram();
  static CKV3SwatchManager manager;
  static const bool seeded = (WriteSeeds(manager), true);
  (void)seeded;
  CMemBlock bytes;
  if (bytes.SetSize(size, 0) == 0 && size > 0) return 0;
  for (size_t i = 0; i < size; ++i) bytes.GetData()[i] = data[i];
  for (int asFile = 0; asFile < 2; ++asFile) {
    gCMemFile stream(&bytes);
    SwatchList read;
    const gCStatus status = asFile ? manager.ParseSwatches(0, &stream, 1, &read)
                                   : manager.ReadSwatchBlock(1, &stream, &read);
    if (read.size() > size / 4) __builtin_trap();
    if (status != kStatusOk || read.empty()) continue;
    gCMemFile again;
    if (manager.WriteSwatchBlock(0, &again, &read) != kStatusOk) continue;
    if (again.Seek(12) != kStatusOk) __builtin_trap();
    SwatchList reread;
    if (manager.ReadSwatchBlock(0, &again, &reread) != kStatusOk) __builtin_trap();
    if (!SameSwatches(read, reread)) __builtin_trap();
  }
  return 0;
}
