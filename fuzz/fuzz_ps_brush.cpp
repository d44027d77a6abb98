// Any bytes as a Photoshop brush file: the version word chooses the reader as the import pane
// does, then the tips are named and the first ones made the sticker spray's sheet. No input may
// crash, hang, read past its bytes or allocate a tip its bytes do not hold.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "content/stickers/stickers/PSBrushImport.h"
#include "content/stickers/stickers/StickerGun.h"
#include "framework/core/gCMemFile.h"
#include "support/PSBrushWriter.h"

namespace {

void WriteSeeds() {
  psbrushwriter::Tip raw;
  raw.width = 6;
  raw.height = 4;
  for (int i = 0; i < 24; ++i) raw.pixels.push_back(uint8_t(i * 9));
  psbrushwriter::Tip packed;
  packed.width = 5;
  packed.height = 2;
  packed.compression = 1;
  packed.pixels = psbrushwriter::PackRows({{1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}});
  psbrushwriter::Brush sampled;
  sampled.tip = raw;
  sampled.name = u"Seed";
  psbrushwriter::Brush computed;
  computed.type = 1;
  computed.diameter = 12;
  computed.roundness = 40;
  computed.angle = 30;
  computed.hardness = 50;
  psbrushwriter::Brush packedBrush;
  packedBrush.tip = packed;
  WriteFuzzSeed("v1", psbrushwriter::WriteV1(1, {sampled, computed}));
  WriteFuzzSeed("v2", psbrushwriter::WriteV1(2, {sampled, computed, packedBrush}));
  WriteFuzzSeed("v6-1", psbrushwriter::WriteV6(1, {raw, packed}));
  WriteFuzzSeed("v6-2", psbrushwriter::WriteV6(2, {packed, raw}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), fuzzimage::CapAllocations(), true);
  (void)seeded;
  gCMemFile in;
  if (size > 0) (void)in.WriteBytes(data, size);
  (void)in.Rewind();
  uint16_t version = 0;
  if (in.ReadUInt16BE(&version) != kStatusOk) return 0;
  PSBrushList brushes;
  if (version == 1 || version == 2)
    (void)ReadPSBrushesV1(&in, &brushes, version);
  else if (version == 6)
    (void)ReadPSBrushesV6(&in, &brushes);
  NamePSBrushes(&brushes, gCString(u"Fuzz"));
  for (size_t i = 0; i < brushes.size() && i < 2; ++i) {
    CStickerGun tool;
    const CImage8* tip = brushes[i].tip.get();
    const gCStatus status = ConvertPSBrushToStickerSheet(&tool, brushes[i]);
    // The brush keeps its tip, unmarked; a sheet made is the tool's current one.
    if (brushes[i].tip.get() != tip || (tip && tip->GetPooled() != 0)) __builtin_trap();
    if (status == kStatusOk && tool.GetOwnSheet() &&
        (tool.GetCurrentSheet() != tool.GetOwnSheet() ||
         tool.GetOwnSheet()->GetStickerCount() != 1))
      __builtin_trap();
  }
  return 0;
}
