// Reads arbitrary bytes as a toolbox file: the header test, then every toolbox block in turn.
// No input may crash, hang or allocate beyond what the bytes hold, and the header test always
// leaves the file rewound.
#include <cstddef>
#include <cstdint>

#include "ToolboxFuzzSupport.h"

namespace {

void WriteSeeds(fuzztoolbox::Stand& stand) {
  fuzztoolbox::FillForSeeds(*stand.toolbox, stand.host);
  gCMemFile file;
  (void)stand.toolbox->WriteToolboxFile(&file);
  WriteFuzzSeed("file", fuzztoolbox::BytesOf(file));
  (void)stand.toolbox->Clear();
  stand.host.swatches.clear();
  gCMemFile empty;
  (void)stand.toolbox->WriteToolboxFile(&empty);
  WriteFuzzSeed("empty", fuzztoolbox::BytesOf(empty));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztoolbox::Stand& stand = fuzztoolbox::GetStand();
  static const bool seeded = (WriteSeeds(stand), fuzzimage::CapAllocations(), true);
  (void)seeded;
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  const bool isToolbox = CKV4Toolbox::IsToolboxFile(&in);
  if (in.Tell() != 0) __builtin_trap();
  if (isToolbox) (void)stand.toolbox->ReadToolboxFile(&in);
  for (int32_t i = stand.toolbox->PinnedSwatches().Count() - 1; i >= 0; --i)
    (void)stand.toolbox->Unpin(stand.toolbox->PinnedSwatches()[i]);
  return 0;
}
