// Live strokes recorded and played back: every painting tool the factory makes, driven as the
// canvas drives it (the pen read every few milliseconds, moving slow and fast, resting with the
// pen down, pressing harder and lighter), is recorded by a real manager, played by a fresh one
// into a fresh painting at another pace than it was painted at, and the cells must be the
// painted ones. Also the knife across wet oil after a tool change, and a stroke painted while
// recording against the same stroke painted without.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/brushes/PaletteKnife.h"
#include "tests/engine/tools/ToolBench.h"
#include "tests/engine/tools/ToolTestSupport.h"
#include "tests/script/recording/PlaybackStrokeSupport.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace livestrokes {

constexpr int32_t kSide = 128;

// A painting of its own with the tools it paints with.
struct Stand {
  explicit Stand(const std::vector<uint32_t>& ids) {
    CProjectInfo painting;
    painting.width = kSide;
    painting.height = kSide;
    EXPECT_EQ(canvas.Init(), kStatusOk);
    EXPECT_EQ(canvas.SetUp(&painting), kStatusOk);
    for (uint32_t id : ids) {
      CToolBase* made = nullptr;
      EXPECT_EQ(MakeTool(id, &made), kStatusOk) << id;
      tools.emplace_back(made);
    }
  }
  CLayer* Layer() { return dynamic_cast<CLayer*>(canvas.GetCurrentLayer()); }
  CToolBase* Tool(uint32_t id) {
    for (auto& tool : tools)
      if (tool && tool->GetToolId() == id) return tool.get();
    return nullptr;
  }
  CCanvas canvas;
  std::vector<std::unique_ptr<CToolBase>> tools;
};

// The engine as the recorder and the player ask it: the stand's current tool and canvas, and a
// tool chosen by the player's command.
class StandEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t flag) override {
    if (id == engine_msg::kCurrentTool && b) {
      *reinterpret_cast<CToolBase**>(static_cast<uintptr_t>(b)) = tool;
      return tool ? 1 : 0;
    }
    if (id == kMsgGetCanvas && b && stand) {
      *reinterpret_cast<CCanvas**>(static_cast<uintptr_t>(b)) = &stand->canvas;
      return 1;
    }
    if (id == engine_msg::kSelectTool && flag && stand) {
      if (CToolBase* chosen = stand->Tool(static_cast<uint32_t>(b))) tool = chosen;
      return 0;
    }
    return 0;
  }
  void Use(Stand* s) {
    stand = s;
    tool = s->tools.front().get();
  }
  Stand* stand = nullptr;
  CToolBase* tool = nullptr;
};

// A hand's stroke: where the pen is `t` ms after the press, along a line from `from` to `to`:
// slow, resting still, fast with the press growing, resting again, then slow to the end.
struct HandStroke {
  FPoint from, to;
  int32_t length = 900;
  PenState At(int32_t t) const {
    // The share of the way at time t, piecewise: slow, still, fast, still, slow.
    float u = 0.0f;
    if (t < 150)
      u = 0.15f * static_cast<float>(t) / 150.0f;
    else if (t < 450)
      u = 0.15f;
    else if (t < 600)
      u = 0.15f + 0.6f * static_cast<float>(t - 450) / 150.0f;
    else if (t < 700)
      u = 0.75f;
    else
      u = 0.75f + 0.25f * static_cast<float>(t - 700) / static_cast<float>(length - 700);
    if (u > 1.0f) u = 1.0f;
    PenState pen;
    pen.x = from.x + (to.x - from.x) * u;
    pen.y = from.y + (to.y - from.y) * u + 3.0f * std::sin(u * 6.0f);
    // The press stands while the pen rests: a resting pen is the same sample again.
    const float still = t >= 150 && t < 450 ? 150.0f : (t >= 600 && t < 700 ? 600.0f : -1.0f);
    const float pt = still >= 0.0f ? still : static_cast<float>(t);
    pen.pressure = 0.35f + 0.45f * std::fabs(std::sin(pt * 0.004f));
    pen.state = 1;
    return pen;
  }
};

// The canvas reads the pen every few milliseconds, unevenly, as a loaded machine does.
constexpr int32_t kReadGaps[] = {3, 7, 2, 11, 5, 16, 4, 9};

gCStatus PaintLive(Stand& stand, CToolBase& tool, const HandStroke& hand) {
  StrokeLocks locks;
  gCStatus status = BuildStrokeTarget(&stand.canvas, stand.Layer(), &locks);
  if (status != kStatusOk) return status;
  PenState pen = hand.At(0);
  status = tool.PenDown(&stand.canvas, &locks.target, &pen);
  int32_t t = 0;
  for (size_t k = 0; status == kStatusOk; ++k) {
    const int32_t gap = kReadGaps[k % std::size(kReadGaps)];
    if (t + gap >= hand.length) break;
    t += gap;
    plat::AdvanceManualClock(static_cast<uint64_t>(gap) * 1000u);
    pen = hand.At(t);
    status = tool.PenMove(&stand.canvas, &locks.target, &pen, 1);
  }
  if (status != kStatusOk) return status;
  plat::AdvanceManualClock(static_cast<uint64_t>(hand.length - t) * 1000u);
  pen = hand.At(hand.length);
  return tool.PenUp(&stand.canvas, &locks.target, &pen);
}

