#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/stencils/CScrapCanvas.h"
#include "content/stencils/ScrapCanvasOwner.h"
#include "content/stencils/ScrapPressure.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/shell/CApp.h"
#include "framework/shell/PenState.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "platform/Clock.h"
#include "platform/Input.h"

namespace {

// Widens an address to the 64-bit message parameter, both for sending a pointer and for comparing
// one that was received.
uint64_t ScrapTestParam(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// Keys held as the test says; those held with the press may differ from those held now.
class ScrapKeysApp final : public CApp {
 public:
  uint32_t IsKeyDown(uint32_t key) override { return key == plat::vk::Space && space ? 1 : 0; }
  uint32_t IsAltDown() override { return alt ? 1 : 0; }
  // Without an override the press sees the same key state as now, so tests that set only space or
  // alt get agreeing answers from both queries.
  uint32_t IsKeyDownAtMessage(uint32_t key) override {
    return key == plat::vk::Space && pressSpace.value_or(space) ? 1 : 0;
  }
  uint32_t IsAltDownAtMessage() override { return pressAlt.value_or(alt) ? 1 : 0; }
  bool space = false;
  bool alt = false;
  std::optional<bool> pressSpace, pressAlt;
};

// A tool of any id that lays one opaque cell under each sample, saving the tile first as the
// brushes do, and notes what it was given.
class DabTool final : public CToolBase {
 public:
  explicit DabTool(uint32_t id) { toolId_ = id; }
  float GetMinSize() override { return 0.01f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float size) override { return size; }
  void SetUpHead() override {}
  float GetWeight() override { return weight; }
  // Lays no paint. A coloured cell at the press point therefore shows that the canvas also gave
  // the tool a move sample there.
  gCStatus PenDown(CCanvas*, StrokeTarget*, PenState* pen) override {
    calls.push_back("down");
    pressures.push_back(pen->pressure);
    return kStatusOk;
  }
  gCStatus PenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen, uint32_t) override {
    calls.push_back("move");
    pressures.push_back(pen->pressure);
    auto* layer = static_cast<CLayer*>(target->layer);
    // The cast drops the fraction, so a sample at 10.9 paints cell 10.
    const int32_t x = static_cast<int32_t>(pen->x), y = static_cast<int32_t>(pen->y);
    // The save must come before the write: the journal needs the tile as it was, or undoing could
    // not bring back the blank cell. The rectangle's right and bottom are exclusive, so it covers
    // just the one cell. A failed save returns with nothing painted.
    const gCStatus saved = canvas->UndoSaveTilesInRect(layer, IRect{x, y, x + 1, y + 1});
    if (saved != kStatusOk) return saved;
    target->cells->MoveTo(x, y);
    if (PaintCell* cell = target->cells->Step(true)) cell->colour = 0xFF2040C0u;
    return kStatusOk;
  }
  gCStatus PenUp(CCanvas*, StrokeTarget*, PenState*) override {
    calls.push_back("up");
    return kStatusOk;
  }
  gCStatus Hover(CCanvas*, PenState*) override {
    calls.push_back("hover");
    return kStatusOk;
  }
  std::vector<std::string> calls;
  std::vector<float> pressures;
  float weight = 0.5f;
};

class FakeScrapOwner final : public ScrapCanvasOwner {
 public:
  CWidget* GetPictureFrame() override { return frame; }
  void RefreshImageRect(const IRect& rect, int32_t) override { refreshed.push_back(rect); }
  // The owner's own address, so a test can tell that a picture notice names this owner.
  uint64_t NoticeParam() override { return ScrapTestParam(this); }
  CWidget* frame = nullptr;
  std::vector<IRect> refreshed;
};

// What the canvas sends the engine.
class ScrapMessages final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t, int32_t) override {
    // Other messages are dropped, so tests can index sent by position without unrelated traffic
    // shifting the entries. Only the first parameter is kept.
    if (id == kMsgScrapStrokeEnded || id == kMsgReferencePictureChanged ||
        id == kMsgBeforeJournalStep)
      sent.push_back({id, a});
    return 0;
  }
  std::vector<std::pair<uint32_t, uint64_t>> sent;
};

