// Reads arbitrary bytes as the payload of a painting's toolbox block. No input may crash, hang
// or allocate beyond what the bytes hold; what was read keeps the pinned objects' invariant
// and writes again.
#include <cstddef>
#include <cstdint>

#include "ToolboxFuzzSupport.h"

namespace {

void WriteSeeds(fuzztoolbox::Stand& stand) {
  fuzztoolbox::FillForSeeds(*stand.toolbox, stand.host);
  gCMemFile block;
  (void)stand.toolbox->WriteObjects(&block, 0);
  std::vector<uint8_t> bytes = fuzztoolbox::BytesOf(block);
  WriteFuzzSeed("painting", std::vector<uint8_t>(bytes.begin() + 12, bytes.end()));
  gCMemFile file;
  (void)stand.toolbox->WriteObjects(&file, 1);
  bytes = fuzztoolbox::BytesOf(file);
  WriteFuzzSeed("file-form", std::vector<uint8_t>(bytes.begin() + 12, bytes.end()));
  (void)stand.toolbox->Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzztoolbox::Stand& stand = fuzztoolbox::GetStand();
  static const bool seeded = (WriteSeeds(stand), fuzzimage::CapAllocations(), true);
  (void)seeded;
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  CKV4Toolbox& toolbox = *stand.toolbox;
  (void)toolbox.ReadObjects(&in);
  const gCArray<CKV4ToolboxObject*>& pinned = toolbox.PinnedObjects();
  for (int32_t i = 0; i < pinned.Count(); ++i)
    if (pinned[i] == nullptr || pinned[i]->GetWorkbenchPosition() != i) __builtin_trap();
  if (static_cast<uint32_t>(pinned.Count()) > toolbox.GetObjectCount()) __builtin_trap();
  gCMemFile out;
  (void)toolbox.WriteObjects(&out, 0);
  // Swatch pins gather across inputs; the list goes between runs.
  for (int32_t i = toolbox.PinnedSwatches().Count() - 1; i >= 0; --i)
    (void)toolbox.Unpin(toolbox.PinnedSwatches()[i]);
  return 0;
}
