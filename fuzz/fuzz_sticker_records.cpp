// Any bytes as the painting's record of sheets in use (to the sticker manager) and as a sticker
// layer's record of placed stickers, on a 64 x 64 layer whose manager knows one sheet. No input
// may crash, hang, read past its bytes or allocate what its size claims before checking it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/CStickerManager.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace {

CStickerSheet* MakeSheet() {
  auto* sheet = new CStickerSheet();
  uint8_t id[16] = {0x42, 1, 2, 3};
  sheet->SetId(id);
  for (int32_t i = 0; i < 3; ++i) {
    auto* image = new CImage(10 + 2 * i, 10);
    CImNav nav(image);
    for (int32_t y = 0; y < 10 && nav.IsLocked(); ++y)
      for (int32_t x = 0; x < image->GetWidth(); ++x)
        nav.Row(y)[x] = (x + y) % 3 ? 0xFF20A040u + uint32_t(i) : 0x80000000u;
    if (sheet->SetStickerImage(i, 4, image) != kStatusOk) delete image;
  }
  sheet->SetGrid({3, 1});
  sheet->SetSheetSize({96, 32});
  CStickerSheet* complete = sheet->Clone();
  delete sheet;
  return complete;
}

void WriteSeeds() {
  CStickerManager manager;
  CStickerSheet* sheet = MakeSheet();
  if (!sheet || manager.AddUsedSheet(sheet) != kStatusOk) return;
  gCMemFile painting;
  if (manager.SaveToPainting(&painting) == kStatusOk && painting.GetSize() > 12)
    WriteFuzzSeed("used-sheets", std::vector<uint8_t>(painting.GetData() + 12,
                                                      painting.GetData() + painting.GetSize()));
  CStickerLayer layer;
  if (layer.SetSize(64, 64) != kStatusOk) return;
  PlacedStickerState s;
  s.sheet = sheet;
  s.baseSize = 16.0f;
  IRect changed;
  for (int32_t i = 0; i < 3; ++i) {
    s.stickerIndex = i;
    s.position = {float(10 + 20 * i), float(30 - 5 * i)};
    s.rotation = 0.1f * float(i);
    (void)layer.InsertSticker(s, i, &changed, 0);
  }
  gCMemFile records;
  if (layer.WriteExtraRecords(&records, nullptr) == kStatusOk && records.GetSize() > 12)
    WriteFuzzSeed("placed-stickers", std::vector<uint8_t>(records.GetData() + 12,
                                                          records.GetData() + records.GetSize()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded =
      (fuzzimage::SetUpCodecs(), WriteSeeds(), fuzzimage::CapAllocations(), true);
  (void)seeded;
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  CStickerManager manager;
  CStickerSheet* sheet = MakeSheet();
  if (!sheet || manager.AddUsedSheet(sheet) != kStatusOk) {
    delete sheet;
    return 0;
  }
  (void)in.Rewind();
  (void)manager.LoadFromPainting(&in, int64_t(size));
  CStickerLayer layer;
  if (layer.SetSize(64, 64) != kStatusOk) return 0;
  (void)in.Rewind();
  (void)layer.ReadStickerRecord(&in, int64_t(size), 1.0f);
  // Whatever was read is written back and painted once more.
  gCMemFile out;
  (void)layer.WriteExtraRecords(&out, nullptr);
  (void)layer.RenderAllStickers(nullptr);
  return 0;
}
