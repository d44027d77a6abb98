// Opens arbitrary bytes as a layered image file into a headless engine whose paintings are held
// to 256 pixels a side. No input may crash, hang or allocate beyond what its bytes describe.
#include <cstddef>
#include <cstdint>

#include "PtgFuzzEngine.h"
#include "engine/backbone/document/PsdPaintingExport.h"
#include "engine/backbone/document/PsdPaintingImport.h"
#include "framework/image/CImNav.h"

namespace {

std::vector<uint8_t> Contents(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

// Seeds from our writers: a layered painting (paint, hidden, group, long name) and a flat grey
// file, whose merged image is the only picture.
void WriteSeeds() {
  ptgfuzz::FuzzEngine engine;
  CLayerManager& layers = engine.canvas.GetLayerManager();
  (void)layers.AddLayer(0, 0, kLayerGroupEnd, 1, 0);
  (void)layers.AddLayer(0, 0, kLayerPaint, 2, 0);
  (void)layers.AddLayer(0, 0, kLayerGroupOpen, 3, 0);
  layers.UpdateGroups();
  (void)layers.GetLayer(2)->SetName(gCString(u"A rather long name for a layer"));
  layers.GetLayer(2)->SetVisible(0);
  layers.GetLayer(2)->SetBlendMode(25);
  for (int32_t i : {0, 2}) {
    auto* layer = dynamic_cast<CLayer*>(layers.GetLayer(i));
    if (CPaintCellMap::CPaintCellTile* tile = layer ? layer->Cells().GetTile(0, 0) : nullptr)
      for (int32_t c = 0; c < 640; ++c) tile->cells[c * 7] = {0x80446688u + c, 0, 0, 0};
  }
  gCMemFile layered;
  (void)SavePaintingAsPsd(engine, &layered, &engine.canvas);
  WriteFuzzSeed("psd-layered", Contents(layered));
  CImage8 grey(60, 52);
  CImNav8 nav(&grey);
  for (int32_t y = 0; y < nav.GetHeight(); ++y)
    for (int32_t x = 0; x < nav.GetWidth(); ++x) nav.Row(y)[x] = static_cast<uint8_t>(x * y);
  gCMemFile flat;
  (void)WritePsdImage(&flat, &grey, 72, 72);
  WriteFuzzSeed("psd-flat-grey", Contents(flat));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InstallImageCodecs();
  (void)EnumerateImageCodecs();
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemBlock block;
  if (!ptgfuzz::CopyInput(data, size, &block)) return 0;
  gCMemFile stream(&block);
  ptgfuzz::FuzzEngine engine;
  DocumentBusyScope busy;  // as an open holds it: the groups are updated once, at the end
  (void)ImportPsdAsPainting(engine, &stream, &engine.canvas, &engine.info);
  engine.canvas.GetLayerManager().UpdateGroups();
  return 0;
}
