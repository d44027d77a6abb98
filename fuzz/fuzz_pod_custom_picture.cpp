// The colour pod pop-up's custom picture from arbitrary bytes: the file read as the pop-up reads
// it, scaled to the inner ring's size and laid over white onto a ring image. No input may crash,
// hang or allocate beyond the cap, and the ring's shape (its alpha) never changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCString.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"
#include "ui/pods/PodCustomPicture.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

// The packed inner ring's width.
constexpr int32_t kRing = 206;

std::vector<uint8_t> Saved(CImageBase& image, const char16_t* type) {
  gCMemFile stream;
  if (SaveImageAs(&stream, &image, gCString(type), DefaultImageSaveParams) != 0) return {};
  const uint8_t* data = stream.GetData();
  return std::vector<uint8_t>(data, data + stream.GetSize());
}

void WriteSeeds() {
  // Quarters of colour with a half-transparent and a clear corner, in the formats users pick.
  CImage picture(24, 16);
  uint8_t* p = nullptr;
  (void)picture.LockAll(&p);
  auto* px = reinterpret_cast<uint32_t*>(p);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 24; ++x)
      px[y * 24 + x] =
          x < 12 ? (y < 8 ? 0xFFD04030u : 0x80E0C020u) : (y < 8 ? 0x00000000u : 0xFF3050C0u);
  (void)picture.UnlockAll();
  WriteFuzzSeed("png", Saved(picture, u"PNG"));
  WriteFuzzSeed("bmp", Saved(picture, u"BMP"));
  WriteFuzzSeed("jpeg", Saved(picture, u"JPEG"));
}

// The ring's shape: a quarter band, as the packed picture holds it.
void MakeRing(CImage& ring) {
  uint8_t* p = nullptr;
  (void)ring.LockAll(&p);
  auto* px = reinterpret_cast<uint32_t*>(p);
  for (int32_t y = 0; y < kRing; ++y)
    for (int32_t x = 0; x < kRing; ++x) {
      const int32_t dx = kRing - x - 1, dy = kRing - y - 1;
      const int32_t r2 = dx * dx + dy * dy;
      px[y * kRing + x] = r2 >= 94 * 94 && r2 <= 204 * 204 ? 0xFF808080u : 0u;
    }
  (void)ring.UnlockAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready =
      (fuzzimage::SetUpCodecs(), WriteSeeds(), fuzzimage::CapAllocations(), true);
  (void)ready;
  gCMemFile file;
  if (size > 0 && file.WriteBytes(data, size) != kStatusOk) return 0;
  (void)file.Rewind();
  CImage picture;
  if (LoadImageFromStream(&file, &picture) != kStatusOk) return 0;
  static CImage ring(kRing, kRing);
  static const bool shaped = (MakeRing(ring), true);
  (void)shaped;
  CImage scaled(kRing, kRing);
  if (!scaled.IsAllocated() || ScaleImageBilinear(&scaled, &picture) != 0) return 0;
  if (PaintPictureOverWhite(&ring, &scaled) != kStatusOk) return 0;
  // The shape stays: only colour bits were written.
  uint8_t* p = nullptr;
  if (ring.LockAll(&p) != kStatusOk) return 0;
  const auto* px = reinterpret_cast<const uint32_t*>(p);
  for (int32_t y = 0; y < kRing; ++y)
    for (int32_t x = 0; x < kRing; ++x) {
      const int32_t dx = kRing - x - 1, dy = kRing - y - 1;
      const bool in = dx * dx + dy * dy >= 94 * 94 && dx * dx + dy * dy <= 204 * 204;
      if ((px[y * kRing + x] >> 24) != (in ? 0xFFu : 0u)) std::abort();
    }
  (void)ring.UnlockAll();
  return 0;
}
