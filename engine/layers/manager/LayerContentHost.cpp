/*
 * Keeps the one pointer through which the layer manager reaches text and sticker code, starting at
 * a stateless default that makes no layers.
 */
#include "engine/layers/manager/LayerContentHost.h"

namespace {

class CNoLayerContent final : public LayerContentHost {
 public:
  CLayer* CreateContentLayer(int32_t) override { return nullptr; }
  void InvalidateEditedLines(CLayerBase*, uint32_t) override {}
  void EndTextEditing(CLayerBase*) override {}
  gCStatus RecordPlacedStickers(CLayerBase*, int32_t) override { return kStatusOk; }
};

CNoLayerContent gNoLayerContent;
LayerContentHost* gLayerContent = &gNoLayerContent;

}  // namespace

LayerContentHost* DefaultLayerContentHost() { return &gNoLayerContent; }
// The host is not owned here, so it must outlive its installation.
void SetLayerContentHost(LayerContentHost* host) { gLayerContent = host ? host : &gNoLayerContent; }
LayerContentHost* GetLayerContentHost() { return gLayerContent; }
