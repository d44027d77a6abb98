// Reads arbitrary bytes as a string-table file: loading with and without names and replacing,
// every lookup by id, part and name, and the record-by-record search of FindInFile.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

std::vector<uint8_t> MakeSeed() {
  gCMemFile stream;
  (void)WriteStringRecord(&stream, 3000000000u, gCString(u"WindowTitle"), gCString(u"Kolvane"));
  (void)WriteStringRecord(&stream, 1010001, gCString(), gCString(u"a||b|"));
  (void)WriteStringRecord(&stream, 1010001, gCString(), gCString(u"again"));
  (void)WriteStringRecord(&stream, 5, gCString(u"WindowTitle"), gCString());
  return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteFuzzSeed("bsf", MakeSeed());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile file;
  if (size > 0 && file.WriteBytes(data, size) != 0) return 0;
  const uint32_t ids[] = {3000000000u, 1010001, 5, size > 4 ? uint32_t{data[0]} : 0u};
  const gCString names[] = {gCString(u"WindowTitle"), gCString()};
  for (uint32_t keepNames : {0u, 1u}) {
    gCStringTable table(keepNames);
    (void)table.Load(&file, keepNames);
    (void)table.Load(&file, 1 - keepNames);
    gCString out;
    for (uint32_t id : ids) {
      for (uint32_t part = 0; part < 4; ++part) table.GetString(&out, id, part);
      table.GetWholeString(&out, id);
    }
    for (const gCString& name : names) {
      table.GetStringByName(&out, name, 1);
      table.GetWholeStringByName(&out, name);
      gCStringTable::FindInFile(&out, &file, name, 0);
    }
  }
  return 0;
}