// Playback's state as the test sets it; no symmetry.
class ScrapPenHost final : public CanvasPenHost {
 public:
  bool SymmetryOn() override { return symmetry; }
  // Down, move and up share one counter, so a single zero check shows that no part of a stroke
  // came through the host.
  void RoutePenDown(CCanvas*, StrokeTarget*, PenState*) override { ++routed; }
  void RoutePenMove(CCanvas*, StrokeTarget*, PenState*) override { ++routed; }
  gCStatus RoutePenUp(CanvasTool*, CCanvas*, StrokeTarget*, PenState*) override {
    ++routed;
    return kStatusOk;
  }
  void RouteHover(CCanvas*, PenState*) override {}
  void RebuildClones(uint32_t) override {}
  void ShowStraightLine(const FPoint&, const FPoint&, uint32_t) override {}
  gCStatus AnimateTextCaret(CLayerBase*) override { return kStatusOk; }
  void UpdateSelectionOutline() override {}
  uint32_t GetScriptState() override { return script; }
  void TakePenPress(const FPoint&, const PenState&, uint32_t) override {}
  void TakePenSample(const PenState&, uint32_t, uint32_t) override {}
  uint32_t script = 0;
  bool symmetry = false;
  int routed = 0;
};

// Members are destroyed in reverse order, so canvas_, declared last, goes first. A canvas
// destroyed during a stroke still calls its tool and releases the capture, so the tool, owner and
// frame have to outlive it.
class ScrapCanvasFixture : public testing::Test {
 protected:
  void SetUp() override {
    SetEngineCommandTarget(&messages_);
    SetCanvasPenHost(&pen_);
    // Far from the last control click.
    app_.SetPushButtonTimeStamp(GetMilliseconds() - 5000u);
    owner_.frame = &frame_;
    canvas_.SetOwner(&owner_);
    ASSERT_EQ(canvas_.Init(), kStatusOk);
    CProjectInfo info;
    info.width = kScrapSide;
    info.height = kScrapSide;
    // The project details travel by address in the second parameter, so info must stay alive until
    // the call returns.
    ASSERT_EQ(canvas_.HandleMessage(kMsgSetUpProject, 0, ScrapTestParam(&info), 1), kStatusOk);
    canvas_.SetCurrentTool(&tool_);
  }
  // Both globals point at members of this fixture and must be cleared before those are destroyed.
  // The canvas itself is destroyed after this, with no engine target installed.
  void TearDown() override {
    SetEngineCommandTarget(nullptr);
    SetCanvasPenHost(nullptr);
  }
  // A cell that is absent reads as 0, the same as a blank one, so callers need not care whether
  // undoing removes a tile or only clears it.
  uint32_t ColourAt(int32_t x, int32_t y) {
    const PaintCell* cell = static_cast<CLayer*>(canvas_.GetLayer(0))->Cells().PeekCell(x, y);
    return cell != nullptr ? cell->colour : 0u;
  }
  // A press, a move to the right and a release, each sample one pixel on.
  gCStatus Stroke(float x, float y) {
    // A press that fails or is handed elsewhere ends here with its status, with no move or release
    // sent. Otherwise the release's status is the result and the move's is ignored.
    const gCStatus down = canvas_.PenDown({x, y});
    if (down != kStatusOk) return down;
    (void)canvas_.PenMove({x + 1.0f, y});
    return canvas_.PenUp({x + 1.0f, y});
  }

  ScrapKeysApp app_;
  ScrapMessages messages_;
  ScrapPenHost pen_;
  CCoWidget frame_;
  FakeScrapOwner owner_;
  DabTool tool_{kToolOilPaint};
  CScrapCanvas canvas_;
};

