/*
 * Holds the process-wide pointer through which layer code reaches the engine, plus a fallback host
 * with fixed answers. The pointer starts at the fallback and returns to it on null, so callers
 * need no null check. An installed host is not owned here.
 */
#include "engine/layers/hosts/LayerEngineHost.h"

namespace {

class CNoLayerEngine final : public LayerEngineHost {
 public:
  void GetColour(uint32_t index, CColourValue* colour) override {
    if (!colour) return;
    *colour = CColourValue{};
    if (index != 0) {
      // The second colour of a fresh painting is white.
      colour->red = colour->green = colour->blue = colour->lightness = 1.0f;
    }
  }
  float GetMetallicValue() override { return 0.0f; }
  float GetResolution() override { return 72.0f; }
  float GetApplicationSetting() override { return 0.0f; }
  FPoint GetSymmetryCentre() override { return {0.5f, 0.5f}; }
  void GetToolList(CanvasTool* const** tools, int32_t* count) override {
    // Each out pointer is optional; with a count of 0 the null list is not read.
    if (tools) *tools = nullptr;
    if (count) *count = 0;
  }
  bool GetCanvasSize(IPoint*) override { return false; }
  CImage16* GetCanvasSelection() override { return nullptr; }
  void EndTransformOf(CLayerBase*) override {}
};

CNoLayerEngine gNoLayerEngine;
LayerEngineHost* gLayerEngine = &gNoLayerEngine;

}  // namespace

LayerEngineHost* DefaultLayerEngineHost() { return &gNoLayerEngine; }
void SetLayerEngineHost(LayerEngineHost* host) { gLayerEngine = host ? host : &gNoLayerEngine; }
LayerEngineHost* GetLayerEngineHost() { return gLayerEngine; }
