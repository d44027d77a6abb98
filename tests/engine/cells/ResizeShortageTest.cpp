// A resize that runs short of memory for a tile fails whole: no cell of the layer is lost while
// the resize still reports success.
#include <gtest/gtest.h>

#include <vector>

#include "CellTestSupport.h"
#include "engine/cells/PaintCellNav.h"
#include "support/ScopedAllocFailure.h"

namespace resizeshortage {
namespace {

// Lists the cells row by row from (0, 0), so comparing two lists also catches a changed cell
// count: 300 x 200 gives 60000 entries.
std::vector<PaintCell> AllCells(CPaintCellMap* map) {
  CPaintCellNav hold(map, nullptr);
  std::vector<PaintCell> out;
  const IRect b = map->GetBounds();
  for (int32_t y = 0; y < b.bottom; ++y)
    for (int32_t x = 0; x < b.right; ++x) out.push_back(Peek(map, x, y));
  return out;
}

TEST(ResizeShortage, EveryFailingAllocationFailsTheResizeOrChangesNothingOfItsResult) {
  struct Case {
    const char* name;
    int32_t width, height;
    uint32_t mode;  // 0 moved, 1 scaled
    IPoint offset;
  };
  const Case cases[] = {
      {"scaled up (sampled)", 420, 280, 1, {0, 0}},
      {"scaled down (box averages)", 120, 70, 1, {0, 0}},
      {"moved into a larger canvas", 400, 260, 0, {60, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CellResizeRequest r;
    r.width = c.width;
    r.height = c.height;
    r.mode = c.mode;
    r.offset = c.offset;
    // Every map in this test is painted from seed 71 and so starts with the same cells. That is
    // what lets lists taken from these two maps be compared with the map of each later attempt.
    CPaintCellMap reference(300, 200);
    Rng rng(71);
    PaintRandomTiles(&reference, &rng, 2);
    const std::vector<PaintCell> start = AllCells(&reference);
    CPaintCellMap wanted(300, 200);
    Rng same(71);
    PaintRandomTiles(&wanted, &same, 2);
    ASSERT_EQ(wanted.ResizeCells(r), kStatusOk);
    const std::vector<PaintCell> result = AllCells(&wanted);
    int failures = 0;
    for (uint64_t nth = 1; nth < 20000; ++nth) {
      CPaintCellMap map(300, 200);
      Rng again(71);
      PaintRandomTiles(&map, &again, 2);
      gCStatus status = kStatusOk;
      uint64_t attempts = 0;
      {
        // The failure is confined to this block, so painting the map before it and listing cells
        // after it allocate normally. Attempts has to be read while the object still exists.
        ScopedAllocFailure fail(nth);
        status = map.ResizeCells(r);
        attempts = fail.Attempts();
      }
      // Success has two causes. If the resize made 12 allocations, nth = 13 was never reached and
      // the search is over; if the failing one was reached and tolerated, the cells must still
      // match the undisturbed result.
      if (status == kStatusOk) {
        ASSERT_EQ(AllCells(&map), result) << "a success with allocation " << nth << " failed";
        if (attempts < nth) break;
        continue;
      }
      ++failures;
      ASSERT_EQ(status, kStatusNoMemory) << nth;
      ASSERT_EQ(AllCells(&map), start) << nth;
    }
    // Guards against an empty pass, where hardly any allocation failed and the checks above barely
    // ran.
    EXPECT_GT(failures, 4);
  }
}

}  // namespace
}  // namespace resizeshortage
