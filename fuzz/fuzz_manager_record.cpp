// Reads arbitrary bytes as the layer manager's container, which may hold a nested canvas image
// container, and as a canvas image container on its own. No input may crash, hang, loop on a
// size that does not advance, or read past the container it lies in; what was read is then
// used as the renderer and the next save would use it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "engine/layers/base/LayerReadContext.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/manager/LayerCanvasView.h"
#include "engine/layers/project/PaperSettings.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

class FuzzCanvas : public LayerCanvasView {
 public:
  int32_t GetCanvasWidth() const override { return 300; }
  int32_t GetCanvasHeight() const override { return 200; }
  uint32_t GetCanvasKind() const override { return 1; }
  gCStatus UndoBeginTileRecord(uint32_t) override { return kStatusOk; }
  gCStatus UndoSaveTilesInRect(CLayer*, const IRect&) override { return kStatusOk; }
  gCStatus UndoFlushRecord() override { return kStatusOk; }
};

FuzzCanvas gCanvas;

std::vector<uint8_t> Bytes(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

void WriteSeeds() {
  CLayerManager manager;
  manager.SetCanvas(&gCanvas);
  CImage8 grain(8, 6);
  {
    CImNav8 nav(&grain);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 8; ++x) nav.Row(y)[x] = static_cast<uint8_t>(x * 29 + y * 3);
  }
  CImage picture(5, 4);
  {
    CImNav nav(&picture);
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 5; ++x) nav.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(x * y);
  }
  CanvasImageRecord canvasImage{&picture, 0.2f, 14.0f, -9.0f, 0.6f};
  PaperSettings paper;
  paper.grainImage = &grain;
  paper.canvasImage = &canvasImage;
  paper.name = gCString(u"Seed paper");
  (void)manager.AccessPaperSettings(&paper, 1);
  manager.SetPaperOffset({33.0f, 7.5f});
  gCMemFile file;
  (void)manager.Write(&file);
  WriteFuzzSeed("manager-record", Bytes(file));

  gCMemFile bare;
  (void)WriteCanvasImageRecord(canvasImage, &bare, 0);
  WriteFuzzSeed("canvas-image-record", Bytes(bare));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzimage::SetUpCodecs();
  WriteSeeds();
  // A paper or canvas image may ask for any size; a refused one is status 5, not the fuzzer's
  // limit.
  fuzzimage::CapAllocations();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemBlock block;
  if (size > 0 && block.SetSize(size, 0) == 0) return 0;
  for (size_t i = 0; i < size; ++i) block.GetData()[i] = data[i];
  gCMemFile stream(&block);
  CLayerManager manager;
  manager.SetCanvas(&gCanvas);
  LayerReadContext context;
  context.loadScale = 1.7f;
  (void)manager.Read(&stream, &context);
  // What was read is used: the paper handed out and written again.
  PaperSettings paper;
  (void)manager.AccessPaperSettings(&paper, 0);
  gCMemFile again;
  (void)manager.Write(&again);

  // The same bytes as a canvas image container's payload, after its size field.
  (void)stream.Rewind();
  CanvasImageRecord record;
  int64_t payload = 0;
  if (stream.ReadInt64(&payload) == 0) (void)ReadCanvasImageRecord(&record, &stream, payload, 0.4f);
  DropCanvasImage(&record);
  return 0;
}
