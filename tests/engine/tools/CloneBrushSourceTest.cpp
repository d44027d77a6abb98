/*
 * Checks where the clone brush takes its paint from and when a change of source is reported. A
 * source comes from a picked reference pane, from script playback, or from the end of a stroke
 * made while no source is set or Alt is held. The next pen down anchors the target, and target
 * minus source is the offset the finish copies by. Panes, script sink and current canvas are fakes
 * that install themselves globally on construction and withdraw on destruction, so they have to be
 * in scope while the brush calls them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CloneBrushTestSupport.h"
#include "PenProbe.h"
#include "StampToolTestSupport.h"
#include "ToolBench.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/brushes/CloneBrush.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "platform/Input.h"
#include "platform/headless/HeadlessBackend.h"

namespace {

using clonetest::Dash;
using clonetest::FakePane;
using clonetest::FakeReferenceHooks;
using clonetest::NewCloneBrush;
using clonetest::SourceChangeSink;
using toolbench::ToolBench;

// Stands for "no target" in both directions: a recorded change carries it while the target is not
// anchored, and playback given these coordinates leaves the target unset.
constexpr IPoint kUnsetPoint{-1000000, -1000000};

// A painting of its own whose current layer is filled with one cell.
struct FilledCanvas {
  // A constructor cannot use the ASSERT macros, which return from the function, so failures are
  // reported with EXPECT and the null layer is tested by hand before it is used.
  explicit FilledCanvas(const PaintCell& cell) {
    EXPECT_EQ(canvas.Init(), kStatusOk);
    CProjectInfo painting;
    painting.width = painting.height = 96;
    EXPECT_EQ(canvas.SetUp(&painting), kStatusOk);
    auto* layer = dynamic_cast<CLayer*>(canvas.GetCurrentLayer());
    EXPECT_NE(layer, nullptr);
    if (!layer) return;
    CPaintCellNav nav(&layer->Cells(), nullptr);
    nav.Fill(&cell);
  }
  CCanvas canvas;
};

// Cells of the bench's layer whose colour is `rgb`, and cells painted at all.
std::pair<int32_t, int32_t> CountColour(ToolBench& bench, uint32_t rgb, uint32_t* amounts) {
  // The top byte of the colour is masked off before the comparison. The amounts are OR-ed
  // together, so the result is zero only if no painted cell carries an amount; that tells a copied
  // image, colour without paint, from copied paint.
  int32_t match = 0, painted = 0;
  *amounts = 0;
  for (int32_t y = 0; y < 128; ++y) {
    for (int32_t x = 0; x < 128; ++x) {
      const PaintCell cell = bench.CellAt(x, y);
      if (IsEmptyPaintCell(cell)) continue;
      ++painted;
      if ((cell.colour & 0x00FFFFFFu) == rgb) ++match;
      *amounts |= cell.amount;
    }
  }
  return {match, painted};
}

TEST(CloneBrushReference, APanePickedAsSourceIsRecorded) {
  ToolBench bench(64, 64);
  FakeReferenceHooks hooks;
  SourceChangeSink sink;
  CImage image(16, 16);
  CKV2Reference* pane = hooks.Add({0, &image});
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();

  EXPECT_EQ(brush->SetSource(nullptr, {3, 4}), kStatusBadParameter);
  EXPECT_FALSE(brush->HasSourcePoint()) << "no pane: nothing changes";
  EXPECT_TRUE(sink.changes.empty());

  ASSERT_EQ(brush->SetSource(pane, {12, 7}), kStatusOk);
  EXPECT_EQ(brush->SourceIsReference(), 1u);
  EXPECT_EQ(brush->SourcePane(), pane);
  EXPECT_EQ(brush->SourceX(), 12);
  EXPECT_EQ(brush->SourceY(), 7);
  EXPECT_FALSE(brush->HasTargetPoint());
  EXPECT_EQ(brush->GetSourceKind(), 0);
  EXPECT_EQ(brush->GetCloneImage(), &image);
  EXPECT_EQ(brush->GetCloneCanvas(), nullptr);
  ASSERT_EQ(sink.changes.size(), 1u);
  EXPECT_EQ(sink.changes[0].tool, brush.get());
  EXPECT_EQ(sink.changes[0].pane, pane);
  EXPECT_EQ(sink.changes[0].canvas, nullptr);
  EXPECT_EQ(sink.changes[0].source, (IPoint{12, 7}));
  EXPECT_EQ(sink.changes[0].target, kUnsetPoint);

  sink.status = kStatusNotWritten;
  EXPECT_EQ(brush->SetSource(pane, {1, 1}), kStatusNotWritten) << "the sink's failure";
}

// The finish reads what the pane holds: an image reference its image (colours without paint),
// a scrap or sub-canvas reference its canvas; a pane of another kind lays nothing.
TEST(CloneBrushReference, TheFinishCopiesWhatEachKindOfPaneHolds) {
  CImage image(64, 64);
  {
    CImNav nav(&image);
    ASSERT_TRUE(nav.IsLocked());
    for (int32_t y = 0; y < 64; ++y)
      for (int32_t x = 0; x < 64; ++x) nav.Row(y)[x] = 0xFFC02010u;
  }
  FilledCanvas scrap(PaintCell{0xFF20C040u, 300, 0, 0});
  FilledCanvas followed(PaintCell{0xFF3040E0u, 300, 0, 0});
  struct Case {
    const char* name;
    FakePane pane;
    int32_t kind;
    uint32_t rgb;
    bool amount;
  };
  // The last two rows expect -1 for different reasons. The fourth pane has a valid kind but a null
  // image. The fifth does hold an image and a canvas, but the hooks hand out an image only for
  // kind 0 and a canvas only for kinds 1 and 2.
  const Case cases[] = {
      {"image", {0, &image}, 0, 0xC02010u, false},
      {"scrap", {1, nullptr, &scrap.canvas}, 1, 0x20C040u, true},
      {"sub-canvas", {2, nullptr, &followed.canvas}, 2, 0x3040E0u, true},
      {"image pane without an image", {0}, -1, 0, false},
      {"a kind that holds nothing", {5, &image, &scrap.canvas}, -1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolBench bench(128, 128);
    FakeReferenceHooks hooks;
    std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
    ASSERT_EQ(brush->SetProperty(kPropCloneCells, 1.0f), kStatusOk);
    ASSERT_EQ(brush->SetSource(hooks.Add(c.pane), {20, 20}), kStatusOk);
    EXPECT_EQ(brush->GetSourceKind(), c.kind);
    ASSERT_EQ(stamptest::PlayToStrokeEnd(*brush, bench, Dash(70.0f, 80.0f), 5), kStatusOk);
    // Source (20, 20) and pen down at (70, 80) give 70 - 20 = 50 and 80 - 20 = 60.
    EXPECT_EQ(brush->GetCloneOffset(), (IPoint{50, 60}));
    // Spraying depends on a source being set, not on what it holds, so even the rows with kind -1
    // leave coverage here; the content matters only in FinishStroke.
    EXPECT_GT(stamptest::CoveredPixels(bench.Cells()), 20) << "a set source sprays";
    ASSERT_EQ(brush->FinishStroke(&bench.Canvas(), &bench.Target()), kStatusOk);
    uint32_t amounts = 0;
    const auto [match, painted] = CountColour(bench, c.rgb, &amounts);
    // For the panes that hold nothing this compares 0 with 0, so the branches below check the
    // number of painted cells separately.
    EXPECT_EQ(match, painted) << "every painted cell takes the source's colour";
    if (c.kind < 0) {
      EXPECT_EQ(painted, 0);
    } else {
      EXPECT_GT(painted, 20);
      EXPECT_EQ(amounts != 0, c.amount);
    }
  }
}

TEST(CloneBrushReference, RemovalClearsForThePaneOrItsScrapCanvas) {
  ToolBench bench(64, 64);
  FakeReferenceHooks hooks;
  CImage image(8, 8);
  CCanvas scrapCanvas;
  CKV2Reference* imagePane = hooks.Add({0, &image});
  CKV2Reference* otherPane = hooks.Add({0, &image});
  CKV2Reference* scrapPane = hooks.Add({1, nullptr, &scrapCanvas});
  CKV2Reference* followPane = hooks.Add({2, nullptr, &scrapCanvas});
  auto named = [](const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); };
  // Playback without a pane takes the engine's current canvas, so this makes the scrap canvas the
  // source in the rows without a pane source.
  clonetest::CurrentCanvasEngine engine(&scrapCanvas);
  struct Case {
    const char* name;
    bool paneSource;  // else the scrap canvas itself
    uint64_t sender;
    int32_t last;
    bool clears;
  };
  // A last argument of 0 makes the message ineffective. Sender 0 clears a pane source but not a
  // canvas source. A canvas source goes when named by its own address or by the kind 1 pane that
  // holds it; the removal of a kind 2 pane showing the same canvas leaves the source alone.
  const Case cases[] = {
      {"the pane itself", true, named(imagePane), 1, true},
      {"another pane", true, named(otherPane), 1, false},
      {"the pane, without the last argument", true, named(imagePane), 0, false},
      {"no object, a pane source", true, 0, 1, true},
      {"no object, a canvas source", false, 0, 1, false},
      {"the scrap pane of the canvas", false, named(scrapPane), 1, true},
      {"a sub-canvas pane following it", false, named(followPane), 1, false},
      {"the canvas itself", false, named(&scrapCanvas), 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
    if (c.paneSource) {
      ASSERT_EQ(brush->SetSource(imagePane, {2, 2}), kStatusOk);
    } else {
      ASSERT_EQ(brush->SetSourceFromScript(nullptr, 2.0f, 2.0f, 5, 5), kStatusOk);
      ASSERT_EQ(brush->SourceCanvas(), &scrapCanvas);
    }
    EXPECT_EQ(brush->HandleMessage(kMsgCloneSourceGone, c.sender, 0, c.last), 0);
    EXPECT_EQ(!brush->HasSourcePoint() && brush->GetSourceKind() == -1, c.clears);
    // Only the script call gave a target, (5, 5), so a target remains just in the canvas rows that
    // keep their source; clearing drops source and target together.
    EXPECT_EQ(brush->HasTargetPoint(), !c.clears && !c.paneSource);
  }
}

TEST(CloneBrushReference, PlaybackTakesThePaneOrTheCurrentCanvas) {
  ToolBench bench(64, 64);
  FakeReferenceHooks hooks;
  SourceChangeSink sink;
  CImage image(8, 8);
  CKV2Reference* pane = hooks.Add({0, &image});
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  // Without a current canvas the pane is enough.
  ASSERT_EQ(brush->SetSourceFromScript(pane, 3.6f, -2.5f, -1000000, -1000000), kStatusOk);
  EXPECT_EQ(brush->SourcePane(), pane);
  EXPECT_EQ(brush->SourceX(), 4);
  EXPECT_EQ(brush->SourceY(), -3) << "halves away from zero";
  EXPECT_FALSE(brush->HasTargetPoint()) << "an unset target stays unset";
  {
    // The engine lives only in this block, so the null pane resolves to the bench's canvas for
    // this one call; the source it stored is still there afterwards.
    clonetest::CurrentCanvasEngine engine(&bench.Canvas());
    ASSERT_EQ(brush->SetSourceFromScript(nullptr, 8.0f, 9.0f, 30, 31), kStatusOk);
  }
  EXPECT_EQ(brush->SourceIsReference(), 0u);
  EXPECT_EQ(brush->SourceCanvas(), &bench.Canvas());
  EXPECT_EQ(brush->GetCloneOffset(), (IPoint{22, 22}));
  // The sink is recording by default, so the empty list shows that SetSourceFromScript does not
  // report to it even then.
  EXPECT_TRUE(sink.changes.empty()) << "playback records nothing";
}

// On a scrap reference's canvas the picked source is the pane that owns it; a scrap canvas no
// pane owns is copied as a canvas.
TEST(CloneBrushReference, AStrokeOnAScrapCanvasPicksItsPane) {
  for (const bool owned : {true, false}) {
    SCOPED_TRACE(owned);
    ToolBench bench(64, 64);
    bench.Canvas().SetCanvasKind(kCanvasScrap);
    FakeReferenceHooks hooks;
    // With the pane registered, ScrapCanvasPane finds it by its kind and canvas; without it the
    // lookup gives null and the brush keeps the canvas itself.
    CKV2Reference* pane = owned ? hooks.Add({1, nullptr, &bench.Canvas()}) : nullptr;
    std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
    ASSERT_EQ(stamptest::PlayToStrokeEnd(*brush, bench, Dash(10.0f, 20.0f), 5), kStatusOk);
    EXPECT_EQ(stamptest::CoveredPixels(bench.Cells()), 0);
    ASSERT_TRUE(brush->HasSourcePoint());
    EXPECT_EQ(brush->SourcePane(), pane);
    EXPECT_EQ(brush->SourceIsReference(), owned ? 1u : 0u);
    EXPECT_EQ(brush->GetCloneCanvas(), &bench.Canvas());
    EXPECT_EQ(brush->GetSourceKind(), 1);
  }
}

// Alt held: the stroke paints nothing and its end moves the source there; the target is unset.
TEST(CloneBrushSource, AltPaintsNothingAndPicksTheSourceAtTheEnd) {
  ToolBench bench(128, 128);
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  auto app = std::make_unique<penprobe::CProbeApp>();
  std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
  // The first stroke has no source, so it only picks one; the second anchors the target and
  // paints. Both are needed so that the Alt stroke has a target to unset and paint whose hash must
  // not change.
  ASSERT_EQ(stamptest::PlayToStrokeEnd(*brush, bench, Dash(20.0f, 30.0f), 5), kStatusOk);
  ASSERT_EQ(brush->FinishStroke(&bench.Canvas(), &bench.Target()), kStatusOk);
  ASSERT_EQ(stamptest::PlayToStrokeEnd(*brush, bench, Dash(60.0f, 70.0f), 6), kStatusOk);
  ASSERT_EQ(brush->FinishStroke(&bench.Canvas(), &bench.Target()), kStatusOk);
  ASSERT_TRUE(brush->HasTargetPoint());
  const uint64_t painted = bench.Hash();

  backend.InjectKey(plat::vk::Menu, true);
  ASSERT_EQ(stamptest::PlayToStrokeEnd(*brush, bench, Dash(90.0f, 100.0f), 7), kStatusOk);
  EXPECT_EQ(stamptest::CoveredPixels(bench.Cells()), 0) << "Alt paints nothing";
  ASSERT_EQ(brush->FinishStroke(&bench.Canvas(), &bench.Target()), kStatusOk);
  EXPECT_EQ(bench.Hash(), painted);
  // The dash runs from x = 90 in steps of 3 to 108. The source lands where the brush head stood at
  // the end, which may trail the last pen sample, so x is given a range while the constant y is
  // exact.
  EXPECT_GE(brush->SourceX(), 102);
  EXPECT_LE(brush->SourceX(), 108);
  EXPECT_EQ(brush->SourceY(), 100);
  EXPECT_FALSE(brush->HasTargetPoint());
  backend.InjectKey(plat::vk::Menu, false);

  // The app goes first, while the backend it was created under is still installed. The backend is
  // a local and has to be withdrawn before it is destroyed, or the global pointer would dangle.
  app.reset();
  plat::SetActiveBackend(nullptr);
}

// Anchoring at pen down records the change while a script is being recorded, never from a
// symmetry clone; a failed record ends the pen down with its status before the stroke starts.
TEST(CloneBrushScript, AnchoringIsRecordedWhileRecordingAndNeverFromAClone) {
  struct Case {
    const char* name;
    uint32_t recording;
    uint32_t cloneIndex;
    gCStatus sinkStatus;
    size_t recorded;
    gCStatus penDown;
  };
  // The failing sink still counts one change, because it appends to its list before it returns its
  // status.
  const Case cases[] = {
      {"not recording", 0, 0, kStatusOk, 0, kStatusOk},
      {"recording", 1, 0, kStatusOk, 1, kStatusOk},
      {"a symmetry clone", 1, 1, kStatusOk, 0, kStatusOk},
      {"the sink fails", 1, 0, kStatusNotWritten, 1, kStatusNotWritten},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToolBench bench(64, 64);
    clonetest::CurrentCanvasEngine engine(&bench.Canvas());
    SourceChangeSink sink;
    sink.recording = c.recording;
    sink.status = c.sinkStatus;
    std::unique_ptr<CCloneBrush> brush = NewCloneBrush();
    brush->SetCloneIndex(c.cloneIndex);
    // Leaving the target unset makes the pen down below anchor it, and anchoring is what gets
    // recorded; the playback call itself adds nothing to the sink.
    ASSERT_EQ(brush->SetSourceFromScript(nullptr, 5.0f, 6.0f, -1000000, -1000000), kStatusOk);
    PenState pen = stamptest::StylusSample(30.0f, 40.0f, 0.5f);
    EXPECT_EQ(brush->PenDown(&bench.Canvas(), &bench.Target(), &pen), c.penDown);
    EXPECT_EQ(brush->GetStrokeActive(), c.penDown == kStatusOk ? 1u : 0u);
    ASSERT_EQ(sink.changes.size(), c.recorded);
    if (c.recorded == 0) continue;
    EXPECT_EQ(sink.changes[0].source, (IPoint{5, 6}));
    EXPECT_EQ(sink.changes[0].target, (IPoint{30, 40}));
    EXPECT_EQ(sink.changes[0].canvas, &bench.Canvas());
    EXPECT_EQ(sink.changes[0].pane, nullptr);
  }
}

}  // namespace
