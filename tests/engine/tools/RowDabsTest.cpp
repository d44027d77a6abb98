// The dab jobs lay whole runs of a row through a brush's DabRow; the cell-by-cell path (DabAt for
// one cell at a time, as under a mask) is the reference they are held to, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "ToolBench.h"
#include "ToolStrokeScripts.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushPropertyIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/brushes/Crayon.h"
#include "engine/tools/brushes/Eraser.h"
#include "engine/tools/brushes/OilBrush.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "engine/tools/brushes/Pencil.h"

namespace perftoolstest {

using toolbench::CBenchTool;
using toolbench::DabRecord;
using toolbench::ThreadingScope;
using toolbench::ToolBench;

struct Quad {
  const char* what;
  FPoint p1, p2, e1, e2;
};

// Quads of every shape the rows take: straight and turned, a wedge, a fold, a sliver, quads
// wider than a tile and quads cut by each edge of the 300 x 260 layer.
const Quad kQuads[] = {
    {"upright", {20, 20}, {20, 80}, {40, 20}, {40, 80}},
    {"turned", {60, 30}, {90, 60}, {50, 50}, {80, 80}},
    {"wedge", {150, 20}, {150, 20}, {120, 70}, {190, 70}},
    {"fold", {40, 120}, {90, 170}, {40, 170}, {90, 120}},
    {"sliver", {100, 100}, {230, 104}, {100, 101}, {230, 106}},
    {"across tiles", {100, 110}, {100, 150}, {160, 112}, {170, 160}},
    {"wide", {5, 200}, {5, 240}, {295, 205}, {290, 250}},
    {"left edge", {-30, 40}, {-20, 100}, {15, 50}, {25, 110}},
    {"top edge", {200, -25}, {250, -20}, {205, 20}, {260, 25}},
    {"right edge", {270, 60}, {280, 120}, {320, 70}, {330, 125}},
    {"bottom edge", {30, 230}, {90, 240}, {35, 290}, {95, 300}},
};

struct Grain {
  const char* what;
  int32_t side, strength, inverseScale;
};

// None, whole texels (the eight-cell reads, a side that wraps mid-run, an inverted grain and a
// strength past 16 bits), fractional and coarse steps.
const Grain kGrains[] = {
    {"no grain", 64, 0, 65536},
    {"whole texels", 64, 300, 65536},
    {"odd side", 37, 256, 65536},
    {"fractional steps", 48, -300, 90000},
    {"coarse steps", 29, 400, 196608},
    {"inverted whole texels", 40, -256, 65536},
    {"strong whole texels", 64, 70000, 65536},
};

// What a pass of quads left: the cells, the dirty rows, and what each dab was handed.
struct Laid {
  uint64_t hash = 0;
  std::vector<int32_t> rowStarts, rowEnds;
  std::vector<std::tuple<int32_t, int32_t, uint32_t, uint32_t, uint32_t, int32_t, int32_t>> dabs;
};

uint32_t Bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

Laid LayQuads(const Grain& grain, bool locked, CBenchTool::DabMode mode, bool cellByCell,
              bool readsWidth = true,
              const std::vector<Quad>& quads = {std::begin(kQuads), std::end(kQuads)}) {
  ToolBench bench(300, 260);
  bench.SetGrain(grain.side, 5, grain.strength, grain.inverseScale);
  bench.Target().paperOffsetX = 3;
  bench.Target().paperOffsetY = -7;
  for (int32_t x = 0; x < 300; x += 3)
    bench.PutCell(x, (x * 7) % 260, {0x80405060u, static_cast<uint16_t>(x * 11), 0x81, 9});
  if (locked) bench.Layer().SetLocked(1);
  CBenchTool tool;
  tool.minSize = tool.maxSize = 40.0f;
  tool.mode = mode;
  tool.SetCellByCellDabs(cellByCell);
  tool.SetReadsDabWidth(readsWidth);
  bench.Attach(tool);
  for (const Quad& q : quads) EXPECT_EQ(bench.LayQuad(tool, q.p1, q.p2, q.e1, q.e2), kStatusOk);
  Laid out;
  out.hash = bench.Hash();
  const CanvasDirtyRows* rows = bench.View().GetDirtyRows();
  if (rows->rowMinimum.GetData()) {
    out.rowStarts.assign(rows->rowMinimum.GetData(), rows->rowMinimum.GetData() + 260);
    out.rowEnds.assign(rows->rowMaximum.GetData(), rows->rowMaximum.GetData() + 260);
  }
  for (const DabRecord& d : tool.dabs)
    out.dabs.emplace_back(d.y, d.x, Bits(d.along), Bits(d.across), Bits(d.width), d.coverage,
                          d.grain);
  // Bands on the pool record in any order; each cell is laid once either way.
  std::sort(out.dabs.begin(), out.dabs.end());
  return out;
}

TEST(RowDabs, RunsHandEveryCellWhatTheCellByCellPathHands) {
  struct Run {
    bool threading;
    int32_t workers;
  };
  for (const Grain& grain : kGrains) {
    for (const bool locked : {false, true}) {
      for (const CBenchTool::DabMode mode :
           {CBenchTool::DabMode::kRecord, CBenchTool::DabMode::kPaint}) {
        // A recording dab writes nothing, so the lock has nothing to keep.
        if (locked && mode == CBenchTool::DabMode::kRecord) continue;
        SCOPED_TRACE(std::string(grain.what) + (locked ? ", locked" : "") +
                     (mode == CBenchTool::DabMode::kRecord ? ", recorded" : ", painted"));
        Laid want;
        {
          ThreadingScope scope(false, 1);
          want = LayQuads(grain, locked, mode, true);
        }
        ASSERT_FALSE(want.dabs.empty() && mode == CBenchTool::DabMode::kRecord);
        for (const Run run : {Run{false, 1}, Run{true, 2}, Run{true, 8}}) {
          ThreadingScope scope(run.threading, run.workers);
          const Laid got = LayQuads(grain, locked, mode, false);
          EXPECT_EQ(got.hash, want.hash) << run.workers << " workers";
          EXPECT_EQ(got.rowStarts, want.rowStarts) << run.workers << " workers";
          EXPECT_EQ(got.rowEnds, want.rowEnds) << run.workers << " workers";
          EXPECT_TRUE(got.dabs == want.dabs) << run.workers << " workers";
        }
      }
    }
  }
}

// A tool that never reads the width is handed 0 for it, by runs and cell by cell alike, and
// everything else as a tool that reads it.
TEST(RowDabs, ToolsThatReadNoWidthAreHandedTheRestUnchanged) {
  for (const Grain& grain : {kGrains[1], kGrains[3]}) {
    SCOPED_TRACE(grain.what);
    ThreadingScope scope(false, 1);
    Laid want = LayQuads(grain, false, CBenchTool::DabMode::kRecord, true);
    ASSERT_FALSE(want.dabs.empty());
    for (auto& d : want.dabs) {
      ASSERT_NE(std::get<4>(d), Bits(0.0f)) << "a width to leave out";
      std::get<4>(d) = Bits(0.0f);
    }
    for (const bool cellByCell : {true, false}) {
      const Laid got = LayQuads(grain, false, CBenchTool::DabMode::kRecord, cellByCell, false);
      EXPECT_TRUE(got.dabs == want.dabs) << (cellByCell ? "cell by cell" : "runs");
      EXPECT_EQ(got.rowStarts, want.rowStarts);
    }
  }
}

// Where the head's edge neither turns nor changes length from quad to quad, the runs hand every
// cell the edge's own length as its width, as the cell-by-cell path works it out from the place
// along: edges upright, slanted, flat, short, of a -0 part, far out and cut by the layer.
TEST(RowDabs, StillEdgesHandEachCellTheCellByCellWidth) {
  const std::vector<Quad> still = {
      {"upright", {20, 20}, {20, 80}, {36, 20}, {36, 80}},
      {"slanted", {60, 30}, {95, 62}, {71.3f, 47.9f}, {106.3f, 79.9f}},
      {"flat edge", {150, 20}, {210, 20}, {150, 55}, {210, 55}},
      {"short edge", {40, 120}, {40.5f, 121}, {70, 150}, {70.5f, 151}},
      {"minus zero part", {0.0f, 140}, {-0.0f, 190}, {30, 140}, {30, 190}},
      {"fraction steps",
       {100.37f, 100.2f},
       {120.37f, 160.2f},
       {117.11f, 100.2f},
       {137.11f, 160.2f}},
      {"wider than a tile", {5, 200}, {5, 240}, {295, 200}, {295, 240}},
      {"bottom edge", {30, 230}, {90, 245}, {38, 290}, {98, 305}},
      {"far out", {-3e30f, 10}, {-3e30f, 250}, {3e30f, 10}, {3e30f, 250}},
  };
  for (const Grain& grain : {kGrains[0], kGrains[3]}) {
    for (const Quad& quad : still) {
      SCOPED_TRACE(std::string(grain.what) + ", " + quad.what);
      ThreadingScope scope(false, 1);
      const Laid want = LayQuads(grain, false, CBenchTool::DabMode::kRecord, true, true, {quad});
      ASSERT_FALSE(want.dabs.empty());
      const Laid got = LayQuads(grain, false, CBenchTool::DabMode::kRecord, false, true, {quad});
      EXPECT_TRUE(got.dabs == want.dabs);
      EXPECT_EQ(got.hash, want.hash);
      EXPECT_EQ(got.rowStarts, want.rowStarts);
    }
  }
}

// A brush stroke with its own DabRow: the three scripted strokes over wet paint and a grain,
// cell by cell and in runs.
struct BrushCase {
  const char* what;
  uint32_t toolId;
  ToolMaker make;
  std::function<void(CToolBase&)> settings;
};

void WetStripes(ToolBench& bench) {
  for (int32_t y = 0; y < strokescripts::kScriptSide; ++y) {
    if ((y / 9) % 3 == 0) continue;
    for (int32_t x = 0; x < strokescripts::kScriptSide; ++x) {
      const uint32_t colour = (y / 9) % 3 == 1 ? 0xFFC03020u : 0xC0E0D040u;
      bench.PutCell(x, y, {colour, static_cast<uint16_t>(200 + (x * 13) % 700), 0x81, 40});
    }
  }
}

TEST(RowDabs, BrushStrokesInRunsEqualTheCellByCellStrokes) {
  RegisterBrushTools();
  const BrushCase brushes[] = {
      {"pencil", kToolPencil, &CPencilNew::Make, [](CToolBase& t) { t.SetSize(0.5f); }},
      {"pencil side", kToolPencil, &CPencilNew::Make,
       [](CToolBase& t) {
         (void)t.SetProperty(3000000057u, 0.9f);  // setting a field cannot fail
         t.SetSize(0.3f);
       }},
      {"oil", kToolOilPaint, &COilPaintNew::Make, [](CToolBase& t) { t.SetSize(0.3f); }},
      {"oil thin dry", kToolOilPaint, &COilPaintNew::Make,
       [](CToolBase& t) {
         (void)t.SetProperty(kPropThinning, 0.9f);  // setting a field cannot fail
         (void)t.SetProperty(kPropDryPaint, 1.0f);
         t.SetSize(0.15f);
       }},
      {"knife blade", kToolPaletteKnife, &CPaletteKnifeNew::Make,
       [](CToolBase& t) {
         (void)t.SetProperty(kPropKnifeMode, 0.0f);  // setting a field cannot fail
         t.SetSize(0.4f);
       }},
      {"knife mode 1", kToolPaletteKnife, &CPaletteKnifeNew::Make,
       [](CToolBase& t) {
         (void)t.SetProperty(kPropKnifeMode, 1.0f);  // setting a field cannot fail
         t.SetSize(0.4f);
       }},
      {"crayon", kToolCrayon, &CCrayonNew::Make, [](CToolBase& t) { t.SetSize(0.4f); }},
      {"eraser", kToolEraser, &CEraserNew::Make, [](CToolBase& t) { t.SetSize(0.4f); }},
      {"eraser thin", kToolEraser, &CEraserNew::Make, [](CToolBase& t) { t.SetSize(0.04f); }},
  };
  for (const BrushCase& brush : brushes) {
    for (const Grain& grain : {kGrains[1], kGrains[3]}) {
      for (const bool locked : {false, true}) {
        SCOPED_TRACE(std::string(brush.what) + ", " + grain.what + (locked ? ", locked" : ""));
        auto setup = [&](bool cellByCell) {
          return [&, cellByCell](CToolBase& tool, ToolBench& bench) {
            bench.SetGrain(grain.side, 5, grain.strength, grain.inverseScale);
            WetStripes(bench);
            if (locked) bench.Layer().SetLocked(1);
            brush.settings(tool);
            tool.SetCellByCellDabs(cellByCell);
          };
        };
        strokescripts::ScriptHashes want;
        {
          ThreadingScope scope(false, 1);
          want = strokescripts::RunScripts(brush.toolId, brush.make, setup(true));
        }
        ASSERT_EQ(want.status, kStatusOk);
        for (const int32_t workers : {1, 2, 8}) {
          ThreadingScope scope(workers > 1, workers);
          const strokescripts::ScriptHashes got =
              strokescripts::RunScripts(brush.toolId, brush.make, setup(false));
          ASSERT_EQ(got.status, kStatusOk);
          for (int32_t k = 0; k < strokescripts::kScriptCount; ++k)
            EXPECT_EQ(got.hash[k], want.hash[k]) << "script " << k << ", " << workers << " workers";
        }
      }
    }
  }
}

}  // namespace perftoolstest

