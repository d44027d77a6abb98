// Refreshing and rendering the canvas: a refreshed rectangle in the view and on the layer, the
// renders of the painting and of one layer (the flat fast path over the paper included), a
// layer's tiles, the zoom ladder and exporting the painting as an image file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "CanvasTestSupport.h"
#include "LayerTestSupport.h"
#include "RenderTestSupport.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImNav.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/BlendModes.h"
#include "support/ScopedEnvironment.h"

namespace {

// One render as the renderer saw it, with the canvas values it read.
struct RefreshRenderCall {
  // The pointer is kept just for comparison, so it must not be followed after the test's image has
  // gone.
  CImage* target;
  uint32_t whole;
  int32_t paperFlag;
  int32_t layerLimit;
  int32_t includeBelow;
  float paperOpacity;
  IRect dirty;  // first column, first row, last column + 1, last row + 1
  // The layer's values are copied during the render because the canvas shows a layer alone by
  // changing them and puts the old ones back afterwards. Looking at the layer after the call would
  // miss that.
  float layerOpacity;
  uint32_t layerVisible;
  float layerEffectiveOpacity;
};

// A renderer that notes what it is asked and what the canvas holds at that moment, and paints
// the target with a colour chosen by what it was asked: opaque red for a painting over a fully
// opaque paper, blue with half alpha over a lesser one, green with half alpha without the
// checkerboard.
class RefreshRecordingRenderer final : public CanvasRenderer {
 public:
  // The call is noted before the status is looked at, so a render told to fail still counts.
  // FailuresWriteNoFile relies on that when it expects exactly one call.
  gCStatus RenderTiles(CImage* target, CCanvas* canvas, uint32_t wholeImage, int32_t paperFlag,
                       int32_t layerLimit, uint32_t*, int32_t includeBelow) override {
    // The canvas keeps its dirty columns and rows with inclusive ends. Adding 1 gives the
    // exclusive right and bottom of an IRect, so a last row of 29 is noted as 30.
    const CanvasDirtyRows& d = canvas->GetDirtyRows();
    // Negative limits stand for the whole painting and have no layer of their own, so layer 0 is
    // noted for them. If there is no such layer, the values -1 and 9 mark the gap.
    CLayerBase* layer = canvas->GetLayer(layerLimit >= 0 ? layerLimit : 0);
    calls.push_back({target, wholeImage, paperFlag, layerLimit, includeBelow,
                     canvas->GetLayerManager().GetPaperOpacity(),
                     IRect{d.firstColumn, d.firstRow, d.lastColumn + 1, d.lastRow + 1},
                     layer ? layer->GetOpacity() : -1.0f, layer ? layer->GetVisible() : 9u,
                     layer ? layer->effectiveOpacity : -1.0f});
    if (status != kStatusOk) return status;
    // Painting is off unless a test asks for it, so a colour the test put in the display survives
    // a recorded render.
    if (paint && target) {
      uint32_t colour = 0x8000FF00u;
      if (layerLimit == -1)
        colour = canvas->GetLayerManager().GetPaperOpacity() == 1.0f ? 0xFFFF0000u : 0x800000FFu;
      CImNav nav(target);
      nav.Fill(&colour);
    }
    return kStatusOk;
  }
  int32_t GetLiveLayerIndex() const override { return kNoLiveTransform; }

