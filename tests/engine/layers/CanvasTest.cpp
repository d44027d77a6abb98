// The canvas: its set-up and the failures that must leave it whole, the conversions between
// the view and the canvas, the zoom and rotation values it takes, keeping the canvas in view,
// the current layer, attaching its view and the undo forwarders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "CanvasTestSupport.h"
#include "LayerTestSupport.h"
#include "ManagerTestSupport.h"
#include "engine/layers/canvas/BackdropViewValues.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/PreviewValues.h"
#include "engine/layers/detail/ViewBounds.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/journal/UndoJournal.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImNav.h"
#include "support/ScopedAllocFailure.h"

namespace {

// The project info lives only for this call, so each test states just a width and a height. The
// sizes stay unsigned and unchecked here, which lets the tests hand SetUp zero or oversized values
// and read its own status back.
gCStatus SetUpCanvas(CCanvas& canvas, uint32_t w, uint32_t h) {
  CProjectInfo painting;
  painting.width = w;
  painting.height = h;
  return canvas.SetUp(&painting);
}

// A journal that notes the canvas's forwarded calls as text.
class CanvasForwardJournal final : public CNoUndoJournal {
 public:
  gCStatus BeginTileRecord(uint32_t type, int32_t index, int32_t p2) override {
    return Note("tiles " + std::to_string(type) + " " + std::to_string(index) + " " +
                std::to_string(p2));
  }
  // Only the right edge of the rectangle goes into the text, and the layer is left out. With the
  // test's rectangle of 0, 0, 16, 16 the note reads "inRect 16".
  gCStatus SaveTilesInRect(CLayer*, const IRect& r) override {
    return Note("inRect " + std::to_string(r.right));
  }
  gCStatus SaveTiles(CLayer*, const IRect& r) override {
    return Note("save " + std::to_string(r.right));
  }
  gCStatus FlushRecord() override { return Note("flush"); }
  gCStatus RecordLayerState(int32_t index, CLayerManager*) override {
    return Note("state " + std::to_string(index));
  }
  // Notes whether a layer arrived, not which one. That is enough to tell a layer of the canvas
  // from one that was replaced by null on the way.
  gCStatus RecordStickerState(CLayerBase* layer, int32_t index, const void*) override {
    return Note(std::string("sticker28 ") + (layer ? "layer" : "null") + " " +
                std::to_string(index));
  }
  // One override serves three forwarders, so the type is joined to the word: type 30 with index 3,
  // value 1 and extra 44 reads "sticker30 3 1 44".
  gCStatus RecordStickerElement(uint32_t type, int32_t index, uint32_t value, const void*,
                                uint32_t extra) override {
    return Note("sticker" + std::to_string(type) + " " + std::to_string(index) + " " +
                std::to_string(value) + " " + std::to_string(extra));
  }
  std::vector<std::string> calls;

 private:
  // Succeeds each time, so a forwarder that returns kStatusOk shows nothing by itself; the order
  // and text of the calls carry the proof.
  gCStatus Note(const std::string& call) {
    calls.push_back(call);
    return kStatusOk;
  }
};

// An engine that notes the view messages the canvas sends it, with their values.
class ViewMessageEngine final : public gCCmdTarget {
 public:
  // Every id is kept, but a value is read only for the two messages known here. For those, the
  // second 64-bit parameter carries the address of the sender's value, so it is copied during the
  // call and the address is not kept.
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    ids.push_back(id);
    if (id == kMsgSetZoom) zoom = *reinterpret_cast<float*>(static_cast<uintptr_t>(b));
    if (id == kMsgSetViewTopLeft) topLeft = *reinterpret_cast<IPoint*>(static_cast<uintptr_t>(b));
    return 0;
  }
  std::vector<uint32_t> ids;
  float zoom = 0.0f;
  IPoint topLeft;
};

// The count is the total wanted, not the number to add: a canvas fresh from set-up has one layer,
// so a count of 5 inserts at indexes 1 to 4. The busy flag is raised around the insertions and
// lowered after them. The helper returns void because ASSERT_EQ needs that.
void AddPaintLayers(CCanvas& canvas, int32_t count) {
  DocumentBusyFlag = 1;
  for (int32_t i = canvas.GetLayerManager().GetLayerCount(); i < count; ++i)
    ASSERT_EQ(canvas.GetLayerManager().InsertLayer(i, kLayerPaint), kStatusOk);
  DocumentBusyFlag = 0;
}

