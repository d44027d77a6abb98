// The size dialogs through the real engine and a painting the test paints: the resize the
// dialog asks for changes the size and the cells as the engine computes them, and with every
// allocation of a resize or a new painting failing in turn the open painting keeps its bytes
// and the dialog stays with its values.
#include <gtest/gtest.h>

#include "AdjustTestSupport.h"
#include "SizeDialogSupport.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineHost.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/PaperSettings.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "support/ScopedAllocFailure.h"
#include "support/ScopedEnvironment.h"
#include "ui/controls/CKV4XYMeasure.h"
#include "ui/data/CKV3CanvasPreset.h"
#include "ui/panes/CKV2ResizePane.h"
#include "ui/panes/CKV3NewFile.h"

namespace sizedialogtest {
namespace {

const char* const kEngineStrings =
    "3000000015 \"ok\" \"OK\"\n3000000014 \"c\" \"Cancel\"\n130050 \"m\" \"v\"\n"
    "3000000530 \"n\" \"Untitled\"\n3000000247 \"f\" \"Not made\"\n";

class ShownErrors final : public EngineHost {
 public:
  void ShowErrorMessage(gCStatus code, const gCString&) override { shown.push_back(code); }
  std::vector<gCStatus> shown;
};

// Everything of the painting a user could lose: its size, the engine's record of it and every
// cell of its layer.
struct PaintingBytes {
  int32_t width = 0, height = 0;
  uint32_t infoWidth = 0, infoHeight = 0;
  std::u16string name;
  uint32_t modified = 0;
  std::vector<uint64_t> cells;
  bool operator==(const PaintingBytes&) const = default;
};

// The cells are what these tests weigh: while one lives the canvas draws nothing, so a failing
// allocation lands in the resize or the set-up and not in the redraw that follows them.
class NoRendering {
 public:
  NoRendering() : renderer_(GetCanvasRenderer()) { SetCanvasRenderer(nullptr); }
  ~NoRendering() { SetCanvasRenderer(renderer_); }
  NoRendering(const NoRendering&) = delete;
  NoRendering& operator=(const NoRendering&) = delete;

