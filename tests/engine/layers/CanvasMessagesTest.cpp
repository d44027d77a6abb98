// The canvas's messages with recording engine and interface targets: reads that change
// nothing, dirty rectangles from layers, a new painting retried smaller, crops, the messages
// that stop the chain, view changes framed for the interface, the painting's image and the
// process-wide selection and wheel values.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "CanvasTestSupport.h"
#include "LayerTestSupport.h"
#include "engine/layers/canvas/BackdropViewValues.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "engine/layers/hosts/CanvasColourSampler.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/CanvasTool.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/ImageCodecs.h"
#include "framework/image/CImNav.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CTabletManager.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ScopedAllocFailure.h"

namespace {

// The first handler of the chain after the canvas: notes what reaches it.
class MessageChainProbe final : public CanvasTracingHost {
 public:
  // Answering 0 lets a message travel on past the probe, so handlers further down, such as the
  // grid, are still reached. Only the id and flag are kept; the two parameters are ignored.
  int64_t OfferMessage(uint32_t id, uint64_t, uint64_t, int32_t flag) override {
    seen.push_back({id, flag});
    return 0;
  }
  gCStatus PickColour(const FPoint&) override { return kStatusOk; }
  bool HasTracingImage() override { return false; }
  void DrawOverlay(const IRect&, const CImNav&) override {}
  void DrawOverlayTransformed(const IRect&, const CImNav&) override {}
  struct Seen {
    uint32_t id;
    int32_t flag;
    // Lets a test compare the whole list of seen messages, ids and flags together, in a single
    // EXPECT_EQ.
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
};

// The engine as the backbone is to the canvas: view messages come back to it. It allocates
// nothing of its own while it answers, so it works under an allocation failure.
class CanvasMessageEngine final : public gCCmdTarget {
 public:
  // Notes the message first, then plays the engine's part. New-painting, fetch and resize messages
  // are answered here; zoom and top-left messages are handed back to the canvas, which does the
  // actual change; the rest are only noted and answered 0.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    // The list is a fixed array, so noting needs no memory. Once 64 ids are held, later ones are
    // dropped, and Saw() can no longer find them until Forget() is called.
    if (count < kMax) ids[count++] = id;
    // For a view change the parameter is itself the value, not an address: 0 when the change
    // begins and 1 when it ends.
    if (id == kMsgViewChange && frameCount < kMax) frames[frameCount++] = static_cast<uint32_t>(b);
    // Stands for the retry. The size asked for is copied and the prepared answer returned, but no
    // painting is made, so the canvas keeps the one it had.
    if (id == kMsgNewPainting) {
      const auto* p = reinterpret_cast<CProjectInfo*>(static_cast<uintptr_t>(b));
      retrySize = IPoint{static_cast<int32_t>(p->width), static_cast<int32_t>(p->height)};
      return retryAnswer;
    }
    // The parameter is the address of a pointer. It is pointed at this object's own member, so the
    // receiver must not delete it. The resolution 150 and unit 2 are what the crop test later
    // looks for in the resize request.
    if (id == kMsgFetchPainting) {
      painting.resolution = 150.0f;
      painting.units = 2;
      *reinterpret_cast<CProjectInfo**>(static_cast<uintptr_t>(b)) = &painting;
      return 0;
    }
    if (id == kMsgResizePainting) {
      // Copied by value, so the test can still read the request after the send has returned.
      resize = *reinterpret_cast<CanvasResizeRequest*>(static_cast<uintptr_t>(b));
      return 0;
    }
    // The layer's index arrives in b and the canvas's identifying value in a. There is no return
    // here, so the message falls through to the final 0.
    if (id == kMsgLayerChanged) {
      changedLayer = static_cast<int64_t>(b);
      changedCanvas = a;
    }
    if (id == kMsgSetViewTopLeft) topLeft = *reinterpret_cast<IPoint*>(static_cast<uintptr_t>(b));
    // The canvas pointer is null until the fixture sets it after building the scene, so messages
    // sent during construction are noted but not handed back.
    if (canvas && (id == kMsgSetZoom || id == kMsgSetViewTopLeft))
      return canvas->HandleMessage(id, a, b, flag);
    return 0;
  }
  bool Saw(uint32_t id) const {
    for (int32_t i = 0; i < count; ++i)
      if (ids[i] == id) return true;
    return false;
  }
  // A result of {0, 1} means exactly one change was begun and then ended. {0, 0, 1, 1} would mean
  // that one change was nested in another.
  std::vector<uint32_t> Frames() const {
    return std::vector<uint32_t>(frames, frames + frameCount);
  }
  // Only the counts go back to 0; stale array entries are harmless because the readers stop at the
  // count. The copied values, such as retrySize and changedLayer, stay, so a test that needs them
  // fresh resets them itself.
  void Forget() {
    count = 0;
    frameCount = 0;
  }

