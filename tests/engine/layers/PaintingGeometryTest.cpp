#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "CanvasTestSupport.h"
#include "ManagerTestSupport.h"
#include "RenderTestSupport.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "support/ScopedAllocFailure.h"

namespace {

// The symmetry centre kept where the canvas can move it.
class CentreEngine : public FakeLayerEngine {
 public:
  FPoint GetSymmetryCentre() override { return centre; }
  // Counts calls as well as storing the value, so a test can tell a centre that was left alone
  // from one that was set again to the same place.
  void SetSymmetryCentre(FPoint c) override {
    centre = c;
    ++sets;
  }
  FPoint centre{0.5f, 0.5f};
  int sets = 0;
};

// The journal's resize record, noted like the others.
class GeometryJournal : public RecordingJournal {
 public:
  // A null request is noted as width -1, which no real request would carry.
  gCStatus RecordResize(CLayerManager*, const CellResizeRequest* request, gCProgress*) override {
    entries.push_back(JournalEntry{"resize", request ? request->width : -1, 0, 0, {}});
    return kStatusOk;
  }
};

// The engine's view messages, with the zoom and top-left the turns ask for.
class ViewMessages : public gCCmdTarget {
 public:
  // For the zoom and top-left messages, b carries the address of the value, so it is copied out
  // here during the call. For the view change message, b is the number itself. The order of ids
  // and viewChanges is the order in which the messages arrived.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t) override {
    ids.push_back(id);
    if (id == kMsgSetZoom) zoom = *reinterpret_cast<const float*>(static_cast<uintptr_t>(b));
    if (id == kMsgSetViewTopLeft)
      topLeft = *reinterpret_cast<const IPoint*>(static_cast<uintptr_t>(b));
    if (id == kMsgViewChange) viewChanges.push_back(static_cast<int>(b));
    (void)a;
    return 0;
  }
  std::vector<uint32_t> ids;
  std::vector<int> viewChanges;
  float zoom = 0.0f;
  IPoint topLeft;
};

// Installs a command target for one scope. The destructor sets the target to null and does not
// bring back an earlier one, so these scopes must not be nested. Declare the target before the
// scope, so that it outlives its installation.
class ScopedEngineTarget {
 public:
  explicit ScopedEngineTarget(gCCmdTarget* target) { SetEngineCommandTarget(target); }
  ~ScopedEngineTarget() { SetEngineCommandTarget(nullptr); }
  ScopedEngineTarget(const ScopedEngineTarget&) = delete;
  ScopedEngineTarget& operator=(const ScopedEngineTarget&) = delete;
};

// Every cell of every paint layer, bottom first, for before-and-after comparisons.
std::vector<PaintCell> PaintingGeometryAllCells(TestPainting& p) {
  // Cells are appended row by row with no mark of the layer's size, so 37 x 23 and 23 x 37 layers
  // give lists of equal length. Callers that care about the shape must compare the sides as well.
  std::vector<PaintCell> out;
  for (int32_t i = 0; i < p.Layers().GetLayerCount(); ++i) {
    CLayer* layer = p.Paint(i);
    if (!layer) continue;
    for (int32_t y = 0; y < layer->GetHeight(); ++y)
      for (int32_t x = 0; x < layer->GetWidth(); ++x) {
        // A cell that PeekCell has no storage for counts as a default cell, so the comparison is
        // about content and not about which parts of a layer are allocated.
        const PaintCell* cell = layer->Cells().PeekCell(x, y);
        out.push_back(cell ? *cell : PaintCell{});
      }
  }
  return out;
}