 private:
  CanvasRenderer* renderer_;
};

class RealEngineDialogs : public SizeDialogWorld {
 protected:
  void SetUp() override {
    SizeDialogWorld::SetUp();
    Strings(kEngineStrings);
    RegisterBrushTools();
    SetEngineHost(&errors_);
    engine_ = std::make_unique<CDWXBackbone>();
    SetEngineCommandTarget(engine_.get());
    ASSERT_EQ(engine_->Initialise(), kStatusOk);
    (void)view_.SetSize(400, 300, 0);
    ASSERT_EQ(engine_->GetCanvas()->AttachView(&view_), kStatusOk);
    CProjectInfo painting(300, 200, gCString(u"sketch"), gCString(), nullptr);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, 0,
                                     reinterpret_cast<uint64_t>(&painting), 1),
              0);
    Paint();
  }
  void TearDown() override {
    SetEngineCommandTarget(nullptr);
    engine_.reset();
    SetEngineHost(nullptr);
    SizeDialogWorld::TearDown();
  }
  CCanvas* Canvas() { return engine_->GetCanvas(); }
  CLayer* Layer() { return dynamic_cast<CLayer*>(Canvas()->GetLayerManager().GetLayer(0)); }
  // A cell whose colour tells where it was painted, in a band across the painting.
  static PaintCell Marked(int32_t x, int32_t y) {
    return PaintCell{0xFF000000u | static_cast<uint32_t>(x << 12) | static_cast<uint32_t>(y),
                     static_cast<uint16_t>(10 + (x & 7)), 0, 0};
  }
  void Paint() {
    CLayer* layer = Layer();
    ASSERT_NE(layer, nullptr);
    for (int32_t y = 20; y < 180; y += 3)
      for (int32_t x = 10; x < 290; x += 5) adjtest::Put(layer->Cells(), x, y, Marked(x, y));
    // Unsaved: a failed new painting must not pass the old one off as saved.
    (void)engine_->HandleMessage(engine_msg::kModified, 0, 0, 1);
  }
  // The test's painting made again from nothing.
  void Repaint() {
    CProjectInfo painting(300, 200, gCString(u"sketch"), gCString(), nullptr);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kNewPainting, 0,
                                     reinterpret_cast<uint64_t>(&painting), 1),
              0);
    Paint();
  }
  PaintingBytes Bytes() {
    PaintingBytes out;
    out.width = Canvas()->GetWidth();
    out.height = Canvas()->GetHeight();
    CProjectInfo* info = nullptr;
    (void)engine_->HandleMessage(engine_msg::kPaintingInfo, 0, reinterpret_cast<uint64_t>(&info),
                                 0);
    if (info != nullptr) {
      out.infoWidth = info->width;
      out.infoHeight = info->height;
      out.name = info->name.Text();
      out.modified = info->modified;
    }
    CPaintCellMap& cells = Layer()->Cells();
    out.cells.reserve(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
    for (int32_t y = 0; y < out.height; ++y)
      for (int32_t x = 0; x < out.width; ++x) {
        const PaintCell* cell = cells.PeekCell(x, y);
        out.cells.push_back(cell ? PaintCellBits(*cell) : 0);
      }
    return out;
  }
  std::unique_ptr<CKV2ResizePane> OpenResize(uint32_t mode) {
    auto pane = Make<CKV2ResizePane>();
    if (!pane) return nullptr;
    EXPECT_EQ(pane->Open(0, 1, mode, &owner_), 0u);
    return pane;
  }
  // The size as the control holds it with no field focused (a focused field would take its
  // own text again when the dialog closes).
  static void Type(CKV2ResizePane& pane, int32_t w, int32_t h) {
    CKV2ResizePane::FindSizeControl(pane.Controls())->GetWidget()->TakeFocus(0);
    int32_t pair[2] = {w, h};
    ASSERT_EQ(CKV2ResizePane::FindSizeControl(pane.Controls())->UpdateValues(1, pair, 0), 0u);
  }

  ScopedTempFolder temp_;
  ScopedEnvVar cache_{"XDG_CACHE_HOME", temp_.Path() + "/cache"};
  ShownErrors errors_;
  std::unique_ptr<CDWXBackbone> engine_;
  CWidget view_;
};

TEST_F(RealEngineDialogs, TheCanvasGrowsAroundThePictureAtTheAnchor) {
  const PaintingBytes before = Bytes();
  auto pane = OpenResize(1);
  ASSERT_TRUE(pane);
  ASSERT_NE(pane->GetThumbnailImage(), nullptr);
  Type(*pane, 340, 250);
  ASSERT_EQ(CKV2ResizePane::FindSizeControl(pane->Controls())->GetPixelSize().y, 250);
  EXPECT_EQ(pane->OnMenuCommand(resize_ids::kAnchorMenu, resize_ids::kFirstAnchor + 8), 2);
  ASSERT_EQ(pane->Close(0, 1, resize_ids::kOk), 0u);
  EXPECT_EQ(pane->open, 0u);
  ASSERT_EQ(Canvas()->GetWidth(), 340);
  ASSERT_EQ(Canvas()->GetHeight(), 250);
  // Bottom right: the old picture moved by the whole growth, the new strip empty.
  CPaintCellMap& cells = Layer()->Cells();
  for (int32_t y = 0; y < 250; ++y)
    for (int32_t x = 0; x < 340; ++x) {
      const PaintCell* cell = cells.PeekCell(x, y);
      const uint64_t now = cell ? PaintCellBits(*cell) : 0;
      const int32_t ox = x - 40, oy = y - 50;
      const uint64_t was =
          ox >= 0 && oy >= 0 ? before.cells[static_cast<size_t>(oy * 300 + ox)] : 0;
      ASSERT_EQ(now, was) << x << ", " << y;
    }
  EXPECT_TRUE(errors_.shown.empty());
}

