// Any bytes as a sticker sheet: the full reader, the summary reader and the two stream tests,
// then every sticker read is drawn lit, shadowed and compressed. No input may crash, hang or
// read past its bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/PlacedSticker.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"

namespace {

// The header text the readers look for, as the program's string table holds it.
void InstallHeaderText() {
  // Static, like the set below, because the set keeps a pointer to this table and the header text
  // is looked up long after this function has returned.
  static gCStringTable strings;
  gCMemFile file;
  (void)WriteStringRecord(&file, 279, gCString(), gCString(u"Kolvane Sticker Sheet"));
  (void)strings.Load(&file, 1);
  static AppResourceSet set;
  set.strings = &strings;
  SetAppResources(&set);
}

// Calls value(x, y) for each pixel of a new image, which the caller then owns. The return type of
// value must match the pixel size of Image: uint32_t for CImage, uint8_t for CImage8. If the image
// cannot be locked it is returned unpainted.
template <typename Image, typename F>
Image* Painted(int32_t w, int32_t h, F value) {
  auto* image = new Image(w, h);
  CImNavBase nav(image, nullptr);
  for (int32_t y = 0; y < h && nav.IsLocked(); ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Chosen at compile time from the return type of value. With four bytes, pixel 3 fills bytes
      // 12 to 15 of its row; otherwise it is byte 3.
      if constexpr (sizeof(value(0, 0)) == 4)
        reinterpret_cast<uint32_t*>(nav.RowBytes(y))[x] = value(x, y);
      else
        nav.RowBytes(y)[x] = value(x, y);
    }
  return image;
}

void Seed(const char* name, CStickerSheet& sheet, bool withHeader) {
  gCMemFile file;
  (void)sheet.Write(&file, withHeader);
  WriteFuzzSeed(name, std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize()));
}

void WriteSeeds() {
  CStickerSheet sheet;
  auto disc = [](int32_t x, int32_t y) -> uint32_t {
    // Pixel (11, 6) gives 25 and is painted, while (0, 6) gives 36 and stays 0.
    return (x - 6) * (x - 6) + (y - 6) * (y - 6) < 30 ? 0xFFC04020u : 0u;
  };
  (void)sheet.SetStickerImage(0, 4, Painted<CImage>(12, 12, disc));
  (void)sheet.SetStickerImage(0, 5, Painted<CImage8>(12, 12, [](int32_t x, int32_t) -> uint8_t {
                                // Column 11, the last, gives 220, so the ramp fits a byte without
                                // wrapping.
                                return static_cast<uint8_t>(x * 20);
                              }));
  (void)sheet.SetStickerImage(
      0, 6, Painted<CImage8>(12, 12, [](int32_t, int32_t) -> uint8_t { return 255; }));
  (void)sheet.SetStickerImage(
      0, 7, Painted<CImage8>(12, 12, [](int32_t, int32_t) -> uint8_t { return 255; }));
  (void)sheet.SetStickerImage(2, 0, Painted<CImage>(8, 6, disc));
  sheet.GetSticker(0)->SetSheetPosition({0.25f, 0.5f});
  // Three columns of 12 make the width of 36 below. Place 1 gets no image, which leaves a gap
  // between stickers 0 and 2.
  sheet.SetGrid({3, 1});
  sheet.SetSheetSize({36, 12});
  sheet.SetStickerSize({12, 12});
  const gCString name(u"Seed");
  sheet.SetName(&name);
  Seed("with-header", sheet, true);
  Seed("without-header", sheet, false);
  // A grid with no size: the reader works the size and the places out.
  CStickerSheet grid;
  (void)grid.SetStickerImage(1, 4, Painted<CImage>(6, 4, disc));
  grid.SetGrid({2, 2});
  Seed("grid-only", grid, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The header text must be installed before the seeds are written, and the allocation cap comes
  // last so that it does not bind the seeds.
  static const bool seeded = (fuzzimage::SetUpCodecs(), InstallHeaderText(), WriteSeeds(),
                              fuzzimage::CapAllocations(), true);
  (void)seeded;
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  CStickerSheet sheet;
  (void)sheet.Read(&in);
  (void)in.Rewind();
  StickerSheetSummary summary;
  (void)CStickerSheet::ReadSummary(&in, &summary);
  // The summary's image is left to the caller, and is deleted whatever status the read returned.
  delete summary.sheetImage;
  (void)IsStickerSheetStream(&in);
  (void)IsStickerSheetFile(&in);
  // The status of Read was dropped, so a sheet read only in part is drawn as well. The limit
  // bounds the work: of 1000 stickers, 0 to 63 are drawn.
  for (int32_t i = 0; i < sheet.GetStickerCount() && i < 64; ++i) {
    // Places without a sticker are possible, as in the first seed.
    if (!sheet.GetSticker(i)) continue;
    PlacedSticker placed;
    placed.sheet = &sheet;
    placed.stickerIndex = i;
    placed.position = {20.5f, 20.5f};
    placed.baseSize = 32.0f;
    placed.rotation = 0.1f;
    placed.hueShift = 0.2f;
    // The hit test runs only on a sticker that was drawn, at a point half a unit from its position
    // on both axes.
    if (DrawStickerImage(&placed, 1) == kStatusOk) (void)placed.HitTest({20, 20});
  }
  return 0;
}
