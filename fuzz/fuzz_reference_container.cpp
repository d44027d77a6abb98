// Reads arbitrary bytes as a reference pane's container in a painting file: the first 8 bytes
// are the container size the painting's reader would pass, the rest the stream from the
// payload on. No input may crash, hang or read past what it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "ui/floating/references/ReferenceRecords.h"

namespace {

struct FuzzPane {
  refrec::StoredPlacement stored;
  CImage* picture = nullptr;
  ~FuzzPane() { delete picture; }
};

gCStatus ReadFuzzRecord(void* context, gCStream* stream, uint32_t tag, uint64_t* size) {
  auto* pane = static_cast<FuzzPane*>(context);
  CImage* before = pane->picture;
  const gCStatus s = refrec::ReadPlacementRecord(stream, tag, size, &pane->stored, &pane->picture);
  if (pane->picture != before) delete before;
  return s;
}

gCStatus WriteFuzzPicture(void* context, gCStream* stream) {
  return refrec::WritePictureRecord(stream, static_cast<CImage*>(context));
}

void WriteSeed(const char* name, CImage* picture) {
  refrec::PlacementRecord placement;
  placement.id = 4;
  placement.rotation = 0.05f;
  placement.display = {48, 32};
  placement.location = {0.4f, 0.3f};
  placement.zoom = 2.0f;
  placement.pan = {3.0f, 1.5f};
  gCMemFile file;
  (void)refrec::WriteContainer(&file, refrec::kPictureContainer, placement,
                               picture != nullptr ? WriteFuzzPicture : nullptr, picture);
  // The payload's size first, then the payload as the reader is handed it.
  const auto payload = static_cast<uint64_t>(file.GetSize()) - 12;
  std::vector<uint8_t> bytes(8);
  for (int i = 0; i < 8; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(payload >> (8 * i));
  bytes.insert(bytes.end(), file.GetData() + 12, file.GetData() + file.GetSize());
  WriteFuzzSeed(name, bytes);
}

void WriteSeeds() {
  CImage picture(24, 16);
  {
    CImNav nav(&picture);
    for (int32_t y = 0; y < 16 && nav.IsLocked(); ++y)
      for (int32_t x = 0; x < 24; ++x)
        nav.Row(y)[x] =
            0xFF000000u | static_cast<uint32_t>(x * 10) << 16 | static_cast<uint32_t>(y * 15);
  }
  WriteSeed("picture", &picture);
  WriteSeed("placement-only", nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded =
      (fuzzimage::SetUpCodecs(), WriteSeeds(), fuzzimage::CapAllocations(), true);
  (void)seeded;
  if (size < 8) return 0;
  uint64_t length = 0;
  std::memcpy(&length, data, 8);
  gCMemFile in;
  if (size > 8) (void)in.WriteBytes(data + 8, size - 8);
  (void)in.Rewind();
  FuzzPane pane;
  (void)refrec::ReadContainer(&in, length, ReadFuzzRecord, &pane);
  return 0;
}