TEST(Canvas, ConstructionAndInitGiveTheDocumentDefaults) {
  CCanvas canvas;
  EXPECT_EQ(canvas.GetCanvasKind(), kCanvasDocument);
  EXPECT_EQ(canvas.GetZoom(), 1.0f);
  EXPECT_EQ(canvas.GetRotation(), 0.0f);
  EXPECT_EQ(canvas.GetPointerIdle(), 1u);
  // An empty dirty range has its first edge at the largest int and its last at -1, so the first is
  // greater than the last and no row lies between them.
  EXPECT_EQ(canvas.GetDirtyRows().firstRow, 0x7FFFFFFF);
  EXPECT_EQ(canvas.GetDirtyRows().lastColumn, -1);
  EXPECT_EQ(canvas.GetGridSettings().colour, 0xFF8080FFu);
  // Construction alone leaves the manager without its canvas; Init makes the link. The other tests
  // that work with layers therefore call Init before SetUp.
  EXPECT_EQ(canvas.GetLayerManager().GetCanvas(), nullptr);
  EXPECT_EQ(canvas.Init(), kStatusOk);
  EXPECT_EQ(canvas.GetLayerManager().GetCanvas(), &canvas);
  EXPECT_EQ(canvas.GetPaperImage().GetWidth(), 4);
  EXPECT_EQ(canvas.GetPaperImage().GetHeight(), 4);
}

TEST(Canvas, SetUpMakesTheImagesRowsAndFirstLayer) {
  CCanvas canvas;
  ASSERT_EQ(canvas.Init(), kStatusOk);
  // Both switches are turned on first, so the zeros expected further down show that SetUp clears
  // them and not merely that they began at zero.
  canvas.SetSelectionOn(1);
  canvas.SetStencilMaskOn(1);
  ASSERT_EQ(SetUpCanvas(canvas, 101, 60), kStatusOk);
  EXPECT_EQ(canvas.GetWidth(), 101);
  EXPECT_EQ(canvas.GetHeight(), 60);
  ASSERT_NE(canvas.GetDisplayImage(), nullptr);
  EXPECT_EQ(canvas.GetDisplayImage()->GetWidth(), 101);
  EXPECT_EQ(canvas.GetSelectionMask()->GetHeight(), 60);
  // In whole numbers 101 / 2 is 50 and 60 / 2 is 30; the half images are expected two pixels
  // beyond that, at 52 wide and 32 high.
  EXPECT_EQ(canvas.GetHalfImageA()->GetWidth(), 52);
  EXPECT_EQ(canvas.GetHalfImageB()->GetHeight(), 32);
  // The arrays hold one entry per canvas row, so index 59 is the last of 60. Each entry starts as
  // an empty span, with the minimum at the largest int and the maximum at -1.
  EXPECT_EQ(canvas.GetDirtyRows().rowMinimum.GetSize(), 60u);
  EXPECT_EQ(canvas.GetDirtyRows().rowMinimum.GetData()[59], 0x7FFFFFFF);
  EXPECT_EQ(canvas.GetDirtyRows().rowMaximum.GetData()[0], -1);
  EXPECT_EQ(canvas.GetSelectionOn(), 0u);
  EXPECT_EQ(canvas.GetStencilMaskOn(), 0u);
  EXPECT_EQ(canvas.GetLayerManager().GetLayerCount(), 1);
  EXPECT_EQ(canvas.GetViewRect(), (IRect{0, 0, 101, 60})) << "no main window to centre in";
}

// Sizes a canvas cannot take are refused before anything changes.
TEST(Canvas, SetUpRefusesSizesBeforeChangingAnything) {
  CCanvas canvas;
  ASSERT_EQ(canvas.Init(), kStatusOk);
  ASSERT_EQ(SetUpCanvas(canvas, 40, 30), kStatusOk);
  CImage* display = canvas.GetDisplayImage();
  // A zoom other than the default of 1.0 is set so that a refused set-up which reset the view
  // would be noticed.
  canvas.SetZoom(2.0f);
  struct Case {
    uint32_t w, h;
  };
  // Covers both sides zero, each side zero alone, and each side too large alone. 32001 is one past
  // the limit, since 32000 is accepted at the end of the test.
  for (const Case c : {Case{0, 0}, Case{0, 600}, Case{600, 0}, Case{40000, 10}, Case{10, 32001}}) {
    EXPECT_EQ(SetUpCanvas(canvas, c.w, c.h), kStatusBadParameter) << c.w << " x " << c.h;
    EXPECT_EQ(canvas.GetWidth(), 40);
    EXPECT_EQ(canvas.GetHeight(), 30);
    EXPECT_EQ(canvas.GetDisplayImage(), display);
    EXPECT_EQ(canvas.GetZoom(), 2.0f);
    EXPECT_EQ(canvas.GetDirtyRows().rowMinimum.GetSize(), 30u);
  }
  EXPECT_EQ(SetUpCanvas(canvas, 32000, 1), kStatusOk) << "the largest side is taken";
}

