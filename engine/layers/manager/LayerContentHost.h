#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CLayer;
class CLayerBase;
class CRegion;
class gCProgress;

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
  // Undo or redo while the text layer's text is being edited: the text and its snapshot
  // exchange places, and the journal stays where it is. Without the text code, editing ends.
  virtual void SwapTextWithSnapshot(CLayerBase* layer) { EndTextEditing(layer); }
  // Every placed sticker of a sticker layer into the journal's sticker record.
  virtual gCStatus RecordPlacedStickers(CLayerBase* layer, int32_t index) = 0;

  // The layer commands' side of text layers. Without the text code no text layer exists, so
  // the defaults are never asked about one.
  virtual bool IsEditing(CLayerBase* /*layer*/) { return false; }
  virtual void SetEditing(CLayerBase* /*layer*/, uint32_t /*on*/) {}
  // The selected text of a layer being edited to the clipboard (cut also deletes it), and the
  // clipboard's text in at the caret.
  virtual gCStatus CopySelectedText(CLayerBase* /*layer*/) { return kStatusOk; }
  virtual gCStatus CutSelectedText(CLayerBase* /*layer*/) { return kStatusOk; }
  virtual gCStatus PasteText(CLayerBase* /*layer*/) { return kStatusOk; }
  // The paste check of the editor of a text layer being edited.
  virtual uint32_t EditorCanPaste(CLayerBase* /*layer*/) { return 0; }

  // Sticker layers: their placed stickers, each by index.
  virtual int32_t PlacedStickerCount(CLayerBase* /*layer*/) { return 0; }
  virtual IPoint PlacedStickerPosition(CLayerBase* /*layer*/, int32_t /*sticker*/) { return {}; }
  // Starts the transform overlay on one placed sticker.
  virtual gCStatus BeginStickerXForm(CLayerBase* /*layer*/, int32_t /*sticker*/) {
    return kStatusOk;
  }
  // Takes a sticker off its layer, recorded for undo, and hands back the rectangle it covered.
  virtual gCStatus TakeStickerOff(CLayerBase* /*layer*/, int32_t /*sticker*/, IRect* /*covered*/) {
    return kStatusOk;
  }
  // Draws the remaining stickers into the layer's cells for every rectangle of the region.
  virtual gCStatus RenderStickerRegion(CLayerBase* /*layer*/, const CRegion& /*region*/,
                                       gCProgress* /*progress*/) {
    return kStatusOk;
  }
  // Draws every placed sticker into the layer's cells again.
  virtual gCStatus RestampStickers(CLayerBase* /*layer*/, gCProgress* /*progress*/) {
    return kStatusOk;
  }
};

LayerContentHost* DefaultLayerContentHost();
// Main thread only. Null puts the default back.
void SetLayerContentHost(LayerContentHost* host);
// Never null.
LayerContentHost* GetLayerContentHost();
