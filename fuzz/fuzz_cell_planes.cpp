// Reads arbitrary bytes as the five cell planes of a layer, one record after the other, each
// bounded by the bytes left. No input may crash, hang, read past its record or allocate beyond
// what a map of at most 32000 cells a side needs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "engine/cells/CellPlanes.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "framework/core/gCMemFile.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace {

std::vector<uint8_t> Planes(CPaintCellMap* map, bool forceRaw) {
  gCMemFile out;
  for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
    uint32_t compressed = 0;
    (void)map->EstimatePlaneSize(nullptr, plane, &compressed);
    (void)map->WritePlane(&out, nullptr, plane, forceRaw || !compressed ? 1u : 0u);
  }
  return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

void WriteSeeds() {
  CPaintCellMap map(40, 30);
  {
    const IRect block{3, 4, 30, 20};
    CPaintCellNav nav(&map, &block);
    const PaintCell paint{0xFF336699u, 500, 0x41, 9};
    nav.Fill(&paint);
    int32_t n;
    PaintCell* row = nav.Span(0, 2, &n, true);
    for (int32_t i = 0; i < n; ++i) row[i].colour = 0xFF000000u | static_cast<uint32_t>(i * 977);
  }
  WriteFuzzSeed("planes-runs", Planes(&map, false));
  WriteFuzzSeed("planes-raw", Planes(&map, true));
  CPaintCellMap small(5, 3);
  WriteFuzzSeed("planes-5x3", Planes(&small, true));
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
  CPaintCellMap map;
  for (uint32_t plane = 0; plane < kCellPlaneCount; ++plane) {
    uint64_t at = 0;
    if (stream.GetPosition(&at) != kStatusOk || at >= size) break;
    if (map.ReadPlane(&stream, plane, size - at) != kStatusOk) break;
  }
  return 0;
}