// Every allocation of a set-up failing in turn leaves the old painting whole and says so.
TEST(Canvas, SetUpAllocationFailureKeepsTheOldCanvas) {
  CCanvas canvas;
  ASSERT_EQ(canvas.Init(), kStatusOk);
  ASSERT_EQ(SetUpCanvas(canvas, 40, 30), kStatusOk);
  {
    // One marked pixel stands for the old painting. Comparing the image pointer alone would miss
    // an image that was kept but cleared.
    CImNav nav(canvas.GetDisplayImage());
    nav.Row(3)[5] = 0xFF123456u;
  }
  CImage* display = canvas.GetDisplayImage();
  CLayerBase* layer = canvas.GetLayer(0);
  bool sawImageFailure = false;
  uint64_t nth = 1;
  // Each round fails one later allocation than the round before. The loop ends when a set-up
  // succeeds, and the bound of 400 keeps it finite if that never happens.
  for (; nth < 400; ++nth) {
    gCStatus status = kStatusOk;
    {
      // The failure is confined to this inner block so that it has ended before the expectations
      // run, as those may allocate memory for their messages.
      ScopedAllocFailure failure(nth);
      status = SetUpCanvas(canvas, 60, 50);
    }
    if (status == kStatusOk) break;
    sawImageFailure = sawImageFailure || status == kStatusCreateFailed;
    EXPECT_TRUE(status == kStatusCreateFailed || status == kStatusNoMemory) << nth;
    EXPECT_EQ(canvas.GetWidth(), 40) << nth;
    EXPECT_EQ(canvas.GetHeight(), 30) << nth;
    // This one must stop the test: the next check reads pixels through the old pointer, which is
    // only valid while the canvas still holds that image.
    ASSERT_EQ(canvas.GetDisplayImage(), display) << nth;
    EXPECT_EQ(CImNav(display).Row(3)[5], 0xFF123456u) << nth;
    EXPECT_EQ(canvas.GetDirtyRows().rowMinimum.GetSize(), 30u) << nth;
    EXPECT_EQ(canvas.GetDirtyRows().rowMaximum.GetSize(), 30u) << nth;
    EXPECT_EQ(canvas.GetLayer(0), layer) << nth;
  }
  EXPECT_TRUE(sawImageFailure);
  EXPECT_LT(nth, 400u) << "the set-up succeeds once nothing fails";
  EXPECT_EQ(canvas.GetWidth(), 60);
  EXPECT_EQ(canvas.GetDisplayImage()->GetHeight(), 50);
  // Every allocation from the nth on failing, the undoing included: still the old canvas, and
  // its dirty rows stay safe to clean.
  CImage* current = canvas.GetDisplayImage();
  // nth is the round that succeeded above, so k walks the allocations that made a set-up fail when
  // they failed singly.
  for (uint64_t k = 1; k < nth; ++k) {
    gCStatus status = kStatusOk;
    {
      ScopedAllocFailure failure(k, true);
      status = SetUpCanvas(canvas, 20, 10);
    }
    if (status == kStatusOk) break;  // what failed was not needed
    EXPECT_EQ(canvas.GetDisplayImage(), current) << k;
    EXPECT_EQ(canvas.GetWidth(), 60) << k;
    // Marks all 50 rows of the kept canvas dirty, so the reset has to walk 0 to 49. Had the
    // refused set-up left arrays sized for its 10 rows, that walk would run past their end.
    canvas.GetDirtyRows().firstRow = 0;
    canvas.GetDirtyRows().lastRow = 49;
    canvas.ResetDirtyRows();
  }
}

