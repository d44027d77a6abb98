#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CLayer;
class CLayerBase;

// Text and sticker layers live above the layers library, with the text and sticker code; the
// manager makes them and speaks to them through this host, which that code installs at
// start-up. Until then the default makes no such layer (creating type 4 or 5 answers
// kStatusNoMemory, as when memory runs out) and has no text editing or stickers to look after.
class LayerContentHost {
 public:
  virtual ~LayerContentHost() = default;

  // A new, unsized layer of type 4 (text) or 5 (sticker); null when it cannot be made.
  virtual CLayer* CreateContentLayer(int32_t type) = 0;
  // Redraws the text layer's edited lines (at once when `update`); nothing for other layers.
  virtual void InvalidateEditedLines(CLayerBase* layer, uint32_t update) = 0;
  // The text layer became current: its selection collapses to the caret and editing stops.
  virtual void EndTextEditing(CLayerBase* layer) = 0;
  // Whether the text layer's text is being edited (undo then only ends the editing).
  virtual bool IsEditingText(CLayerBase* layer) {
    (void)layer;
    return false;
  }
  // Every placed sticker of a sticker layer into the journal's sticker record.
  virtual gCStatus RecordPlacedStickers(CLayerBase* layer, int32_t index) = 0;
};

LayerContentHost* DefaultLayerContentHost();
// Main thread only. Null puts the default back.
void SetLayerContentHost(LayerContentHost* host);
// Never null.
LayerContentHost* GetLayerContentHost();
