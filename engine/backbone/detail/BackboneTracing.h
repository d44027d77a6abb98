#pragma once
#include "engine/backbone/tracing/CTracingManager.h"
#include "engine/layers/hosts/CanvasViewHosts.h"

class CDWXBackbone;

// The engine's tracing image, and the canvas's tracing hook while the engine lives: the canvas
// offers it its messages and press points, and the band renderers have it draw.
class BackboneTracing final : public CanvasTracingHost {
 public:
  explicit BackboneTracing(CDWXBackbone* engine);
  ~BackboneTracing() override;
  BackboneTracing(const BackboneTracing&) = delete;
  BackboneTracing& operator=(const BackboneTracing&) = delete;

  CTracingManager& Manager() { return manager_; }

  int64_t OfferMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    return manager_.HandleMessage(id, a, b, flag);
  }
  gCStatus PickColour(const FPoint& point) override { return manager_.PickColourAtCanvas(point); }
  bool HasTracingImage() override { return manager_.IsDrawn(); }
  // Without pixels nothing is drawn; the band goes on with the grid.
  void DrawOverlay(const IRect& rect, const CImNav& navigator) override {
    (void)manager_.DrawOverlay(rect, navigator);
  }
  void DrawOverlayTransformed(const IRect& rect, const CImNav& navigator) override {
    (void)manager_.DrawOverlayTransformed(rect, navigator);
  }

 private:
  CTracingManager manager_;
};
