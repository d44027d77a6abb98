/*
 * Keeps one process-wide sampler pointer that starts at a static do-nothing object and goes back
 * to it on null, so callers can use the getter's answer without a null check.
 */
#include "engine/layers/hosts/CanvasColourSampler.h"

namespace {
class NothingToSample final : public CanvasColourSampler {
 public:
  void Sample(CCanvas*, const FPoint&, uint32_t, uint32_t, PaintCell* out) override {
    *out = PaintCell{0, 0, 0, 0};
  }
  bool LightingOn() override { return false; }
};

NothingToSample gNone;
CanvasColourSampler* gCurrent = &gNone;
}  // namespace

CanvasColourSampler* DefaultCanvasColourSampler() { return &gNone; }
void SetCanvasColourSampler(CanvasColourSampler* sampler) {
  gCurrent = sampler != nullptr ? sampler : &gNone;
}
CanvasColourSampler* GetCanvasColourSampler() { return gCurrent; }
