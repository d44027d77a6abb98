// Any bytes as a brush file through the brush import's version dispatch into the readers, then
// every brush's preset name cleaned as the pane cleans it and its tip inverted for its row, as
// the list shows it. The readers alone stay with fuzz_ps_brush.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Resample.h"
#include "support/PSBrushWriter.h"
#include "ui/floating/stickers/BrushImportParts.h"

namespace {

void WriteBrushImportSeeds() {
  namespace bw = psbrushwriter;
  bw::Tip tip;
  tip.width = tip.height = 5;
  tip.pixels.assign(25, 180);
  bw::Brush sampled;
  sampled.tip = tip;
  bw::Brush named = sampled;
  named.name = u"../Leaf";
  bw::Brush computed;
  computed.type = 1;
  WriteFuzzSeed("v1", bw::WriteV1(1, {sampled, computed}));
  WriteFuzzSeed("v2", bw::WriteV1(2, {named, sampled}));
  WriteFuzzSeed("v6", bw::WriteV6(1, {tip, tip}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded =
      (fuzzimage::SetUpCodecs(), WriteBrushImportSeeds(), fuzzimage::CapAllocations(), true);
  (void)seeded;
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  PSBrushList brushes;
  (void)brush_import::ReadBrushStream(&in, &brushes, gCString(u"Fuzz"));
  for (PSBrush& brush : brushes) {
    const gCString cleaned = brush_import::CleanPresetName(brush.name);
    (void)cleaned;
    if (!brush.tip || brush.tip->GetWidth() < 1 || brush.tip->GetHeight() < 1) continue;
    // The row's picture: the tip copied into a small image and inverted.
    CImage row(24, 24);
    if (!row.IsAllocated() || CopyImage(&row, brush.tip.get(), true) != kStatusOk) continue;
    CImNav nav(&row);
    for (int32_t y = 0; y < nav.GetHeight() && nav.IsLocked(); ++y)
      for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(y)[x] ^= 0x00FFFFFFu;
  }
  return 0;
}
