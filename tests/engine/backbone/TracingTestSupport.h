#pragma once
// The engine with a painting, a view and a tracing image; images and records made here.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BackboneTestSupport.h"
#include "engine/backbone/tracing/CTracingManager.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/commands/LayerCommandHosts.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"

namespace trace60test {

using backbonetest::Ptr;

// A smooth gradient in red and green with a checker in blue, opaque.
inline uint32_t PatternPixel(int32_t x, int32_t y, int32_t w, int32_t h) {
  const auto r = static_cast<uint32_t>(x * 255 / (w > 1 ? w - 1 : 1));
  const auto g = static_cast<uint32_t>(y * 255 / (h > 1 ? h - 1 : 1));
  const uint32_t b = ((x / 2 + y / 2) & 1) ? 220u : 40u;
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// A new image of the pattern; the manager takes it.
inline CImage* PatternImage(int32_t w, int32_t h) {
  auto* image = new CImage(w, h);
  CImNav nav(image);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) nav.Row(y)[x] = PatternPixel(x, y, w, h);
  return image;
}

// Repaints banded for n workers while it lives, back to one after.
class WorkerScope {
 public:
  explicit WorkerScope(int32_t n) {
    WorkerJob::SetThreading(1);
    WorkerJob::SetWorkerCount(n);
  }
  ~WorkerScope() { WorkerJob::SetWorkerCount(1); }
  WorkerScope(const WorkerScope&) = delete;
  WorkerScope& operator=(const WorkerScope&) = delete;
};

// A script recorder in state `state` whose command lines land in a memory stream.
class LineScript final : public EngineScriptManager {
 public:
  uint32_t GetState() override { return state; }
  gCStream* GetOutputStream() override { return &out; }
  void RecordTracingXForm(const IPoint& offset, float scale) override {
    tracingXForms.push_back({offset, scale});
  }
  std::string Text();
  uint32_t state = 0;
  gCMemFile out;
  struct TracingXForm {
    IPoint offset;
    float scale;
  };
  std::vector<TracingXForm> tracingXForms;
};

// The overlay as the layers see it: notes what a transform starts with.
class FakeOverlay final : public LayerTransformOverlay {
 public:
  gCStatus HandleInput(const XFormParams& options, XFormClient callback, void* object,
                       int32_t at) override {
    ++starts;
    start = options;
    client = callback;
    target = object;
    index = at;
    return kStatusOk;
  }
  bool HideForViewChange() override { return false; }
  void ShowAfterViewChange() override {}
  bool IsOverlaySender(uint64_t) override { return false; }
  int32_t starts = 0;
  XFormParams start;
  XFormClient client = nullptr;
  void* target = nullptr;
  int32_t index = -1;
};

// The engine started with a W x H painting, its view showing the canvas at (left, top).
class TracingStand : public backbonetest::BackboneStand {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A painting of this size, its unturned view at zoom 1 from `corner`, the display image
  // filled with a grey ramp; the view widget as large as `view`.
  void MakePainting(int32_t W, int32_t H, IPoint corner = {0, 0}, IPoint view = {0, 0});
  // Zoom, turn and flips, the view's unturned rectangle moved to `corner`.
  void Place(float zoom, float turns, IPoint corner, bool flipH = false, bool flipV = false);
  CTracingManager& Tracing() { return engine->GetTracing(); }
  CCanvas* Canvas() { return engine->GetCanvas(); }
  // The image shown in a mode with an opacity.
  void Show(CImage* image, int32_t mode, float opacity = 1.0f);
  // The view rendered through the canvas's band renderers.
  std::unique_ptr<CImage> RenderView();

  FakeOverlay overlay;
};

}  // namespace trace60test
