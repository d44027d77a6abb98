// Reads arbitrary bytes as the licence text's file. No input may crash or hang, and every line
// kept has at least two characters with no blank, tab or line end at either end.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzSeeds.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "ui/panes/CEULAPrompt.h"

namespace {

// Puts the byte order mark first, then two bytes for each code unit: 'L' (0x004C) becomes 4C 00 in
// little-endian and 00 4C in big-endian.
std::vector<uint8_t> Utf16(const std::u16string& text, bool bigEndian) {
  std::vector<uint8_t> bytes =
      bigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
  for (char16_t c : text) {
    const auto lo = static_cast<uint8_t>(c & 0xFF), hi = static_cast<uint8_t>(c >> 8);
    bytes.insert(bytes.end(), bigEndian ? std::initializer_list<uint8_t>{hi, lo}
                                        : std::initializer_list<uint8_t>{lo, hi});
  }
  return bytes;
}

void WriteSeeds() {
  // The one-letter lines x and y are too short to be kept, and y also ends the text without a line
  // break.
  const std::u16string text =
      u"\t Licence \r\n\r\nx\r\n  The first paragraph.\t\r\n\t\r\nThe second one\ny";
  WriteFuzzSeed("licence-le", Utf16(text, false));
  WriteFuzzSeed("licence-be", Utf16(text, true));
  // With no text, this seed is just the two-byte mark.
  WriteFuzzSeed("licence-empty", Utf16(u"", false));
}

std::string gPath;

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkstemp overwrites the six X's in place, so the pattern must
  // be a writable string.
  std::string pattern = std::string(tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/kv-eula-XXXXXX";
  const int fd = mkstemp(pattern.data());
  if (fd < 0) std::abort();
  close(fd);
  gPath = pattern;
  // atexit takes a plain function, so the lambda captures nothing and reads the global. gPath was
  // built before this registration, so it is destroyed only after the handler has run.
  std::atexit([] { (void)unlink(gPath.c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Mode "wb" empties the file, so a short input leaves no tail of a longer earlier one.
  if (FILE* f = std::fopen(gPath.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }
  gCString text;
  if (text.AssignUtf8(gPath.c_str()) != 0) return 0;
  const gCFRef path(text);
  gCFile file;
  if (file.OpenExisting(&path, FileAccessMode::kRead) != 0) std::abort();
  gCArray<gCString> lines;
  (void)CEULAPrompt::ReadLicenceLines(&file, &lines);
  (void)file.Close();  // read only
  for (const gCString& line : lines) {
    const int64_t n = line.GetLength();
    // The length test comes first, which keeps both index reads inside the line.
    if (n < 2 || IsBlank(line.Text()[0]) || IsBlank(line.Text()[n - 1])) std::abort();
  }
  return 0;
}
