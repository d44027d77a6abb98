#pragma once
// What a filter run needs of the engine, for the plug-in tests, their fuzz target and the run
// benchmark: the layer manager reached as the engine for its filter messages (the engine's own
// notices answered by the values set here), and a painting with a run opened on its layer.
#include <cstdint>
#include <vector>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/filter/FilterRequests.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCCmdTarget.h"

namespace filterrunstand {

class LayerForwarder final : public gCCmdTarget {
 public:
  explicit LayerForwarder(CLayerManager* layers) : layers_(layers) {}
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) override {
    if (id == kMsgPaintingResolution) return resolution;
    if (id == kMsgFilterColour) return colour;
    if (id < kMsgFilterOpen || id > kMsgFilterDescribeLayer) return 0;
    seen.push_back(id);
    return layers_->HandleMessage(id, a, b, flag);
  }
  int64_t resolution = 0;
  int64_t colour = 0;
  std::vector<uint32_t> seen;

 private:
  CLayerManager* layers_;
};

// A painting of one layer of width x height cells of one colour, made the engine target, with
// a run opened on the layer (target.width stays 0 when it could not be).
struct OpenedRun {
  OpenedRun(int32_t width, int32_t height, uint32_t colour) : forwarder(&canvas.GetLayerManager()) {
    (void)canvas.Init();
    CProjectInfo painting;
    painting.width = static_cast<uint32_t>(width);
    painting.height = static_cast<uint32_t>(height);
    (void)canvas.SetUp(&painting);
    if (auto* layer = dynamic_cast<CLayer*>(canvas.GetLayerManager().GetLayer(0))) {
      const IRect all{0, 0, width, height};
      CPaintCellNav nav(&layer->Cells(), &all);
      const PaintCell cell{colour, 0, 0, 0};
      nav.Fill(&cell);
    }
    SetEngineCommandTarget(&forwarder);
    target.keepFlag = 1;
    (void)forwarder.ForwardToEngineNoFlag(
        kMsgFilterOpen, 0, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&target)));
  }
  CCanvas canvas;
  LayerForwarder forwarder;
  FilterLayerRequest target;
};

}  // namespace filterrunstand
