#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CImage;
class CImage8;
class CImage16;
class CLayer;

// What a layer manager sees of the canvas that owns it: its size and kind, and the undo
// forwarders through which pixel records reach the journal. The canvas passes itself to its
// own manager; a manager without a canvas sizes new layers 0 x 0 and records no pixels.
class LayerCanvasView {
 public:
  virtual ~LayerCanvasView() = default;

  virtual int32_t GetCanvasWidth() const = 0;
  virtual int32_t GetCanvasHeight() const = 0;
  // 0 for the document canvas, 1 and 2 for previews, 3 for a scrap canvas.
  virtual uint32_t GetCanvasKind() const = 0;

  virtual gCStatus UndoBeginTileRecord(uint32_t type) = 0;
  virtual gCStatus UndoSaveTilesInRect(CLayer* source, const IRect& rect) = 0;
  virtual gCStatus UndoFlushRecord() = 0;
  // Non-zero while a stroke holds the current layer's cells.
  virtual uint32_t IsStrokeActive() const { return 0; }
  // The grain used where a layer has none of its own; null without one.
  virtual const CImage8* GetFallbackPaper() const { return nullptr; }
  // The composited display image; null before the canvas has a size.
  virtual CImage* GetCompositeImage() const { return nullptr; }
  // The selection mask while a selection or a stencil mask is active; null otherwise.
  virtual CImage16* GetActiveSelectionMask() const { return nullptr; }
  virtual uint32_t IsPaintingBarred() const { return 0; }
  // Renders every layer (kRenderAllLayers) or one layer alone into the display image;
  // *rendered false, kStatusOk, when there is no renderer or no display image.
  virtual gCStatus RenderIntoComposite(int32_t layerLimit, bool* rendered) {
    (void)layerLimit;
    *rendered = false;
    return kStatusOk;
  }
  // The document or preview canvas behind this view, for the transforms and the clipboard,
  // which work on its view widget and display image; null for a view without one.
  virtual CCanvas* AsCanvas() { return nullptr; }
};