TEST_F(RealEngineDialogs, TheScaledPaintingIsTheEnginesOwnScaling) {
  // The same request sent to a second engine with the same painting gives the same cells.
  auto pane = OpenResize(0);
  ASSERT_TRUE(pane);
  Type(*pane, 150, 100);
  const IPoint typed = CKV2ResizePane::FindSizeControl(pane->Controls())->GetPixelSize();
  const CanvasResizeRequest request = pane->MakeRequest(typed, {300, 200});
  ASSERT_EQ(pane->Close(0, 1, resize_ids::kOk), 0u);
  const PaintingBytes viaDialog = Bytes();
  EXPECT_EQ(viaDialog.width, 150);
  EXPECT_EQ(viaDialog.height, 100);
  EXPECT_EQ(viaDialog.infoWidth, 150u);

  SetEngineCommandTarget(nullptr);
  engine_.reset();
  engine_ = std::make_unique<CDWXBackbone>();
  SetEngineCommandTarget(engine_.get());
  ASSERT_EQ(engine_->Initialise(), kStatusOk);
  ASSERT_EQ(engine_->GetCanvas()->AttachView(&view_), kStatusOk);
  CProjectInfo painting(300, 200, gCString(u"sketch"), gCString(), nullptr);
  ASSERT_EQ(
      engine_->HandleMessage(engine_msg::kNewPainting, 0, reinterpret_cast<uint64_t>(&painting), 1),
      0);
  Paint();
  CanvasResizeRequest direct = request;
  ASSERT_EQ(engine_->HandleMessage(engine_msg::kResize, 0, reinterpret_cast<uint64_t>(&direct), 1),
            0);
  EXPECT_EQ(Bytes(), viaDialog);
  // Something of the picture is left: scaling is no clearing.
  size_t painted = 0;
  for (uint64_t c : viaDialog.cells) painted += c != 0 ? 1 : 0;
  EXPECT_GT(painted, 1000u);
}

TEST_F(RealEngineDialogs, AResizeWithoutMemoryLeavesThePaintingAndTheDialog) {
  const PaintingBytes before = Bytes();
  const NoRendering quiet;
  for (const uint32_t mode : {0u, 1u}) {
    SCOPED_TRACE(mode);
    auto pane = OpenResize(mode);
    ASSERT_TRUE(pane);
    // What the resize gives when nothing fails, taken back by undo.
    Type(*pane, 420, 280);
    ASSERT_EQ(pane->Close(0, 1, resize_ids::kOk), 0u);
    const PaintingBytes after = Bytes();
    ASSERT_EQ(after.width, 420);
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kUndo, 0, 0, 1), 0);
    ASSERT_EQ(Bytes(), before);
    int refused = 0;
    uint64_t nth = 1;
    for (; nth < 5000; ++nth) {
      ASSERT_EQ(pane->Open(0, 1, mode, &owner_), 0u) << nth;
      Type(*pane, 420, 280);
      errors_.shown.clear();
      gCStatus status = kStatusOk;
      uint64_t attempts = 0;
      {
        ScopedAllocFailure fail(nth);
        status = pane->Close(0, 1, resize_ids::kOk);
        attempts = fail.Attempts();
      }
      if (status == kStatusOk) {
        // The failure was taken in stride, or came after the last allocation: all done.
        ASSERT_EQ(Bytes(), after) << nth;
        if (attempts < nth) break;
        Repaint();
        ASSERT_EQ(Bytes(), before) << nth;
        continue;
      }
      ++refused;
      ASSERT_EQ(status, 2u) << nth;
      ASSERT_EQ(pane->open, 1u) << nth;
      ASSERT_FALSE(errors_.shown.empty()) << "the engine showed why, " << nth;
      ASSERT_EQ(Bytes(), before) << nth;
      ASSERT_EQ(CKV2ResizePane::FindSizeControl(pane->Controls())->GetPixelSize().x, 420);
      ASSERT_EQ(pane->Close(0, 1, 0), 0u);
    }
    ASSERT_LT(nth, 5000u);
    EXPECT_GT(refused, 0) << "some allocation of the resize must refuse it";
    Repaint();
    ASSERT_EQ(Bytes(), before);
  }
}

