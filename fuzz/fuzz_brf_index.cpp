// Reads arbitrary bytes as a resource file the ways the program does: the index, the block
// loaders by id and by name from every indexed offset and from unaligned starts, and text lists
// in the file's layout. No input may crash, hang or allocate beyond what the bytes can hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCMessageBox.h"
#include "framework/core/gCResourceObject.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceBlock.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/ResourceWriter.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

constexpr int32_t kMaxEntries = 64;

std::vector<uint8_t> MakeSeed(uint32_t version) {
  gCMemFile stream;
  (void)WriteResourceVersion(&stream, version);
  TextListItem items[2];
  items[0].text = u"first";
  items[0].value = 1;
  items[0].stringId = 3000000000u;
  items[1].text = u"";
  items[1].value = 2;
  items[1].part = 1;
  gCMemFile list;
  (void)WriteTextListPayload(&list, version, 0, items, 2);
  (void)WriteResourceBlock(&stream, kResourceTextList, 7, gCString(u"menu"), list.GetData(),
                           static_cast<uint64_t>(list.GetSize()));
  const unsigned char bytes[] = {1, 2, 3, 13, 10};
  (void)WriteResourceBlock(&stream, kResourceImage, 7, gCString(u""), bytes, sizeof bytes);
  return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (uint32_t version = 1; version <= 3; ++version) {
    WriteFuzzSeed("brf-v" + std::to_string(version), MakeSeed(version));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCMemFile file;
  if (size > 0 && file.WriteBytes(data, size) != 0) return 0;
  ResourceIndex index;
  (void)LoadResourceIndex(&index, &file);
  const ResourceSource source{&file, &index};
  for (int32_t i = 0; i < index.Count() && i < kMaxEntries; ++i) {
    const ResourceIndexEntry* entry = index.GetEntry(i);
    CTextList list;
    (void)list.LoadById(entry->id, &file, &index, nullptr);
    CTextList named;
    (void)named.LoadByName(entry->name, &file, &index, nullptr);
    gCResourceObject object;
    (void)LocateResourceById(&object, kResourceImage, entry->id, source);
  }
  // Unindexed scans from starts that need not be block boundaries.
  for (uint64_t start : {uint64_t{0}, uint64_t{size / 2}, uint64_t{size}}) {
    gCResourceObject object;
    (void)file.Seek(start);
    (void)LoadResourceBlockById(&object, kResourceTextList, 7, &file);
    (void)file.Seek(start);
    (void)LoadResourceBlockByName(&object, kResourceImage, gCString(u"menu"), &file);
  }
  HeadlessMessageBoxes().Clear();
  return 0;
}