  std::vector<RefreshRenderCall> calls;
  gCStatus status = kStatusOk;
  bool paint = false;
};

class RecordingScriptRecorder final : public CanvasScriptRecorder {
 public:
  bool IsRecording() override { return recording; }
  // The zoom is read from the canvas at the moment of recording, so a record written before the
  // zoom changed would show the old value.
  void RecordCanvasXForm(CCanvas* canvas) override { zooms.push_back(canvas->GetZoom()); }
  bool recording = true;
  std::vector<float> zooms;
};

// An engine that hands the view messages back to the canvas, as the backbone does, and notes
// every message it was sent.
class ZoomLoopbackEngine final : public gCCmdTarget {
 public:
  explicit ZoomLoopbackEngine(CCanvas* c) : canvas(c) {}
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    ids.push_back(id);
    // The second argument of a view change is kept apart from the message ids, so that a test can
    // check the opening 0 and the closing 1.
    if (id == kMsgViewChange) frames.push_back(static_cast<uint32_t>(b));
    // These messages go back to the canvas, which is how a zoom step sent to the engine takes
    // effect here. A view change is only noted and answered with 0.
    if (id == kMsgSetZoom || id == kMsgSetViewTopLeft || id == kMsgNewPainting)
      return canvas->HandleMessage(id, a, b, flag);
    return 0;
  }
  CCanvas* canvas;
  std::vector<uint32_t> ids;
  std::vector<uint32_t> frames;
};

void FillRefreshDisplay(CCanvas& canvas, uint32_t colour) {
  CImNav nav(canvas.GetDisplayImage());
  nav.Fill(&colour);
}

uint32_t RefreshDisplayAt(CCanvas& canvas, int32_t x, int32_t y) {
  return CImNav(canvas.GetDisplayImage()).Row(y)[x];
}

void SetRefreshPaper(CCanvas& canvas, uint32_t colour, float opacity, float depth) {
  PaperSettings paper;
  // The settings are read with 0 and written back with 1, so the fields not named here keep their
  // values. A failed ASSERT leaves this helper but not the test that called it.
  ASSERT_EQ(canvas.GetLayerManager().AccessPaperSettings(&paper, 0), kStatusOk);
  paper.colour = colour;
  paper.depth = depth;
  ASSERT_EQ(canvas.GetLayerManager().AccessPaperSettings(&paper, 1), kStatusOk);
  canvas.GetLayerManager().SetPaperOpacity(opacity);
}

TEST(CanvasRefresh, RefreshRectInvalidatesTheZoomedRectAndNotesItOnTheLayer) {
  RefreshRecordingRenderer renderer;
  ScopedCanvasRenderer installed(&renderer);
  CanvasInViewport setup(100, 80, 400, 300);
  CCanvas& canvas = *setup.canvas;
  canvas.SetZoom(2.0f);
  // Setting the zoom may itself invalidate and render, so both records are emptied to leave just
  // what RefreshRect does.
  setup.view.Forget();
  renderer.calls.clear();
  auto* layer = dynamic_cast<CLayer*>(canvas.GetLayer(0));
  ASSERT_NE(layer, nullptr);
  const IRect noted = layer->GetChangedRect();

  IRect rect{10, 10, 19, 19};
  ASSERT_EQ(canvas.RefreshRect(&rect, 0), kStatusOk);
  EXPECT_EQ(rect, (IRect{10, 10, 20, 20})) << "inclusive in, exclusive out";
  ASSERT_EQ(renderer.calls.size(), 1u);
  EXPECT_EQ(renderer.calls[0].whole, 0u) << "only the dirty rows";
  EXPECT_EQ(renderer.calls[0].layerLimit, -1);
  EXPECT_EQ(renderer.calls[0].paperFlag, 0);
  // The half-open canvas rectangle from 10 to 20 becomes 20 to 40 at zoom 2, and the updater then
  // places it in the view.
  const IRect expected = canvas.GetUpdater().CanvasRectToViewRect(IRect{20, 20, 40, 40});
  EXPECT_EQ(setup.view.invalidated, (std::vector<IRect>{expected}));
  EXPECT_TRUE(RectIsEmpty(noted));
  // The layer notes the rectangle in canvas pixels, without the zoom, while the view was given the
  // zoomed one.
  EXPECT_EQ(layer->GetChangedRect(), (IRect{10, 10, 20, 20}));

  // A failing render invalidates nothing and leaves the caller's rectangle.
  setup.view.Forget();
  renderer.status = kStatusNoMemory;
  // Fresh values are needed because the first call rewrote the rectangle. They must survive as
  // given, so the change to exclusive ends happens after the render has succeeded.
  rect = IRect{1, 2, 3, 4};
  EXPECT_EQ(canvas.RefreshRect(&rect, 0), kStatusNoMemory);
  EXPECT_EQ(rect, (IRect{1, 2, 3, 4}));
  EXPECT_TRUE(setup.view.invalidated.empty());
  EXPECT_EQ(canvas.RefreshRect(nullptr, 0), kStatusBadParameter);
}

