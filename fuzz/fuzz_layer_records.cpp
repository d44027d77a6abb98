// Reads arbitrary bytes as a layer's records: into a paint layer (painting files, the layer
// clipboard and undo records use the one reader), into a group marker, and as the clipboard's
// private layer bytes pasted into a painting. No input may crash, hang, read past the record it
// lies in or allocate beyond what its bytes can describe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerClipboard.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "platform/Clipboard.h"
#include "platform/headless/MemoryClipboard.h"
#include "support/RecordEdits.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

std::vector<uint8_t> Bytes(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

void WriteSeeds() {
  CLayer layer;
  (void)layer.SetSize(150, 90);
  {
    const IRect block{5, 4, 140, 60};
    CPaintCellNav nav(&layer.Cells(), &block);
    const PaintCell paint{0xFF336699u, 500, 0x41, 9};
    nav.Fill(&paint);
  }
  CImage8 grain(8, 8);
  {
    CImNav8 nav(&grain);
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x * 31 + y);
  }
  (void)layer.SetPaperImage(&grain);
  layer.SetPaperDepth(-0.4f);
  (void)layer.SetName(gCString(u"Seed"));
  gCMemFile file;
  (void)layer.WriteFile(&file, 0, nullptr, nullptr);
  WriteFuzzSeed("layer-file", Bytes(file));

  // The clipboard's form: the same writer with a selection.
  CImage16 mask(150, 90);
  {
    CImNav16 nav(&mask);
    nav.Fill(0xFFFF);
    const IRect selected{20, 10, 70, 40};
    CImNav16 part(&mask, &selected);
    part.Fill(0x0000);
  }
  // A layer of no planes, by a count of 0 and of -3, and its properties nested deep.
  for (const int32_t count : {0, -3}) {
    std::vector<uint8_t> bytes = Bytes(file);
    if (testsupport::SetCountDropFollowing(bytes, 0, kLayerPlaneCountTag, count, 5))
      WriteFuzzSeed("layer-no-planes" + std::to_string(count), bytes);
  }
  gCMemFile properties;
  (void)layer.WriteProperties(&properties, 0);
  WriteFuzzSeed("layer-nested-properties",
                testsupport::NestRecord(Bytes(properties), 40, kLayerNamePaddingTag));

  gCMemFile clip;
  (void)layer.WriteFile(&clip, 0, &mask, nullptr);
  WriteFuzzSeed("layer-clipboard", Bytes(clip));

  gCMemFile settings;
  (void)layer.Write(&settings);
  WriteFuzzSeed("layer-settings", Bytes(settings));

  CLayer text;
  text.SetType(kLayerText);
  (void)text.SetSize(30, 20);
  gCMemFile raster;
  (void)text.WriteRasterCopy(&raster, 0, nullptr);
  WriteFuzzSeed("layer-raster-copy", Bytes(raster));

  CLayerBase marker;
  marker.SetType(kLayerGroupOpen);
  gCMemFile group;
  (void)marker.WriteFile(&group, 0, nullptr, nullptr);
  WriteFuzzSeed("layer-group", Bytes(group));
}

}  // namespace

// A small painting with a renderer, into which the bytes are pasted as a copied layer.
struct PastePainting {
  PastePainting() {
    SetCanvasRenderer(&renderer);
    plat::SetActiveClipboard(&clipboard);
    SetLayerClipboardFormat(plat::RegisterClipboardFormat(kLayerClipboardFormatName));
    (void)canvas.Init();
    CProjectInfo painting;
    painting.width = 64;
    painting.height = 48;
    (void)canvas.SetUp(&painting);
  }
  CKV3Renderer renderer;
  plat::MemoryClipboard clipboard;
  CCanvas canvas;
};
PastePainting* gPaste = nullptr;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gPaste = new PastePainting();  // lives as long as the process
  InstallImageCodecs();
  (void)EnumerateImageCodecs();
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemBlock block;
  if (size > 0 && block.SetSize(size, 0) == 0) return 0;
  for (size_t i = 0; i < size; ++i) block.GetData()[i] = data[i];
  gCMemFile stream(&block);
  const int64_t length = static_cast<int64_t>(size);
  CLayer layer;
  (void)layer.ReadRecords(&stream, length, nullptr);
  // What was read is then used: the paper values by the paint depth, the cells by a thumbnail.
  if (static_cast<int64_t>(layer.GetWidth()) * layer.GetHeight() <= (1 << 16)) {
    (void)layer.ApplyPaintDepth(60);
    (void)layer.SetImageSize(16, 16);
    (void)layer.RefreshThumbnail(LayerSizeOf(layer));
  }
  // The painting reader's own context: layer 0 of a current file, loaded at another scale.
  (void)stream.Rewind();
  LayerReadContext context;
  context.fileVersion = kPaintingVersionOwnPaper;
  context.layerIndex = 0;
  context.loadScale = 0.7f;
  CLayer scaled;
  (void)scaled.ReadRecords(&stream, length, nullptr, &context);
  (void)stream.Rewind();
  CLayerBase marker;
  (void)marker.ReadRecords(&stream, length, nullptr);

  // The paste: the bytes as the private clipboard format, the pasted layer placed and dropped.
  CLayerManager& layers = gPaste->canvas.GetLayerManager();
  std::vector<uint8_t> bytes(data, data + size);
  if (gPaste->clipboard.Set({plat::ClipboardItem{GetLayerClipboardFormat(), bytes}})) {
    (void)layers.PasteLayerFromClipboard();
    while (layers.GetLayerCount() > 1) layers.DeleteLayer(layers.GetLayerCount() - 1);
  }
  return 0;
}