namespace tools47test {

using perftoolstest::Grain;
using perftoolstest::kGrains;
using perftoolstest::WetStripes;
using toolbench::ThreadingScope;
using toolbench::ToolBench;

// `settings` of a brush over the scripted strokes, each grain of `grains`: the runs with 1, 2, 3
// and 8 workers lay what the cell-by-cell dabs lay with threading off.
void ExpectRunsMatchCellByCell(uint32_t toolId, ToolMaker make,
                               const std::function<void(CToolBase&)>& settings,
                               std::initializer_list<Grain> grains) {
  for (const Grain& grain : grains) {
    SCOPED_TRACE(grain.what);
    auto setup = [&](bool cellByCell) {
      return [&, cellByCell](CToolBase& tool, ToolBench& bench) {
        bench.SetGrain(grain.side, 5, grain.strength, grain.inverseScale);
        WetStripes(bench);
        settings(tool);
        tool.SetCellByCellDabs(cellByCell);
      };
    };
    strokescripts::ScriptHashes want;
    {
      ThreadingScope scope(false, 1);
      want = strokescripts::RunScripts(toolId, make, setup(true));
    }
    ASSERT_EQ(want.status, kStatusOk);
    for (const int32_t workers : {1, 2, 3, 8}) {
      ThreadingScope scope(workers > 1, workers);
      const strokescripts::ScriptHashes got = strokescripts::RunScripts(toolId, make, setup(false));
      ASSERT_EQ(got.status, kStatusOk);
      for (int32_t k = 0; k < strokescripts::kScriptCount; ++k)
        EXPECT_EQ(got.hash[k], want.hash[k]) << "script " << k << ", " << workers << " workers";
    }
  }
}

// The pencil shades a middle quad's run four cells at a time; held to its cell-by-cell dabs at
// the settings where a lane could round apart from a cell: softness at both ends and far past
// them (an unheld property), a head thin enough to lighten, the side of the lead, and grains
// whose windows are flat, inverted, coarse or too strong for the lanes' float steps.
TEST(RowDabs, PencilRunsEqualItsCellByCellDabsAtExtremes) {
  RegisterBrushTools();
  constexpr uint32_t kSoftness = 3000000055u, kSide = 3000000057u;
  const struct {
    const char* what;
    float size, softness, side;
  } cases[] = {
      {"hard", 0.5f, 0.0f, 0.0f},           {"soft", 0.5f, 1.0f, 0.0f},
      {"softness 1e30", 0.4f, 1e30f, 0.0f}, {"softness -5", 0.4f, -5.0f, 0.0f},
      {"thin", 0.05f, 0.5f, 0.0f},          {"side", 0.6f, 0.7f, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRunsMatchCellByCell(kToolPencil, &CPencilNew::Make,
                              [&](CToolBase& tool) {
                                tool.SetSize(c.size);
                                (void)tool.SetProperty(kSoftness,
                                                       c.softness);  // setting a field cannot fail
                                (void)tool.SetProperty(kSide, c.side);
                              },
                              {kGrains[0], kGrains[4], kGrains[5], kGrains[6]});
  }
}

// Mouse strokes have no pen sine: the rows across the quad where the lead lays nothing, or
// where its mirror after a corner lays nothing, are passed over. Held to the cell-by-cell
// dabs over the scripts and a zigzag of sharp corners, at sides either side of the lead's two
// forms and past its range.
TEST(RowDabs, PencilMouseStrokesPassQuietRowsAsItsCellsLieThem) {
  RegisterBrushTools();
  constexpr uint32_t kSide = 3000000057u;
  std::vector<std::vector<PenState>> paths;
  for (int32_t k = 0; k < strokescripts::kScriptCount; ++k)
    paths.push_back(strokescripts::ScriptPath(static_cast<strokescripts::StrokeScript>(k)));
  std::vector<PenState> zigzag;
  for (int32_t i = 0; i < 48; ++i) {
    PenState p = kDefaultPenSample;
    p.x = 20.0f + 4.5f * static_cast<float>(i);
    p.y = 150.0f + 7.0f * static_cast<float>((i / 6) % 2 == 0 ? i % 6 : 6 - i % 6);
    p.pressure = 0.8f;
    zigzag.push_back(p);
  }
  paths.push_back(zigzag);
  for (auto& path : paths)
    for (PenState& p : path) p.state = 0;

  auto play = [&](float side, bool cellByCell) {
    std::vector<uint64_t> hashes;
    ToolBench bench(strokescripts::kScriptSide, strokescripts::kScriptSide);
    strokescripts::PrepareScriptBench(bench);
    const uint64_t empty = bench.Hash();
    CToolBase* made = nullptr;
    EXPECT_EQ(RegisterTool(kToolPencil, &CPencilNew::Make), kStatusOk);
    EXPECT_EQ(MakeTool(kToolPencil, &made), kStatusOk);
    std::unique_ptr<CToolBase> tool(made);
    if (!tool) return hashes;
    tool->SetSize(0.6f);
    (void)tool->SetProperty(kSide, side);  // setting a field cannot fail
    tool->SetCellByCellDabs(cellByCell);
    for (size_t k = 0; k < paths.size(); ++k) {
      EXPECT_EQ(strokescripts::PlayStroke(*tool, bench, paths[k], 11 + static_cast<int32_t>(k)),
                kStatusOk);
      hashes.push_back(bench.Hash());
    }
    EXPECT_NE(hashes.back(), empty) << "the strokes lay graphite";
    return hashes;
  };
  ThreadingScope scope(false, 1);
  for (const float side : {0.0f, 0.4f, 0.75f, 0.8f, 1.0f, -0.5f, 1.5f}) {
    SCOPED_TRACE(side);
    const std::vector<uint64_t> want = play(side, true);
    ASSERT_EQ(want.size(), paths.size());
    EXPECT_EQ(play(side, false), want);
  }
}

// The oil brush works out its dabs' starts four cells at a time on a middle quad; held to its
// cell-by-cell dabs where the lanes' rounding could part from a cell's: thinning far past both
// ends (a thickness factor above one), thin and dry paint, a full load, and grain windows that
// are flat, inverted or too wide for the lanes' float steps.
TEST(RowDabs, OilRunsEqualItsCellByCellDabsAtExtremes) {
  RegisterBrushTools();
  const struct {
    const char* what;
    float size, thinning, loading, dry;
  } cases[] = {
      {"plain", 0.3f, 0.25f, 0.5f, 0.0f},           {"thinning -3", 0.3f, -3.0f, 0.5f, 0.0f},
      {"thinning 0.9 dry", 0.2f, 0.9f, 0.5f, 1.0f}, {"full load", 0.4f, 0.6f, 1.0f, 0.0f},
      {"empty load", 0.25f, 0.25f, 0.0f, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectRunsMatchCellByCell(kToolOilPaint, &COilPaintNew::Make,
                              [&](CToolBase& tool) {
                                tool.SetSize(c.size);
                                (void)tool.SetProperty(kPropThinning,
                                                       c.thinning);  // setting a field cannot fail
                                (void)tool.SetProperty(kPropLoading, c.loading);
                                (void)tool.SetProperty(kPropDryPaint, c.dry);
                              },
                              {kGrains[0], kGrains[4], kGrains[5], kGrains[6]});
  }
}

// The palette knife's blade shares the oil brush's starts; held to its cell-by-cell dabs with
// a thin and a thick load and grain windows that are flat, inverted or too wide for the lanes.
TEST(RowDabs, KnifeBladeRunsEqualItsCellByCellDabs) {
  RegisterBrushTools();
  for (const float size : {0.1f, 0.4f, 0.9f}) {
    SCOPED_TRACE(size);
    ExpectRunsMatchCellByCell(kToolPaletteKnife, &CPaletteKnifeNew::Make,
                              [&](CToolBase& tool) {
                                (void)tool.SetProperty(kPropKnifeMode,
                                                       0.0f);  // setting a field cannot fail
                                tool.SetSize(size);
                              },
                              {kGrains[0], kGrains[4], kGrains[5], kGrains[6]});
  }
}

}  // namespace tools47test