  static constexpr int32_t kMax = 64;
  CCanvas* canvas = nullptr;
  uint32_t ids[kMax] = {};
  int32_t count = 0;
  uint32_t frames[kMax] = {};
  int32_t frameCount = 0;
  IPoint retrySize;
  int64_t retryAnswer = 0;
  CProjectInfo painting;
  CanvasResizeRequest resize;
  // A value no layer index can have, so a test can tell "no notice came" from a notice about layer
  // 0.
  int64_t changedLayer = -9;
  uint64_t changedCanvas = 0;
  IPoint topLeft{-99, -99};
};

// Notes the name of each call in order and changes no mask, so a test sees which commands the
// canvas forwarded and nothing else.
class MessageSelectionHost final : public CanvasSelectionHost {
 public:
  void SelectAll(CCanvas*) override { calls.push_back("all"); }
  void Deselect(CCanvas*) override { calls.push_back("none"); }
  void InvertSelection(CCanvas*) override { calls.push_back("invert"); }
  void SelectFromLayer(CCanvas*, CLayerBase*) override { calls.push_back("layer"); }
  void DrawOutline(CCanvas*) override { calls.push_back("outline"); }
  std::vector<std::string> calls;
};

// A renderer that paints its target one colour and notes what it was given.
class MessagePaintingRenderer final : public CanvasRenderer {
 public:
  // Takes its notes before it looks at status, so a render told to fail is still counted. A
  // failing render returns without touching the target.
  gCStatus RenderTiles(CImage* target, CCanvas* canvas, uint32_t whole, int32_t, int32_t limit,
                       uint32_t*, int32_t) override {
    ++renders;
    lastTarget = target;
    lastWhole = whole;
    lastLimit = limit;
    // The dirty rows are read during the call because the canvas may reset them afterwards. Their
    // last row and column are inclusive, hence the + 1: columns 4 to 9 and rows 6 to 8 become {4,
    // 6, 10, 9}.
    const CanvasDirtyRows& d = canvas->GetDirtyRows();
    lastDirty = IRect{d.firstColumn, d.firstRow, d.lastColumn + 1, d.lastRow + 1};
    if (status != kStatusOk) return status;
    CImNav nav(target);
    // The whole target is filled, whatever part was dirty, so any pixel of the result can be
    // checked against the one colour.
    nav.Fill(&colour);
    return kStatusOk;
  }
  int32_t GetLiveLayerIndex() const override { return kNoLiveTransform; }
  int32_t renders = 0;
  CImage* lastTarget = nullptr;
  // Starts at 9, which is neither of the expected answers 0 and 1, so a render that never ran
  // cannot pass for one with the flag off.
  uint32_t lastWhole = 9;
  int32_t lastLimit = 9;
  IRect lastDirty;
  uint32_t colour = 0xC0406080u;
  gCStatus status = kStatusOk;
};

// The application a main window needs.
class FitTestApp final : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
};

class CanvasMessagesTest : public ::testing::Test {
 protected:
  // The hosts go in before the scene is built, so whatever the canvas sends while it is made finds
  // them. The engine's notes and the render count are then cleared, and each test starts from
  // nothing.
  void SetUp() override {
    SetEngineCommandTarget(&engine_);
    SetUICommandTarget(&ui_);
    SetCanvasTracingHost(&probe_);
    SetCanvasSelectionHost(&selection_);
    SetCanvasRenderer(&renderer_);
    scene_ = std::make_unique<CanvasInViewport>(64, 48, 200, 150);
    canvas_ = scene_->canvas.get();
    engine_.canvas = canvas_;
    engine_.Forget();
    renderer_.renders = 0;
  }
  // The scene goes first, while its hosts are still installed. The slots are then emptied because
  // the hosts are members of the fixture and die with it.
  void TearDown() override {
    scene_.reset();
    SetCanvasRenderer(nullptr);
    SetCanvasSelectionHost(nullptr);
    SetCanvasTracingHost(nullptr);
    SetUICommandTarget(nullptr);
    SetEngineCommandTarget(nullptr);
  }
  // Passes the address of b as the 64-bit parameter. Flag 1, the default, sets a value and flag 0
  // reads it back through the same pointer; a names the sender where a message needs one.
  int64_t Send(uint32_t id, const void* b, int32_t flag = 1, uint64_t a = 0) {
    return canvas_->HandleMessage(id, a, reinterpret_cast<uint64_t>(b), flag);
  }
  // For messages whose parameter is a plain number rather than an address.
  int64_t SendValue(uint32_t id, uint64_t b, int32_t flag = 1) {
    return canvas_->HandleMessage(id, 0, b, flag);
  }
  bool ProbeSaw(uint32_t id) const {
    for (const MessageChainProbe::Seen& s : probe_.seen)
      if (s.id == id) return true;
    return false;
  }
  // The selection mask with only `rect` selected.
  void Select(const IRect& rect) {
    // The mask holds what is not selected: 0xFFFF is fully outside and 0 fully selected. So the
    // whole mask is filled first and the rectangle then cleared to 0. The other order would wipe
    // the selection out.
    CImNav16 all(canvas_->GetSelectionMask());
    all.Fill(0xFFFF);
    CImNav16 part(canvas_->GetSelectionMask(), &rect);
    part.Fill(0);
    // The mask alone does not count as a selection; the canvas keeps a separate on flag, which has
    // to be set as well.
    canvas_->SetSelectionOn(1);
  }

