#pragma once
// What the callback tables need of the process they run in: memory, and the program's colour
// chooser and pixel display. The runner answers the last two through its protocol; tests
// calling the tables in process install their own, to fail an allocation or record a display.
// Before anything is installed: the C allocator, a chooser that keeps the colour, a display
// that shows nothing, a painting without layers, and transfers and blurs that fail.
#include <cstdint>
#include <string>

#include "plugins/abi/FilterRecord.h"
#include "plugins/abi/RunnerProtocol.h"

namespace runner {

// One plane of a layer, of the merged image (a layer index past the list) or of the selection,
// moved between the program and `data` (rows of `rowBytes`, `sampleBytes` a sample).
struct PortTransfer {
  int32_t layer = 0;
  int32_t plane = 0;
  bool selection = false;
  bool write = false;
  KvRect32 rect{};  // in the layer's cells
  uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t sampleBytes = 1;
  uint32_t rowBytes = 0;
};

// The record that asks the program for a transfer; the rows travel in the plane region.
inline runnerproto::Record PortTransferRecord(const PortTransfer& t) {
  using namespace runnerproto;
  Record r;
  r.kind = kPortTransfer;
  r.SetSigned(kPortLayer, t.layer);
  r.SetSigned(kPortPlane, t.plane);
  r.values[kPortSelection] = t.selection ? 1u : 0u;
  r.values[kPortWrite] = t.write ? 1u : 0u;
  r.SetSigned(kPortLeft, t.rect.left);
  r.SetSigned(kPortTop, t.rect.top);
  r.SetSigned(kPortRight, t.rect.right);
  r.SetSigned(kPortBottom, t.rect.bottom);
  r.SetSigned(kPortWidth, t.width);
  r.SetSigned(kPortHeight, t.height);
  r.values[kPortSampleBytes] = t.sampleBytes;
  r.values[kPortRowBytes] = t.rowBytes;
  return r;
}

struct SuiteServices {
  void* (*allocate)(uint64_t size);
  void (*free)(void* block);
  void* (*reallocate)(void* block, uint64_t size);
  // The usable bytes of a block the allocator made.
  uint64_t (*usableSize)(void* block);
  uint64_t (*availableMemory)();
  // 0x00RRGGBB in; the colour the user left the chooser on out (the same one on cancel).
  uint32_t (*chooseColour)(uint32_t rgb);
  // A composed picture, rows of `width` 0xAARRGGBB pixels, to stand at (column, row) of the
  // plug-in's window, its X11 id (0: none named). The display callback's result: 0, or -50
  // for a window that is not the program's.
  int16_t (*showPixels)(const uint32_t* pixels, int32_t width, int32_t height, int32_t column,
                        int32_t row, uint32_t window);
  // The painting's layers as the program describes them; false for an index it refuses.
  int32_t (*layerCount)();
  bool (*describeLayer)(int32_t index, std::u16string* name, int32_t* type);
  // 0 when the program moved the pixels.
  int32_t (*transferPort)(const PortTransfer& transfer);
  // The program's 16-bit blur over samples of 0..32768, in place; 0 when it was done.
  int32_t (*blur16)(uint16_t* samples, int32_t width, int32_t height, uint32_t rowBytes,
                    double radius);
};

SuiteServices& Services();
// Installing one with a null member puts that member's default back.
void SetSuiteServices(const SuiteServices& services);
SuiteServices DefaultSuiteServices();

// The available memory capped at 0x7FFFFFFF.
int32_t AvailableSpace();

}  // namespace runner
