// Reads arbitrary bytes as a grid record. No input may crash, hang, loop on a field size that
// does not advance, or leave a value outside what the grid draws with; what was read is then
// written again, used for snapping and drawn.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/layers/canvas/CanvasGridSettings.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

std::vector<uint8_t> Bytes(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

void WriteSeeds() {
  CanvasGridSettings grid;
  grid.visible = 1;
  grid.cellSize = 24;
  grid.opacity = 0.4f;
  grid.snap = 1;
  grid.centred = 1;
  grid.mode = 1;
  grid.divisions = {7, 9};
  gCMemFile file;
  (void)WriteGridSettings(grid, &file);
  WriteFuzzSeed("grid-record", Bytes(file));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemBlock block;
  if (size > 0 && block.SetSize(size, 0) == 0) return 0;
  for (size_t i = 0; i < size; ++i) block.GetData()[i] = data[i];
  gCMemFile stream(&block);
  CanvasGridSettings grid;
  (void)ReadGridSettings(&grid, &stream);
  // Divisions a record did not hold stay "not yet set" (1).
  auto count = [](int32_t v) { return v == 1 || (v >= 4 && v <= 200); };
  auto measure = [](float v) { return v >= 4.0f && v <= 200.0f; };
  if (!(grid.opacity >= 0.0f && grid.opacity <= 1.0f) || grid.cellSize < 4 || grid.cellSize > 200 ||
      grid.mode > 2 || !count(grid.divisions.x) || !count(grid.divisions.y) ||
      !measure(grid.sizes.x) || !measure(grid.sizes.y))
    std::abort();
  gCMemFile again;
  (void)WriteGridSettings(grid, &again);
  FPoint p{13.7f, -41.2f};
  SnapPointToGrid(grid, &p);
  CImage picture(32, 24);
  DrawGridLines(grid, &picture, FPoint{300.0f, 200.0f}, IRect{0, 0, 32, 24}, 1.0f, FPoint{},
                nullptr);
  return 0;
}