// With the real renderer: clean spans leave the display alone, dirty ones are rendered; both
// invalidate the rectangle.
TEST(CanvasRefresh, RefreshRectRendersOnlyTheDirtySpans) {
  CKV3Renderer renderer;
  renderer.SetLighting(0);
  ScopedCanvasRenderer installed(&renderer);
  CanvasInViewport setup(64, 48, 200, 200);
  CCanvas& canvas = *setup.canvas;
  // A colour that the renderer is not expected to produce tells untouched display pixels from
  // rendered ones.
  const uint32_t marker = 0x12345678u;
  FillRefreshDisplay(canvas, marker);
  // Rows may still be dirty from setting up the canvas. Without the reset they would be rendered
  // over the marker.
  canvas.ResetDirtyRows();
  IRect rect{10, 10, 19, 19};
  ASSERT_EQ(canvas.RefreshRect(&rect, 0), kStatusOk);
  EXPECT_EQ(RefreshDisplayAt(canvas, 12, 12), marker) << "clean spans render nothing";
  EXPECT_EQ(setup.view.invalidated.size(), 1u) << "but the rectangle is still invalidated";

  setup.view.Forget();
  // Marking takes exclusive ends while RefreshRect takes inclusive ones, so 20 here and 19 below
  // describe the same pixels. The rectangle is assigned again because the earlier call turned its
  // 19 into 20.
  canvas.MarkDirtyRect(IRect{10, 10, 20, 20});
  rect = IRect{10, 10, 19, 19};
  ASSERT_EQ(canvas.RefreshRect(&rect, 0), kStatusOk);
  EXPECT_NE(RefreshDisplayAt(canvas, 12, 12), marker);
  EXPECT_EQ(RefreshDisplayAt(canvas, 9, 12), marker) << "left of the span";
  EXPECT_EQ(RefreshDisplayAt(canvas, 12, 20), marker) << "below the dirty rows";
  EXPECT_EQ(setup.view.invalidated.size(), 1u);
}

TEST(CanvasRefresh, RenderAllOfTheWholePaintingAGroupAndIndexesPastTheList) {
  RefreshRecordingRenderer renderer;
  ScopedCanvasRenderer installed(&renderer);
  TestPainting painting(40, 30, "peop");  // 0 paint, 1 end, 2 open group, 3 paint
  CCanvas& canvas = painting.canvas;
  renderer.calls.clear();

  // Both negative limits mean the whole painting and reach the renderer unchanged, so it can tell
  // -1 from -2. The last argument is given as 1 but arrives as 0.
  for (const int32_t limit : {-1, -2}) {
    renderer.calls.clear();
    ASSERT_EQ(canvas.RenderAll(limit, 1, 1), kStatusOk);
    ASSERT_EQ(renderer.calls.size(), 1u);
    EXPECT_EQ(renderer.calls[0].whole, 1u);
    EXPECT_EQ(renderer.calls[0].layerLimit, limit);
    EXPECT_EQ(renderer.calls[0].paperFlag, 1);
    EXPECT_EQ(renderer.calls[0].includeBelow, 0) << "the painting has nothing below";
  }

  renderer.calls.clear();
  FillRefreshDisplay(canvas, 0x11223344u);
  // Indexes 1 and 2 are the end and the opening of the group. They count as valid layers and
  // answer kStatusOk, unlike an index past the list.
  for (const int32_t marker : {1, 2}) {
    EXPECT_EQ(canvas.RenderAll(marker, 0, 0), kStatusOk) << marker;
  }
  EXPECT_TRUE(renderer.calls.empty()) << "group markers render nothing";
  EXPECT_EQ(RefreshDisplayAt(canvas, 5, 5), 0x11223344u);

  // Four layers make 3 the last valid index, so 4 tests the exact edge and 400 a value far beyond
  // it.
  EXPECT_EQ(canvas.RenderAll(4, 0, 0), kStatusBadParameter);
  EXPECT_EQ(canvas.RenderAll(400, 0, 0), kStatusBadParameter);
  EXPECT_TRUE(renderer.calls.empty());
}

