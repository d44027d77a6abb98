// Reads arbitrary bytes as a canvas preset file. No input may crash or hang; the reals read are
// numbers, the records always point at the preset's own images, and what loaded writes again
// and reads back to the same values.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzLibrarySupport.h"
#include "FuzzSeeds.h"
#include "framework/image/CImage.h"
#include "ui/data/CKV3CanvasPreset.h"

namespace {

// Makes one preset without a grain image and one with a 3 x 2 grain, so the corpus starts with
// both layouts. The paper only borrows the grain's address, so the image has to live until
// WriteFile returns.
void WriteSeeds() {
  for (int withImage = 0; withImage < 2; ++withImage) {
    PaperSettings paper;
    paper.name = gCString(u"Rough");
    CanvasImageRecord canvas;
    CImage8 grain;
    if (withImage && grain.Create(3, 2) == kStatusOk) paper.grainImage = &grain;
    gCMemFile file;
    if (CKV3CanvasPreset::WriteFile(&file, &paper, &canvas) != kStatusOk) continue;
    WriteFuzzSeed(withImage ? "canvas-preset-grain" : "canvas-preset",
                  std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize()));
  }
}

// The cast is there to call the getters through a non-const reference; nothing is changed.
bool Finite(const CKV3CanvasPreset& p) {
  auto& preset = const_cast<CKV3CanvasPreset&>(p);
  const PaperSettings* paper = preset.GetPaper();
  const CanvasImageRecord* canvas = preset.GetCanvasValues();
  return std::isfinite(paper->scale) && std::isfinite(paper->depth) &&
         std::isfinite(paper->shine) && std::isfinite(paper->reflect) &&
         std::isfinite(canvas->scaleSlider) && std::isfinite(canvas->opacity);
}

// Compares addresses, not pixels: a record left pointing at a foreign image fails, while a null
// record pointer passes if the preset's own image is null too.
bool Linked(CKV3CanvasPreset& preset) {
  return preset.GetPaper()->grainImage == preset.GetPaperImage() &&
         preset.GetCanvasValues()->image == preset.GetCanvasImage();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  UseFuzzLibraryProgram();
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  gCMemFile stream;
  if (size > 0 && stream.WriteBytes(data, size) != kStatusOk) return 0;
  CKV3CanvasPreset preset;
  // Refusing the bytes is a good outcome. The checks below apply only to a preset that loaded, and
  // from there every failure traps.
  if (preset.LoadFromStream(&stream, gCString()) != kStatusOk) return 0;
  if (!Finite(preset) || !Linked(preset)) __builtin_trap();
  gCMemFile again;
  if (CKV3CanvasPreset::WriteFile(&again, preset.GetPaper(), preset.GetCanvasValues()) != kStatusOk)
    __builtin_trap();
  CKV3CanvasPreset reread;
  if (reread.Read(&again) != kStatusOk) __builtin_trap();
  const PaperSettings* a = preset.GetPaper();
  const PaperSettings* b = reread.GetPaper();
  // Exact comparison works because Finite has already ruled out NaN, which would differ even from
  // itself. For the image only its presence is compared.
  if (a->colour != b->colour || a->opacity != b->opacity || a->scale != b->scale ||
      a->depth != b->depth || a->shine != b->shine || a->reflect != b->reflect ||
      a->flag != b->flag ||
      (reread.GetPaperImage() != nullptr) != (preset.GetPaperImage() != nullptr))
    __builtin_trap();
  return 0;
}