  CanvasMessageEngine engine_;
  RecordingTarget ui_;
  MessageChainProbe probe_;
  MessageSelectionHost selection_;
  MessagePaintingRenderer renderer_;
  std::unique_ptr<CanvasInViewport> scene_;
  CCanvas* canvas_ = nullptr;
};

TEST_F(CanvasMessagesTest, AZoomReadChangesNothingAndGoesOnDownTheChain) {
  // The engine's notes are not cleared after this direct call, so the zero count checked below
  // also shows that SetZoom by itself sends the engine nothing.
  canvas_->SetZoom(1.5f);
  scene_->view.Forget();
  float zoom = 0.0f;
  EXPECT_EQ(Send(kMsgSetZoom, &zoom, 0), 0);
  EXPECT_EQ(zoom, 1.5f);
  EXPECT_EQ(canvas_->GetZoom(), 1.5f);
  EXPECT_EQ(engine_.count, 0) << "a read tells the engine nothing";
  EXPECT_TRUE(scene_->view.invalidated.empty());
  EXPECT_EQ(probe_.seen, (std::vector<MessageChainProbe::Seen>{{kMsgSetZoom, 0}}));

  // A grid read passes the canvas and reaches the grid at the end of the chain.
  uint32_t visible = 7;
  // The variable starts at 7 and the setting is 1, so reading 1 back proves that the grid wrote
  // the answer.
  canvas_->GetGridSettings().visible = 1;
  EXPECT_EQ(Send(0xFF0011AE, &visible, 0), 0);
  EXPECT_EQ(visible, 1u);

  // A set changes the zoom and tells the engine first.
  zoom = 2.0f;
  EXPECT_EQ(Send(kMsgSetZoom, &zoom), 0);
  EXPECT_EQ(canvas_->GetZoom(), 2.0f);
  EXPECT_TRUE(engine_.Saw(kMsgViewAboutToChange));
}

TEST_F(CanvasMessagesTest, ALayerDirtyRectangleWidensTheSpansAndRendersThem) {
  CanvasDirtyRows& d = canvas_->GetDirtyRows();
  // The right and bottom edges are exclusive while the dirty rows are inclusive: {10, 20, 30, 40}
  // gives columns 10 to 29 and rows 20 to 39.
  IRect rect{10, 20, 30, 40};
  CLayerBase* layer = canvas_->GetLayer(0);
  EXPECT_EQ(Send(kMsgLayerDirty, &rect, 1, reinterpret_cast<uint64_t>(layer)), 0);
  EXPECT_EQ(d.firstRow, 20);
  EXPECT_EQ(d.lastRow, 39);
  EXPECT_EQ(d.firstColumn, 10);
  EXPECT_EQ(d.lastColumn, 29);
  // Rows outside the rectangle must keep the empty span, minimum 0x7FFFFFFF and maximum -1. With
  // those values the first real column always wins both the minimum and the maximum.
  for (int32_t y = 0; y < 48; ++y) {
    const bool inside = y >= 20 && y < 40;
    EXPECT_EQ(d.rowMinimum.GetData()[y], inside ? 10 : 0x7FFFFFFF) << y;
    EXPECT_EQ(d.rowMaximum.GetData()[y], inside ? 29 : -1) << y;
  }
  EXPECT_EQ(renderer_.renders, 1);
  EXPECT_EQ(renderer_.lastWhole, 0u);
  EXPECT_EQ(engine_.changedLayer, 0) << "the layer's index goes to the engine";
  EXPECT_EQ(engine_.changedCanvas, CanvasParam(canvas_)) << "named by its canvas";
  EXPECT_EQ(dynamic_cast<CLayer*>(layer)->GetChangedRect(), (IRect{10, 20, 31, 41}))
      << "the sender's rectangle, joined by the refreshed (inclusive) one";
  EXPECT_EQ(rect, (IRect{10, 20, 30, 40})) << "the sender's rectangle stays";

  // Wholly outside: no span, no render, no notice.
  canvas_->ResetDirtyRows();
  renderer_.renders = 0;
  engine_.changedLayer = -9;
  // Starts at column 70 of a canvas 64 wide, so nothing is left of it after clipping.
  IRect outside{70, 0, 90, 10};
  EXPECT_EQ(Send(kMsgLayerDirty, &outside, 1, reinterpret_cast<uint64_t>(layer)), 0);
  EXPECT_EQ(d.firstRow, 0x7FFFFFFF);
  EXPECT_EQ(d.lastColumn, -1);
  EXPECT_EQ(renderer_.renders, 0);
  EXPECT_EQ(engine_.changedLayer, -9);

  // A failing render stops the chain with its status.
  renderer_.status = kStatusNoMemory;
  probe_.seen.clear();
  // The renderer's kStatusNoMemory comes back as the message's own answer, here written as the
  // number 5, and the probe sees nothing.
  EXPECT_EQ(Send(kMsgLayerDirty, &rect, 1, reinterpret_cast<uint64_t>(layer)), 5);
  EXPECT_TRUE(probe_.seen.empty());
}

