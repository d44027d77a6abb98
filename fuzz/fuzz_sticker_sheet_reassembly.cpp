// Any bytes as a sticker sheet file, read by the sheet reader and then laid back into the
// sticker creator's eight layer images, as opening a sheet for editing does: a dialog without
// its widgets takes the sheet, its grid and its slots; the sticker importer takes the same sheet
// into its eight rows and cuts them again. Sizes past the largest painting side
// are refused before any image is made; nothing may crash, hang or ask for gigabytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/ResourceWriter.h"
#include "framework/shell/gCStringTable.h"
#include "ui/floating/stickers/CKV3StickerCreatorDialog.h"
#include "ui/floating/stickers/CStickerImportDlg.h"
#include "ui/floating/stickers/StickerSheetCutting.h"

namespace {

void InstallSheetHeader() {
  static gCStringTable strings;
  gCMemFile file;
  (void)WriteStringRecord(&file, 279, gCString(), gCString(u"Kolvane Sticker Sheet"));
  (void)strings.Load(&file, 1);
  static AppResourceSet set;
  set.strings = &strings;
  SetAppResources(&set);
}

CImageBase* PaintedLayer(int32_t kind, int32_t w, int32_t h) {
  CImageBase* image = sticker_cut::MakeKindImage(kind, w, h);
  CImNavBase nav(image, nullptr);
  for (int32_t y = 0; y < h && nav.IsLocked(); ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (sticker_cut::IsColourKind(kind))
        reinterpret_cast<uint32_t*>(nav.RowBytes(y))[x] =
            ((x + y) % 5 != 0 ? 0xFF000000u : 0u) | static_cast<uint32_t>(x * 9) << 8;
      else
        nav.RowBytes(y)[x] = static_cast<uint8_t>(x * 7 + y);
    }
  return image;
}

// Sheets cut by the creator's own cutting and written by the sheet writer.
void WriteReassemblySeeds() {
  struct Seed {
    const char* name;
    int32_t w, h, columns, rows;
    bool grey;
  };
  const Seed seeds[] = {{"three-by-two", 30, 20, 3, 2, true},
                        {"uneven", 21, 9, 2, 1, false},
                        {"one", 8, 8, 1, 1, true}};
  for (const Seed& s : seeds) {
    CImageBase* images[sticker_cut::kSlotCount] = {};
    images[0] = PaintedLayer(0, s.w, s.h);
    if (s.grey) images[5] = PaintedLayer(5, s.w, s.h);
    CStickerSheet sheet;
    (void)sticker_cut::FillSheet(&sheet, images, s.columns, s.rows);
    for (CImageBase* image : images) delete image;
    gCMemFile file;
    (void)sheet.Write(&file, true);
    WriteFuzzSeed(s.name, std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (fuzzimage::SetUpCodecs(), InstallSheetHeader(),
                              WriteReassemblySeeds(), fuzzimage::CapAllocations(), true);
  (void)seeded;
  static CKV3StickerCreatorDialog* dialog = new CKV3StickerCreatorDialog();
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  CStickerSheet sheet;
  if (sheet.Read(&in) != kStatusOk) return 0;
  const gCStatus loaded = dialog->LoadSheet(&sheet);
  if (loaded == kStatusOk) {
    const IPoint size2 = sheet.GetSheetSize();
    for (int32_t k = 0; k < sticker_cut::kSlotCount; ++k)
      if (CImageBase* image = dialog->GetSlotImage(k))
        if (image->GetWidth() != size2.x || image->GetHeight() != size2.y) __builtin_trap();
    // What was laid out cuts again along the grid it came with.
    CStickerSheet again;
    (void)dialog->FillSheet(&again);
  }
  static CStickerImportDlg* importer = new CStickerImportDlg();
  if (importer->ImportSheet(sheet) == kStatusOk) {
    const IPoint size3 = sheet.GetSheetSize();
    for (int32_t k = 0; k < CStickerImportDlg::kRowCount; ++k)
      if (CImageBase* image = importer->GetImage(k))
        if (image->GetWidth() != size3.x || image->GetHeight() != size3.y) __builtin_trap();
    if (importer->GetColumns() < 0 || importer->GetColumns() > 50) __builtin_trap();
    CStickerSheet cut;
    (void)importer->BuildSheet(&cut);
  }
  return 0;
}