TEST(ScrapPressureTest, MouseRowsAtWorkedCurveValues) {
  struct Row {
    uint32_t tool;
    float curve;
    bool penDown;
    float expected;
  };
  // Rows sharing a curve separate the other inputs: at 0.25 the crayon gives 0.525 with the pen
  // down and 0.51 without, while the oil brush gives 0.4. Results are not confined to 0 to 1:
  // pencil and crayon reach 1.224 at curve 1, and oil at curve 0 still gives 0.05.
  const Row rows[] = {
      {kToolOilPaint, 0.5f, true, 0.75f},    {kToolPencil, 0.5f, true, 0.975f},
      {kToolOilPaint, 0.25f, true, 0.4f},    {kToolPencil, 0.25f, false, 0.525f},
      {kToolAirBrush, 0.25f, true, 0.35f},   {kToolCloneBrush, 1.0f, true, 1.0f},
      {kToolCrayon, 0.25f, true, 0.525f},    {kToolCrayon, 0.25f, false, 0.51f},
      {kToolCrayon, 0.5f, false, 1.0f},      {kToolCrayon, 1.0f, true, 1.224f},
      {kToolPencil, 1.0f, true, 1.224f},     {kToolOilPaint, 1.0f, true, 1.0f},
      {kToolAirBrush, 0.75f, false, 0.825f}, {kToolOilPaint, 0.0f, true, 0.05f},
  };
  for (const Row& r : rows)
    EXPECT_NEAR(ScrapMousePressure(r.tool, r.curve, r.penDown), r.expected, 1e-5f)
        << r.tool << " at " << r.curve;
}

// Setting the project up must not itself leave a step to undo.
TEST_F(ScrapCanvasFixture, NewCanvasIsAScrapOfItsSizeWithAnEmptyJournal) {
  EXPECT_EQ(canvas_.GetCanvasKind(), kCanvasScrap);
  EXPECT_EQ(canvas_.GetWidth(), 400);
  EXPECT_EQ(canvas_.GetHeight(), 400);
  EXPECT_FALSE(canvas_.CanUndo());
  EXPECT_FALSE(canvas_.CanRedo());
}

TEST_F(ScrapCanvasFixture, AStrokePaintsWithMousePressureAndUndoesInItsOwnJournal) {
  ASSERT_EQ(Stroke(10.0f, 20.0f), kStatusOk);
  EXPECT_EQ(ColourAt(10, 20), 0xFF2040C0u);
  EXPECT_EQ(ColourAt(11, 20), 0xFF2040C0u);
  ASSERT_GE(tool_.pressures.size(), 1u);
  EXPECT_FLOAT_EQ(tool_.pressures[0], 0.75f) << "the oil brush's row at curve 0.5";
  EXPECT_EQ(tool_.calls.front(), "down");
  EXPECT_EQ(tool_.calls.back(), "up");
  EXPECT_EQ(canvas_.GetStrokeActive(), 0u);
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), nullptr) << "the capture went with the stroke";
  EXPECT_TRUE(canvas_.CanUndo());
  EXPECT_FALSE(canvas_.CanRedo());
  // The stroke's end is announced before the picture change, the first naming the canvas and the
  // second the owner.
  ASSERT_GE(messages_.sent.size(), 2u);
  EXPECT_EQ(messages_.sent[0].first, kMsgScrapStrokeEnded);
  EXPECT_EQ(messages_.sent[0].second, ScrapTestParam(&canvas_));
  EXPECT_EQ(messages_.sent[1].first, kMsgReferencePictureChanged);
  EXPECT_EQ(messages_.sent[1].second, owner_.NoticeParam());

  // Cleared so that the positions and the exact count below cover the journal step alone.
  messages_.sent.clear();
  // An argument of 1 steps back and 0 steps forward, as the colours after each call show.
  ASSERT_EQ(canvas_.StepJournal(1), kStatusOk);
  EXPECT_EQ(ColourAt(10, 20), 0u);
  EXPECT_EQ(ColourAt(11, 20), 0u);
  EXPECT_FALSE(canvas_.CanUndo());
  EXPECT_TRUE(canvas_.CanRedo());
  ASSERT_EQ(messages_.sent.size(), 2u);
  EXPECT_EQ(messages_.sent[0].first, kMsgBeforeJournalStep);
  EXPECT_EQ(messages_.sent[1].first, kMsgReferencePictureChanged);

  ASSERT_EQ(canvas_.StepJournal(0), kStatusOk);
  EXPECT_EQ(ColourAt(10, 20), 0xFF2040C0u);
  EXPECT_TRUE(canvas_.CanUndo());
  EXPECT_FALSE(canvas_.CanRedo());
}