TEST_F(CanvasMessagesTest, LayerPlanesGoToTheManagerAndAFailureEndsTheChain) {
  CImage colour;
  CImage8 heights, surface, metallic;
  // The images start empty; the checks below show that they come back at the canvas's size, 64 x
  // 48.
  LayerPlanesRequest request{0, &colour, &heights, &surface, &metallic, 0};
  EXPECT_EQ(Send(kMsgWholePaintingOp, &request), 0);
  EXPECT_EQ(colour.GetWidth(), 64);
  EXPECT_EQ(heights.GetHeight(), 48);
  EXPECT_TRUE(ProbeSaw(kMsgWholePaintingOp)) << "a success goes on down the chain";

  probe_.seen.clear();
  LayerPlanesRequest noHeights{0, &colour, nullptr, &surface, &metallic, 0};
  EXPECT_EQ(Send(kMsgWholePaintingOp, &noHeights), kStatusBadParameter);
  EXPECT_FALSE(ProbeSaw(kMsgWholePaintingOp)) << "a failure is the answer";
}

TEST_F(CanvasMessagesTest, ANewPaintingThatCannotBeMadeIsRetriedSmallerOnce) {
  // An unusual number, so an answer of 17 can only have come from the engine's retry.
  engine_.retryAnswer = 17;
  CProjectInfo big(4000, 3000, gCString(), gCString(), nullptr);
  int64_t answer = 0;
  {
    // The failure is confined to this block, so the checks after it, and the test library itself,
    // can allocate again.
    ScopedAllocFailure failure(1, true);
    answer = Send(kMsgNewPainting, &big);
  }
  EXPECT_EQ(answer, 17) << "the retry's answer";
  EXPECT_EQ(engine_.retrySize, (IPoint{800, 600}));
  // The smaller size is written into the sender's own record, not into a copy.
  EXPECT_EQ(big.width, 800u);
  EXPECT_EQ(canvas_->GetWidth(), 64) << "the old painting stays";

  // Cleared by hand so that a retry left over from the first painting cannot be mistaken for a new
  // one.
  engine_.retrySize = IPoint{};
  CProjectInfo small(640, 480, gCString(), gCString(), nullptr);
  {
    ScopedAllocFailure failure(1, true);
    answer = Send(kMsgNewPainting, &small);
  }
  EXPECT_EQ(answer, kStatusCreateFailed);
  EXPECT_EQ(engine_.retrySize, (IPoint{})) << "no retry at or below 800 x 600";

  // Refused sizes are not retried: they are no lack of memory.
  CProjectInfo none(0, 0, gCString(), gCString(), nullptr);
  EXPECT_EQ(Send(kMsgNewPainting, &none), kStatusBadParameter);
  EXPECT_EQ(engine_.retrySize, (IPoint{}));

  // Made: the view is fitted again and the message goes on (the grid's snap goes off).
  canvas_->GetGridSettings().snap = 1;
  CProjectInfo fine(50, 40, gCString(), gCString(), nullptr);
  EXPECT_EQ(Send(kMsgNewPainting, &fine), 0);
  EXPECT_EQ(canvas_->GetWidth(), 50);
  EXPECT_EQ(canvas_->GetGridSettings().snap, 0u);
}

TEST_F(CanvasMessagesTest, ACropNeedsASelectionOfFiveByFive) {
  Select(IRect{10, 5, 14, 30});  // 4 wide
  // Too small a selection is not an error: the answer is 0, but the painting is neither fetched
  // nor resized. Height 25 does not make up for width 4.
  EXPECT_EQ(SendValue(kMsgCropToSelection, 0), 0);
  EXPECT_FALSE(engine_.Saw(kMsgResizePainting));
  EXPECT_FALSE(engine_.Saw(kMsgFetchPainting));

  Select(IRect{10, 5, 15, 11});
  EXPECT_EQ(SendValue(kMsgCropToSelection, 0), 0);
  ASSERT_TRUE(engine_.Saw(kMsgResizePainting));
  EXPECT_EQ(engine_.resize.width, 5);
  EXPECT_EQ(engine_.resize.height, 6);
  // The offset moves the old cells so that the selection's corner lands on the origin: cell (10,
  // 5) goes to (0, 0).
  EXPECT_EQ(engine_.resize.offset, (IPoint{-10, -5}));
  EXPECT_EQ(engine_.resize.resolution, 150.0f);
  EXPECT_EQ(engine_.resize.unit, 2u);
  EXPECT_EQ(engine_.resize.mode, 0u) << "the cells are kept, not scaled";
}