// The fast path: a flat layer 0 over a half-transparent paper, without the renderer.
TEST(CanvasRefresh, RenderAllOfAFlatBottomLayerLaysItOverThePaper) {
  RefreshRecordingRenderer renderer;
  ScopedCanvasRenderer installed(&renderer);
  TestPainting painting(40, 30);
  CCanvas& canvas = painting.canvas;
  renderer.calls.clear();
  // A paper depth of 0 and paint without relief are what let this layer be laid over the paper
  // without the renderer. The empty call list below proves that route was taken.
  SetRefreshPaper(canvas, 0xFF204080u, 0.5f, 0.0f);
  painting.Fill(0, IRect{0, 0, 10, 30}, Cell(0xFFC08040u));
  painting.Fill(0, IRect{10, 0, 20, 30}, Cell(0x80C08040u));
  FillRefreshDisplay(canvas, 0x12345678u);

  ASSERT_EQ(canvas.RenderAll(0, 0, 0), kStatusOk);
  EXPECT_TRUE(renderer.calls.empty());
  const uint32_t paper = 0x80204080u;  // 0.5 x 255 rounds to 128
  EXPECT_EQ(RefreshDisplayAt(canvas, 3, 3), 0xFFC08040u) << "opaque paint stays";
  EXPECT_EQ(RefreshDisplayAt(canvas, 13, 3), ColourOver(paper, 0x80C08040u))
      << "half paint over paper";
  EXPECT_EQ(RefreshDisplayAt(canvas, 30, 3), paper) << "no paint: the paper";
  // Two half-opaque coats give 128 + 128 x 127 / 255, about 191.75, which rounds to 192 or 0xC0.
  EXPECT_EQ(RefreshDisplayAt(canvas, 13, 3) >> 24, 0xC0u);

  // Paper with depth, or paint with relief, takes the renderer with the layer shown alone.
  CLayerBase* layer = canvas.GetLayer(0);
  // A faint and hidden layer would come out wrong if it were rendered as it stands. The renderer
  // must see opacity 1 and visibility 1, and both old values must be back afterwards.
  layer->SetOpacity(0.25f);
  layer->SetVisible(0);
  SetRefreshPaper(canvas, 0xFF204080u, 0.5f, 0.5f);
  ASSERT_EQ(canvas.RenderAll(0, 1, 1), kStatusOk);
  ASSERT_EQ(renderer.calls.size(), 1u);
  EXPECT_EQ(renderer.calls[0].layerLimit, 0);
  EXPECT_EQ(renderer.calls[0].includeBelow, 1);
  EXPECT_EQ(renderer.calls[0].layerOpacity, 1.0f);
  EXPECT_EQ(renderer.calls[0].layerVisible, 1u);
  EXPECT_EQ(layer->GetOpacity(), 0.25f);
  EXPECT_EQ(layer->GetVisible(), 0u);
}

