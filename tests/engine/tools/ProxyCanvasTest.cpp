/*
 * Drives CProxyCanvas, the canvas that paints a picture of the current tool, and checks its
 * grounds, strokes, swatch and drawing against fakes. The fixture installs a command target and an
 * engine host globally, then initialises the proxy and sends it a 120 by 82 project, so a test
 * starts with a canvas ready to paint. Most tests hand the proxy a recording tool, call
 * SetUpProject or PaintPreview, and then compare the tool's notes, the notices that reached the
 * targets and the cells of layer 0. The swatch test instead registers its crayon with the tool
 * factory, because there the proxy makes the tool itself. The last test uses the real brushes and
 * compares hashes of the painting with and without a preview between two strokes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/PreviewValues.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/hosts/LayerEngineHost.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolFactory.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "engine/tools/proxy/CProxyCanvas.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/image/CImNav.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/shell/PenState.h"
#include "framework/widgets/CImWidget.h"
#include "platform/Clock.h"
#include "tests/engine/tools/ToolBench.h"
#include "tests/engine/tools/ToolStrokeScripts.h"

namespace {

// Messages carry addresses as 64-bit integers, so the object pointed to has to stay alive until
// HandleMessage returns.
uint64_t ProxyParam(const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

// A tool that notes what the preview asks of it and can fail or take time.
class PreviewTool final : public CanvasTool {
 public:
  explicit PreviewTool(uint32_t id) : id_(id) {}
  gCStatus PenDown(CCanvas*, StrokeTarget* target, PenState* pen) override {
    return Note("down", target, pen);
  }
  gCStatus PenMove(CCanvas*, StrokeTarget* target, PenState* pen, uint32_t) override {
    // Time passes only in moves, and before the move is noted. The manual clock counts
    // microseconds, so 400 ms advances it by 400000; widening first keeps the product from
    // wrapping at 32 bits.
    if (msPerMove) plat::AdvanceManualClock(uint64_t{msPerMove} * 1000u);
    return Note("move", target, pen);
  }
  gCStatus PenUp(CCanvas*, StrokeTarget* target, PenState* pen) override {
    return Note("up", target, pen);
  }
  gCStatus Hover(CCanvas*, PenState*) override { return kStatusOk; }
  uint32_t GetToolId() const override { return id_; }
  float GetWeight() override { return weight; }
  float GetScaledSize() override { return size; }
  float GetProperty(uint32_t id) override { return id == kKnifeShapeProperty ? knifeShape : 0.0f; }
  // Claims the size property alone, and only while hasSize is set; clearing it gives a tool the
  // preview has to decline to paint.
  uint32_t HasProperty(uint32_t id) override {
    return hasSize && id == kPreviewSizeProperty ? 1u : 0u;
  }
  void SetTextProperty(uint32_t, uint64_t) override {}
  void InvalidateHead() override {}
  gCStatus InstallModifiers() override { return kStatusOk; }
  void SaveStrokeState(ToolStrokeState* s) override { *s = state; }
  // Keeps every state handed back, because the last restore overwrites the one the preview
  // prepared for its stroke and a test wants to see both.
  void RestoreStrokeState(const ToolStrokeState& s) override {
    state = s;
    restored.push_back(s);
  }
  void ResetStrokeState() override { state = ToolStrokeState{}; }
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    // Keeps the low 32 bits of the second parameter, in order of arrival, so a test can see both
    // the colour sent for the preview and the 0 sent after it.
    if (id == 0xFF000013u) heads.push_back(static_cast<uint32_t>(b));
    return 0;
  }

  std::vector<std::string> calls;
  std::vector<float> pressures;
  std::vector<uint32_t> heads;
  std::vector<ToolStrokeState> restored;
  ToolStrokeState state;
  float weight = 0.5f;
  float size = 0.5f;
  float knifeShape = 0.0f;
  uint32_t msPerMove = 0;
  bool hasSize = true;
  std::string failOn;
  int32_t paperStrength = -1;

 private:
  // Notes the call before deciding its status, so a call that fails is still in the list.
  gCStatus Note(const char* op, StrokeTarget* target, PenState* pen) {
    calls.push_back(op);
    pressures.push_back(pen->pressure);
    paperStrength = target->paperStrength;
    return failOn == op ? kStatusNoMemory : kStatusOk;
  }
  uint32_t id_;
};

// The engine's colour as the canvas sets it, and the UI's notices.
class PreviewTargets : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    if (id == kMsgSetCurrentColour) {
      // The colour arrives as the address of three floats; they are copied out here so the record
      // does not depend on the sender's buffer.
      const auto* rgb = reinterpret_cast<const float*>(static_cast<uintptr_t>(b));
      colours.push_back({rgb[0], rgb[1], rgb[2]});
    }
    // The tests expect 0 here for a stroke that ran to its end and 1 for one stopped by the time
    // limit.
    if (id == kMsgPreviewPainted) painted.push_back(static_cast<int>(b));
    return 0;
  }
  std::vector<std::vector<float>> colours;
  std::vector<int> painted;
};

// Gives fixed answers in place of the application. Its colour is the one the tests look for when a
// preview has put the engine's colour back.
class ProxyEngine : public LayerEngineHost {
 public:
  void GetColour(uint32_t, CColourValue* colour) override {
    *colour = CColourValue{};
    // These three values are exact in binary, so the tests can compare whole vectors for equality
    // without a tolerance.
    colour->red = 0.25f;
    colour->green = 0.5f;
    colour->blue = 0.75f;
  }
  float GetMetallicValue() override { return 0.3f; }
  float GetResolution() override { return 72.0f; }
  float GetApplicationSetting() override { return 0.0f; }
  FPoint GetSymmetryCentre() override { return {0.5f, 0.5f}; }
  void GetToolList(CanvasTool* const** tools, int32_t* count) override {
    *tools = nullptr;
    *count = 0;
  }
  bool GetCanvasSize(IPoint*) override { return false; }
  CImage16* GetCanvasSelection() override { return nullptr; }
  void EndTransformOf(CLayerBase*) override {}
};

// A proxy of a size with the fakes installed, put back at the end.
class ProxyFixture : public testing::Test {
 protected:
  // The fakes go in before Init and the project message, so anything those two ask of the hosts is
  // answered by the fakes.
  void SetUp() override {
    SetEngineCommandTarget(&targets_);
    SetUICommandTarget(&targets_);
    SetLayerEngineHost(&engine_);
    ASSERT_EQ(proxy_.Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = 120;
    painting.height = 82;
    ASSERT_EQ(proxy_.HandleMessage(kMsgSetUpProject, 0, ProxyParam(&painting), 0), kStatusOk);
    // Bias and shape are set through free functions, not on the proxy, and TheBiasCurve moves the
    // bias to 0 and 1, so every test sets them to the middle again.
    SetCurveBias(0.5f);
    SetCurveShape(0.5f);
  }
  // The globals point at members of this fixture and must be cleared before it is destroyed.
  // Googletest runs this after a fatal assertion too, so the test that switches the clock to
  // manual need not switch it back.
  void TearDown() override {
    SetEngineCommandTarget(nullptr);
    SetUICommandTarget(nullptr);
    SetLayerEngineHost(nullptr);
    plat::SetManualClock(false);
  }
  // The result can be null where the layer holds no cell, which IsBare counts as bare. The tests
  // look a cell up again after each new ground instead of keeping the pointer.
  const PaintCell* CellAt(int32_t x, int32_t y) {
    return dynamic_cast<CLayer*>(proxy_.GetLayer(0))->Cells().PeekCell(x, y);
  }
  // An empty cell, or none at all.
  bool IsBare(int32_t x, int32_t y) {
    const PaintCell* cell = CellAt(x, y);
    return !cell || *cell == PaintCell{};
  }

  // Members are destroyed in reverse order, so the proxy goes first, while the targets and the
  // engine still exist.
  PreviewTargets targets_;
  ProxyEngine engine_;
  CProxyCanvas proxy_;
};

// Starts from the fixture's bias of 0.5. An input of 2 at bias 1 comes back as 1, so the result
// does not follow the input past full pressure there.
TEST_F(ProxyFixture, TheBiasCurve) {
  EXPECT_FLOAT_EQ(ApplyCurveBias(1.0f), 0.65f);
  SetCurveBias(0.0f);
  EXPECT_FLOAT_EQ(ApplyCurveBias(1.0f), 0.05f);
  SetCurveBias(1.0f);
  EXPECT_FLOAT_EQ(ApplyCurveBias(2.0f), 1.0f);
  EXPECT_EQ(proxy_.GetCanvasKind(), kCanvasPreview);
  EXPECT_EQ(proxy_.GetPreviewColour(), 0xFF6070A0u);
  EXPECT_EQ(proxy_.HandleMessage(0xFF001013, 0, 0, 0), 0) << "not passed on";
}

// Each SetUpProject must clear the ground of the tool before it. The eraser's ground covers the
// canvas to its last cell in a darkened preview colour, red 0x60 becoming 0x24, with alpha 0x6E
// whatever the colour.
TEST_F(ProxyFixture, TheEraserAndKnifeGrounds) {
  PreviewTool eraser(kToolEraser);
  proxy_.SetCurrentTool(&eraser);
  ASSERT_EQ(proxy_.SetUpProject(), kStatusOk);
  ASSERT_NE(CellAt(119, 81), nullptr);
  EXPECT_EQ(CellAt(0, 0)->colour, 0x6E242A3Bu);
  proxy_.SetPreviewColour(0xFF000000u);
  ASSERT_EQ(proxy_.SetUpProject(), kStatusOk);
  EXPECT_EQ(CellAt(5, 5)->colour, 0x6E000000u);
  // The knife's expectations below are written for this colour, so the black has to go first.
  proxy_.SetPreviewColour(0xFF6070A0u);

  PreviewTool knife(kToolPaletteKnife);
  proxy_.SetCurrentTool(&knife);
  ASSERT_EQ(proxy_.SetUpProject(), kStatusOk);
  // The values match 16 * sin(pi * row / 30) rounded: row 5 gives 8, row 10 gives 13.86 and so 14,
  // row 15 gives 16. Rows r and 30 - r are therefore equal.
  const uint16_t ridge[] = {0,  2,  3,  5,  7,  8,  9,  11, 12, 13, 14, 15, 15, 16, 16,
                            16, 16, 16, 15, 15, 14, 13, 12, 11, 9,  8,  7,  5,  3,  2};
  for (int32_t row = 0; row < 30; ++row) {
    ASSERT_NE(CellAt(60, row), nullptr) << row;
    EXPECT_EQ(CellAt(60, row)->amount, ridge[row]) << row;
    EXPECT_EQ(CellAt(60, row)->colour, 0xFF6070A0u);
    EXPECT_EQ(CellAt(60, row)->surface, 0xFF);
  }
  EXPECT_TRUE(IsBare(60, 30)) << "the old ground is gone";
  // With this shape the ground is a band of rows 20 to 39 instead of the ridge at the top. Its
  // first and last rows have half alpha, and the rows just outside are bare.
  knife.knifeShape = 2.0f;
  ASSERT_EQ(proxy_.SetUpProject(), kStatusOk);
  EXPECT_TRUE(IsBare(0, 19));
  EXPECT_EQ(CellAt(0, 20)->colour, 0x806070A0u);
  EXPECT_EQ(CellAt(119, 30)->colour, 0xFF6070A0u);
  EXPECT_EQ(CellAt(0, 39)->colour, 0x806070A0u);
  EXPECT_TRUE(IsBare(0, 40));

  // A tool that is neither eraser nor knife gets no ground, and the knife's band must be gone as
  // well.
  PreviewTool other(kToolPencil);
  proxy_.SetCurrentTool(&other);
  ASSERT_EQ(proxy_.SetUpProject(), kStatusOk);
  EXPECT_TRUE(proxy_.GetLayer(0)->IsEmpty());
}

TEST_F(ProxyFixture, APreviewStrokePressesAsTheCurveSaysAndPutsEverythingBack) {
  PreviewTool tool(kToolOilPaint);
  // Values the preparation would not produce, so that a state left as prepared cannot pass for one
  // put back.
  tool.state.lastButtons = 3;
  tool.state.modes[0] = 1;
  tool.state.strokeCounters[0] = 9;
  proxy_.SetCurrentTool(&tool);
  ASSERT_EQ(proxy_.PaintPreview(1), kStatusOk);
  ASSERT_GE(tool.pressures.size(), 12u);
  EXPECT_EQ(tool.calls.front(), "down");
  EXPECT_EQ(tool.calls.back(), "up");
  // At bias 0.5 the curve gives 0.65 for full pressure; the first sample is 0.95 of that, 0.6175,
  // and the last is a tenth of the first.
  EXPECT_NEAR(tool.pressures.front(), 0.6175f, 1e-5f);
  EXPECT_NEAR(tool.pressures.back(), 0.06175f, 1e-6f);
  // Prepared: counters (1, 0) and the first mode off for a tool other than the pencil.
  ASSERT_GE(tool.restored.size(), 2u);
  EXPECT_EQ(tool.restored[0].strokeCounters[0], 1);
  EXPECT_EQ(tool.restored[0].modes[0], 0u);
  // Put back: the user's modes and counters, the buttons cleared.
  EXPECT_EQ(tool.state.modes[0], 1u);
  EXPECT_EQ(tool.state.strokeCounters[0], 9);
  EXPECT_EQ(tool.state.lastButtons, 0u);
  // Exactly two sets are expected: the preview's colour before the stroke and the engine's own
  // after it.
  ASSERT_EQ(targets_.colours.size(), 2u);
  EXPECT_FLOAT_EQ(targets_.colours[0][0], static_cast<float>(0x60) / 255.0f);
  EXPECT_EQ(targets_.colours[1], (std::vector<float>{0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(tool.heads, (std::vector<uint32_t>{0xFF6070A0u, 0u}));
  EXPECT_EQ(targets_.painted, (std::vector<int>{0}));
  EXPECT_EQ(PreviewPainting, 0u);
}

TEST_F(ProxyFixture, APreviewPastASecondStopsAndSaysSo) {
  // From here time moves only when the tool advances it, so the outcome does not depend on the
  // speed of the machine.
  plat::SetManualClock(true, 1000000);
  PreviewTool tool(kToolOilPaint);
  // The elapsed time after successive moves is 400, 800 and 1200 ms, so the third move is the
  // first to pass the limit.
  tool.msPerMove = 400;
  tool.state.strokeCounters[1] = 4;
  proxy_.SetCurrentTool(&tool);
  ASSERT_EQ(proxy_.PaintPreview(0), kStatusOk);
  // Down, the first move, then moves until more than 1000 ms passed, then up.
  EXPECT_LT(tool.calls.size(), 12u);
  EXPECT_EQ(tool.calls.back(), "up");
  EXPECT_EQ(targets_.painted, (std::vector<int>{1}));
  EXPECT_EQ(tool.state.strokeCounters[1], 4);
  EXPECT_EQ(targets_.colours.back(), (std::vector<float>{0.25f, 0.5f, 0.75f}));
}

// Fails the stroke at its start, middle and end in turn. The tool's status must come back
// unchanged, everything must be restored as after a good stroke, and no painted notice may be
// sent.
TEST_F(ProxyFixture, AFailingToolLeavesColourAndToolAsTheyWere) {
  for (const char* op : {"down", "move", "up"}) {
    PreviewTool tool(kToolOilPaint);
    tool.failOn = op;
    tool.state.modes[1] = 1;
    tool.state.strokeCounters[0] = 5;
    proxy_.SetCurrentTool(&tool);
    // The targets belong to the fixture and outlive one pass of the loop, so the last pass's
    // records would otherwise satisfy the checks below.
    targets_.colours.clear();
    targets_.painted.clear();
    EXPECT_EQ(proxy_.PaintPreview(0), kStatusNoMemory) << op;
    EXPECT_EQ(tool.state.modes[1], 1u) << op;
    EXPECT_EQ(tool.state.strokeCounters[0], 5) << op;
    EXPECT_EQ(targets_.colours.back(), (std::vector<float>{0.25f, 0.5f, 0.75f})) << op;
    EXPECT_EQ(tool.heads.back(), 0u) << op;
    EXPECT_TRUE(targets_.painted.empty()) << op;
    EXPECT_EQ(PreviewPainting, 0u) << op;
  }
  // Without a tool, or with one that has no size, nothing is painted.
  proxy_.SetCurrentTool(nullptr);
  EXPECT_EQ(proxy_.PaintPreview(0), kStatusOk);
  PreviewTool sizeless(kToolOilPaint);
  sizeless.hasSize = false;
  proxy_.SetCurrentTool(&sizeless);
  EXPECT_EQ(proxy_.PaintPreview(0), kStatusOk);
  EXPECT_TRUE(sizeless.calls.empty());
}

// The swatch's crayon, as the tool factory makes it.
class SwatchCrayon final : public CToolBase {
 public:
  SwatchCrayon() { toolId_ = kToolCrayon; }
  static CToolBase* Make() { return new SwatchCrayon(); }
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 10.0f; }
  float GetDabSpacing(float s) override { return s; }
  void SetUpHead() override {}
  gCStatus PenDown(CCanvas*, StrokeTarget* target, PenState* pen) override {
    strength = target->paperStrength;
    // Asked for during the stroke, since the swatch's colour has to be what the tool host reports
    // while the pen is down.
    GetToolEngineHost()->GetCurrentColour(&colour);
    points.push_back(*pen);
    return fail;
  }
  gCStatus PenMove(CCanvas*, StrokeTarget*, PenState* pen, uint32_t) override {
    points.push_back(*pen);
    return kStatusOk;
  }
  gCStatus PenUp(CCanvas*, StrokeTarget*, PenState* pen) override {
    points.push_back(*pen);
    return kStatusOk;
  }
  // Static because the proxy makes the crayon through the factory and the test never holds the
  // instance. The values therefore outlast each crayon, and the test has to clear or reset them
  // itself.
  static inline std::vector<PenState> points;
  static inline int32_t strength = -1;
  static inline gCStatus fail = kStatusOk;
  static inline CColourValue colour;
};

TEST_F(ProxyFixture, TheSwatchStrokeAndItsCopy) {
  // Replaces the crayon's maker for the whole program until the brushes are registered again at
  // the end.
  ASSERT_EQ(RegisterTool(kToolCrayon, SwatchCrayon::Make), kStatusOk);
  SwatchCrayon::points.clear();
  const FPoint start{100.0f, 10.0f};
  const uint32_t colour = 0xFF102030u;
  CImage out;
  ASSERT_EQ(proxy_.CopyImage(&start, &out, &colour), kStatusOk);
  ASSERT_EQ(SwatchCrayon::points.size(), 12u);
  // Both places follow from the start at (100, 10): the last x is 100 - 59.16 = 40.84, and the
  // sixth point's y, with the canvas height of 82, is 10 + 20 * 122 / 100 = 34.4.
  EXPECT_FLOAT_EQ(SwatchCrayon::points.back().x, 100.0f - 0.58f * 102.0f);
  EXPECT_FLOAT_EQ(SwatchCrayon::points[5].y, 10.0f + 20.0f * (82.0f + 50.0f - 10.0f) / 100.0f);
  EXPECT_EQ(SwatchCrayon::strength, 0) << "the fallback grain gives no strength";
  EXPECT_EQ(out.GetWidth(), 120);
  // The crayon paints in the swatch's colour and the engine's colour is never set.
  EXPECT_FLOAT_EQ(SwatchCrayon::colour.red, static_cast<float>(0x10) / 255.0f);
  EXPECT_FLOAT_EQ(SwatchCrayon::colour.blue, static_cast<float>(0x30) / 255.0f);
  EXPECT_TRUE(targets_.colours.empty());
  // Makes the next pen down fail, to show that the alternative preview passes the tool's status on
  // and still leaves the engine's colour alone.
  SwatchCrayon::fail = kStatusNoMemory;
  EXPECT_EQ(proxy_.PaintPreviewAlt(&start, &colour), kStatusNoMemory);
  EXPECT_TRUE(targets_.colours.empty());
  SwatchCrayon::fail = kStatusOk;
  RegisterBrushTools();  // the other tests of the program paint with the real crayon
}

// A view that notes the rectangles it is asked to repaint.
class ProxyView final : public CImWidget {
 public:
  void InvalidateRect(const IRect& local, uint32_t) override { rects.push_back(local); }
  std::vector<IRect> rects;
};

TEST_F(ProxyFixture, TheViewDrawsThroughItsOwnImageAndRepaintsWidened) {
  ProxyView view;
  (void)view.SetSize(4, 1, 0);
  auto* shape = new CImage(4, 1);
  {
    CImNav m(shape);
    // Only the alphas differ from zero, so any colour found in the target later must have come
    // from the display image and not from this one.
    m.Row(0)[0] = 0x80000000u;
    m.Row(0)[1] = 0x01000000u;
    m.Row(0)[2] = 0xFE000000u;
    m.Row(0)[3] = 0x00000000u;
  }
  ASSERT_EQ(view.SetImage(shape, 0, 0), kStatusOk);
  EXPECT_EQ(proxy_.AttachView(nullptr), kStatusBadParameter);
  ASSERT_EQ(proxy_.AttachView(&view), kStatusOk);
  // Attaching a view resizes the canvas to the view, from the 120 set up by the fixture to 4.
  ASSERT_EQ(proxy_.GetWidth(), 4);
  {
    CImNav d(proxy_.GetDisplayImage());
    for (int32_t x = 0; x < 4; ++x) d.Row(0)[x] = 0xFFC8C8C8u;
  }
  CImage target(4, 1);
  {
    CImNav t(&target);
    for (int32_t x = 0; x < 4; ++x) t.Row(0)[x] = 0x10000000u;
  }
  BlendContext blend{};
  ASSERT_EQ(CProxyCanvas::DrawCallback(&proxy_, &view, IRect{0, 0, 4, 1}, &target, 255, blend),
            kStatusOk);
  CImNav t(&target);
  // The view image's alpha weighs the display's 200, with alphas 128 and 254 raised by one and
  // alpha 1 used as it is. That gives 25927 >> 8 = 101, 327 >> 8 = 1 and 51127 >> 8 = 199. The
  // target's own alpha byte, 0x10, stays.
  const uint32_t step128 = (200u * 129u + 127u) >> 8;
  const uint32_t step1 = (200u * 1u + 127u) >> 8;
  const uint32_t step254 = (200u * 255u + 127u) >> 8;
  EXPECT_EQ(t.Row(0)[0], 0x10000000u | step128 * 0x010101u);
  EXPECT_EQ(t.Row(0)[1], 0x10000000u | step1 * 0x010101u);
  EXPECT_EQ(t.Row(0)[2], 0x10000000u | step254 * 0x010101u);
  EXPECT_EQ(t.Row(0)[3], 0x10000000u) << "alpha 0 leaves the target";

  IRect rect{0, 0, 9, 9};
  EXPECT_EQ(proxy_.Invalidate(&rect), kStatusOk);
  // The caller's rectangle is widened in place, and the view is asked for the same one. The far
  // edges move from 9 to 10 and are not cut to the 4 by 1 view.
  EXPECT_EQ(rect, (IRect{0, 0, 10, 10}));
  ASSERT_FALSE(view.rects.empty());
  EXPECT_EQ(view.rects.back(), (IRect{0, 0, 10, 10}));
  view.SetDrawCallback(nullptr, nullptr);
}

// The painting's own strokes of a tool, with or without a preview painted between them: a
// preview is a picture of the tool, and must leave its next stroke as it would have been.
TEST_F(ProxyFixture, APreviewBetweenStrokesLeavesTheNextStrokeAsItWas) {
  // Earlier tests may have left another maker registered, and this one needs the real brushes.
  RegisterBrushTools();
  for (uint32_t id : {kToolOilPaint, kToolPaletteKnife, kToolWaterColour, kToolAirBrush,
                      kToolPencil, kToolPaintRoller}) {
    uint64_t hashes[2] = {};
    // Each pass has a fresh bench and a fresh tool, so the preview is the only difference between
    // the two hashes.
    for (int withPreview = 0; withPreview < 2; ++withPreview) {
      toolbench::ToolBench bench(strokescripts::kScriptSide, strokescripts::kScriptSide);
      strokescripts::PrepareScriptBench(bench);
      CToolBase* made = nullptr;
      ASSERT_EQ(MakeTool(id, &made), kStatusOk);
      std::unique_ptr<CToolBase> tool(made);
      // The first stroke gives the tool a history, so the preview has real stroke state to
      // disturb.
      ASSERT_EQ(strokescripts::PlayStroke(*tool, bench,
                                          strokescripts::ScriptPath(strokescripts::kScriptLine), 3),
                kStatusOk);
      if (withPreview) {
        proxy_.SetCurrentTool(tool.get());
        ASSERT_EQ(proxy_.PaintPreview(0), kStatusOk) << id;
        // The tool is destroyed at the end of this pass, so the proxy must let go of it first.
        proxy_.SetCurrentTool(nullptr);
      }
      ASSERT_EQ(strokescripts::PlayStroke(
                    *tool, bench, strokescripts::ScriptPath(strokescripts::kScriptSCurve), 4),
                kStatusOk);
      hashes[withPreview] = bench.Hash();
    }
    EXPECT_EQ(hashes[0], hashes[1]) << "tool " << id;
  }
}

}  // namespace
