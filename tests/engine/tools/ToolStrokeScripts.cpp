#include "ToolStrokeScripts.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "support/GoldenImage.h"

namespace strokescripts {
namespace {

using toolbench::ManualClockScope;
using toolbench::ThreadingScope;
using toolbench::ToolBench;

PenState ScriptPen(double x, double y, double pressure) {
  PenState p = kDefaultPenSample;
  p.x = static_cast<float>(x);
  p.y = static_cast<float>(y);
  p.pressure = static_cast<float>(pressure);
  p.state = 1;
  return p;
}

const char* ScriptName(int32_t script) {
  static const char* const kNames[kScriptCount] = {"line", "s-curve", "tap"};
  return kNames[script];
}

// Scripts played after `after` is told of each finished one.
ScriptHashes Play(uint32_t toolId, ToolMaker make, const ToolSetup& setup, ToolBench& bench,
                  const std::function<void(int32_t, ToolBench&)>& after) {
  ScriptHashes out;
  PrepareScriptBench(bench);
  // The stand's fakes register a test tool of their own: ours goes in after them.
  out.status = RegisterTool(toolId, make);
  CToolBase* made = nullptr;
  if (out.status == kStatusOk) out.status = MakeTool(toolId, &made);
  if (out.status != kStatusOk) return out;
  std::unique_ptr<CToolBase> tool(made);
  if (setup) setup(*tool, bench);
  for (int32_t k = 0; k < kScriptCount; ++k) {
    out.status = PlayStroke(*tool, bench, ScriptPath(static_cast<StrokeScript>(k)), 11 + k);
    if (out.status != kStatusOk) return out;
    out.hash[k] = bench.Hash();
    if (after) after(k, bench);
  }
  return out;
}

// The colour plane as it lies in the cells, and the amount plane on a square-root scale, so that
// a thin film of a few units and a ribbon thousands thick both show.
void WritePlanes(ToolBench& bench, const std::string& stem) {
  CImage colour;
  CImage8 amount;
  if (colour.Resize(kScriptSide, kScriptSide) != 0 ||
      amount.Resize(kScriptSide, kScriptSide) != 0) {
    ADD_FAILURE() << "no memory for the review planes of " << stem;
    return;
  }
  {
    CImNav c(&colour);
    CImNav8 a(&amount);
    for (int32_t y = 0; y < kScriptSide; ++y) {
      for (int32_t x = 0; x < kScriptSide; ++x) {
        const PaintCell cell = bench.CellAt(x, y);
        c.Row(y)[x] = cell.colour;
        const double level = 4.0 * std::sqrt(static_cast<double>(cell.amount));
        a.Row(y)[x] = static_cast<uint8_t>(level > 255.0 ? 255.0 : level);
      }
    }
  }
  // No golden lies there: the comparison writes the planes as .actual.png and says where.
  const std::filesystem::path dir = std::filesystem::current_path() / "stroke-review";
  ADD_FAILURE() << golden::MatchesGolden(colour, (dir / (stem + "-colour.png")).string()).message();
  ADD_FAILURE() << golden::MatchesGolden(amount, (dir / (stem + "-amount.png")).string()).message();
}

}  // namespace

std::vector<PenState> ScriptPath(StrokeScript script) {
  constexpr double kPi = 3.14159265358979323846;
  std::vector<PenState> path;
  switch (script) {
    case kScriptLine:
      for (int32_t k = 0; k <= 36; ++k)
        path.push_back(ScriptPen(36.0 + 5.0 * k, 70.0 + 3.0 * k, 0.6));
      break;
    case kScriptSCurve:
      // One full sine wave across the layer, crossing the line twice.
      for (int32_t k = 0; k <= 48; ++k) {
        const double t = k / 48.0;
        path.push_back(
            ScriptPen(30.0 + 196.0 * t, 128.0 - 64.0 * std::sin(t * 2.0 * kPi), 0.1 + 0.9 * t));
      }
      break;
    case kScriptTap:
      path.push_back(ScriptPen(84.0, 196.0, 0.7));
      break;
    default:
      break;
  }
  return path;
}

gCStatus PlayStroke(CToolBase& tool, ToolBench& bench, const std::vector<PenState>& path,
                    int32_t strokeCount) {
  if (path.empty()) return kStatusBadParameter;
  // The manual clock never lets a pen move's time slice run out: every step a sample allows
  // is taken in the move that queued it, on any machine.
  ManualClockScope clock(1000000);
  (void)tool.SetStrokeCount(strokeCount);  // the base's setter cannot fail
  tool.Random().Seed(strokeCount);
  CCanvas* canvas = &bench.Canvas();
  StrokeTarget* target = &bench.Target();
  PenState pen = path.front();
  gCStatus status = tool.PenDown(canvas, target, &pen);
  for (size_t k = 1; k < path.size() && status == kStatusOk; ++k) {
    clock.Advance(4000);
    pen = path[k];
    status = tool.PenMove(canvas, target, &pen, 0);
  }
  if (status != kStatusOk) return status;
  clock.Advance(4000);
  pen = path.back();
  return tool.PenUp(canvas, target, &pen);
}

void PrepareScriptBench(ToolBench& bench) {
  bench.SetGrain(64, 23, 256);
  CColourValue blue;
  blue.red = 0.15f;
  blue.green = 0.35f;
  blue.blue = 0.8f;
  bench.Fakes().engine.colour = blue;
}

ScriptHashes RunScripts(uint32_t toolId, ToolMaker make, const ToolSetup& setup, ToolBench* bench) {
  if (bench) return Play(toolId, make, setup, *bench, nullptr);
  ToolBench own(kScriptSide, kScriptSide);
  return Play(toolId, make, setup, own, nullptr);
}

void ExpectGoldenStrokes(const std::string& name, uint32_t toolId, ToolMaker make,
                         const ToolSetup& setup, const uint64_t (&expected)[kScriptCount]) {
  struct Run {
    bool threading;
    int32_t workers;
  };
  for (const Run run : {Run{false, 1}, Run{true, 2}, Run{true, 8}}) {
    ThreadingScope threads(run.threading, run.workers);
    ToolBench bench(kScriptSide, kScriptSide);
    std::string got;
    const ScriptHashes hashes = Play(toolId, make, setup, bench, [&](int32_t k, ToolBench& b) {
      const uint64_t h = b.Hash();
      char text[40];
      std::snprintf(text, sizeof text, "0x%016" PRIX64 "ull, ", h);
      got += text;
      if (h == expected[k]) return;
      const std::string stem =
          name + "-" + ScriptName(k) + "-" + (run.threading ? std::to_string(run.workers) : "off");
      WritePlanes(b, stem);
    });
    ASSERT_EQ(hashes.status, kStatusOk) << name;
    SCOPED_TRACE(name + " hashes: {" + got + "}");
    for (int32_t k = 0; k < kScriptCount; ++k) EXPECT_EQ(hashes.hash[k], expected[k]) << name;
  }
}

}  // namespace strokescripts