TEST_F(CanvasMessagesTest, TheCanvasQueryAndAClosedPaneStopTheChain) {
  CCanvas* found = nullptr;
  // A stopped chain and a finished one both answer 0 here, so the return value cannot tell them
  // apart; only the probe's empty list shows that the message ended at the canvas.
  EXPECT_EQ(Send(kMsgGetCanvas, &found, 0), 0);
  EXPECT_EQ(found, canvas_);
  EXPECT_EQ(SendValue(kMsgPaneOpened, 0), 0);
  EXPECT_EQ(SendValue(kMsgPaneOpened, 2), 0);
  EXPECT_TRUE(probe_.seen.empty());
  EXPECT_EQ(SendValue(kMsgPaneOpened, 1), 0);
  EXPECT_TRUE(ProbeSaw(kMsgPaneOpened)) << "an opened pane goes on";
}

TEST_F(CanvasMessagesTest, FlipsAndAHalfTurnAreFramedForTheInterface) {
  uint32_t on = 1;
  EXPECT_EQ(Send(kMsgFlipHorizontal, &on), 0);
  EXPECT_EQ(canvas_->GetFlipHorizontal(), 1u);
  EXPECT_EQ(engine_.Frames(), (std::vector<uint32_t>{0, 1}));
  EXPECT_TRUE(engine_.Saw(kMsgViewAboutToChange));
  uint32_t read = 9;
  EXPECT_EQ(Send(kMsgFlipHorizontal, &read, 0), 0);
  EXPECT_EQ(read, 1u);

  engine_.Forget();
  EXPECT_EQ(Send(kMsgFlipVertical, &on), 0);
  EXPECT_EQ(canvas_->GetFlipVertical(), 1u);
  EXPECT_EQ(engine_.Frames(), (std::vector<uint32_t>{0, 1}));

  engine_.Forget();
  // Rotation is counted in whole turns and wraps at 1: 0.75 plus a half turn is 1.25, which
  // becomes 0.25. Set directly, it adds no frame of its own to the engine's list.
  canvas_->SetRotation(0.75f);
  EXPECT_EQ(SendValue(kMsgHalfTurn, 0), 0);
  EXPECT_FLOAT_EQ(canvas_->GetRotation(), 0.25f);
  EXPECT_EQ(engine_.Frames(), (std::vector<uint32_t>{0, 1}));
}

// Fitting needs the main window's root; the view's parent centres the fitted canvas.
TEST_F(CanvasMessagesTest, FitIsFramedAndGoesThroughTheEngine) {
  // The backend must be active before the application and window are made, and it outlives both:
  // the clean-up below takes them down in the opposite order.
  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  auto app = std::make_unique<FitTestApp>();
  auto* window = new CWinWindow();
  ASSERT_EQ(window->Create(300, 200, gCString(u"main"), -1), 1u);
  // The toolkit's backdrop as the root, as the application's main window has.
  window->SetRootWidget(new CBackdrop(), 1);
  SetMainWindow(window);
  CBackdrop* root = GetMainRootBackdrop();
  ASSERT_NE(root, nullptr);
  ASSERT_NE(canvas_->GetViewWidget()->GetParent(), nullptr);

  // A painting twice the view's size fits at one half.
  CProjectInfo painting(400, 300, gCString(), gCString(), nullptr);
  // The parent is 200 x 150, so 400 x 300 fits at 0.5. The fitted size is then 200 x 150, and the
  // centre (100, 75) less half of that gives the top left (0, 0).
  ASSERT_EQ(canvas_->SetUp(&painting), kStatusOk);
  // Turned and flipped beforehand, so the checks below show that fitting resets both as well as
  // the zoom.
  canvas_->SetRotation(0.3f);
  canvas_->SetFlipVertical(1);
  engine_.Forget();
  EXPECT_EQ(SendValue(kMsgFitView, 0), 0);
  EXPECT_EQ(engine_.Frames(), (std::vector<uint32_t>{0, 1}));
  EXPECT_FLOAT_EQ(canvas_->GetZoom(), 0.5f);
  EXPECT_EQ(canvas_->GetRotation(), 0.0f);
  EXPECT_EQ(canvas_->GetFlipVertical(), 0u);
  EXPECT_EQ(engine_.topLeft, (IPoint{0, 0})) << "(100, 75) less half the fitted size";
  EXPECT_EQ(root->IsUpdateSuspended(), 0u) << "the hold is lowered again";

  // The desk colour around the canvas is the main backdrop's.
  uint32_t desk = 0xFF112233u;
  EXPECT_EQ(Send(kMsgDeskColour, &desk), 0);
  EXPECT_EQ(root->GetBackgroundColour(), 0xFF112233u);
  desk = 0;
  EXPECT_EQ(Send(kMsgDeskColour, &desk, 0), 0);
  EXPECT_EQ(desk, 0xFF112233u);

  SetMainWindow(nullptr);
  window->Destroy();
  app.reset();
  plat::SetActiveBackend(nullptr);
  // The application takes the codec tables with it; the other tests of the program need them.
  InstallImageCodecs();
  if (EncoderTypes().Count() == 0) {
    ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
  }
}