// kStatusOk covers both a swallowed press and a painted one, so each row also checks the stroke
// flag, the tool's log, the cell and the journal.
TEST_F(ScrapCanvasFixture, SwallowedAndRoutedPresses) {
  struct Case {
    const char* name;
    uint32_t tool;
    bool space, alt, recentClick, noFrame;
    uint32_t script;
    gCStatus expected;
  };
  const Case cases[] = {
      {"text tool", kToolText, false, false, false, false, 0, kStatusOk},
      {"selection tool", kToolSelection, false, false, false, false, 0, kStatusOk},
      {"just after a control click", kToolOilPaint, false, false, true, false, 0, kStatusOk},
      {"no picture frame", kToolOilPaint, false, false, false, true, 0, kStatusOk},
      {"script playing", kToolOilPaint, false, false, false, false, 3, kStatusOk},
      {"space held", kToolOilPaint, true, false, false, false, 0, kScrapPressToPanZoom},
      {"alt held", kToolOilPaint, false, true, false, false, 0, kScrapPressToPane},
      {"alt with the clone brush", kToolCloneBrush, false, true, false, false, 0, kStatusOk},
      {"sampler", kToolSampler, false, false, false, false, 0, kScrapPressToPane},
      {"view move", kToolMove, false, false, false, false, 0, kScrapPressToPanZoom},
      {"view rotate", kToolRotate, false, false, false, false, 0, kScrapPressToPanZoom},
      {"view zoom", kToolZoom, false, false, false, false, 0, kScrapPressToPanZoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new tool for each row starts with an empty log, so calls left by an earlier row cannot be
    // mistaken for this one's.
    DabTool tool(c.tool);
    canvas_.SetCurrentTool(&tool);
    app_.space = c.space;
    app_.alt = c.alt;
    // 20 ms ago counts as just after a control click and swallows the press; 5000 ms ago does not.
    app_.SetPushButtonTimeStamp(GetMilliseconds() - (c.recentClick ? 20u : 5000u));
    owner_.frame = c.noFrame ? nullptr : &frame_;
    pen_.script = c.script;
    const gCStatus got = canvas_.PenDown({5.0f, 5.0f});
    EXPECT_EQ(got, c.expected);
    // The clone brush row is the one that paints, because Alt does not divert that tool. Another
    // row that paints would need this condition widened.
    const bool painted = c.tool == kToolCloneBrush;
    EXPECT_EQ(canvas_.GetStrokeActive(), painted ? 1u : 0u);
    if (!painted) {
      EXPECT_TRUE(tool.calls.empty());
    }
    (void)canvas_.PenUp({5.0f, 5.0f});
    EXPECT_EQ(ColourAt(5, 5), painted ? 0xFF2040C0u : 0u);
    EXPECT_EQ(canvas_.CanUndo(), painted);
    // The rows share one canvas, so the paint and its journal step are undone before the next row
    // expects a blank cell and nothing to undo.
    if (painted) (void)canvas_.StepJournal(1);
  }
}

// Space and Alt route the press when they were held with it, though they were pressed or let go
// after it and reported before the scrap took it.
TEST_F(ScrapCanvasFixture, TheKeysHeldWithThePressRouteItNotThoseSince) {
  struct Case {
    const char* name;
    bool held, now;
    // Pointers to members let one loop serve both keys: press selects the state held with the
    // press, key the state held now.
    std::optional<bool> ScrapKeysApp::*press;
    bool ScrapKeysApp::*key;
    gCStatus expected;
  };
  const Case cases[] = {
      {"space held, let go since", true, false, &ScrapKeysApp::pressSpace, &ScrapKeysApp::space,
       kScrapPressToPanZoom},
      {"space pressed since", false, true, &ScrapKeysApp::pressSpace, &ScrapKeysApp::space,
       kStatusOk},
      {"alt held, let go since", true, false, &ScrapKeysApp::pressAlt, &ScrapKeysApp::alt,
       kScrapPressToPane},
      {"alt pressed since", false, true, &ScrapKeysApp::pressAlt, &ScrapKeysApp::alt, kStatusOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_.*c.press = c.held;
    app_.*c.key = c.now;
    tool_.calls.clear();
    EXPECT_EQ(canvas_.PenDown({5.0f, 5.0f}), c.expected);
    const bool painted = c.expected == kStatusOk;
    EXPECT_EQ(canvas_.GetStrokeActive(), painted ? 1u : 0u);
    // The log tells a press that reached the tool from one diverted before it, whatever status
    // came back.
    EXPECT_EQ(tool_.calls.empty(), !painted);
    (void)canvas_.PenUp({5.0f, 5.0f});
    EXPECT_EQ(ColourAt(5, 5), painted ? 0xFF2040C0u : 0u);
    if (painted) (void)canvas_.StepJournal(1);
    // Both must be reset. After the second row, clearing only the override would leave space true,
    // and the Alt rows would then see Space held with their press and go to pan and zoom.
    app_.*c.press = std::nullopt;
    app_.*c.key = false;
  }
}

// With symmetry on, the paint still arrives while the host's counter stays at 0, so the samples
// went to the tool without passing through the host.
TEST_F(ScrapCanvasFixture, SymmetryIsNotRouted) {
  pen_.symmetry = true;
  ASSERT_EQ(Stroke(30.0f, 30.0f), kStatusOk);
  EXPECT_EQ(pen_.routed, 0);
  EXPECT_EQ(ColourAt(30, 30), 0xFF2040C0u);
}

TEST_F(ScrapCanvasFixture, AbandonEndsAStrokeUnderWay) {
  ASSERT_EQ(canvas_.PenDown({40.0f, 40.0f}), kStatusOk);
  // The capture is held by the owner's picture frame, not by the canvas, and has to be given back
  // when the stroke is abandoned.
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), &frame_);
  canvas_.AbandonStroke();
  EXPECT_EQ(canvas_.GetStrokeActive(), 0u);
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), nullptr);
  EXPECT_EQ(tool_.calls.back(), "up");
  EXPECT_TRUE(canvas_.CanUndo()) << "the stroke's record was closed";
  canvas_.AbandonStroke();
  EXPECT_EQ(tool_.calls.back(), "up") << "nothing more outside a stroke";
}