TEST_F(RealEngineDialogs, ANewPaintingWithoutMemoryLeavesTheOpenOne) {
  const PaintingBytes before = Bytes();
  const NoRendering quiet;
  for (const IPoint size : {IPoint{300, 200}, IPoint{360, 240}}) {
    SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
    auto pane = Make<CKV3NewFile>();
    ASSERT_TRUE(pane);
    int refused = 0;
    uint64_t nth = 1;
    for (; nth < 5000; ++nth) {
      ASSERT_EQ(pane->Open(0, 1, 0, &owner_), 0u) << nth;
      CKV4XYMeasure* measure = CKV2ResizePane::FindSizeControl(pane->Controls());
      measure->GetWidget()->TakeFocus(0);
      int32_t pair[2] = {size.x, size.y};
      ASSERT_EQ(measure->UpdateValues(1, pair, 0), 0u);
      sizeHost_.errors.clear();
      gCStatus status = kStatusOk;
      uint64_t attempts = 0;
      {
        ScopedAllocFailure fail(nth);
        status = pane->Close(0, 1, resize_ids::kOk);
        attempts = fail.Attempts();
      }
      if (status == kStatusOk) {
        ASSERT_EQ(Canvas()->GetWidth(), size.x) << nth;
        ASSERT_EQ(Canvas()->GetHeight(), size.y) << nth;
        // Only a failure the engine took in stride may leave the name short: its text copies keep
        // the old text when they cannot grow.
        if (attempts < nth) {
          ASSERT_EQ(Bytes().name, u"Untitled");
        }
        Repaint();
        ASSERT_EQ(Bytes(), before);
        if (attempts < nth) break;
        continue;
      }
      ++refused;
      ASSERT_EQ(status, 2u) << nth;
      ASSERT_EQ(pane->open, 1u) << nth;
      ASSERT_EQ(sizeHost_.errors.size(), 1u) << nth;
      ASSERT_EQ(Bytes(), before) << nth;
      ASSERT_EQ(pane->Close(0, 1, 0), 0u);
    }
    ASSERT_LT(nth, 5000u);
    EXPECT_GT(refused, 0) << "some allocation of the set-up must refuse it";
  }
}

// The dialog's own preview and presets may touch the painting's unsaved mark while it is open;
// Cancel hands the engine the answer it had when the dialog opened, so the mark is as before.
TEST_F(RealEngineDialogs, CancelGivesThePaintingBackItsUnsavedMark) {
  for (const uint32_t before : {0u, 1u}) {
    SCOPED_TRACE(testing::Message() << "unsaved " << before);
    uint32_t mark = before;
    ASSERT_EQ(
        engine_->HandleMessage(engine_msg::kModifiedFlag, 0, reinterpret_cast<uint64_t>(&mark), 1),
        0);
    auto pane = Make<CKV3NewFile>();
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->Open(0, 1, 0, &owner_), 0u);
    uint32_t meanwhile = 1u - before;
    ASSERT_EQ(engine_->HandleMessage(engine_msg::kModifiedFlag, 0,
                                     reinterpret_cast<uint64_t>(&meanwhile), 1),
              0);
    Key(27);
    EXPECT_EQ(pane->open, 0u);
    EXPECT_EQ(Bytes().modified, before);
    EXPECT_EQ(pane->GetUnsavedAnswer(), before);
  }
}

// A painting whose paper lets the layers below show gives the new painting its paper's colour
// and grain, but a whole paper.
TEST_F(RealEngineDialogs, TheNewPaintingsPaperIsWholeWhateverTheOpenPaintingsPaper) {
  PaperSettings paper;
  ASSERT_EQ(engine_->HandleMessage(engine_msg::kPaperSettings, static_cast<uint64_t>(-1),
                                   reinterpret_cast<uint64_t>(&paper), 0),
            0);
  paper.colour = 0xFF8899AAu;
  paper.opacity = 90;
  paper.depth = 0.75f;
  ASSERT_EQ(engine_->HandleMessage(engine_msg::kPaperSettings, static_cast<uint64_t>(-1),
                                   reinterpret_cast<uint64_t>(&paper), 1),
            0);
  auto pane = Make<CKV3NewFile>();
  ASSERT_TRUE(pane);
  ASSERT_EQ(pane->Open(0, 1, 0, &owner_), 0u);
  ASSERT_NE(pane->GetPreset(), nullptr);
  const PaperSettings* taken = pane->GetPreset()->GetPaper();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->colour, 0xFF8899AAu);
  EXPECT_EQ(taken->depth, 0.75f);
  EXPECT_EQ(taken->opacity, 255u);
  ASSERT_EQ(pane->Close(0, 1, 0), 0u);
}

}  // namespace
}  // namespace sizedialogtest
