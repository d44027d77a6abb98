// A scrap and a canvas view in palette windows of their own, driven at the X server: a stroke
// painted on the scrap undoes with its strip button and redoes from its menu; a stroke painted
// through a view lands on the painting, shows in the canvas's display image and the view, and
// the painting's undo takes it from both.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../ReferenceTestTools.h"
#include "content/stencils/CScrapCanvas.h"
#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/core/EngineMessages.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/brushes/BrushRegistry.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "platform/Backend.h"
#include "ui/controls/CKV2Control.h"
#include "ui/floating/references/CKV3ReferenceManager.h"
#include "ui/floating/references/CSubCanvasReference.h"
#include "ui/panes/gui/PackedPaneGuiWorld.h"

namespace {

uint32_t PaintedCells(CCanvas* canvas) {
  auto* layer = dynamic_cast<CLayer*>(canvas->GetCurrentLayer());
  if (layer == nullptr) return 0;
  uint32_t n = 0;
  for (int32_t y = 0; y < canvas->GetHeight(); ++y)
    for (int32_t x = 0; x < canvas->GetWidth(); ++x) {
      const PaintCell* cell = layer->Cells().PeekCell(x, y);
      n += cell != nullptr && cell->amount != 0 ? 1u : 0u;
    }
  return n;
}

// The pixels of an image bluer than they are red: the dabs' colour, wherever it shows.
uint32_t BluePixels(CImage* image) {
  if (image == nullptr) return 0;
  CImNav nav(image);
  uint32_t n = 0;
  for (int32_t y = 0; y < image->GetHeight() && nav.IsLocked(); ++y)
    for (int32_t x = 0; x < image->GetWidth(); ++x) {
      const uint32_t p = nav.Row(y)[x];
      n += (p & 0xFFu) > ((p >> 16) & 0xFFu) + 60u ? 1u : 0u;
    }
  return n;
}

class ScrapViewGui : public panegui::PackedPaneGui {
 protected:
  void InstallTargets() override {
    reftools::StartBackbone(&backbone_, &canvasView_);
    CKV3ReferenceManager::SetKindMaker(&MakeReferenceKind);
    manager_ = std::make_unique<CKV3ReferenceManager>();
    notices_.manager = manager_.get();
    SetCanvasReferenceNotices(&notices_);
  }
  void RemoveTargets() override {
    SetCanvasReferenceNotices(DefaultCanvasReferenceNotices());
    manager_.reset();
    CKV3ReferenceManager::SetKindMaker(nullptr);
    SetEngineCommandTarget(nullptr);
    backbone_.reset();
  }
  CKV2Reference* Last() { return manager_->At(manager_->Count() - 1); }
  void Show(CKV2Reference* pane) {
    pane->SetRotation(0.0f);
    ASSERT_EQ(pane->UpdateLayout(1), kStatusOk);
    ASSERT_TRUE(PumpPane(pane, [&] { return pane->GetPaletteWindow()->IsVisible() != 0; }));
    Settle(pane);
  }
  template <class F>
  bool PumpPane(CKV2Reference* pane, F done, uint64_t micros = 5'000'000) {
    return PumpUntil(
        [&] {
          if (pane != nullptr && pane->GetPaletteWindow() != nullptr)
            if (auto* r = dynamic_cast<CWidget*>(pane->GetPaletteWindow()->GetRootWidget()))
              (void)r->HandleHeartbeat();
          return done();
        },
        micros);
  }
  void Settle(CKV2Reference* pane, uint64_t micros = 150'000) {
    (void)PumpPane(
        pane, [] { return false; }, micros);
  }
  static IPoint At(const CWidget* widget, IPoint local) {
    widget->LocalToWindow(local);
    return local;
  }
  // A held press at `from` that passes through ten points on the way and ends at `to`. The
  // stroke is not modal: each step is pumped until the window has taken it.
  void Drag(CKV2Reference* pane, IPoint from, IPoint to) {
    x_.MoveTo(from.x, from.y);
    Settle(pane);
    x_.Button(1, true);
    ASSERT_TRUE(PumpPane(pane, [&] { return GetApp()->IsPrimaryDown() != 0; }))
        << "the press never arrived";
    Settle(pane, 60'000);
    for (int32_t i = 1; i <= 10; ++i) {
      x_.MoveTo(from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10);
      Settle(pane, 40'000);
    }
    x_.Button(1, false);
    ASSERT_TRUE(PumpPane(pane, [&] { return GetApp()->IsPrimaryDown() == 0; }))
        << "the release never arrived";
    Settle(pane);
  }

  // A click on a control, which follows the press in a loop of its own: the release comes
  // from the application's ticks inside it.
  void Click(CKV2Reference* pane, IPoint at) {
    x_.MoveTo(at.x, at.y);
    Settle(pane);
    x_.Button(1, true);
    const int first = app_->ticks;
    app_->onTick = [&, first](int tick) {
      if (tick == first + 10) x_.Button(1, false);
    };
    const bool ended =
        PumpPane(pane, [&] { return app_->ticks >= first + 10 && GetApp()->IsPrimaryDown() == 0; });
    app_->onTick = nullptr;
    if (!ended) x_.Button(1, false);
    ASSERT_TRUE(ended) << "the click never ended";
    Settle(pane);
  }

  std::unique_ptr<CDWXBackbone> backbone_;
  CWidget canvasView_;
  std::unique_ptr<CKV3ReferenceManager> manager_;
  reftools::ManagerNotices notices_;
  reftools::SquareDabTool tool_{0xFF2050B0u, 220, 1};
};

TEST_F(ScrapViewGui, AScrapStrokeUndoesWithTheStripButtonAndRedoesFromTheMenu) {
  ASSERT_EQ(manager_->NewScrapReference(), kStatusOk);
  auto* scrap = dynamic_cast<CScrapReference*>(Last());
  ASSERT_NE(scrap, nullptr);
  CScrapCanvas* canvas = scrap->GetScrapCanvas();
  ASSERT_NE(canvas, nullptr);
  canvas->SetCurrentTool(&tool_);
  Show(scrap);
  const uint32_t blueBefore = BluePixels(scrap->GetImageWidget()->GetImage());
  Drag(scrap, At(scrap->GetCard(), {60, 80}), At(scrap->GetCard(), {260, 160}));
  EXPECT_GT(tool_.moves, 3) << "the drag's samples never reached the scrap";
  EXPECT_GT(PaintedCells(canvas), 100u);
  EXPECT_GT(BluePixels(scrap->GetImageWidget()->GetImage()), blueBefore + 100u)
      << "the pane does not show the stroke";
  ASSERT_TRUE(canvas->CanUndo());
  // The canvas's notice after the stroke, as the engine passes it on to the panes.
  (void)scrap->HandleMessage(reference_messages::kViewChanged, scrap->NoticeParam(), 0, 0);

  // The strip slides out under the pointer; its undo button takes a real click.
  CKV2Control* undo = scrap->FindControl(scrap_ids::kUndoButton);
  ASSERT_NE(undo, nullptr);
  const int32_t cardBottom = scrap->GetCard()->GetPosition().y + scrap->GetCard()->GetHeight();
  x_.MoveTo(At(scrap->GetCard(), {200, 200}).x, At(scrap->GetCard(), {200, 200}).y);
  ASSERT_TRUE(
      PumpPane(scrap, [&] { return scrap->GetStrip()->GetPosition().y == cardBottom - 10; }));
  Click(scrap, At(undo->GetWidget(), {10, 10}));
  EXPECT_TRUE(PumpPane(scrap, [&] { return PaintedCells(canvas) == 0; })) << "not undone";
  EXPECT_TRUE(canvas->CanRedo());

  EXPECT_EQ(scrap->OnMenuCommand(scrap_ids::kMenu, scrap_ids::kRedo), 0);
  EXPECT_GT(PaintedCells(canvas), 100u);
}

TEST_F(ScrapViewGui, AStrokeThroughAViewShowsOnTheCanvasAndTheViewAndUndoesFromBoth) {
  CProjectInfo painting(600, 450, gCString(u"gui view"), gCString(), nullptr);
  ASSERT_EQ(backbone_->HandleMessage(engine_msg::kNewPainting, 0,
                                     reinterpret_cast<uint64_t>(&painting), 1),
            0);
  CCanvas* canvas = backbone_->GetCanvas();
  canvas->SetCurrentTool(&tool_);
  ASSERT_EQ(manager_->NewSubCanvasReference(), kStatusOk);
  auto* view = dynamic_cast<CSubCanvasReference*>(Last());
  ASSERT_NE(view, nullptr);
  Show(view);
  CImage* shown = view->GetImageWidget()->GetImage();
  const uint32_t blueShown = BluePixels(shown);
  const uint32_t blueCanvas = BluePixels(canvas->GetDisplayImage());
  Drag(view, At(view->GetCard(), {40, 50}), At(view->GetCard(), {250, 170}));
  EXPECT_GT(tool_.moves, 3) << "the drag's samples never reached the view";
  EXPECT_GT(PaintedCells(canvas), 100u) << "the painting was not painted";
  EXPECT_GT(BluePixels(canvas->GetDisplayImage()), blueCanvas + 100u);
  (void)view->HandleMessage(kMsgLayerChanged, static_cast<uint64_t>(-1), 0, 0);
  EXPECT_GT(BluePixels(view->GetImageWidget()->GetImage()), blueShown + 40u)
      << "the view does not show the stroke";

  ASSERT_EQ(backbone_->HandleMessage(0xFF000007u, 0, 0, 1), 0);
  (void)view->HandleMessage(view_ids::kJournalStepApplied, 0, 0, 0);
  (void)view->HandleMessage(view_ids::kFullRedraw, 0, 0, 0);
  EXPECT_EQ(PaintedCells(canvas), 0u);
  EXPECT_LE(BluePixels(canvas->GetDisplayImage()), blueCanvas);
  EXPECT_LE(BluePixels(view->GetImageWidget()->GetImage()), blueShown);
}

}  // namespace

namespace {

std::vector<uint32_t> ShownPixels(CImage* image) {
  std::vector<uint32_t> out;
  if (image == nullptr) return out;
  CImNav nav(image);
  for (int32_t y = 0; y < image->GetHeight() && nav.IsLocked(); ++y)
    for (int32_t x = 0; x < image->GetWidth(); ++x) out.push_back(nav.Row(y)[x]);
  return out;
}

int32_t ShownDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  if (a.size() != b.size()) return -1;
  int32_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

// The engine's own pencil on a scrap, by a real drag: while the button is down the scrap's
// picture is the top of the capture stack and its window holds the pointer; the release gives
// both back; the picture shows the stroke, and the scrap's menu Undo takes it.
TEST_F(ScrapViewGui, APencilStrokeOnAScrapHoldsItsCaptureUntilTheReleaseAndUndoes) {
  // The engine made its tools before the brushes were known here: the pencil is made on demand,
  // as a tool that was never used is.
  RegisterBrushTools();
  FindToolRequest pencil;
  pencil.toolId = kToolPencil;
  pencil.create = 1;
  (void)backbone_->HandleMessage(engine_msg::kFindTool, 0, reinterpret_cast<uint64_t>(&pencil), 0);
  ASSERT_NE(pencil.tool, nullptr);
  ASSERT_EQ(backbone_->HandleMessage(engine_msg::kSelectTool, 0, kToolPencil, 1), 0);
  CToolBase* current = nullptr;
  (void)backbone_->HandleMessage(engine_msg::kCurrentTool, 0, reinterpret_cast<uint64_t>(&current),
                                 0);
  ASSERT_NE(current, nullptr);
  ASSERT_EQ(current->GetToolId(), static_cast<uint32_t>(kToolPencil));
  ASSERT_EQ(manager_->NewScrapReference(), kStatusOk);
  auto* scrap = dynamic_cast<CScrapReference*>(Last());
  ASSERT_NE(scrap, nullptr);
  CScrapCanvas* canvas = scrap->GetScrapCanvas();
  ASSERT_NE(canvas, nullptr);
  Show(scrap);
  auto* window = dynamic_cast<CWinWindow*>(scrap->GetPaletteWindow());
  ASSERT_NE(window, nullptr);
  CWidget* frame = scrap->GetPictureFrame();
  const std::vector<uint32_t> before = ShownPixels(scrap->GetImageWidget()->GetImage());
  const int32_t depth = CBackdrop::GetCaptureDepth();
  const IPoint from = At(scrap->GetCard(), {80, 100});
  const IPoint to = At(scrap->GetCard(), {300, 220});
  x_.MoveTo(from.x, from.y);
  Settle(scrap);
  x_.Button(1, true);
  ASSERT_TRUE(PumpPane(scrap, [&] { return canvas->GetStrokeActive() != 0; }))
      << "the press never began a stroke";
  Settle(scrap, 60'000);
  bool heldOnTheWay = true;
  for (int32_t i = 1; i <= 10; ++i) {
    x_.MoveTo(from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10);
    Settle(scrap, 40'000);
    heldOnTheWay = heldOnTheWay && CBackdrop::GetCaptureWidget() == frame &&
                   CBackdrop::GetCaptureDepth() == depth + 1 &&
                   plat::ActiveBackend()->CapturedWindow() == window->GetHandle();
  }
  EXPECT_TRUE(heldOnTheWay) << "the stroke let go of the picture or the window's pointer";
  x_.Button(1, false);
  ASSERT_TRUE(PumpPane(scrap, [&] { return canvas->GetStrokeActive() == 0; }))
      << "the release never ended the stroke";
  Settle(scrap);
  EXPECT_EQ(CBackdrop::GetCaptureDepth(), depth);
  EXPECT_NE(plat::ActiveBackend()->CapturedWindow(), window->GetHandle());

  const std::vector<uint32_t> painted = ShownPixels(scrap->GetImageWidget()->GetImage());
  EXPECT_GT(ShownDifference(painted, before), 100) << "the picture does not show the stroke";
  ASSERT_TRUE(canvas->CanUndo());
  EXPECT_EQ(scrap->OnMenuCommand(scrap_ids::kMenu, scrap_ids::kUndo), 0);
  Settle(scrap);
  EXPECT_FALSE(canvas->CanUndo());
  EXPECT_EQ(ShownDifference(ShownPixels(scrap->GetImageWidget()->GetImage()), before), 0)
      << "the undone stroke still shows";
}

}  // namespace
