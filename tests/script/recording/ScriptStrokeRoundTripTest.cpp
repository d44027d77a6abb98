#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "tests/engine/tools/ToolBench.h"
#include "tests/engine/tools/ToolStrokeScripts.h"
#include "tests/engine/tools/ToolTestSupport.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace roundtrip {

// The engine as the recorder and the player ask it: its current tool and canvas.
class StrokeEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == 0xFF001101u && b && tool) {
      *reinterpret_cast<CToolBase**>(static_cast<uintptr_t>(b)) = tool;
      return 1;
    }
    if (id == kMsgGetCanvas && b && canvas) {
      *reinterpret_cast<CCanvas**>(static_cast<uintptr_t>(b)) = canvas;
      return 1;
    }
    heard.push_back(id);
    return 0;
  }
  CToolBase* tool = nullptr;
  CCanvas* canvas = nullptr;
  std::vector<uint32_t> heard;
};

// A painting of its own with one paint layer and a fresh tool.
struct PaintingStand {
  explicit PaintingStand(uint32_t toolId) {
    CProjectInfo painting;
    painting.width = 128;
    painting.height = 128;
    EXPECT_EQ(canvas.Init(), kStatusOk);
    EXPECT_EQ(canvas.SetUp(&painting), kStatusOk);
    CToolBase* made = nullptr;
    EXPECT_EQ(MakeTool(toolId, &made), kStatusOk);
    tool.reset(made);
  }
  CLayer* Layer() { return dynamic_cast<CLayer*>(canvas.GetCurrentLayer()); }
  CCanvas canvas;
  std::unique_ptr<CToolBase> tool;
};