// A recording session of its own on the manual clock: a manager writing a fresh recording (or
// standing idle), the tool fakes, and the stand engine the recorder and the player ask.
class Session {
 public:
  explicit Session(bool record) {
    RegisterBrushTools();
    fakes_.engine.colour.red = 0.6f;
    fakes_.engine.colour.blue = 0.2f;
    SetEngineCommandTarget(&engine);
    // Made after the fakes: the manager's recorders take the place of their hooks.
    fx_.manager = std::make_unique<CScriptManager>();
    if (record) {
      EXPECT_EQ(fx_.manager->WriteScriptHeader(0), kStatusOk);
    }
  }
  ~Session() { SetEngineCommandTarget(&fx_.engine); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Plays the recording into `stand`, each tick `paceMs` of the clock after the last.
  void PlayInto(Stand& stand, uint64_t paceMs) {
    ASSERT_EQ(fx_.manager->GetOutputStream()->Flush(), kStatusOk);
    engine.Use(&stand);
    CScriptManager player;
    const gCString text = PathOf(fx_.RecordingPath());
    ASSERT_EQ(player.OpenForPlayback(&text), kStatusOk);
    ASSERT_EQ(player.StartPlayback(1), kStatusOk);
    for (int i = 0; i < 200000 && player.GetState() == kScriptPlaying; ++i) {
      ASSERT_EQ(player.Tick(), kStatusOk);
      plat::AdvanceManualClock(paceMs * 1000u);
    }
    EXPECT_EQ(player.GetState(), kScriptLoaded) << "the script did not play to its end";
    EXPECT_TRUE(fx_.BoxTexts().empty());
  }

  StandEngine engine;

 private:
  RecordingFixture fx_;
  tooltest::ToolFakes fakes_;
};

// The tools that paint a stroke; the fill, sampler, text and view tools make none.
const uint32_t kPaintingTools[] = {
    kToolOilPaint, kToolPencil,      kToolCrayon,      kToolPen,       kToolEraser,
    kToolTube,     kToolPaintRoller, kToolWaterColour, kToolInkPen,    kToolPaletteKnife,
    kToolAirBrush, kToolGlitter,     kToolGloopPen,    kToolCloneBrush};

// Played faster and slower than it was painted: a pause of the pen is the same steps.
TEST(ScriptLiveStrokesTest, EveryToolsStrokePlaysBackCellForCellAtAnyPace) {
  for (uint32_t id : kPaintingTools) {
    for (uint64_t pace : {1u, 16u}) {
      SCOPED_TRACE(std::to_string(id) + " at " + std::to_string(pace) + " ms a tick");
      Session session(true);
      Stand live({id});
      session.engine.Use(&live);
      ASSERT_EQ(PaintLive(live, *live.tools.front(), HandStroke{{20, 30}, {110, 90}}), kStatusOk);
      plat::AdvanceManualClock(250'000);
      ASSERT_EQ(PaintLive(live, *live.tools.front(), HandStroke{{100, 20}, {30, 110}, 700}),
                kStatusOk);
      Stand played({id});
      session.PlayInto(played, pace);
      EXPECT_EQ(playback::FirstDifferentCell(*live.Layer(), *played.Layer(), kSide), "");
    }
  }
}

// The knife right after an oil stroke, chosen by command, drags the wet oil in each of its
// shapes; the oil after the knife picks up what the knife left.
TEST(ScriptLiveStrokesTest, TheKnifeAcrossWetOilAfterAToolChangePlaysBack) {
  for (int shape = 0; shape < 5; ++shape) {
    SCOPED_TRACE(shape);
    Session session(true);
    Stand live({kToolOilPaint, kToolPaletteKnife});
    session.engine.Use(&live);
    ASSERT_EQ(live.Tool(kToolPaletteKnife)->SetProperty(kPropKnifeMode, static_cast<float>(shape)),
              kStatusOk);
    for (int round = 0; round < 2; ++round) {
      const float y = 40.0f + 30.0f * static_cast<float>(round);
      for (uint32_t id : {kToolOilPaint, kToolPaletteKnife}) {
        session.engine.tool = live.Tool(id);
        const HandStroke hand = id == kToolOilPaint ? HandStroke{{20, y}, {105, y + 5}, 500}
                                                    : HandStroke{{60, 15}, {64, 112}, 800};
        ASSERT_EQ(PaintLive(live, *session.engine.tool, hand), kStatusOk);
        plat::AdvanceManualClock(120'000);
      }
    }
    Stand played({kToolOilPaint, kToolPaletteKnife});
    session.PlayInto(played, 7);
    EXPECT_EQ(playback::FirstDifferentCell(*live.Layer(), *played.Layer(), kSide), "");
  }
}

// Recording changes nothing of the stroke itself: each tool paints the same cells with the
// recorder on as with no recorder.
TEST(ScriptLiveStrokesTest, AStrokePaintedWhileRecordingIsTheStrokeWithout) {
  for (uint32_t id : kPaintingTools) {
    SCOPED_TRACE(id);
    std::unique_ptr<Stand> painted[2];
    for (int recording = 0; recording < 2; ++recording) {
      Session session(recording == 1);
      painted[recording] = std::make_unique<Stand>(std::vector<uint32_t>{id});
      Stand& stand = *painted[recording];
      session.engine.Use(&stand);
      for (const HandStroke& hand :
           {HandStroke{{15, 25}, {115, 70}}, HandStroke{{90, 10}, {40, 118}, 750}})
        ASSERT_EQ(PaintLive(stand, *stand.tools.front(), hand), kStatusOk);
    }
    EXPECT_EQ(playback::FirstDifferentCell(*painted[0]->Layer(), *painted[1]->Layer(), kSide), "");
  }
}

}  // namespace livestrokes
}  // namespace kvrec
