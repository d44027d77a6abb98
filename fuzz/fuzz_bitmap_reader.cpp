// Reads arbitrary bytes as a clipboard bitmap, with and without a file header. No input may
// crash, read outside the block, hang or allocate beyond what the bytes can describe.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/shell/ClipboardImage.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 40-byte header, a colour table and pixel bytes, padded past the reader's smallest block.
std::vector<uint8_t> MakeDib(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                             uint32_t colours, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> dib(40 + colours * 4, 0);
  Put32(dib, 0, 40);
  Put32(dib, 4, static_cast<uint32_t>(width));
  Put32(dib, 8, static_cast<uint32_t>(height));
  dib[12] = 1;
  dib[14] = static_cast<uint8_t>(bits);
  Put32(dib, 16, compression);
  Put32(dib, 32, colours);
  for (uint32_t i = 0; i < colours; ++i) Put32(dib, 40 + 4 * i, 0x00102030u * (i + 1));
  dib.insert(dib.end(), pixels.begin(), pixels.end());
  dib.resize(dib.size() < 160 ? 160 : dib.size(), 0);
  return dib;
}

void WriteSeeds() {
  CImage image(5, 3);
  {
    CImNav nav(&image);
    for (int32_t y = 0; y < 3; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(nav.RowBytes(y));
      for (int32_t x = 0; x < 5; ++x) row[x] = 0x80000000u | static_cast<uint32_t>(x * 40 + y);
    }
  }
  std::vector<uint8_t> file;
  if (WriteClipboardBitmap(&image, file) == 0) {
    WriteFuzzSeed("v5-file", file);
    WriteFuzzSeed("v5-packed", std::vector<uint8_t>(file.begin() + 14, file.end()));
  }
  // PNG data inside a bitmap, where the reader looks for it.
  gCMemFile png;
  if (SaveImageAs(&png, &image, gCString(u"PNG"), DefaultImageSaveParams) == 0) {
    std::vector<uint8_t> embedded(136, 0);
    Put32(embedded, 0, 124);
    Put32(embedded, 4, 5);
    Put32(embedded, 8, 3);
    embedded[12] = 1;
    Put32(embedded, 16, 5);
    Put32(embedded, 20, static_cast<uint32_t>(png.GetSize()));
    embedded.insert(embedded.end(), png.GetData(), png.GetData() + png.GetSize());
    WriteFuzzSeed("v5-png", embedded);
  }
  WriteFuzzSeed("rgb24", MakeDib(3, -2, 24, 0, 0, std::vector<uint8_t>(24, 0x5A)));
  WriteFuzzSeed("pal8", MakeDib(4, 2, 8, 0, 4, {0, 1, 2, 3, 3, 2, 1, 0}));
  WriteFuzzSeed("rle8", MakeDib(6, 2, 8, 1, 3, {3, 1, 0, 3, 2, 0, 1, 0, 0, 0, 2, 2, 1, 1, 0, 1}));
  WriteFuzzSeed("rle4", MakeDib(5, 1, 4, 2, 2, {5, 0x10, 0, 1}));
  WriteFuzzSeed("rgb16", MakeDib(2, 2, 16, 0, 0, {0x1F, 0, 0xE0, 0x03, 0, 0x7C, 0xFF, 0x7F}));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzimage::SetUpCodecs();
  WriteSeeds();
  // Embedded pictures may ask for any size; a refused one is status 5, not the fuzzer's limit.
  fuzzimage::CapAllocations();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so the sanitizer sees any read past the block.
  std::vector<uint8_t> block(data, data + size);
  CImage image;
  (void)ReadClipboardBitmap(block.data(), block.size(), &image);
  return 0;
}
