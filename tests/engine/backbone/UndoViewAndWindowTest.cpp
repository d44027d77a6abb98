// What undo does around the records beyond the painting itself: the main window held still
// while every stencil is exchanged, and the view given back with a resize.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "UndoFakePeers.h"
#include "UndoTestSupport.h"
#include "engine/layers/canvas/CanvasResizeRequest.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/CBackdrop.h"
#include "platform/headless/HeadlessBackend.h"

namespace undo55btest {
namespace {

class WindowApp final : public CApp {
 public:
  uint32_t GetProcessorCount() override { return 1; }
  void OnMessageLoopEnd() override {}
};

// A headless main window whose root is the toolkit's backdrop, as the application makes it.
class MainWindowStand {
 public:
  MainWindowStand() {
    plat::SetActiveBackend(&backend_);
    app_ = std::make_unique<WindowApp>();
    window_ = new CWinWindow();
    EXPECT_EQ(window_->Create(200, 150, gCString(u"main"), -1), 1u);
    window_->SetRootWidget(new CBackdrop(), 1);
    SetMainWindow(window_);
  }
  ~MainWindowStand() {
    SetMainWindow(nullptr);
    window_->Destroy();
    app_.reset();
    plat::SetActiveBackend(nullptr);
  }
  MainWindowStand(const MainWindowStand&) = delete;
  MainWindowStand& operator=(const MainWindowStand&) = delete;

 private:
  plat::HeadlessBackend backend_;
  std::unique_ptr<WindowApp> app_;
  CWinWindow* window_ = nullptr;
};

// Records about every stencil are exchanged with the main window held still, and it is let go
// after; records about one stencil leave it alone.
TEST(UndoViewAndWindow, RecordsOfEveryStencilHoldTheMainWindowStill) {
  constexpr uint32_t kChanged = 0xFF001084;
  constexpr uint32_t kRemoved = 0xFF001085;
  struct Case {
    const char* name;
    uint32_t message;
    bool all;
  };
  const Case cases[] = {
      {"every stencil changed", kChanged, true},
      {"one stencil changed", kChanged, false},
      {"every stencil removed", kRemoved, true},
      {"one stencil removed", kRemoved, false},
  };
  MainWindowStand stand;
  CBackdrop* root = GetMainRootBackdrop();
  ASSERT_NE(root, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    undotest::FakePeers peers;
    std::vector<bool> held;
    peers.onStencil = [&held] {
      CBackdrop* main = GetMainRootBackdrop();
      held.push_back(main && main->IsUpdateSuspended());
    };
    undotest::ScopedPeers scoped(&peers, nullptr);
    undotest::Painting p(20, 20);
    peers.stencils = {{7, {1, 2, 3}}, {9, {4, 5}}};
    const auto original = peers.stencils;
    uint32_t id = 9;
    ASSERT_EQ(p.journal.HandleEngineMessage(c.message, 0,
                                            c.all ? 0 : reinterpret_cast<uintptr_t>(&id), 1),
              0);
    if (c.message == kRemoved) {
      if (c.all)
        peers.stencils.clear();
      else
        peers.stencils.erase(9);
    } else {
      peers.stencils[9] = {6, 6};  // the same length: the record can take the exchange
    }
    const auto after = peers.stencils;
    for (const uint32_t undo : {1u, 0u}) {
      held.clear();
      p.journal.Step(undo);
      EXPECT_EQ(peers.stencils, undo ? original : after) << undo;
      ASSERT_FALSE(held.empty()) << undo;
      for (const bool each : held) EXPECT_EQ(each, c.all) << undo;
      EXPECT_EQ(root->IsUpdateSuspended(), 0u) << undo;
    }
  }
}

// A painting whose canvas has a view in a viewport, as in the main window.
class ViewedPainting {
 public:
  ViewedPainting(int32_t width, int32_t height) : painting(width, height, "pp") {
    viewport_.SetVisible(1, 0);
    (void)viewport_.SetSize(300, 200, 0);
    (void)view_.SetSize(300, 200, 0);
    EXPECT_EQ(viewport_.AddChild(&view_, 0), kStatusOk);
    EXPECT_EQ(painting.canvas.AttachView(&view_), kStatusOk);
  }
  ~ViewedPainting() { (void)viewport_.RemoveChild(&view_, 0); }
  ViewedPainting(const ViewedPainting&) = delete;
  ViewedPainting& operator=(const ViewedPainting&) = delete;

 private:
  CWidget viewport_;
  CWidget view_;

 public:
  undotest::Painting painting;
};

// Undoing a resize gives back the view the painting had before it, whatever the view did since.
TEST(UndoViewAndWindow, UndoingAResizeGivesTheViewBack) {
  ViewedPainting viewed(120, 80);
  CCanvas& canvas = viewed.painting.canvas;
  canvas.SetZoom(1.5f);
  canvas.SetViewPosition({20.0f, 30.0f});
  const IRect before = canvas.GetViewRect();
  ASSERT_EQ(before, (IRect{20, 30, 200, 150}));
  CanvasResizeRequest request;
  request.width = 200;
  request.height = 100;
  ASSERT_EQ(canvas.ResizePainting(&request, 1), kStatusOk);
  canvas.SetZoom(0.5f);
  canvas.SetViewPosition({5.0f, 7.0f});
  ASSERT_NE(canvas.GetViewRect(), before);
  viewed.painting.journal.Step(1);
  EXPECT_EQ(canvas.GetWidth(), 120);
  EXPECT_EQ(canvas.GetHeight(), 80);
  EXPECT_FLOAT_EQ(canvas.GetZoom(), 1.5f);
  EXPECT_EQ(canvas.GetViewRect(), before);
  // The redo resizes again; a second undo still finds the view as before the resize.
  viewed.painting.journal.Step(0);
  EXPECT_EQ(canvas.GetWidth(), 200);
  canvas.SetZoom(3.0f);
  viewed.painting.journal.Step(1);
  EXPECT_FLOAT_EQ(canvas.GetZoom(), 1.5f);
  EXPECT_EQ(canvas.GetViewRect(), before);
}

}  // namespace
}  // namespace undo55btest