TEST(CanvasRefresh, RenderAllOfAnUpperLayerWithReliefUsesTheRenderer) {
  RefreshRecordingRenderer renderer;
  ScopedCanvasRenderer installed(&renderer);
  TestPainting painting(40, 30, "pp");
  CCanvas& canvas = painting.canvas;
  renderer.calls.clear();
  // The second argument gives the paint relief, which is enough to rule out the plain copy even
  // over a flat paper.
  painting.Fill(1, IRect{0, 0, 5, 5}, Cell(0xFF808080u, 200));
  renderer.status = kStatusNoMemory;
  EXPECT_EQ(canvas.RenderAll(1, 0, 1), kStatusNoMemory);
  ASSERT_EQ(renderer.calls.size(), 1u);
  EXPECT_EQ(renderer.calls[0].layerLimit, 1);
  // The failing render takes the same way out as a good one as far as the layer is concerned: its
  // opacity is what it was before.
  EXPECT_EQ(canvas.GetLayer(1)->GetOpacity(), 1.0f);

  // A flat upper layer is copied alone, without the paper.
  renderer.calls.clear();
  renderer.status = kStatusOk;
  // Filling the same cells again without relief makes the layer flat, so the same call now avoids
  // the renderer.
  painting.Fill(1, IRect{0, 0, 5, 5}, Cell(0x80808080u));
  ASSERT_EQ(canvas.RenderAll(1, 0, 1), kStatusOk);
  EXPECT_TRUE(renderer.calls.empty());
  EXPECT_EQ(RefreshDisplayAt(canvas, 2, 2), 0x80808080u);
  // Where the layer has no paint the display is fully clear, so neither the paper nor the layer
  // beneath shows through.
  EXPECT_EQ(RefreshDisplayAt(canvas, 20, 20), 0u);
}

TEST(CanvasRefresh, RenderLayerToImageRendersTheRectangleWithTheLayerShown) {
  RefreshRecordingRenderer renderer;
  ScopedCanvasRenderer installed(&renderer);
  TestPainting painting(40, 30, "pp");
  CCanvas& canvas = painting.canvas;
  renderer.calls.clear();
  CLayerBase* layer = canvas.GetLayer(1);
  // The three values all differ from what the render needs, so both the temporary change and the
  // restoring can be seen for each of them.
  layer->SetOpacity(0.3f);
  layer->effectiveOpacity = 0.2f;
  layer->effectiveVisible = 0;
  CImage target;
  ASSERT_EQ(target.Create(40, 30), kStatusOk);
  LayerRenderParams params{7, &target, 1};  // clamped to the top layer
  // Clipped to the canvas of 40 by 30, the left edge goes from -5 to 0 and the bottom from 50 to
  // 30, while 10 and 20 stay.
  IRect rect{-5, 10, 20, 50};
  ASSERT_EQ(canvas.RenderLayerToImage(&params, &rect), kStatusOk);
  EXPECT_EQ(rect, (IRect{0, 10, 20, 30})) << "clipped in place";
  ASSERT_EQ(renderer.calls.size(), 1u);
  const RefreshRenderCall& call = renderer.calls[0];
  EXPECT_EQ(call.target, &target);
  EXPECT_EQ(call.whole, 0u);
  EXPECT_EQ(call.paperFlag, 1);
  EXPECT_EQ(call.layerLimit, 1);
  EXPECT_EQ(call.dirty, rect);
  EXPECT_EQ(call.layerOpacity, 1.0f);
  EXPECT_EQ(call.layerEffectiveOpacity, 1.0f);
  EXPECT_EQ(layer->GetOpacity(), 0.3f);
  EXPECT_EQ(layer->effectiveOpacity, 0.2f);
  EXPECT_EQ(layer->effectiveVisible, 0u);
  const CanvasDirtyRows& d = canvas.GetDirtyRows();
  EXPECT_EQ(d.firstRow, 10);
  // The dirty rows hold inclusive ends, so the bottom edge 30 is row 29, and the right edge 20 is
  // column 19 in the row maximum.
  EXPECT_EQ(d.lastRow, 29);
  EXPECT_EQ(d.rowMaximum.GetData()[15], 19) << "the dirty state stays the rectangle";

  renderer.calls.clear();
  // The rectangle starts at column 50 on a canvas 40 wide, so clipping leaves nothing. That counts
  // as success without a render, while a null parameter block is an error.
  rect = IRect{50, 0, 60, 10};
  EXPECT_EQ(canvas.RenderLayerToImage(&params, &rect), kStatusOk);
  EXPECT_TRUE(renderer.calls.empty()) << "nothing of the canvas";
  EXPECT_EQ(canvas.RenderLayerToImage(nullptr, &rect), kStatusBadParameter);
}