TEST_F(CanvasMessagesTest, TheViewChangeShowsTheOutlineOnlyWhenItEnds) {
  // A reference to values shared by the whole process, which is why the last line of the test puts
  // the defaults back.
  BackdropViewValues& values = MainBackdropViewValues();
  values.outlineRect = IRect{3, 4, 20, 30};
  canvas_->SetSelectionOn(1);
  scene_->view.Forget();
  // The beginning of a change hides the outline and invalidates the rectangle it covered. The
  // outline is drawn anew only at the end, and only with a selection on.
  EXPECT_EQ(SendValue(kMsgViewChange, 0), 0);
  EXPECT_EQ(values.showOutline, 0u);
  EXPECT_EQ(scene_->view.invalidated, (std::vector<IRect>{IRect{3, 4, 20, 30}}));
  EXPECT_TRUE(selection_.calls.empty());
  EXPECT_EQ(SendValue(kMsgViewChange, 1), 0);
  EXPECT_EQ(values.showOutline, 1u);
  EXPECT_EQ(selection_.calls, (std::vector<std::string>{"outline"}));

  canvas_->SetSelectionOn(0);
  EXPECT_EQ(SendValue(kMsgViewChange, 1), 0);
  EXPECT_EQ(values.showOutline, 0u) << "nothing to show without a selection";
  values = BackdropViewValues{};
}

TEST_F(CanvasMessagesTest, ThePaintingImageIsTheRenderOrTheSelectedPartFaded) {
  PaintingImageRecord record;
  EXPECT_EQ(Send(kMsgPaintingImage, &record), 0);
  ASSERT_NE(record.image, nullptr);
  EXPECT_EQ(renderer_.lastTarget, record.image);
  EXPECT_EQ(renderer_.lastWhole, 1u);
  EXPECT_EQ(record.image->GetWidth(), 64);
  EXPECT_EQ(CImNav(record.image).Row(3)[3], 0xC0406080u);
  // The image in the record belongs to whoever sent the message, so the test deletes it.
  delete record.image;

  renderer_.status = kStatusNoMemory;
  record = PaintingImageRecord{};
  // Unlike the layer's dirty rectangle, a render that fails here does not become the answer. The
  // fresh record's null image is the only sign of it.
  EXPECT_EQ(Send(kMsgPaintingImage, &record), 0) << "a failed render passes on";
  EXPECT_EQ(record.image, nullptr);
  renderer_.status = kStatusOk;

  // With a selection: its bounding box, alpha scaled by what the mask leaves selected.
  Select(IRect{4, 6, 10, 9});
  {
    CImNav16 mask(canvas_->GetSelectionMask());
    // Half covers one cell. Seen from the box's corner (4, 6), canvas column 5, row 7 is column 1,
    // row 1 of the resulting 6 x 3 image.
    mask.Row(7)[5] = 0x8000;
  }
  record = PaintingImageRecord{};
  EXPECT_EQ(Send(kMsgPaintingImage, &record), 0);
  ASSERT_NE(record.image, nullptr);
  EXPECT_EQ(renderer_.lastDirty, (IRect{4, 6, 10, 9})) << "rendered for the box";
  EXPECT_EQ(record.image->GetWidth(), 6);
  EXPECT_EQ(record.image->GetHeight(), 3);
  {
    CImNav image(record.image);
    EXPECT_EQ(image.Row(0)[0], 0xC0406080u);
    // Alpha 0xC0 is 192, and 192 x 32767 / 65535 is just under 96, or 0x60. The colour bytes stay
    // as they were; only alpha is scaled.
    EXPECT_EQ(image.Row(1)[1], 0x60406080u) << "half selected: half the alpha";
  }
  EXPECT_EQ(canvas_->GetDirtyRows().firstRow, 0x7FFFFFFF) << "the dirty rows are reset";
  delete record.image;
}

TEST_F(CanvasMessagesTest, SelectionCommandsWantAPaintLayerForSelectAll) {
  EXPECT_EQ(SendValue(kMsgSelectAll, 0), 0);
  EXPECT_EQ(SendValue(kMsgDeselect, 0), 0);
  EXPECT_EQ(SendValue(kMsgInvertSelection, 0), 0);
  EXPECT_EQ(SendValue(kMsgSelectFromLayer, 0), 0);
  EXPECT_EQ(selection_.calls, (std::vector<std::string>{"all", "none", "invert", "layer"}));

  // A group marker current: nothing to select from.
  selection_.calls.clear();
  // The marker must be both inserted and made current, since the commands look at the current
  // layer. The type check that follows makes sure the empty call list is not due to another layer.
  ASSERT_EQ(canvas_->GetLayerManager().InsertLayer(1, kLayerGroupEnd), kStatusOk);
  ASSERT_EQ(canvas_->GetLayerManager().SetCurrentLayer(1), kStatusOk);
  ASSERT_EQ(canvas_->GetCurrentLayer()->GetType(), kLayerGroupEnd);
  EXPECT_EQ(SendValue(kMsgSelectAll, 0), 0);
  EXPECT_EQ(SendValue(kMsgSelectFromLayer, 0), 0);
  EXPECT_TRUE(selection_.calls.empty());
}

