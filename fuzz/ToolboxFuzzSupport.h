#pragma once
// What the toolbox's fuzz targets share: a painting of three layers as the engine answers the
// toolbox's layer questions, a host with a swatch list and stencils and references by saved
// id, a toolbox, and seeds written by the toolbox's own writer with every kind in them.
#include <cstdint>
#include <vector>

#include "FuzzImageSetup.h"
#include "FuzzSeeds.h"
#include "engine/backbone/tracing/CTracingImageDef.h"
#include "engine/layers/commands/LayerMessages.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxHost.h"
#include "toolbox/ToolboxIdObjects.h"
#include "toolbox/ToolboxTracing.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives, and its seeds are written to memory, which takes every write.

namespace fuzztoolbox {

// Layers 0 to 2 with ids 11 to 13.
class ThreeLayerEngine final : public gCCmdTarget {
 public:
  int64_t HandleMessage(uint32_t id, uint64_t, uint64_t b, int32_t) override {
    auto* lookup = reinterpret_cast<LayerLookup*>(static_cast<uintptr_t>(b));
    if (lookup == nullptr) return 0;
    if (id == kMsgIdOfIndex)
      lookup->id =
          lookup->index >= 0 && lookup->index < 3 ? 11u + static_cast<uint32_t>(lookup->index) : 0u;
    if (id == kMsgIndexOfId)
      lookup->found =
          lookup->id >= 11 && lookup->id <= 13 ? static_cast<int32_t>(lookup->id - 11) : -1;
    return 0;
  }
};

class FuzzToolboxHost final : public ToolboxHost {
 public:
  bool HasSwatchManager() override { return true; }
  int32_t LocalSwatchCount() override { return static_cast<int32_t>(swatches.size()); }
  gCStatus LocalSwatchAt(int32_t index, ToolboxSwatch* out) override {
    if (index < 0 || index >= LocalSwatchCount()) return kStatusOutOfRange;
    out->id = static_cast<uint32_t>(index) + 1;
    out->colour = swatches[static_cast<size_t>(index)];
    return out->name.Assign(u"swatch");
  }
  void ClearLocalSwatches(bool) override { swatches.clear(); }
  gCStatus AddLocalSwatch(uint32_t colour, const gCString&, uint32_t* id) override {
    // A list that grows with the input: the block's own size bounds it.
    swatches.push_back(colour);
    *id = static_cast<uint32_t>(swatches.size());
    if (CKV4Toolbox* toolbox = CKV4Toolbox::Get()) (void)toolbox->Pin(*id);
    return kStatusOk;
  }
  uint32_t StencilIdForSavedId(uint32_t savedId) override { return savedId == 5 ? 50 : 0; }
  uint32_t ReferenceIdForSavedId(uint32_t savedId) override { return savedId == 6 ? 60 : 0; }
  int32_t IndexOfSwatchItem(uint32_t swatchId) override {
    return static_cast<int32_t>(swatchId % 4) - 1;
  }
  std::vector<uint32_t> swatches;
};

// The engine, the host and the toolbox, installed for the program's life.
struct Stand {
  Stand() {
    fuzzimage::SetUpCodecs();
    SetEngineCommandTarget(&engine);
    SetToolboxHost(&host);
    toolbox = new CKV4Toolbox();
  }
  ThreeLayerEngine engine;
  FuzzToolboxHost host;
  CKV4Toolbox* toolbox = nullptr;
};

inline Stand& GetStand() {
  static Stand* stand = new Stand();
  return *stand;
}

inline std::vector<uint8_t> BytesOf(gCMemFile& file) {
  return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

// One object of each kind, some named and pinned, and three swatches: the painting form.
inline void FillForSeeds(CKV4Toolbox& toolbox, FuzzToolboxHost& host) {
  (void)toolbox.AddObject(new CKV4ToolboxLayer(12), 1);
  (void)toolbox.AddObject(new CKV4ToolboxStencil(5), 1);
  (void)toolbox.AddObject(new CKV4ToolboxRef(6), 1);
  auto* preset = new CKV4ToolboxPreset();
  CImage icon(12, 9);
  (void)preset->SetPreset(gCString(u"Soft"), gCString(u"/p/round.kvp"), &icon, 0xB2DFA0B0u);
  (void)toolbox.AddObject(preset, 1);
  (void)toolbox.AddObject(new CKV4ToolboxPicker(gCString(u"Warm"), gCString(u"/k/w.png")), 1);
  auto* tracing = new CKV4ToolboxTracing();
  (void)tracing->SetFileRef(gCString(u"/t/under.png"));
  tracing->GetDefinition()->path = gCString(u"/t/under.png");
  tracing->GetDefinition()->offset = IPoint{-4, 9};
  tracing->SetName(gCString(u"Under"));
  (void)toolbox.AddObject(tracing, 1);
  gCArray<CKV4ToolboxObject*> all;
  (void)toolbox.CollectObjects(all);
  for (int32_t i = 0; i < all.Count(); i += 2) (void)toolbox.PinObject(all[i]);
  host.swatches = {0x000000u, 0xFF8800u, 0x123456u};
}

}  // namespace fuzztoolbox
