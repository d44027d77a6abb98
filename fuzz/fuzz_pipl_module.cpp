// Reads arbitrary bytes as a filter module file, as both builds would, and every property list
// found in it as a filter. No input may crash, hang or read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "plugins/CPSFilter.h"
#include "plugins/ElfPiPL.h"
#include "support/PiPLSection.h"

namespace {

void WriteSeeds() {
  using namespace pipltest;
  const auto two = MakeSection({MakeList(FilterProperties("Blur <Fast>", "Soft")),
                                MakeList(FilterProperties("Blur", "Hard"))});
  for (bool wide : {true, false}) {
    ElfLayout layout;
    layout.wide = wide;
    layout.machine = wide ? 62 : 3;
    WriteFuzzSeed(wide ? "module-64" : "module-32", MakeElf(two, layout));
  }
  auto props = FilterProperties("Cut", "Short");
  props.push_back({Code("fici"), std::vector<uint8_t>(28, 1)});
  props[5].data.pop_back();  // the entry point without its NUL
  WriteFuzzSeed("module-no-nul", MakeElf(MakeSection({MakeList(props, 0x7FFFFFFF)})));
}

void ReadAsFilters(std::span<const uint8_t> section) {
  for (std::span<const uint8_t> list : SplitPiPLSection(section)) {
    CPSFilter filter;
    (void)filter.CheckPiPL(list);
    for (uint32_t key : {kPiPLCategory, kPiPLName, kPiPLEntry64})
      (void)CPSFilter::ReadPiPLString(list, key);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemBlock block;
  if (size > 0 && !block.SetSize(size, 0)) return 0;
  if (size > 0) std::memcpy(block.GetData(), data, size);
  for (ElfTarget target : {ElfTarget::kX86_64, ElfTarget::kI386}) {
    gCMemFile stream(&block);
    CMemBlock section;
    if (ReadPiPLSection(&stream, target, &section) == kStatusOk)
      ReadAsFilters({section.GetData(), static_cast<size_t>(section.GetSize())});
  }
  // The bytes as a section of their own.
  ReadAsFilters({data, size});
  return 0;
}