TEST_F(CanvasMessagesTest, ProcessWideValuesAreReadAndSet) {
  // These values outlive the fixture, so they are saved here and restored at the end; otherwise
  // later tests would not find the defaults checked just below.
  CanvasMessageValues saved = GetCanvasMessageValues();
  uint32_t colour = 0;
  EXPECT_EQ(Send(kMsgSelectionTintColour, &colour, 0), 0);
  EXPECT_EQ(colour, 0xFFFF0000u);
  float opacity = 0.0f;
  EXPECT_EQ(Send(kMsgSelectionTintOpacity, &opacity, 0), 0);
  EXPECT_EQ(opacity, 0.5f);
  uint32_t wheel = 0;
  EXPECT_EQ(Send(kMsgWheelScrolling, &wheel, 0), 0);
  EXPECT_EQ(wheel, 1u);

  colour = 0xFF00FF00u;
  opacity = 0.25f;
  wheel = 0;
  EXPECT_EQ(Send(kMsgSelectionTintColour, &colour), 0);
  EXPECT_EQ(Send(kMsgSelectionTintOpacity, &opacity), 0);
  EXPECT_EQ(Send(kMsgWheelScrolling, &wheel), 0);
  EXPECT_EQ(GetCanvasMessageValues().selectionTintColour, 0xFF00FF00u);
  EXPECT_EQ(GetCanvasMessageValues().selectionTintOpacity, 0.25f);
  EXPECT_EQ(GetCanvasMessageValues().wheelScrolling, 0u);

  uint32_t selected = 7;
  canvas_->SetSelectionOn(1);
  EXPECT_EQ(Send(kMsgSelectionOn, &selected, 0), 0);
  EXPECT_EQ(selected, 1u);
  GetCanvasMessageValues() = saved;
}

TEST_F(CanvasMessagesTest, ConversionsAndTheDisplayCopy) {
  // The view rectangle is as large as the canvas, so only its corner matters: (5, 6) plus (10, 20)
  // gives (15, 26), and the way back subtracts it.
  canvas_->SetViewRect(IRect{10, 20, 74, 68});
  FPoint p{5.0f, 6.0f};
  EXPECT_EQ(Send(kMsgCanvasToView, &p), 0);
  EXPECT_EQ(p, (FPoint{15.0f, 26.0f}));
  EXPECT_EQ(Send(kMsgViewToCanvas, &p), 0);
  EXPECT_EQ(p, (FPoint{5.0f, 6.0f}));

  {
    CImNav display(canvas_->GetDisplayImage());
    display.Row(4)[9] = 0xFF0A0B0Cu;
  }
  CImage copy;
  // The sender provides the image, already made at the canvas's size, for the display pixels to be
  // copied into.
  ASSERT_EQ(copy.Create(64, 48), kStatusOk);
  EXPECT_EQ(Send(kMsgCopyDisplayImage, &copy), 0);
  EXPECT_EQ(CImNav(&copy).Row(4)[9], 0xFF0A0B0Cu);
}

// Answers the point it was asked about as a colour.
class PointColourSampler final : public CanvasColourSampler {
 public:
  // Packs x into the second-lowest byte and y into the lowest under a full alpha, so the colour
  // that comes back shows which point was asked for.
  void Sample(CCanvas*, const FPoint& p, uint32_t, uint32_t, PaintCell* out) override {
    *out = PaintCell{0xFF000000u | static_cast<uint32_t>(p.x) << 8 | static_cast<uint32_t>(p.y), 0,
                     0, 0};
  }
  bool LightingOn() override { return false; }
};

TEST_F(CanvasMessagesTest, TheColourQueryAnswersTheColourUnderItsPoint) {
  PointColourSampler sampler;
  SetCanvasColourSampler(&sampler);
  // One word carries the question and the answer. The point goes in with y in the upper 16 bits
  // and x in the lower; (5, 7) comes back as 0xFF000507.
  uint32_t word = 7u << 16 | 5u;  // (5, 7)
  EXPECT_EQ(Send(kMsgColourAt, &word, 1, reinterpret_cast<uint64_t>(&ui_)), 0);
  EXPECT_EQ(word, 0xFF000507u);
  word = 7u << 16 | 5u;
  EXPECT_EQ(Send(kMsgColourAt, &word), 0);
  EXPECT_EQ(word, 7u << 16 | 5u) << "no sender, no answer";
  // The sampler is local to this test, so the slot must be emptied before it goes out of scope.
  SetCanvasColourSampler(nullptr);
}

