#pragma once
#include "engine/layers/manager/LayerContentHost.h"

// The layer manager's side of sticker layers: it makes them (type 5) and reaches their placed
// stickers through this host. Text layers and everything else go to the host that stood before
// (the default until the text code lands), unchanged. Installed by the application
// (InstallStickerHooks from InstallHooks).
class StickerLayerContent final : public LayerContentHost {
 public:
  explicit StickerLayerContent(LayerContentHost* before) : before_(before) {}
  void SetBefore(LayerContentHost* before) { before_ = before; }

  CLayer* CreateContentLayer(int32_t type) override;
  void InvalidateEditedLines(CLayerBase* layer, uint32_t update) override {
    before_->InvalidateEditedLines(layer, update);
  }
  void EndTextEditing(CLayerBase* layer) override { before_->EndTextEditing(layer); }
  bool IsEditingText(CLayerBase* layer) override { return before_->IsEditingText(layer); }
  gCStatus RecordPlacedStickers(CLayerBase* layer, int32_t index) override;
  bool IsEditing(CLayerBase* layer) override { return before_->IsEditing(layer); }
  void SetEditing(CLayerBase* layer, uint32_t on) override { before_->SetEditing(layer, on); }
  gCStatus CopySelectedText(CLayerBase* layer) override { return before_->CopySelectedText(layer); }
  gCStatus CutSelectedText(CLayerBase* layer) override { return before_->CutSelectedText(layer); }
  gCStatus PasteText(CLayerBase* layer) override { return before_->PasteText(layer); }
  uint32_t EditorCanPaste(CLayerBase* layer) override { return before_->EditorCanPaste(layer); }

  int32_t PlacedStickerCount(CLayerBase* layer) override;
  IPoint PlacedStickerPosition(CLayerBase* layer, int32_t sticker) override;
  gCStatus BeginStickerXForm(CLayerBase* layer, int32_t sticker) override;
  gCStatus TakeStickerOff(CLayerBase* layer, int32_t sticker, IRect* covered) override;
  gCStatus RenderStickerRegion(CLayerBase* layer, const CRegion& region,
                               gCProgress* progress) override;
  gCStatus RestampStickers(CLayerBase* layer, gCProgress* progress) override;

 private:
  LayerContentHost* before_;
};

// The sticker code's hooks of the layers and the journal: the layer content host over the one
// installed now (again after a reset), and, once, the undo peer over the peers installed then.
// Main thread.
void InstallStickerHooks();
