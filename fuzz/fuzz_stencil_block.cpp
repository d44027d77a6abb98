// Reads arbitrary bytes as a stencil's record block, for any length the caller may pass: the
// first 8 bytes are the length, the rest the stream. No input may crash, hang or read past the
// block it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "content/stencils/CFrisketWidget.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

void WriteSeed(const char* name, CFrisketWidget& w, uint32_t withImage) {
  gCMemFile file;
  (void)file.WriteUInt32(0xFF003800);
  (void)w.Write(file, withImage);
  const auto length = static_cast<int64_t>(file.GetSize());
  std::vector<uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
  bytes.insert(bytes.end(), file.GetData(), file.GetData() + file.GetSize());
  WriteFuzzSeed(name, bytes);
}

void WriteSeeds() {
  CFrisketWidget w;
  auto* mask = new CImage8();
  if (mask->Create(24, 16) == kStatusOk) {
    uint8_t* p = nullptr;
    if (mask->LockAll(&p) == kStatusOk && p) {
      for (int32_t i = 0; i < 24 * 16; ++i) p[i] = static_cast<uint8_t>(i * 7);
    }
    (void)w.SetStencilImage(*mask);
  } else {
    delete mask;
  }
  (void)w.SetRotation(0.2f, 0, 0);
  w.SetMode(1);
  w.SetName(gCString(u"Seed"));
  WriteSeed("with-image", w, 1);
  WriteSeed("without-image", w, 0);
  w.SetKind(FrisketKind::kRuler);
  WriteSeed("ruler", w, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded =
      (fuzzimage::SetUpCodecs(), WriteSeeds(), fuzzimage::CapAllocations(), true);
  (void)seeded;
  if (size < 8) return 0;
  int64_t length = 0;
  std::memcpy(&length, data, 8);
  gCMemFile in;
  if (size > 8) (void)in.WriteBytes(data + 8, size - 8);
  (void)in.Rewind();
  CFrisketWidget w;
  (void)w.Read(in, length);
  return 0;
}