TEST(PaintingGeometry, UnitConversions) {
  struct ToPixels {
    float value, resolution;
    uint32_t unit;
    int32_t pixels;
  };
  // Physical units go through inches: 25.4 mm is one inch, which is 300 pixels at 300 per inch.
  // Plain pixels ignore the resolution and round halves away from zero, so 2.5 gives 3 and -2.5
  // gives -3. An unknown unit gives 0.
  const ToPixels toPixels[] = {
      {1.0f, 300.0f, kUnitInches, 300},
      {25.4f, 300.0f, kUnitMillimetres, 300},
      {2.54f, 300.0f, kUnitCentimetres, 300},
      {2.5f, 96.0f, kUnitPixels, 3},
      {-2.5f, 96.0f, kUnitPixels, -3},
      {1.0f, 300.0f, 4, 0},
      // Out of range saturates instead of converting to nonsense.
      {1e30f, 300.0f, kUnitInches, std::numeric_limits<int32_t>::max()},
      {-1e30f, 1.0f, kUnitPixels, std::numeric_limits<int32_t>::min()},
  };
  for (const ToPixels& c : toPixels)
    EXPECT_EQ(UnitsToPixels(c.value, c.resolution, c.unit), c.pixels) << c.value << " " << c.unit;

  struct ToUnits {
    int32_t pixels;
    float resolution;
    uint32_t unit;
    float value;
  };
  // Plain pixels need no resolution, so 0 is accepted there. For physical units a zero or negative
  // resolution gives 0, as does an unknown unit.
  const ToUnits toUnits[] = {
      {300, 300.0f, kUnitMillimetres, 25.4f},
      {300, 300.0f, kUnitInches, 1.0f},
      {300, 300.0f, kUnitCentimetres, 2.54f},
      {300, 0.0f, kUnitPixels, 300.0f},
      {300, 300.0f, 7, 0.0f},
      {300, 0.0f, kUnitInches, 0.0f},
      {300, -72.0f, kUnitMillimetres, 0.0f},
  };
  for (const ToUnits& c : toUnits)
    EXPECT_FLOAT_EQ(PixelsToUnits(c.pixels, c.resolution, c.unit), c.value)
        << c.pixels << " " << c.resolution << " " << c.unit;
}

TEST(PaintingGeometry, SetSizeRefusesBadSidesAndKeepsItsImagesWhenMemoryRunsOut) {
  TestPainting p(40, 30);
  CImage* display = p.canvas.GetDisplayImage();
  // Both sides must be positive, and 32001 is already too large for either one. A refused size
  // must leave the same display image in place, not an equal copy.
  const IPoint bad[] = {{0, 0}, {0, 10}, {10, 0}, {-5, 10}, {32001, 10}, {10, 32001}};
  for (const IPoint& size : bad) {
    EXPECT_EQ(p.canvas.SetSize(size.x, size.y), kStatusBadParameter) << size.x << "x" << size.y;
    EXPECT_EQ(p.canvas.GetDisplayImage(), display);
    EXPECT_EQ(p.canvas.GetWidth(), 40);
  }
  // Fails the first, second, third and fourth allocation in turn. SetSize must report each failure
  // and still hold the old display image, so nothing may be replaced until all the new pieces
  // exist.
  for (uint64_t nth = 1; nth <= 4; ++nth) {
    gCStatus status;
    {
      ScopedAllocFailure fail(nth);
      status = p.canvas.SetSize(50, 60);
    }
    EXPECT_EQ(status, kStatusCreateFailed) << nth;
    EXPECT_EQ(p.canvas.GetDisplayImage(), display) << nth;
    ASSERT_NE(p.canvas.GetHalfImageA(), nullptr);
    ASSERT_NE(p.canvas.GetSelectionMask(), nullptr);
    EXPECT_EQ(p.canvas.GetHeight(), 30);
  }
  // The selection is switched on first to show that a successful SetSize switches it off again.
  p.canvas.SetSelectionOn(1);
  ASSERT_EQ(p.canvas.SetSize(50, 60), kStatusOk);
  EXPECT_EQ(p.canvas.GetDisplayImage()->GetWidth(), 50);
  // The half image is a little wider than half the canvas: 50 / 2 is 25, and 27 is expected.
  EXPECT_EQ(p.canvas.GetHalfImageB()->GetWidth(), 27);
  EXPECT_EQ(p.canvas.GetSelectionMask()->GetHeight(), 60);
  EXPECT_EQ(p.canvas.GetSelectionOn(), 0u);
  EXPECT_GE(p.canvas.GetDirtyRows().rowMinimum.GetSize(), 60u);
}

