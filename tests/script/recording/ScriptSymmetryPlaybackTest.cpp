#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeLocks.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/core/ImageCodecs.h"
#include "framework/fonts/SystemFontSource.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/CApp.h"
#include "framework/widgets/CWidget.h"
#include "platform/headless/HeadlessBackend.h"
#include "tests/engine/tools/ToolBench.h"
#include "tests/engine/tools/ToolStrokeScripts.h"
#include "tests/script/recording/PlaybackStrokeSupport.h"
#include "tests/script/recording/RecordingTestSupport.h"

namespace kvrec {
namespace symplay {

uint64_t SymParam(const void* pointer) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
}

constexpr uint32_t kSymSelectTool = 0xFF000034u;
constexpr uint32_t kSymActive = 0xFF00116Au;
constexpr uint32_t kSymType = 0xFF00116Bu;
constexpr uint32_t kSymSegments = 0xFF00116Cu;
constexpr uint32_t kSymRotation = 0xFF00116Du;
constexpr uint32_t kSymCentre = 0xFF00116Eu;
constexpr int32_t kSymSide = 128;

// One headless engine on a plain view, with a painting of kSymSide square.
struct SymmetryWorld {
  SymmetryWorld() {
    plat::SetActiveBackend(&backend);
    app = std::make_unique<CApp>();
    fonts = SystemFontSource::CreateFromFiles(gCArray<gCString>());
    SetSystemFontSource(fonts);
    RegisterBrushTools();
    InstallImageCodecs();
    (void)EnumerateImageCodecs();
    engine = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(engine.get());
    ok = engine->Initialise() == kStatusOk && view.SetSize(kSymSide, kSymSide, 0) == kStatusOk &&
         engine->GetCanvas() && engine->GetCanvas()->AttachView(&view) == kStatusOk &&
         NewPainting();
  }
  ~SymmetryWorld() {
    SetEngineCommandTarget(nullptr);
    engine.reset();
    SetSystemFontSource(nullptr);
    delete fonts;
    app.reset();
    plat::SetActiveBackend(nullptr);
  }
  SymmetryWorld(const SymmetryWorld&) = delete;
  SymmetryWorld& operator=(const SymmetryWorld&) = delete;

  bool NewPainting() {
    CProjectInfo painting(kSymSide, kSymSide, gCString(u"mirrored"), gCString(), nullptr);
    return engine->HandleMessage(engine_msg::kNewPainting, 0, SymParam(&painting), 1) == 0;
  }
  CLayer* Layer() { return dynamic_cast<CLayer*>(engine->GetCanvas()->GetCurrentLayer()); }
  CPaintSymmetryManager* Symmetry() {
    return dynamic_cast<CPaintSymmetryManager*>(&engine->GetSymmetry());
  }

