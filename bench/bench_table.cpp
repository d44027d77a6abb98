// Scrolling a 2,000-row text table of 600 x 400 one row at a time: the kept picture moves and
// only the row that comes into view is rendered. Its peer is a memcpy of the whole picture,
// the least a scroll that redrew nothing could cost.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "FontBenchSupport.h"
#include "framework/textwidgets/CTableWidget.h"

namespace {

constexpr int32_t kRows = 2000;

struct ScrollingTable {
  ScrollingTable() : world({KOLVANE_DEJAVU_SANS}) {
    CTextRenderer font;
    font.SetFontName(gCString(u"DejaVu Sans"));
    font.pixelSize = 12;
    ok = world.ok && table.SetSize(600, 400, 0) == 0 && table.SetFont(font, 0) == 0 &&
         table.SetSelectedFont(font, 0) == 0 && table.SetColumnWidth(0, 380, 0) == 0 &&
         table.AddColumn(220, 1, 0) == 0;
    for (int32_t r = 0; ok && r < kRows; ++r) {
      const std::string name = "Layer " + std::to_string(r) + " of the painting";
      ok = table.AddRow(0) == 0 && table.SetCellText(r, 0, BenchUtf16(name), 0) == 0 &&
           table.SetCellText(r, 1, BenchUtf16(std::to_string(r * 37 % 1000) + " px"), 0) == 0;
    }
  }
  FontBenchWorld world;
  CTableWidget table;
  bool ok = false;
};

void BM_TableScrollOneRow(benchmark::State& state) {
  ScrollingTable s;
  if (!s.ok) {
    state.SkipWithError("the table could not be set up");
    return;
  }
  bool down = true;
  for (auto _ : state) {
    const int32_t before = s.table.GetScrollY();
    gCStatus status = down ? s.table.ScrollDownOneRow(0) : s.table.ScrollUpOneRow(0);
    if (s.table.GetScrollY() == before) {
      down = !down;
      status = down ? s.table.ScrollDownOneRow(0) : s.table.ScrollUpOneRow(0);
    }
    if (status != 0) {
      state.SkipWithError("scrolling failed");
      return;
    }
    benchmark::DoNotOptimize(s.table.GetTableImage().GetPixels());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 600 * 400 * 4);
}
BENCHMARK(BM_TableScrollOneRow);

// The peer: the table's picture copied once, as a scroll that only moved pixels would.
void BM_TableImageMemcpy(benchmark::State& state) {
  std::vector<uint32_t> from(600 * 400, 0x80402010u);
  std::vector<uint32_t> to(600 * 400);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 600 * 400 * 4);
}
BENCHMARK(BM_TableImageMemcpy);

}  // namespace