TEST(CanvasRefresh, RefreshLayerTilesRendersEachTileAndTellsTheInterface) {
  RefreshRecordingRenderer renderer;
  ScopedCanvasRenderer installed(&renderer);
  RecordingTarget ui;
  ScopedTargets targets(&ui, nullptr);
  TestPainting painting(300, 200);
  CCanvas& canvas = painting.canvas;
  renderer.calls.clear();
  // The two patches lie in different tiles. Column 290 falls in the third tile across, from 256,
  // and row 150 in the second down, from 128. The four tiles without paint are not rendered.
  painting.Fill(0, IRect{2, 2, 4, 4}, Cell(0xFF000000u));
  painting.Fill(0, IRect{290, 150, 295, 160}, Cell(0xFF000000u));
  ASSERT_EQ(canvas.RefreshLayerTiles(dynamic_cast<CLayer*>(canvas.GetLayer(0))), kStatusOk);
  std::vector<IRect> rendered;
  for (const RefreshRenderCall& call : renderer.calls) rendered.push_back(call.dirty);
  // Tiles of 128 clipped to the canvas, each rendered on its own.
  EXPECT_EQ(rendered, (std::vector<IRect>{IRect{0, 0, 128, 128}, IRect{256, 128, 300, 200}}));
  // The interface is told once for the whole layer, not once for every tile rendered.
  EXPECT_EQ(ui.messages, (std::vector<uint32_t>{kMsgRenderAgain}));
}

TEST(CanvasRefresh, ZoomStepsFollowTheLadder) {
  CanvasInViewport setup(100, 80, 400, 300);
  CCanvas& canvas = *setup.canvas;
  ZoomLoopbackEngine engine(&canvas);
  ScopedTargets targets(nullptr, &engine);
  RecordingScriptRecorder recorder;
  // The recorder is installed for the whole program but lives on this test's stack, so it has to
  // be removed before the test returns.
  SetCanvasScriptRecorder(&recorder);
  struct Case {
    float from;
    uint32_t in;
    float to;
    bool steps;
  };
  // Zooming goes to the next rung in the wanted direction, also from a value between rungs: 0.3
  // goes up to 0.5 or down to 0.25. At the top, 8 stays put going in, and 10 going out lands on 7,
  // not on 8. A value of 0.05 is already below the lowest rung and stays.
  const Case cases[] = {{0.3f, 1, 0.5f, true},    {0.5f, 1, 0.75f, true}, {8.0f, 1, 8.0f, false},
                        {0.3f, 0, 0.25f, true},   {10.0f, 0, 7.0f, true}, {7.5f, 0, 7.0f, true},
                        {0.05f, 0, 0.05f, false}, {1.0f, 0, 0.75f, true}, {7.0f, 1, 8.0f, true}};
  for (const Case& c : cases) {
    // The starting zoom is set before the records are emptied, so messages it may cause are not
    // counted as part of the step.
    canvas.SetZoom(c.from);
    engine.ids.clear();
    engine.frames.clear();
    recorder.zooms.clear();
    EXPECT_EQ(canvas.ZoomStep(c.in), kStatusOk);
    EXPECT_FLOAT_EQ(canvas.GetZoom(), c.to) << c.from << (c.in ? " in" : " out");
    if (c.steps) {
      EXPECT_EQ(engine.frames, (std::vector<uint32_t>{0, 1})) << c.from;
      EXPECT_EQ(recorder.zooms, (std::vector<float>{c.to})) << c.from;
    } else {
      // A step that changes nothing sends no message at all and leaves no entry in the script.
      EXPECT_TRUE(engine.ids.empty()) << c.from;
      EXPECT_TRUE(recorder.zooms.empty()) << c.from;
    }
  }
  // Not recording: nothing is written.
  recorder.recording = false;
  recorder.zooms.clear();
  canvas.SetZoom(1.0f);
  EXPECT_EQ(canvas.ZoomStep(1), kStatusOk);
  EXPECT_FLOAT_EQ(canvas.GetZoom(), 2.0f);
  EXPECT_TRUE(recorder.zooms.empty());
  SetCanvasScriptRecorder(nullptr);
}