  plat::HeadlessBackend backend;
  std::unique_ptr<CApp> app;
  SystemFontSource* fonts = nullptr;
  std::unique_ptr<CDWXBackbone> engine;
  CWidget view;
  bool ok = false;
};

// A live stroke as the canvas runs it: an undo record around it, the routers before the tool at
// every sample, the tool taking one in 18 ms of the samples 4 ms apart, and the engine told of
// the change at the end.
gCStatus LiveSymmetryStroke(CCanvas& canvas, CLayer* layer, CToolBase& tool,
                            const std::vector<PenState>& path) {
  StrokeLocks locks;
  gCStatus status = BuildStrokeTarget(&canvas, layer, &locks);
  if (status != kStatusOk) return status;
  if (tool.GetToolId() == kToolPencil) tool.SetMode(0);
  status = canvas.UndoBeginTileRecord(0);
  if (status != kStatusOk) return status;
  canvas.SetStrokeTool(&tool);
  CanvasPenHost* host = GetCanvasPenHost();
  PenState pen = path.front();
  if (host->SymmetryOn()) host->RoutePenDown(&canvas, &locks.target, &pen);
  status = tool.PenDown(&canvas, &locks.target, &pen);
  for (size_t k = 1; k < path.size() && status == kStatusOk; ++k) {
    plat::AdvanceManualClock(4'000);
    pen = path[k];
    if (host->SymmetryOn()) host->RoutePenMove(&canvas, &locks.target, &pen);
    status = tool.PenMove(&canvas, &locks.target, &pen, 1);
  }
  plat::AdvanceManualClock(4'000);
  pen = path.back();
  const gCStatus up = host->RoutePenUp(&tool, &canvas, &locks.target, &pen);
  canvas.SetStrokeTool(nullptr);
  const gCStatus flushed = canvas.UndoFlushRecord();
  (void)canvas.ForwardToEngine(kMsgLayerChanged, static_cast<uint64_t>(-1), 0);
  if (status != kStatusOk) return status;
  return up != kStatusOk ? up : flushed;
}

std::vector<PaintCell> CellsOf(CLayer& layer) {
  std::vector<PaintCell> cells;
  for (int32_t y = 0; y < kSymSide; ++y)
    for (int32_t x = 0; x < kSymSide; ++x) {
      const PaintCell* p = layer.Cells().PeekCell(x, y);
      cells.push_back(p ? *p : PaintCell{});
    }
  return cells;
}

int PaintedIn(const std::vector<PaintCell>& cells, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  int n = 0;
  for (int32_t y = y0; y < y1; ++y)
    for (int32_t x = x0; x < x1; ++x) {
      const PaintCell& cell = cells[static_cast<size_t>(y * kSymSide + x)];
      n += cell.amount != 0 || (cell.colour >> 24) != 0 ? 1 : 0;
    }
  return n;
}

struct SymmetryPlaybackCase {
  const char* what;
  uint32_t toolId;
  uint32_t type;
  int32_t segments;
  float rotation;
  FPoint centre;
};

// Records a stroke painted with symmetry on (the symmetry line before it) and plays it into a
// fresh engine with a painting of the same size, which starts with symmetry off: `want` the live
// cells, `got` the played ones.
void RecordAndPlayMirrored(const SymmetryPlaybackCase& c, std::vector<PaintCell>* want,
                           std::vector<PaintCell>* got) {
  RecordingFixture fx;
  const std::string kept = fx.Path("mirrored.txt");
  {
    SymmetryWorld world;
    ASSERT_TRUE(world.ok);
    CDWXBackbone& engine = *world.engine;
    CPaintSymmetryManager* symmetry = world.Symmetry();
    ASSERT_NE(symmetry, nullptr);
    ASSERT_EQ(engine.HandleMessage(kSymSelectTool, 0, c.toolId, 1), 0);
    // The recorder is the engine's own, as in the program; made after the engine so that the
    // tools' strokes reach it.
    fx.manager = std::make_unique<CScriptManager>();
    CScriptManager* recorder = fx.manager.get();
    engine.SetScriptManager(std::move(fx.manager));
    ASSERT_EQ(recorder->WriteScriptHeader(0), kStatusOk);
    recorder->header.featureFlags = 1;
    uint32_t type = c.type;
    int32_t segments = c.segments;
    float rotation = c.rotation;
    const float centre[2] = {c.centre.x, c.centre.y};
    uint32_t on = 1;
    ASSERT_EQ(symmetry->HandleMessage(kSymType, 0, SymParam(&type), 1), 0);
    ASSERT_EQ(symmetry->HandleMessage(kSymSegments, 0, SymParam(&segments), 1), 0);
    ASSERT_EQ(symmetry->HandleMessage(kSymRotation, 0, SymParam(&rotation), 1), 0);
    ASSERT_EQ(symmetry->HandleMessage(kSymCentre, 0, SymParam(&centre), 1), 0);
    ASSERT_EQ(symmetry->HandleMessage(kSymActive, 0, SymParam(&on), 1), 0);
    ASSERT_EQ(symmetry->ComputeCopyCount(), c.segments);

    CToolBase* tool = engine.GetCurrentTool();
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->GetToolId(), c.toolId);
    ASSERT_EQ(LiveSymmetryStroke(*engine.GetCanvas(), world.Layer(), *tool,
                                 playback::HalfPathAt(strokescripts::kScriptSCurve, -8.0f, -6.0f)),
              kStatusOk);
    ASSERT_EQ(recorder->GetOutputStream()->Flush(), kStatusOk);
    ASSERT_EQ(recorder->GetWriteFailure(), kStatusOk);
    *want = CellsOf(*world.Layer());
    // The copies painted about as much again as the stroke itself, away from it.
    const int own = PaintedIn(*want, 0, 0, kSymSide / 2, kSymSide / 2);
    const int all = PaintedIn(*want, 0, 0, kSymSide, kSymSide);
    ASSERT_GT(own, 0);
    ASSERT_GT(all - own, own * (c.segments - 1) / 2);
    ASSERT_EQ(recorder->SetPaused(true), kStatusOk);
    WriteWhole(kept, ReadWhole(Text8(recorder->GetRecordingPath())));
  }

  // A fresh engine: its tools have never painted, and symmetry is off until the script turns
  // it on.
  SymmetryWorld world;
  ASSERT_TRUE(world.ok);
  ASSERT_EQ(world.Symmetry()->IsActive(), 0u);
  // Strokes alone were recorded: the user has the same tool in hand.
  ASSERT_EQ(world.engine->HandleMessage(kSymSelectTool, 0, c.toolId, 1), 0);
  // The player is the engine's own too: the symmetry line is read through it.
  auto owned = std::make_unique<CScriptManager>();
  CScriptManager& player = *owned;
  world.engine->SetScriptManager(std::move(owned));
  const gCString text = PathOf(kept);
  ASSERT_EQ(player.OpenForPlayback(&text), kStatusOk);
  ASSERT_EQ(player.StartPlayback(1), kStatusOk);
  for (int i = 0; i < 20000 && player.GetState() == kScriptPlaying; ++i) {
    ASSERT_EQ(player.Tick(), kStatusOk) << "tick " << i;
    plat::AdvanceManualClock(1'000);
  }
  EXPECT_EQ(player.GetState(), 5u);
  EXPECT_TRUE(fx.BoxTexts().empty())
      << (fx.BoxTexts().empty() ? "" : Text8(gCString(fx.BoxTexts()[0].c_str())));
  EXPECT_EQ(world.Symmetry()->IsActive(), 1u);
  EXPECT_EQ(world.Symmetry()->ComputeCopyCount(), c.segments);
  *got = CellsOf(*world.Layer());
  SetEngineCommandTarget(nullptr);
}

const SymmetryPlaybackCase kSymmetryCases[] = {
    {"oil, two mirrors", kToolOilPaint, kSymmetryMirrorH, 2, 0.0f, {0.5f, 0.5f}},
    {"pencil, four quarters", kToolPencil, kSymmetryMirrorHV, 4, 0.0f, {0.5f, 0.5f}},
    {"oil, six turns off centre", kToolOilPaint, kSymmetryRotate, 6, 0.05f, {0.45f, 0.55f}},
};

// The player routes each sample to the tool's clones: the copies paint again. Without the
// routing only the stroke itself would, about one cell in n.
TEST(ScriptSymmetryPlaybackTest, PlayedStrokePaintsEveryCopy) {
  for (const SymmetryPlaybackCase& c : kSymmetryCases) {
    SCOPED_TRACE(c.what);
    std::vector<PaintCell> want, got;
    RecordAndPlayMirrored(c, &want, &got);
    ASSERT_EQ(got.size(), want.size());
    const int live = PaintedIn(want, 0, 0, kSymSide, kSymSide);
    const int played = PaintedIn(got, 0, 0, kSymSide, kSymSide);
    for (int32_t q = 0; q < 4; ++q) {
      const int32_t x0 = (q % 2) * kSymSide / 2, y0 = (q / 2) * kSymSide / 2;
      const int livePart = PaintedIn(want, x0, y0, x0 + kSymSide / 2, y0 + kSymSide / 2);
      const int playedPart = PaintedIn(got, x0, y0, x0 + kSymSide / 2, y0 + kSymSide / 2);
      EXPECT_GE(playedPart * 20, livePart * 19) << "quarter " << q;
      EXPECT_LE(playedPart * 20, livePart * 21) << "quarter " << q;
    }
    EXPECT_GE(played * 20, live * 19);
  }
}

// Cell for cell, as a stroke without symmetry comes back: the copies replay their samples as
// the tool does, and the untouched playback transform leaves every point where it was. The
// same cells with threading off, 2 and 8 workers.
TEST(ScriptSymmetryPlaybackTest, PlayedStrokeGivesEveryCellBack) {
  for (const SymmetryPlaybackCase& c : kSymmetryCases) {
    std::vector<PaintCell> unthreaded;
    for (const int32_t workers : {0, 2, 8}) {
      SCOPED_TRACE(std::string(c.what) + ", workers " + std::to_string(workers));
      toolbench::ThreadingScope threads(workers != 0, workers);
      std::vector<PaintCell> want, got;
      RecordAndPlayMirrored(c, &want, &got);
      ASSERT_EQ(got.size(), want.size());
      std::string first;
      for (size_t i = 0; i < want.size() && first.empty(); ++i)
        if (!(want[i] == got[i]))
          first =
              "cell (" + std::to_string(i % kSymSide) + ", " + std::to_string(i / kSymSide) + ")";
      EXPECT_EQ(first, "");
      if (unthreaded.empty()) unthreaded = want;
      EXPECT_TRUE(want == unthreaded) << "the live stroke depends on the workers";
    }
  }
}

}  // namespace symplay
}  // namespace kvrec