TEST(Canvas, ZoomTakesOnlyPositiveFiniteValuesWithinItsRange) {
  struct Case {
    float in, out;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Zero, negative, NaN and infinite values leave the earlier 1.5 alone, while finite positive
  // ones are clamped: 20 becomes 10 and 0.01 becomes 0.05. Infinity is thus ignored and not taken
  // as the maximum.
  for (const Case c : {Case{0.0f, 1.5f}, Case{-1.0f, 1.5f}, Case{nan, 1.5f}, Case{inf, 1.5f},
                       Case{20.0f, 10.0f}, Case{0.01f, 0.05f}, Case{0.3f, 0.3f}}) {
    CCanvas canvas;
    canvas.SetZoom(1.5f);
    canvas.SetZoom(c.in);
    EXPECT_EQ(canvas.GetZoom(), c.out) << c.in;
  }
}

TEST(Canvas, RotationIsKeptWithinOneTurn) {
  struct Case {
    float in, out;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Rotation is counted in turns, so -0.25 wraps to 0.75 and 2.25 to 0.25. The value -1e-9 is the
  // delicate one: adding 1 to it in float rounds to exactly 1.0, which has to come out as 0.
  for (const Case c : {Case{-0.25f, 0.75f}, Case{1.0f, 0.0f}, Case{2.25f, 0.25f},
                       Case{-1e-9f, 0.0f}, Case{0.5f, 0.5f}}) {
    CCanvas canvas;
    canvas.SetRotation(c.in);
    EXPECT_FLOAT_EQ(canvas.GetRotation(), c.out) << c.in;
    // Checked apart from the value because EXPECT_FLOAT_EQ allows a small difference, whereas the
    // upper bound of one turn is strict.
    EXPECT_LT(canvas.GetRotation(), 1.0f);
  }
  CCanvas canvas;
  canvas.SetRotation(0.125f);
  canvas.SetRotation(nan);
  canvas.SetRotation(std::numeric_limits<float>::infinity());
  EXPECT_EQ(canvas.GetRotation(), 0.125f) << "non-finite turns are ignored";
}

// CanvasToView then ViewToCanvas returns the point, for every zoom, turn and flip.
TEST(Canvas, ConversionsRoundTripOverZoomRotationAndFlips) {
  CanvasInViewport setup(200, 150, 600, 500);
  CCanvas& canvas = *setup.canvas;
  canvas.SetViewRect(IRect{150, 100, 350, 250});
  // Two opposite corners, a point with fractions, one near an edge and one outside the canvas,
  // since the conversions are not limited to the canvas area.
  const FPoint points[] = {{0, 0}, {200, 150}, {13.5f, 140.25f}, {199, 1}, {-20, 170}};
  for (float zoom : {0.05f, 0.5f, 1.0f, 1.7f, 8.0f}) {
    canvas.SetZoom(zoom);
    for (float turns : {0.0f, 0.1f, 0.25f, 0.75f}) {
      canvas.SetRotation(turns);
      // Bit 0 flips horizontally and bit 1 vertically, so 0 to 3 covers all four combinations. The
      // vertical setter receives 2, not 1, when its bit is set.
      for (uint32_t flips = 0; flips < 4; ++flips) {
        canvas.SetFlipHorizontal(flips & 1);
        canvas.SetFlipVertical(flips & 2);
        for (const FPoint p : points) {
          FPoint q = p;
          canvas.CanvasToView(&q);
          canvas.ViewToCanvas(&q);
          // The tolerance is in canvas pixels. At zoom 0.05 one view pixel spans 20 canvas pixels,
          // so the rounding error of the view coordinates grows twentyfold on the way back.
          EXPECT_NEAR(q.x, p.x, 0.02) << zoom << " " << turns << " " << flips;
          EXPECT_NEAR(q.y, p.y, 0.02) << zoom << " " << turns << " " << flips;
        }
      }
    }
  }
}

TEST(Canvas, ConversionsFollowTheViewRectangleAndFlips) {
  CanvasInViewport setup(100, 50, 400, 300);
  CCanvas& canvas = *setup.canvas;
  // The rectangle is 100 by 50, the canvas size at zoom 1, so the conversion is a plain shift: 10
  // + 30 = 40 and 5 + 20 = 25.
  canvas.SetViewRect(IRect{30, 20, 130, 70});
  FPoint p{10.0f, 5.0f};
  canvas.CanvasToView(&p);
  EXPECT_EQ(p, (FPoint{40.0f, 25.0f}));
  canvas.SetFlipHorizontal(1);
  FPoint edge{0.0f, 7.0f};
  canvas.CanvasToView(&edge);
  EXPECT_EQ(edge, (FPoint{130.0f, 27.0f})) << "x = 0 shows where x = width would unflipped";
  canvas.SetFlipHorizontal(0);
  // A quarter turn about the view rectangle's centre (80, 45).
  canvas.SetRotation(0.25f);
  FPoint corner{0.0f, 0.0f};
  canvas.CanvasToView(&corner);
  // The unturned corner (30, 20) lies (-50, -25) from the centre. A quarter turn takes (x, y) to
  // (-y, x), giving (25, -50), and adding the centre back gives (105, -5).
  EXPECT_NEAR(corner.x, 105.0f, 1e-3);
  EXPECT_NEAR(corner.y, -5.0f, 1e-3);
  // ViewToCanvas takes root coordinates: a view moved in the root moves the answer.
  (void)setup.view.SetPosition(7, 9, 0);
  // The view now sits at (7, 9) in the root, so taking that off leaves (40, 25), the view point
  // that canvas point (10, 5) had at the start.
  FPoint root{40.0f + 7.0f, 25.0f + 9.0f};
  canvas.SetRotation(0.0f);
  canvas.ViewToCanvasPoint(&root);
  EXPECT_NEAR(root.x, 10.0f, 1e-4);
  EXPECT_NEAR(root.y, 5.0f, 1e-4);
}

TEST(Canvas, ZoomKeepsThePointUnderTheViewportCentreOrTheCanvasCentre) {
  CanvasInViewport setup(200, 150, 400, 300);
  CCanvas& canvas = *setup.canvas;
  const FPoint centre{200.0f, 150.0f};
  // This rectangle contains the viewport centre (200, 150), which therefore shows canvas point
  // (140, 110); that is the point the zoom must hold.
  canvas.SetViewRect(IRect{60, 40, 260, 190});
  const FPoint before = canvas.ViewToCanvas(centre);
  canvas.SetZoom(2.0f);
  EXPECT_EQ(RectSize(canvas.GetViewRect()), (IPoint{400, 300}));
  const FPoint after = canvas.ViewToCanvas(centre);
  // Half a pixel is allowed because the view rectangle has whole-pixel edges.
  EXPECT_NEAR(after.x, before.x, 0.5);
  EXPECT_NEAR(after.y, before.y, 0.5);

  // The viewport centre lies outside: the canvas centre stays.
  canvas.SetZoom(1.0f);
  // Starting at (210, 160), the rectangle misses the viewport centre, so there is no canvas point
  // under it to hold.
  canvas.SetViewRect(IRect{210, 160, 410, 310});
  const IPoint canvasCentre = RectCenter(canvas.GetViewRect());
  canvas.SetZoom(0.5f);
  EXPECT_EQ(RectSize(canvas.GetViewRect()), (IPoint{100, 75}));
  EXPECT_EQ(RectCenter(canvas.GetViewRect()), canvasCentre);

  // An empty old rectangle under the centre has nothing to keep: no division by its width.
  canvas.SetViewRect(IRect{200, 100, 200, 200});
  canvas.SetZoom(1.0f);
  // The empty rectangle's middle is (200, 150). The full 200 by 150 canvas placed around it starts
  // at 200 - 100 = 100 and 150 - 75 = 75.
  EXPECT_EQ(canvas.GetViewRect(), (IRect{100, 75, 300, 225}));
}

// A rotated canvas wider than half the viewport cannot leave the viewport's centre line.
TEST(Canvas, KeepInViewHoldsARotatedCanvasOverTheCentreLine) {
  CanvasInViewport setup(300, 200, 400, 300);
  CCanvas& canvas = *setup.canvas;
  canvas.SetRotation(0.125f);
  // Starts the canvas slightly and far outside on both sides, so the correction is tried in each
  // direction.
  for (const int32_t left : {390, 2000, -2000, -390}) {
    canvas.SetViewRect(IRect{left, 50, left + 300, 250});
    canvas.KeepCanvasInView();
    // The check uses the bounds of the turned rectangle, since that is what shows on screen. At an
    // eighth of a turn they are about 354 wide, (300 + 200) x 0.707, against 300 unturned.
    const IRect bounds = RotateRectAboutCentre(canvas.GetViewRect(), 0.125f * kTurn);
    EXPECT_LE(bounds.left, 200) << left;
    EXPECT_GE(bounds.right, 200) << left;
    EXPECT_EQ(RectSize(canvas.GetViewRect()), (IPoint{300, 200})) << "moved, never resized";
  }
  // A small canvas stays wholly inside.
  CanvasInViewport small(100, 60, 400, 300);
  // Hangs out 80 pixels to the right and 50 below the 400 by 300 viewport, though at 100 by 60 it
  // would fit inside.
  small.canvas->SetViewRect(IRect{380, 290, 480, 350});
  small.canvas->KeepCanvasInView();
  const IRect r = small.canvas->GetViewRect();
  EXPECT_LE(r.right, 400);
  EXPECT_LE(r.bottom, 300);
}

// The pan moves the canvas rectangle to whole pixels and never resizes it; what is no place is
// ignored and what lies outside the viewport is brought back into it.
TEST(Canvas, ViewPositionMovesTheCanvasRectangleOnly) {
  CanvasInViewport setup(200, 150, 400, 300);
  CCanvas& canvas = *setup.canvas;
  canvas.SetViewRect(IRect{60, 40, 260, 190});
  EXPECT_EQ(canvas.GetViewPosition().x, 60.0f);
  EXPECT_EQ(canvas.GetViewPosition().y, 40.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    FPoint to;
    IPoint expected;
  };
  // The cases run in order on one canvas, so the two ignored ones expect the position left by the
  // second case. One bad coordinate drops the whole move: the valid 20 and 10 are not taken
  // either.
  const Case cases[] = {
      {{100.5f, 50.5f}, {101, 51}},  // halves away from zero
      {{30.49f, 12.0f}, {30, 12}},
      {{nan, 20.0f}, {30, 12}},  // ignored
      {{10.0f, inf}, {30, 12}},
  };
  for (const Case& c : cases) {
    canvas.SetViewPosition(c.to);
    EXPECT_EQ(RectTopLeft(canvas.GetViewRect()), c.expected) << c.to.x << "," << c.to.y;
    EXPECT_EQ(RectSize(canvas.GetViewRect()), (IPoint{200, 150}));
  }
  // Far away: kept in view, whole and unwrapped.
  for (const float far : {1e30f, -1e30f}) {
    canvas.SetViewPosition({far, far});
    const IRect r = canvas.GetViewRect();
    EXPECT_EQ(RectSize(r), (IPoint{200, 150})) << far;
    EXPECT_GE(r.left, 0) << far;
    EXPECT_LE(r.right, 400) << far;
  }
}

TEST(Canvas, CurrentLayerIsClampedIntoTheList) {
  CCanvas canvas;
  ASSERT_EQ(canvas.Init(), kStatusOk);
  EXPECT_EQ(canvas.GetCurrentLayer(), nullptr) << "no layers before set-up";
  ASSERT_EQ(SetUpCanvas(canvas, 20, 20), kStatusOk);
  AddPaintLayers(canvas, 5);
  CLayerManager& layers = canvas.GetLayerManager();
  struct Case {
    int32_t index, expected;
  };
  for (const Case c : {Case{-3, 0}, Case{9, 4}, Case{2, 2}}) {
    layers.SetCurrentIndex(c.index);
    // Asking for the current layer is what clamps the index and writes it back, so this has to run
    // before the index is read on the next line. With five layers -3 becomes 0 and 9 becomes 4.
    EXPECT_EQ(canvas.GetCurrentLayer(), canvas.GetLayer(c.expected)) << c.index;
    EXPECT_EQ(layers.GetCurrentIndex(), c.expected) << "stored back";
  }
  // Unlike the current layer, a lookup by index is not clamped: 5 is one past the last layer and
  // gives null.
  EXPECT_EQ(canvas.GetLayer(5), nullptr);
  EXPECT_EQ(canvas.GetLayer(-1), nullptr);
  EXPECT_EQ(canvas.IndexOfLayer(canvas.GetLayer(3)), 3);
  EXPECT_EQ(canvas.IndexOfLayer(nullptr), -1);
}

TEST(Canvas, ResetDirtyRowsCleansTheDirtyRange) {
  CCanvas canvas;
  ASSERT_EQ(canvas.Init(), kStatusOk);
  ASSERT_EQ(SetUpCanvas(canvas, 30, 10), kStatusOk);
  CanvasDirtyRows& rows = canvas.GetDirtyRows();
  // The rows and the overall range are filled in by hand and must agree: rows 2 to 4, columns 5 to
  // 9.
  for (int32_t y = 2; y <= 4; ++y) {
    rows.rowMinimum.GetData()[y] = 5;
    rows.rowMaximum.GetData()[y] = 9;
  }
  rows.firstRow = 2;
  rows.lastRow = 4;
  rows.firstColumn = 5;
  rows.lastColumn = 9;
  canvas.ResetDirtyRows();
  // Looks at all ten rows, so it also shows that the rows outside the dirty range are still empty.
  for (int32_t y = 0; y < 10; ++y) {
    EXPECT_EQ(rows.rowMinimum.GetData()[y], 0x7FFFFFFF) << y;
    EXPECT_EQ(rows.rowMaximum.GetData()[y], -1) << y;
  }
  EXPECT_EQ(rows.firstRow, 0x7FFFFFFF);
  EXPECT_EQ(rows.lastRow, -1);
  EXPECT_EQ(rows.firstColumn, 0x7FFFFFFF);
  EXPECT_EQ(rows.lastColumn, -1);
}

TEST(Canvas, AttachViewNeedsAViewAndRendersOnlyWithARenderer) {
  CCanvas lonely;
  EXPECT_EQ(lonely.AttachView(nullptr), kStatusBadParameter) << "no main window, no view";
  EXPECT_EQ(lonely.GetViewWidget(), nullptr);

  FakeCanvasRenderer renderer;
  ScopedCanvasRenderer installed(&renderer);
  CWidget viewport;
  RecordingViewWidget view;
  (void)viewport.SetSize(300, 200, 0);
  (void)view.SetSize(300, 200, 0);
  ASSERT_EQ(viewport.AddChild(&view, 0), kStatusOk);
  {
    CCanvas canvas;
    ASSERT_EQ(canvas.Init(), kStatusOk);
    ASSERT_EQ(SetUpCanvas(canvas, 120, 80), kStatusOk);
    EXPECT_EQ(renderer.renders, 0) << "no view yet: nothing rendered";
    // Both drag states are set beforehand to show that attaching clears them, even when the render
    // that belongs to it fails.
    MainBackdropViewValues().heldKeyViewDrags = 3;
    canvas.SetViewDragging(1);
    renderer.status = kStatusNoMemory;
    EXPECT_EQ(canvas.AttachView(&view), kStatusNoMemory) << "the render's failure";
    renderer.status = kStatusOk;
    EXPECT_EQ(renderer.lastTarget, canvas.GetDisplayImage());
    EXPECT_EQ(renderer.lastWhole, 1u);
    EXPECT_EQ(canvas.GetViewDragging(), 0u);
    EXPECT_EQ(MainBackdropViewValues().heldKeyViewDrags, 0u);
    EXPECT_EQ(view.IsVisible(), 1u);
    EXPECT_EQ(canvas.GetUpdater().GetCanvas(), nullptr) << "not linked after a failed render";

    // A second canvas takes the same view while the first still exists, this time with a renderer
    // that succeeds, so the updater and the grid are linked to it.
    CCanvas second;
    ASSERT_EQ(second.Init(), kStatusOk);
    ASSERT_EQ(SetUpCanvas(second, 120, 80), kStatusOk);
    view.Forget();
    EXPECT_EQ(second.AttachView(&view), kStatusOk);
    EXPECT_EQ(second.GetUpdater().GetCanvas(), &second);
    EXPECT_EQ(second.GetGridSettings().canvas, &second);
    // The 120 by 80 canvas gets 6 by 4 divisions, which makes each cell 20 pixels square.
    EXPECT_EQ(second.GetGridSettings().divisions, (IPoint{6, 4}));
    // Stops the test if nothing was invalidated, because back() on an empty vector is undefined.
    ASSERT_FALSE(view.invalidated.empty());
    EXPECT_EQ(view.invalidated.back(), (IRect{0, 0, 300, 200}));
  }
  (void)viewport.RemoveChild(&view, 0);
}

// Either may go first: a view that outlives the canvas stops drawing through it, and a canvas
// that outlives its view forgets it.
TEST(Canvas, CanvasAndViewMayGoInEitherOrder) {
  CWidget viewport;
  (void)viewport.SetSize(200, 100, 0);
  auto* view = new CWidget();
  (void)view->SetSize(200, 100, 0);
  ASSERT_EQ(viewport.AddChild(view, 0), kStatusOk);
  {
    auto canvas = MakeAttachedCanvas(40, 30, view);
    // Shows that attaching did install a draw callback; without this the null after the block
    // would prove nothing.
    EXPECT_NE(view->CallbackPair(WidgetCallbackKind::kDraw).function, nullptr);
  }
  EXPECT_EQ(view->CallbackPair(WidgetCallbackKind::kDraw).function, nullptr);

  auto canvas = MakeAttachedCanvas(40, 30, view);
  ASSERT_EQ(canvas->GetViewWidget(), view);
  // Deletes the view itself, not only its place in the viewport, so from here on the canvas must
  // not reach through its old pointer.
  ASSERT_EQ(viewport.DeleteChild(view, 0), kStatusOk);
  EXPECT_EQ(canvas->GetViewWidget(), nullptr);
  canvas->SetZoom(2.0f);
  EXPECT_EQ(canvas->GetZoom(), 2.0f) << "the zoom is kept; nothing is asked of the view";
  FPoint p{10.0f, 10.0f};
  canvas->ViewToCanvas(&p);
  // Destroys the canvas while its view is already gone, the reverse of the order in the block
  // above.
  canvas.reset();
}

// A second attach fits the display image into the view through the engine.
TEST(Canvas, AttachingAgainFitsTheViewThroughTheEngine) {
  ViewMessageEngine engine;
  ScopedTargets targets(nullptr, &engine);
  CanvasInViewport setup(800, 600, 400, 300);
  CCanvas& canvas = *setup.canvas;
  canvas.SetRotation(0.3f);
  canvas.SetFlipHorizontal(1);
  canvas.SetFlipVertical(1);
  // The set-up already attached the view once, so its messages are dropped and only those of the
  // second attach are compared.
  engine.ids.clear();
  // Null is accepted here because the canvas already has a view; a canvas without one refuses it
  // with kStatusBadParameter.
  EXPECT_EQ(canvas.AttachView(nullptr), kStatusOk);
  EXPECT_EQ(canvas.GetRotation(), 0.0f);
  EXPECT_EQ(canvas.GetFlipHorizontal(), 0u);
  EXPECT_EQ(canvas.GetFlipVertical(), 0u);
  ASSERT_EQ(engine.ids, (std::vector<uint32_t>{kMsgSetViewTopLeft, kMsgSetZoom}));
  EXPECT_EQ(engine.zoom, 0.5f);
  // The position is for the image at full size: half of 400 by 300 less half of 800 by 600 is
  // (-200, -150), which centres it. The zoom of 0.5, from 400 / 800 and 300 / 600, follows as a
  // second message.
  EXPECT_EQ(engine.topLeft, (IPoint{200 - 400, 150 - 300}));
}

TEST(Canvas, UndoForwardersHandTheJournalTheLayerIndexes) {
  CanvasForwardJournal journal;
  ScopedJournal installed(&journal);
  CCanvas canvas;
  ASSERT_EQ(canvas.Init(), kStatusOk);
  EXPECT_EQ(canvas.UndoRecordLayerState(2), kStatusOk);
  EXPECT_TRUE(journal.calls.empty()) << "no layers: nothing recorded";
  ASSERT_EQ(SetUpCanvas(canvas, 20, 20), kStatusOk);
  AddPaintLayers(canvas, 5);
  CLayerBase outside;
  // An index below the list is left in place on purpose: the tile record must be noted with layer
  // 0, and the corrected index is checked at the end.
  canvas.GetLayerManager().SetCurrentIndex(-3);
  const IRect r{0, 0, 16, 16};
  auto* layer3 = canvas.GetLayer(3);
  EXPECT_EQ(canvas.UndoBeginTileRecord(kUndoTiles), kStatusOk);
  EXPECT_EQ(canvas.UndoSaveTilesInRect(nullptr, r), kStatusOk);
  EXPECT_EQ(canvas.UndoSaveTiles(nullptr, r), kStatusOk);
  EXPECT_EQ(canvas.UndoFlushRecord(), kStatusOk);
  EXPECT_EQ(canvas.UndoRecordLayerState(9), kStatusOk);
  // A layer that is not in the list is still recorded, with -1 as its index, so the journal notes
  // "sticker27 -1 7 0".
  EXPECT_EQ(canvas.UndoRecordSticker27(&outside, 7, nullptr), kStatusOk);
  EXPECT_EQ(canvas.UndoRecordSticker27(layer3, 7, nullptr), kStatusOk);
  EXPECT_EQ(canvas.UndoRecordStickerState(layer3, 2, nullptr), kStatusOk);
  // The state record treats a layer from outside differently: the journal receives null in its
  // place, while the index 2 passes through unchanged.
  EXPECT_EQ(canvas.UndoRecordStickerState(&outside, 2, nullptr), kStatusOk);
  EXPECT_EQ(canvas.UndoRecordSticker29(layer3, 1, nullptr), kStatusOk);
  EXPECT_EQ(canvas.UndoRecordSticker30(layer3, 1, 44, nullptr), kStatusOk);
  const std::vector<std::string> expected = {
      "tiles 0 0 0",      "inRect 16",        "save 16",         "flush",
      "state 4",          "sticker27 -1 7 0", "sticker27 3 7 0", "sticker28 layer 2",
      "sticker28 null 2", "sticker29 3 1 0",  "sticker30 3 1 44"};
  EXPECT_EQ(journal.calls, expected);
  EXPECT_EQ(canvas.GetLayerManager().GetCurrentIndex(), 0) << "the clamped index is stored";
}

TEST(Canvas, PreviewStartTimeFollowsTheClock) {
  EXPECT_EQ(PreviewPainting, 0u);
  TakePreviewStartTime();
  EXPECT_LT(PreviewElapsedMilliseconds(), 1000u);
  // Moves the start back by 1500 ms instead of waiting. The elapsed time is then at least that
  // much, plus whatever has really passed.
  PreviewStartTime.milliseconds -= 1500;
  EXPECT_GE(PreviewElapsedMilliseconds(), 1500u);
}

}  // namespace