// A hand's stroke on the stand: pen down, moves 4 ms apart, pen up, through the canvas's own
// stroke target.
gCStatus HandStroke(PaintingStand& stand, const std::vector<PenState>& path) {
  StrokeLocks locks;
  CLayer* layer = stand.Layer();
  if (!layer) return kStatusInvalidObject;
  gCStatus status = BuildStrokeTarget(&stand.canvas, layer, &locks);
  if (status != kStatusOk) return status;
  // As the canvas does before a live stroke.
  if (stand.tool->GetToolId() == kToolPencil) stand.tool->SetMode(0);
  PenState pen = path.front();
  status = stand.tool->PenDown(&stand.canvas, &locks.target, &pen);
  for (size_t k = 1; k < path.size() && status == kStatusOk; ++k) {
    plat::AdvanceManualClock(4'000);
    pen = path[k];
    status = stand.tool->PenMove(&stand.canvas, &locks.target, &pen, 0);
  }
  if (status != kStatusOk) return status;
  plat::AdvanceManualClock(4'000);
  pen = path.back();
  return stand.tool->PenUp(&stand.canvas, &locks.target, &pen);
}

// The first cell where the two layers differ, or "" when none does.
std::string FirstDifference(CLayer& a, CLayer& b) {
  for (int32_t y = 0; y < 128; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      const PaintCell* p = a.Cells().PeekCell(x, y);
      const PaintCell* q = b.Cells().PeekCell(x, y);
      const PaintCell pc = p ? *p : PaintCell{};
      const PaintCell qc = q ? *q : PaintCell{};
      if (!(pc == qc))
        return "cell (" + std::to_string(x) + ", " + std::to_string(y) + "): colour " +
               std::to_string(pc.colour) + " vs " + std::to_string(qc.colour) + ", amount " +
               std::to_string(pc.amount) + " vs " + std::to_string(qc.amount);
    }
  return "";
}

int PaintedCells(CLayer& layer) {
  int n = 0;
  for (int32_t y = 0; y < 128; ++y)
    for (int32_t x = 0; x < 128; ++x) {
      const PaintCell* p = layer.Cells().PeekCell(x, y);
      n += p && (p->amount != 0 || (p->colour >> 24) != 0) ? 1 : 0;
    }
  return n;
}

// Strokes scaled onto the 128 x 128 painting.
std::vector<PenState> HalfPath(strokescripts::StrokeScript script) {
  std::vector<PenState> path = strokescripts::ScriptPath(script);
  for (PenState& pen : path) {
    pen.x *= 0.5f;
    pen.y *= 0.5f;
  }
  return path;
}

struct RoundTripCase {
  uint32_t toolId;
  uint32_t honourWaits;
  bool threading;
  int32_t workers;
};

TEST(ScriptStrokeRoundTripTest, PlayedStrokesPaintTheRecordedCells) {
  // Waits are skipped only for tools whose strokes do not hang on time.
  const RoundTripCase cases[] = {
      {kToolPencil, 1, false, 1},  {kToolOilPaint, 1, false, 1}, {kToolInkPen, 1, false, 1},
      {kToolOilPaint, 1, true, 2}, {kToolPencil, 1, true, 8},    {kToolOilPaint, 0, false, 1},
      {kToolPencil, 0, true, 8},
  };
  for (const RoundTripCase& c : cases) {
    const uint32_t toolId = c.toolId;
    SCOPED_TRACE("tool " + std::to_string(toolId) + " waits " + std::to_string(c.honourWaits) +
                 " workers " + std::to_string(c.threading ? c.workers : 0));
    toolbench::ThreadingScope threads(c.threading, c.workers);
    RecordingFixture fx;
    tooltest::ToolFakes fakes;
    RegisterBrushTools();
    fakes.engine.colour.red = 0.15f;
    fakes.engine.colour.green = 0.35f;
    fakes.engine.colour.blue = 0.8f;
    StrokeEngine engine;
    SetEngineCommandTarget(&engine);
    SetUICommandTarget(&fx.ui);
    // The recorded engine: the manager is made after the fakes so that its sink is the tools'.
    fx.manager = std::make_unique<CScriptManager>();
    PaintingStand recorded(toolId);
    ASSERT_TRUE(recorded.Layer());
    engine.tool = recorded.tool.get();
    engine.canvas = &recorded.canvas;
    ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
    // Strokes alone: with feature bit 0 no tool settings go in as commands.
    fx.manager->header.featureFlags = 1;
    for (int32_t k = 0; k < strokescripts::kScriptCount; ++k)
      ASSERT_EQ(HandStroke(recorded, HalfPath(static_cast<strokescripts::StrokeScript>(k))),
                kStatusOk);
    ASSERT_GT(PaintedCells(*recorded.Layer()), 0)
        << toolId << " sized " << recorded.Layer()->Cells().IsSized() << " w "
        << recorded.Layer()->GetWidth() << " layers "
        << recorded.canvas.GetLayerManager().GetLayerCount();
    ASSERT_EQ(fx.manager->GetOutputStream()->Flush(), kStatusOk);
    const std::string path = fx.RecordingPath();

    // A fresh engine with the same painting size plays the script, its waits honoured on the
    // same manual clock.
    PaintingStand played(toolId);
    engine.tool = played.tool.get();
    engine.canvas = &played.canvas;
    CScriptManager player;
    const gCString text = PathOf(path);
    ASSERT_EQ(player.OpenForPlayback(&text), kStatusOk);
    ASSERT_EQ(player.StartPlayback(c.honourWaits), kStatusOk);
    for (int i = 0; i < 20000 && player.GetState() == kScriptPlaying; ++i) {
      ASSERT_EQ(player.Tick(), kStatusOk) << toolId << " tick " << i;
      plat::AdvanceManualClock(1'000);
    }
    EXPECT_EQ(player.GetState(), 5u) << toolId;
    EXPECT_TRUE(fx.BoxTexts().empty())
        << toolId << ": "
        << (fx.BoxTexts().empty() ? "" : Text8(gCString(fx.BoxTexts()[0].c_str())));
    EXPECT_EQ(FirstDifference(*recorded.Layer(), *played.Layer()), "") << "tool " << toolId;
    SetEngineCommandTarget(&fx.engine);
  }
}

}  // namespace roundtrip
}  // namespace kvrec

namespace kvrec {
namespace roundtrip {

// Refused strokes: each message once, nothing painted, playback paused at the refusal.
TEST(ScriptStrokeRoundTripTest, RefusedLayersPaintNothing) {
  const struct {
    const char* what;
    void (*prepare)(CLayerBase&, CCanvas&);
    uint32_t message;
  } cases[] = {
      {"locked", [](CLayerBase& layer, CCanvas&) { layer.SetPaintLocked(1); }, 0xFF0010CFu},
      {"hidden", [](CLayerBase& layer, CCanvas&) { layer.SetVisible(0); }, 0xFF0010C8u},
      {"barred", [](CLayerBase&, CCanvas& canvas) { canvas.SetPaintingBarred(1); }, 0xFF0010C9u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingFixture fx;
    tooltest::ToolFakes fakes;
    RegisterBrushTools();
    StrokeEngine engine;
    SetEngineCommandTarget(&engine);
    SetUICommandTarget(&fx.ui);
    fx.manager = std::make_unique<CScriptManager>();
    PaintingStand recorded(kToolOilPaint);
    engine.tool = recorded.tool.get();
    engine.canvas = &recorded.canvas;
    ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
    fx.manager->header.featureFlags = 1;
    ASSERT_EQ(HandStroke(recorded, HalfPath(strokescripts::kScriptLine)), kStatusOk);
    ASSERT_EQ(fx.manager->GetOutputStream()->Flush(), kStatusOk);

    PaintingStand played(kToolOilPaint);
    ASSERT_TRUE(played.Layer());
    c.prepare(*played.Layer(), played.canvas);
    engine.tool = played.tool.get();
    engine.canvas = &played.canvas;
    CScriptManager player;
    const gCString text = PathOf(fx.RecordingPath());
    ASSERT_EQ(player.OpenForPlayback(&text), kStatusOk);
    ASSERT_EQ(player.StartPlayback(0), kStatusOk);
    fx.ui.messages.clear();
    for (int i = 0; i < 200 && player.GetState() == kScriptPlaying; ++i)
      ASSERT_EQ(player.Tick(), kStatusOk);
    EXPECT_EQ(player.GetState(), 4u);
    EXPECT_TRUE(fx.BoxTexts().empty());
    // Resumed, the rest of the refused stroke is passed over and the script ends.
    ASSERT_EQ(player.SetPaused(false), kStatusOk);
    for (int i = 0; i < 200 && player.GetState() == kScriptPlaying; ++i)
      ASSERT_EQ(player.Tick(), kStatusOk);
    EXPECT_EQ(player.GetState(), 5u);
    EXPECT_EQ(fx.ui.Count(c.message), 1);
    EXPECT_EQ(PaintedCells(*played.Layer()), 0);
    SetEngineCommandTarget(&fx.engine);
  }
}

}  // namespace roundtrip
}  // namespace kvrec

namespace kvrec {
namespace roundtrip {

// Counts the still-pen repeats the tick asks of the real player.
class RepeatCountingPlayer final : public CScriptManager {
 public:
  gCStatus PlayStrokeSample(uint32_t mode) override {
    if (mode == kStrokeSampleRepeat && context.frame.current.blockId == 8 &&
        playbackStroke.down.pen.x == lastX && playbackStroke.down.pen.y == lastY)
      ++repeats;
    lastX = playbackStroke.down.pen.x;
    lastY = playbackStroke.down.pen.y;
    return CScriptManager::PlayStrokeSample(mode);
  }
  int repeats = 0;
  float lastX = -1.0f, lastY = -1.0f;
};

// The recording as a recorder that wrote only the pen's moves left it: its strokes lack the
// mark that every sample the tool took is a line of its own.
void DropEverySampleMarks(const std::string& path) {
  std::u16string text = Utf16(ReadWhole(path));
  const std::u16string mark = u"\tTk: YES";
  for (size_t at = text.find(mark); at != std::u16string::npos; at = text.find(mark))
    text.erase(at, mark.size());
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  WriteWhole(path, bytes);
}

// A pause inside an airbrush stroke of such a recording: the played sample is given again on
// every tick of the recorded wait, and two playbacks paint the same cells.
TEST(ScriptStrokeRoundTripTest, StillPenPauseRepeatsTheSample) {
  RecordingFixture fx;
  tooltest::ToolFakes fakes;
  RegisterBrushTools();
  fakes.engine.colour.red = 0.6f;
  StrokeEngine engine;
  SetEngineCommandTarget(&engine);
  SetUICommandTarget(&fx.ui);
  fx.manager = std::make_unique<CScriptManager>();
  PaintingStand recorded(kToolAirBrush);
  ASSERT_TRUE(recorded.tool);
  ASSERT_NE(recorded.tool->PaintsWhenStill(), 0u);
  engine.tool = recorded.tool.get();
  engine.canvas = &recorded.canvas;
  ASSERT_EQ(fx.manager->WriteScriptHeader(0), kStatusOk);
  fx.manager->header.featureFlags = 1;
  {
    StrokeLocks locks;
    ASSERT_EQ(BuildStrokeTarget(&recorded.canvas, recorded.Layer(), &locks), kStatusOk);
    PenState pen;
    pen.x = 40;
    pen.y = 40;
    pen.pressure = 0.8f;
    ASSERT_EQ(recorded.tool->PenDown(&recorded.canvas, &locks.target, &pen), kStatusOk);
    plat::AdvanceManualClock(4'000);
    pen.x = 44;
    ASSERT_EQ(recorded.tool->PenMove(&recorded.canvas, &locks.target, &pen, 0), kStatusOk);
    // The pen rests 120 ms, then moves on.
    plat::AdvanceManualClock(120'000);
    pen.x = 60;
    ASSERT_EQ(recorded.tool->PenMove(&recorded.canvas, &locks.target, &pen, 0), kStatusOk);
    plat::AdvanceManualClock(4'000);
    ASSERT_EQ(recorded.tool->PenUp(&recorded.canvas, &locks.target, &pen), kStatusOk);
  }
  ASSERT_EQ(fx.manager->GetOutputStream()->Flush(), kStatusOk);
  DropEverySampleMarks(fx.RecordingPath());
  std::vector<std::vector<PaintCell>> results;
  std::vector<int> repeats;
  for (int run = 0; run < 2; ++run) {
    PaintingStand played(kToolAirBrush);
    engine.tool = played.tool.get();
    engine.canvas = &played.canvas;
    RepeatCountingPlayer player;
    const gCString text = PathOf(fx.RecordingPath());
    ASSERT_EQ(player.OpenForPlayback(&text), kStatusOk);
    ASSERT_EQ(player.StartPlayback(1), kStatusOk);
    for (int i = 0; i < 5000 && player.GetState() == kScriptPlaying; ++i) {
      ASSERT_EQ(player.Tick(), kStatusOk);
      plat::AdvanceManualClock(3'000);
    }
    EXPECT_EQ(player.GetState(), 5u);
    repeats.push_back(player.repeats);
    std::vector<PaintCell> cells;
    for (int32_t y = 0; y < 128; ++y)
      for (int32_t x = 0; x < 128; ++x) {
        const PaintCell* p = played.Layer()->Cells().PeekCell(x, y);
        cells.push_back(p ? *p : PaintCell{});
      }
    EXPECT_GT(PaintedCells(*played.Layer()), 0);
    results.push_back(std::move(cells));
  }
  // About 120 ms at 3 ms a tick.
  EXPECT_GE(repeats[0], 30);
  EXPECT_EQ(repeats[0], repeats[1]);
  EXPECT_TRUE(results[0] == results[1]);
  SetEngineCommandTarget(&fx.engine);
}

}  // namespace roundtrip
}  // namespace kvrec