TEST_F(CanvasMessagesTest, APanMovesTheCanvasByTheOffset) {
  canvas_->SetViewRect(IRect{20, 10, 84, 58});
  IPoint offset{5, -3};
  EXPECT_EQ(Send(kMsgPanView, &offset), 0);
  // Both corners move by (5, -3) and the size stays 64 x 48: {20, 10, 84, 58} becomes {25, 7, 89,
  // 55}.
  EXPECT_EQ(canvas_->GetViewRect(), (IRect{25, 7, 89, 55}));
  EXPECT_TRUE(engine_.Saw(kMsgViewAboutToChange));
  IPoint topLeft;
  EXPECT_EQ(Send(kMsgSetViewTopLeft, &topLeft, 0), 0);
  EXPECT_EQ(topLeft, (IPoint{25, 7}));
  topLeft = IPoint{30, 40};
  EXPECT_EQ(Send(kMsgSetViewTopLeft, &topLeft), 0);
  EXPECT_EQ(RectTopLeft(canvas_->GetViewRect()), (IPoint{30, 40}));
  // The pan, the read and the set together ask for the outline exactly once.
  EXPECT_EQ(selection_.calls, (std::vector<std::string>{"outline"}));
}

// An engine whose tool list the canvas copies its current tool from.
class CopiedToolEngine final : public FakeLayerEngine {
 public:
  // Hands out this object's own array and always says 2, so both entries have to be filled before
  // the engine is used.
  void GetToolList(CanvasTool* const** out, int32_t* count) override {
    *out = tools;
    *count = 2;
  }
  CanvasTool* tools[2] = {nullptr, nullptr};
};

TEST_F(CanvasMessagesTest, TheCurrentToolIsCopiedFromTheEngineAndForgotten) {
  IdTool brush(4901), knife(4915);
  CopiedToolEngine host;
  host.tools[0] = &brush;
  host.tools[1] = &knife;
  ScopedLayerEngine installed(&host);
  EXPECT_EQ(SendValue(kMsgSelectTool, 4915), 0);
  EXPECT_EQ(canvas_->GetCurrentTool(), &knife);
  EXPECT_TRUE(ProbeSaw(kMsgSelectTool)) << "passed on";
  // An unknown id does not keep the previous tool: the current one becomes null.
  EXPECT_EQ(SendValue(kMsgSelectTool, 1234), 0);
  EXPECT_EQ(canvas_->GetCurrentTool(), nullptr) << "not in the engine's list";
  // A tool is selected again first, so that forgetting it has something to clear.
  EXPECT_EQ(SendValue(kMsgSelectTool, 4901), 0);
  EXPECT_EQ(SendValue(kMsgForgetTool, 0), 0);
  EXPECT_EQ(canvas_->GetCurrentTool(), nullptr);
}

CTabletManager* NewPenTablet() { return new CTabletManager(); }

// The tablet's pen message presses the canvas only where the pen is over the view.
TEST_F(CanvasMessagesTest, ThePenMessagePressesOnlyOverTheView) {
  EXPECT_EQ(SendValue(kMsgTabletPen, 0), 0) << "no tablet: passed on";
  EXPECT_TRUE(ProbeSaw(kMsgTabletPen));

  plat::HeadlessBackend backend;
  plat::SetActiveBackend(&backend);
  // Installed before InitPlatform(), so that the application has a tablet manager when the pen
  // message asks for one.
  SetTabletManagerFactory(NewPenTablet);
  {
    FitTestApp app;
    ASSERT_EQ(app.InitPlatform(), kStatusOk);
    ASSERT_NE(app.GetTabletManager(), nullptr);
    scene_->view.SetClickThreshold(1);  // the view takes points, as the program's does

    probe_.seen.clear();
    // The pen's position is the backend's pointer position; the message itself carries none. (30,
    // 20) lies over the 64 x 48 canvas.
    backend.InjectPointerMove(30, 20);
    EXPECT_EQ(SendValue(kMsgTabletPen, 0), kStatusHandled) << "the press is handled";
    EXPECT_TRUE(probe_.seen.empty());

    backend.InjectPointerMove(500, 20);  // beyond the view's parent
    EXPECT_EQ(SendValue(kMsgTabletPen, 0), 0);
    EXPECT_TRUE(ProbeSaw(kMsgTabletPen)) << "passed on when the pen is elsewhere";
    // Released while the application and the backend are still alive. The factory is then cleared,
    // so that applications in later tests do not get this tablet.
    app.ReleaseTabletManager();
  }
  SetTabletManagerFactory(nullptr);
  plat::SetActiveBackend(nullptr);
  InstallImageCodecs();
  if (EncoderTypes().Count() == 0) {
    ASSERT_EQ(EnumerateImageCodecs(), kStatusOk);
  }
}

}  // namespace