// Export: a type without alpha is written with an opaque paper and the screen image rendered
// again with the canvas's own; a type with alpha without the checkerboard.
class CanvasExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Applications made and ended by other tests take the codec tables with them.
    InstallImageCodecs();
    // The codecs are listed just when the table is empty, so a list still standing from an earlier
    // test is used as it is.
    if (EncoderTypes().Count() == 0) {
      ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
    }
    SetCanvasRenderer(&renderer_);
    // The files are read back and their pixels compared, so here the recording renderer has to
    // produce colours and not just notes.
    renderer_.paint = true;
    // Half-opaque paper is what makes the file's type matter. With a fully opaque one the display
    // is saved without a render beforehand.
    SetRefreshPaper(painting_.canvas, 0xFFFFFFFFu, 0.5f, 0.5f);
    renderer_.calls.clear();
  }
  // The renderer is a member of the fixture and goes with it, so the canvas code must not keep its
  // address.
  void TearDown() override { SetCanvasRenderer(nullptr); }
  gCFRef File(const char* name) {
    gCString text;
    // EXPECT is used here because an ASSERT returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_EQ(text.AssignUtf8((folder_.Path() + "/" + name).c_str()), kStatusOk);
    gCFRef ref;
    EXPECT_EQ(ref.SetPath(text), kStatusOk);
    return ref;
  }
  static FileTypeId TypeOf(const char16_t* extension) {
    return FileTypeFromExtension(gCString(extension));
  }
  // The pair of layer limit and paper opacity is enough to tell the renders of an export apart:
  // what was drawn and over which paper.
  std::vector<std::pair<int32_t, float>> Renders() const {
    std::vector<std::pair<int32_t, float>> out;
    for (const RefreshRenderCall& call : renderer_.calls)
      out.emplace_back(call.layerLimit, call.paperOpacity);
    return out;
  }

  RefreshRecordingRenderer renderer_;
  TestPainting painting_{24, 16};
  ScopedTempFolder folder_;
};

TEST_F(CanvasExportTest, JpegIsWrittenWithAnOpaquePaperAndTheScreenRenderedAgain) {
  CCanvas& canvas = painting_.canvas;
  const FileTypeId jpeg = TypeOf(u"jpg");
  ASSERT_NE(jpeg, 0);
  const gCFRef file = File("out.jpg");
  ASSERT_EQ(canvas.ExportImage(file, jpeg), kStatusOk);
  using Render = std::pair<int32_t, float>;
  // The first render is for the file, with the paper raised to 1. The second is for the screen,
  // after the canvas's own 0.5 is back.
  EXPECT_EQ(Renders(), (std::vector<Render>{{-1, 1.0f}, {-1, 0.5f}}));
  EXPECT_EQ(canvas.GetLayerManager().GetPaperOpacity(), 0.5f);
  EXPECT_EQ(RefreshDisplayAt(canvas, 3, 3), 0x800000FFu) << "the screen image again";

  CImage loaded;
  ASSERT_EQ(LoadImageFromFile(file, &loaded), kStatusOk);
  ASSERT_EQ(loaded.GetWidth(), 24);
  // A pixel from the middle of the 24 by 16 picture is read. JPEG does not keep colours exactly,
  // so red and blue are checked against limits and not for equality.
  const uint32_t p = CImNav(&loaded).Row(8)[12];
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_GE((p >> 16) & 0xFF, 0xF0u) << std::hex << p;  // the opaque render's red
  EXPECT_LE(p & 0xFF, 0x10u) << std::hex << p;
}

