// Reads arbitrary bytes as a played-back "LayerAdjustment" line for each of the three dialogs'
// kinds, and as an apply record, and applies what was read to a 64 x 64 painting. No input may
// crash or hang; whatever a reader takes holds values in the sliders' ranges.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSeeds.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/manager/CLayerManager.h"
#include "engine/layers/paint/CLayer.h"
#include "engine/layers/project/CProjectInfo.h"
#include "engine/layers/render/CKV3Renderer.h"
#include "script/recording/CScriptManager.h"
#include "ui/panes/AdjustmentApply.h"
#include "ui/panes/AdjustmentRecord.h"
#include "ui/panes/AdjustmentUndoPeers.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives.

namespace {

struct World {
  World() {
    (void)canvas.Init();
    CProjectInfo painting;
    painting.width = 64;
    painting.height = 64;
    (void)canvas.SetUp(&painting);
    SetCanvasRenderer(&renderer);
    // Opaque paint on the left, translucent on the right, the bottom rows empty.
    if (auto* layer = dynamic_cast<CLayer*>(canvas.GetLayer(0))) {
      const IRect left{0, 0, 32, 48}, right{32, 0, 64, 48};
      const PaintCell opaque{0xFF3080C0u, 200, 3, 10}, translucent{0x60F02010u, 0, 0, 0};
      CPaintCellNav(&layer->Cells(), &left).Fill(&opaque);
      CPaintCellNav(&layer->Cells(), &right).Fill(&translucent);
    }
  }
  CCanvas canvas;
  CKV3Renderer renderer;
  CScriptManager script;
  AdjustmentWorkArea area;
  CImage render, scratch;
};

World& TheWorld() {
  static World* world = new World();
  return *world;
}

void Seed(const char* name, const AdjustmentRecord& record) {
  const gCString line = AdjustmentLineFields(record);
  std::vector<uint8_t> bytes;
  for (int64_t i = 0; i < line.GetLength(); ++i)
    bytes.push_back(static_cast<uint8_t>(line.CharAt(i)));
  WriteFuzzSeed(name, bytes);
}

void WriteSeeds() {
  AdjustmentRecord blur = DefaultAdjustment(kAdjustKindBlur, 0, 0);
  Seed("blur", blur);
  AdjustmentRecord colour = DefaultAdjustment(kAdjustKindColour, 0, 0);
  colour.colour = {-0.5f, 0.25f, 0.5f, 0.1f, 1, 1, 0};
  Seed("colour", colour);
  AdjustmentRecord noise = DefaultAdjustment(kAdjustKindNoise, 0, 0);
  noise.noise = {1.5f, 1, 0, 77};
  Seed("noise", noise);
}

void Apply(World& w, const AdjustmentRecord& record) {
  if (!(record.radius >= 0.0f && record.radius <= 100.0f) ||
      !(record.noise.amount >= 0.0f && record.noise.amount <= 4.0f) ||
      !(std::fabs(record.colour.brightness) <= 1.0f)) {
    __builtin_trap();
  }
  AdjustmentImages images;
  if (PrepareAdjustmentImages(&w.canvas, record.layerIndex, &w.render, &w.scratch) == 0) {
    images = {&w.render, &w.scratch};
  }
  (void)ApplyAdjustmentToLayer(&w.canvas, record, &w.area, images);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (WriteSeeds(), true);
  (void)seeded;
  World& w = TheWorld();
  gCString line;
  (void)line.AssignAnsiN(reinterpret_cast<const char*>(data), static_cast<int64_t>(size));
  for (uint32_t kind : {kAdjustKindColour, kAdjustKindBlur, kAdjustKindNoise}) {
    AdjustmentRecord record;
    if (ReadAdjustmentLine(w.script, line, kind, 0, 5, &record) == 0) Apply(w, record);
  }
  AdjustmentRecord record;
  const uint32_t length = static_cast<uint32_t>(size > 64 ? 64 : size);
  for (uint32_t message : {kMsgApplyColourAdjust, kMsgApplyBlur, kMsgApplyNoise}) {
    if (ReadAdjustmentRecord(message, data, length, 5, &record) == 0) {
      record.layerIndex = 0;
      Apply(w, record);
    }
  }
  return 0;
}