TEST_F(ScrapCanvasFixture, DeletedMidStrokeEndsItsStrokeFirst) {
  // A canvas of its own, so the test can choose the moment of destruction while the fixture's
  // tool, owner and message target are still in place.
  auto scrap = std::make_unique<CScrapCanvas>();
  scrap->SetOwner(&owner_);
  ASSERT_EQ(scrap->Init(), kStatusOk);
  CProjectInfo info;
  info.width = 64;
  info.height = 64;
  ASSERT_EQ(scrap->HandleMessage(kMsgSetUpProject, 0, ScrapTestParam(&info), 1), kStatusOk);
  scrap->SetCurrentTool(&tool_);
  ASSERT_EQ(scrap->PenDown({3.0f, 3.0f}), kStatusOk);
  ASSERT_EQ(scrap->GetStrokeActive(), 1u);
  // Cleared after the press, so the first entry below can only come from the destruction.
  messages_.sent.clear();
  scrap.reset();
  EXPECT_EQ(tool_.calls.back(), "up");
  EXPECT_EQ(CBackdrop::GetCaptureWidget(), nullptr);
  ASSERT_FALSE(messages_.sent.empty());
  EXPECT_EQ(messages_.sent[0].first, kMsgScrapStrokeEnded);
}

// The tool paints on each move it is given, so a blank cell shows that a move without a press did
// not reach it as a stroke sample.
TEST_F(ScrapCanvasFixture, HoverOutsideAStrokeReachesNoPaint) {
  EXPECT_EQ(canvas_.PenMove({50.0f, 50.0f}), kStatusOk);
  EXPECT_EQ(ColourAt(50, 50), 0u);
  EXPECT_FALSE(canvas_.CanUndo());
}

}  // namespace