TEST(PaintingGeometry, ResizeMovesTheSymmetryCentreOnlyWhenKeepingTheCells) {
  struct Case {
    uint32_t mode;
    IPoint offset;
    FPoint centre;
  };
  // With mode 0 the centre stays on the same cell. It starts at 0.5 of 100, which is cell 50, so
  // an offset of 0 gives 50 / 200 = 0.25 and an offset of 100 gives 150 / 200 = 0.75. An offset of
  // 300 would give 1.75 and is held to 1, and -300 is held to 0. Mode 1 leaves the fraction as it
  // was.
  const Case cases[] = {
      {0, {0, 0}, {0.25f, 0.25f}},    {0, {100, 100}, {0.75f, 0.75f}}, {1, {0, 0}, {0.5f, 0.5f}},
      {0, {300, -300}, {1.0f, 0.0f}}, {0, {-50, 150}, {0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    CentreEngine engine;
    ScopedLayerEngine scopedEngine(&engine);
    TestPainting p(100, 100);
    CanvasResizeRequest request;
    request.width = 200;
    request.height = 200;
    request.mode = c.mode;
    request.offset = c.offset;
    ASSERT_EQ(p.canvas.ResizePainting(&request, 0), kStatusOk);
    EXPECT_EQ(p.canvas.GetWidth(), 200);
    EXPECT_EQ(p.Paint(0)->GetWidth(), 200);
    EXPECT_FLOAT_EQ(engine.centre.x, c.centre.x) << c.offset.x;
    EXPECT_FLOAT_EQ(engine.centre.y, c.centre.y) << c.offset.y;
    // Mode 1 must not call the setter at all, not even with the unchanged value.
    EXPECT_EQ(engine.sets, c.mode == 0 ? 1 : 0);
  }
}

TEST(PaintingGeometry, AQuarterTurnSwapsTheSidesAndFitsTheView) {
  ViewMessages engine;
  ScopedEngineTarget scoped(&engine);
  CWidget viewport;
  RecordingViewWidget view;
  (void)viewport.SetSize(400, 250, 0);
  (void)view.SetSize(400, 250, 0);
  ASSERT_EQ(viewport.AddChild(&view, 0), kStatusOk);
  auto canvas = MakeAttachedCanvas(300, 200, &view);
  // Rotation and both flips are given non-default values so that the checks below can see the turn
  // reset them.
  canvas->SetRotation(0.25f);
  canvas->SetFlipHorizontal(1);
  canvas->SetFlipVertical(1);
  engine.ids.clear();
  ASSERT_EQ(canvas->RotatePainting90(1, 0), kStatusOk);
  EXPECT_EQ(canvas->GetWidth(), 200);
  EXPECT_EQ(canvas->GetHeight(), 300);
  EXPECT_EQ(canvas->GetDisplayImage()->GetWidth(), 200);
  EXPECT_EQ(canvas->GetLayer(0)->GetWidth(), 200);
  // The turned painting is 200 x 300 in a 400 x 250 view. The ratios are 2 and 250 / 300, and the
  // smaller one wins.
  EXPECT_FLOAT_EQ(engine.zoom, 250.0f / 300.0f);
  // Half the width at that zoom is 83.33, rounded to 83, and half the height is 125. Taking these
  // from the view's middle at (200, 125) gives (117, 0).
  EXPECT_EQ(engine.topLeft, (IPoint{200 - 83, 125 - 125}));
  EXPECT_EQ(canvas->GetRotation(), 0.0f);
  EXPECT_EQ(canvas->GetFlipHorizontal(), 0u);
  EXPECT_EQ(canvas->GetFlipVertical(), 0u);
  // The view change message comes twice, first with 0 and then with 1.
  EXPECT_EQ(engine.viewChanges, (std::vector<int>{0, 1}));
  EXPECT_EQ(engine.ids.back(), kMsgRenderAgain);
}

// After a turn the painting is fitted to the 400 x 250 view, never beyond its own size: the
// zoom is the smaller of the two ratios, at most 1, and the top-left corner centres it
// (half of each side at that zoom, rounded half away from zero).
TEST(PaintingGeometry, ATurnFitsThePaintingButNeverEnlargesIt) {
  struct Case {
    int32_t width, height;
    bool quarter;
    float zoom;
    IPoint topLeft;
  };
  const Case cases[] = {
      {300, 200, true, 250.0f / 300.0f, {117, 0}},
      {100, 60, true, 1.0f, {170, 75}},   // 60 x 100 would fit at 2.5
      {100, 60, false, 1.0f, {150, 95}},  // the half turn fits the same way
      {250, 400, true, 1.0f, {0, 0}},     // exactly the view
      {250, 399, true, 1.0f, {0, 0}},     // 199.5 rounds to 200
  };
  for (const Case& c : cases) {
    ViewMessages engine;
    ScopedEngineTarget scoped(&engine);
    CWidget viewport;
    RecordingViewWidget view;
    (void)viewport.SetSize(400, 250, 0);
    (void)view.SetSize(400, 250, 0);
    ASSERT_EQ(viewport.AddChild(&view, 0), kStatusOk);
    auto canvas = MakeAttachedCanvas(c.width, c.height, &view);
    ASSERT_EQ(c.quarter ? canvas->RotatePainting90(0, 0) : canvas->RotatePainting180(0), kStatusOk);
    EXPECT_EQ(engine.zoom, c.zoom) << c.width << " x " << c.height;
    EXPECT_EQ(engine.topLeft, c.topLeft) << c.width << " x " << c.height;
    // The canvas is destroyed while the view it is attached to is still a child of the viewport.
    canvas.reset();
    (void)viewport.RemoveChild(&view, 0);
  }
}

TEST(PaintingGeometry, FourQuarterTurnsOrTwoHalfTurnsRestoreEveryCell) {
  // Odd, unequal sides and off-centre marks, one of them a single cell, make a turn that is off by
  // one or mirrored show up in the comparison.
  TestPainting p(37, 23, "pp");
  p.Fill(0, {0, 0, 5, 3}, Cell(0xFF112233u, 10, 4, 5));
  p.Fill(1, {30, 10, 37, 23}, Cell(0x80445566u, 700, 9, 1));
  p.Fill(1, {2, 20, 3, 21}, Cell(0xFFFFFFFFu, 1));
  const std::vector<PaintCell> before = PaintingGeometryAllCells(p);
  for (const uint32_t clockwise : {0u, 1u}) {
    for (int i = 0; i < 4; ++i) ASSERT_EQ(p.canvas.RotatePainting90(clockwise, 0), kStatusOk);
    EXPECT_EQ(p.canvas.GetWidth(), 37);
    EXPECT_EQ(PaintingGeometryAllCells(p), before) << clockwise;
  }
  ASSERT_EQ(p.canvas.RotatePainting180(0), kStatusOk);
  // A half turn keeps the sides, so only the cells can show that it did anything. Without this
  // check, a turn that did nothing would pass.
  EXPECT_NE(PaintingGeometryAllCells(p), before);
  ASSERT_EQ(p.canvas.RotatePainting180(0), kStatusOk);
  EXPECT_EQ(PaintingGeometryAllCells(p), before);
}

TEST(PaintingGeometry, AnEmptyPaintingChangesNothingAndRecordsNothing) {
  GeometryJournal journal;
  ScopedJournal scoped(&journal);
  // This canvas is initialised but never given a size, so each operation succeeds without doing
  // anything, and no record appears even though the last argument asks for one.
  CCanvas canvas;
  ASSERT_EQ(canvas.Init(), kStatusOk);
  CanvasResizeRequest request;
  request.width = 50;
  request.height = 50;
  EXPECT_EQ(canvas.ResizePainting(&request, 1), kStatusOk);
  EXPECT_EQ(canvas.RotatePainting90(1, 1), kStatusOk);
  EXPECT_EQ(canvas.RotatePainting180(1), kStatusOk);
  EXPECT_EQ(canvas.GetWidth(), 0);
  EXPECT_EQ(canvas.GetDisplayImage(), nullptr);
  EXPECT_TRUE(journal.entries.empty());
}

// Memory running out anywhere in a resize or a turn of five layers leaves the canvas, every
// layer, the paper placement and the journal as they were.
TEST(PaintingGeometry, AFailureChangesNothingAndDropsItsRecord) {
  for (int op = 0; op < 3; ++op) {
    uint64_t nth = 1;
    // Each pass builds a fresh painting and fails a later allocation. The loop ends at the first
    // success, when nth has passed the last allocation the operation makes.
    for (; nth < 2000; ++nth) {
      GeometryJournal journal;
      ScopedJournal scoped(&journal);
      TestPainting p(140, 90, "ppppp");
      // Each layer gets its own place and colour, so mixed-up layers would be noticed. The
      // multiplication wraps at 32 bits: layer 0 gets FF000010 and layer 1 gets FE000020.
      for (int32_t i = 0; i < 5; ++i)
        p.Fill(i, {i * 20, i * 10, i * 20 + 30, i * 10 + 40}, Cell(0xFF000010u * (i + 1), 9));
      const std::vector<PaintCell> before = PaintingGeometryAllCells(p);
      CImage* display = p.canvas.GetDisplayImage();
      const FPoint paper = p.Layers().GetPaperOffset();
      gCStatus status;
      CanvasResizeRequest request;
      request.width = 200;
      request.height = 150;
      request.mode = 0;
      request.offset = {10, 5};
      {
        // The failure is armed around the operation alone, so building the painting and checking
        // it afterwards are unaffected.
        ScopedAllocFailure fail(nth);
        status = op == 0   ? p.canvas.ResizePainting(&request, 1)
                 : op == 1 ? p.canvas.RotatePainting90(1, 1)
                           : p.canvas.RotatePainting180(1);
      }
      if (status == kStatusOk) {
        EXPECT_NE(journal.entries.back().op, "rewind") << op;
        break;
      }
      EXPECT_EQ(p.canvas.GetWidth(), 140) << op << " " << nth;
      EXPECT_EQ(p.canvas.GetHeight(), 90) << op << " " << nth;
      EXPECT_EQ(p.canvas.GetDisplayImage(), display) << op << " " << nth;
      for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(p.Layer(i)->GetSize(), (IPoint{140, 90})) << op << " " << nth << " layer " << i;
      EXPECT_EQ(PaintingGeometryAllCells(p), before) << op << " " << nth;
      EXPECT_EQ(p.Layers().GetPaperOffset().x, paper.x) << op << " " << nth;
      ASSERT_FALSE(journal.entries.empty());
      // The operation writes its record before it can fail, so undoing it must end with a rewind
      // entry.
      EXPECT_EQ(journal.entries.back().op, "rewind") << op << " " << nth;
    }
    // At least three different allocations must have failed before the success, or the sweep would
    // have proved little. Staying below 2000 shows that the operation did succeed in the end.
    EXPECT_GT(nth, 3u) << op;
    EXPECT_LT(nth, 2000u) << op;
  }
}

TEST(PaintingGeometry, AStrokeHoldsTheGeometry) {
  TestPainting p(20, 10);
  // While a stroke is active both a resize and a turn are refused with a status, and the size
  // stays as it was.
  p.canvas.SetStrokeActive(1);
  CanvasResizeRequest request;
  request.width = 30;
  request.height = 30;
  EXPECT_EQ(p.canvas.ResizePainting(&request, 0), kStatusInvalidObject);
  EXPECT_EQ(p.canvas.RotatePainting90(0, 0), kStatusInvalidObject);
  EXPECT_EQ(p.canvas.GetWidth(), 20);
  p.canvas.SetStrokeActive(0);
}

}  // namespace

namespace {

TEST(PaintingGeometry, CanvasRectanglesOnTheView) {
  CWidget viewport;
  RecordingViewWidget view;
  (void)viewport.SetSize(400, 300, 0);
  (void)view.SetSize(400, 300, 0);
  ASSERT_EQ(viewport.AddChild(&view, 0), kStatusOk);
  auto canvas = MakeAttachedCanvas(100, 80, &view);
  // The view rectangle has the canvas's own 100 x 80 size, so the mapping is a plain shift by (50,
  // 40).
  canvas->SetViewRect(IRect{50, 40, 150, 120});
  EXPECT_EQ(canvas->CanvasRectToView(IRect{0, 0, 10, 10}), (IRect{50, 40, 60, 50}));
  canvas->SetFlipHorizontal(1);
  // The flip mirrors within the view rectangle: canvas columns 0 to 10 are measured back from its
  // right edge at 150, giving 140 to 150, with left still less than right.
  EXPECT_EQ(canvas->CanvasRectToView(IRect{0, 0, 10, 10}), (IRect{140, 40, 150, 50}));
  canvas->SetFlipHorizontal(0);
  // The rectangle is doubled to 200 x 160 to agree with the zoom of 2, so two cells cover four
  // view pixels.
  canvas->SetViewRect(IRect{50, 40, 250, 200});
  canvas->SetZoom(2.0f);
  const IRect zoomed = canvas->CanvasRectToView(IRect{1, 1, 3, 3});
  EXPECT_EQ(zoomed.right - zoomed.left, 4);
  EXPECT_EQ(canvas->CanvasRectToView(IRect{500, 500, 510, 510}), IRect{}) << "off the canvas";
}

}  // namespace