TEST_F(CanvasExportTest, PngKeepsThePaperTransparencyWithoutTheCheckerboard) {
  CCanvas& canvas = painting_.canvas;
  const gCFRef file = File("out.png");
  ASSERT_EQ(canvas.ExportImage(file, TypeOf(u"png")), kStatusOk);
  using Render = std::pair<int32_t, float>;
  // The file's render uses -2, which leaves out the checkerboard, and keeps the paper at 0.5. The
  // one with -1 then restores the screen image.
  EXPECT_EQ(Renders(), (std::vector<Render>{{-2, 0.5f}, {-1, 0.5f}}));
  CImage loaded;
  ASSERT_EQ(LoadImageFromFile(file, &loaded), kStatusOk);
  // PNG is lossless, so the half-transparent green must come back bit for bit. The screen's blue
  // here would mean that the wrong render was saved.
  EXPECT_EQ(CImNav(&loaded).Row(2)[2], 0x8000FF00u);
}

TEST_F(CanvasExportTest, AnOpaquePaperSavesTheDisplayAsItStands) {
  CCanvas& canvas = painting_.canvas;
  canvas.GetLayerManager().SetPaperOpacity(1.0f);
  // The recording renderer does not paint this colour, so finding it in the file proves that the
  // display was saved before any render replaced it.
  FillRefreshDisplay(canvas, 0xFF102030u);
  const gCFRef file = File("out.png");
  ASSERT_EQ(canvas.ExportImage(file, TypeOf(u"png")), kStatusOk);
  using Render = std::pair<int32_t, float>;
  EXPECT_EQ(Renders(), (std::vector<Render>{{-1, 1.0f}})) << "only the screen render after";
  CImage loaded;
  ASSERT_EQ(LoadImageFromFile(file, &loaded), kStatusOk);
  EXPECT_EQ(CImNav(&loaded).Row(2)[2], 0xFF102030u);
}

// An unknown type or a failed render writes no file and leaves the paper as it was.
TEST_F(CanvasExportTest, FailuresWriteNoFile) {
  CCanvas& canvas = painting_.canvas;
  const gCFRef file = File("never.jpg");
  // The type is refused before anything is rendered, so the display and the paper are not touched.
  EXPECT_EQ(canvas.ExportImage(file, 0x7777), kStatusBadParameter);
  EXPECT_TRUE(renderer_.calls.empty());
  renderer_.status = kStatusNoMemory;
  EXPECT_EQ(canvas.ExportImage(file, TypeOf(u"jpg")), kStatusNoMemory);
  // The export raised the opacity to 1 for its render and must put it back on the failing way out
  // too.
  EXPECT_EQ(canvas.GetLayerManager().GetPaperOpacity(), 0.5f);
  CImage loaded;
  EXPECT_NE(LoadImageFromFile(file, &loaded), kStatusOk);
  EXPECT_EQ(renderer_.calls.size(), 1u) << "no save, so no render for the screen either";
}

TEST(CanvasRefresh, SmallAccessorsAnswerTheCanvasValues) {
  TestPainting painting(40, 30);
  CCanvas& canvas = painting.canvas;
  canvas.SetViewRect(IRect{5, 6, 45, 36});
  IRect out;
  // The call fills the caller's rectangle and returns its address, so it can be used inside an
  // expression.
  EXPECT_EQ(canvas.GetViewRect(&out), &out);
  EXPECT_EQ(out, (IRect{5, 6, 45, 36}));
  canvas.GetLayerManager().SetPaperOffset(FPoint{3.5f, -2.0f});
  EXPECT_EQ(canvas.GetPaperOffset(), (FPoint{3.5f, -2.0f}));

  CProjectInfo info;
  // The text starts out filled so that a call which merely left it alone could not pass for one
  // that empties it.
  gCString text(u"left over");
  info.GetPathText(&text);
  EXPECT_TRUE(text.IsEmpty()) << "no file";
  ASSERT_EQ(info.file.SetPath(gCString(u"/home/pat/Pictures/sea view.ptg")), kStatusOk);
  info.GetPathText(&text);
  EXPECT_EQ(text, gCString(u"/home/pat/Pictures/sea view.ptg"));
}

}  // namespace
