#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/CWidget.h"

// A view widget that notes what it is asked to repaint and scroll instead of passing it up.
class RecordingViewWidget : public CWidget {
 public:
  void InvalidateRect(const IRect& local, uint32_t update) override {
    invalidated.push_back(local);
    (void)update;
  }
  gCStatus ScrollArea(const CRegion& region, IPoint delta) override {
    for (const IRect& r : region) scrolled.push_back(r);
    scrollDelta = delta;
    ++scrolls;
    return kStatusOk;
  }
  void Update() override { ++updates; }
  void Forget() {
    invalidated.clear();
    scrolled.clear();
    scrolls = 0;
    updates = 0;
  }
  std::vector<IRect> invalidated;
  std::vector<IRect> scrolled;
  IPoint scrollDelta;
  int32_t scrolls = 0;
  int32_t updates = 0;
};

// A renderer that notes its calls and answers with `status`.
class FakeCanvasRenderer final : public CanvasRenderer {
 public:
  gCStatus RenderTiles(CImage* target, CCanvas* canvas, uint32_t wholeImage, int32_t, int32_t,
                       uint32_t*, int32_t) override {
    ++renders;
    lastTarget = target;
    lastCanvas = canvas;
    lastWhole = wholeImage;
    return status;
  }
  int32_t GetLiveLayerIndex() const override { return liveLayer; }
  int32_t renders = 0;
  CImage* lastTarget = nullptr;
  CCanvas* lastCanvas = nullptr;
  uint32_t lastWhole = 0;
  gCStatus status = kStatusOk;
  int32_t liveLayer = kNoLiveTransform;
};

class ScopedCanvasRenderer {
 public:
  explicit ScopedCanvasRenderer(CanvasRenderer* renderer) { SetCanvasRenderer(renderer); }
  ~ScopedCanvasRenderer() { SetCanvasRenderer(nullptr); }
  ScopedCanvasRenderer(const ScopedCanvasRenderer&) = delete;
  ScopedCanvasRenderer& operator=(const ScopedCanvasRenderer&) = delete;
};

// A canvas of the given size, set up and attached to `view`.
inline std::unique_ptr<CCanvas> MakeAttachedCanvas(int32_t width, int32_t height, CWidget* view) {
  auto canvas = std::make_unique<CCanvas>();
  EXPECT_EQ(canvas->Init(), kStatusOk);
  CProjectInfo painting;
  painting.width = static_cast<uint32_t>(width);
  painting.height = static_cast<uint32_t>(height);
  EXPECT_EQ(canvas->SetUp(&painting), kStatusOk);
  EXPECT_EQ(canvas->AttachView(view), kStatusOk);
  return canvas;
}

// A viewport (the view's parent) with the canvas's view widget filling it, both at the root's
// origin, and a canvas of the given size attached to the view.
struct CanvasInViewport {
  CanvasInViewport(int32_t canvasW, int32_t canvasH, int32_t viewW, int32_t viewH) {
    viewport.SetVisible(1, 0);
    (void)viewport.SetSize(viewW, viewH, 0);
    (void)view.SetSize(viewW, viewH, 0);
    EXPECT_EQ(viewport.AddChild(&view, 0), kStatusOk);
    canvas = MakeAttachedCanvas(canvasW, canvasH, &view);
    view.Forget();
  }
  ~CanvasInViewport() {
    canvas.reset();
    (void)viewport.RemoveChild(&view, 0);
  }
  CanvasInViewport(const CanvasInViewport&) = delete;
  CanvasInViewport& operator=(const CanvasInViewport&) = delete;

  CWidget viewport;
  RecordingViewWidget view;
  std::unique_ptr<CCanvas> canvas;
};
