// Reads arbitrary bytes as the skip list of filters. No input may crash or hang, and every key
// kept must be one a filter could be looked up by.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSeeds.h"
#include "plugins/FilterSkipList.h"

namespace {

void WriteSeeds() {
  const std::string text = "// header\r\nwindows | Artistic | Dry Brush\nWINDOWS|a|b|c\nMAC|x|y\n";
  WriteFuzzSeed("skip-8bit", {text.begin(), text.end()});
  std::vector<uint8_t> utf16{0xFF, 0xFE};
  for (char c : text) utf16.insert(utf16.end(), {static_cast<uint8_t>(c), 0});
  WriteFuzzSeed("skip-utf16le", utf16);
  std::vector<uint8_t> be{0xFE, 0xFF};
  for (char c : text) be.insert(be.end(), {0, static_cast<uint8_t>(c)});
  WriteFuzzSeed("skip-utf16be", be);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gCDictionary<gCString> list;
  ResetFilterSkipList(&list);
  if (ParseFilterSkipList({data, size}, &list) != kStatusOk) return 0;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const gCString& key = list[i];
    if (key.IsEmpty() || list.Find(key) != i) std::abort();
    if (i > 0 && list[i - 1].Compare(key) >= 0) std::abort();
  }
  return 0;
}
