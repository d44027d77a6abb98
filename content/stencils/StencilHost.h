#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CFrisketWidget;
class CKV3ResourceCollection;

// What a stencil asks of the manager that owns it: the view it lies over, the maps built from
// all stencils, and the way out to the engine and the script recorder. The stencil manager
// implements it; tests pass their own.
class StencilHost {
 public:
  virtual ~StencilHost() = default;

  // Without a view the stencil keeps its transform but places and draws nothing.
  virtual bool HasView() = 0;
  virtual float GetZoom() = 0;
  // In turns.
  virtual float GetViewRotation() = 0;
  // The view's rectangle in the stencil container's coordinates.
  virtual IRect GetViewRect() = 0;
  virtual IPoint GetCanvasSize() = 0;
  // The document's pixels per inch, asked at every ruler drawing; 0 when nothing answers,
  // which rulers take as 75.
  virtual double GetDocumentResolution() { return 0; }
  // Canvas pixels (from the canvas's top-left) to the container's coordinates and back.
  virtual FPoint CanvasToView(FPoint canvas) = 0;
  virtual FPoint ViewToCanvas(FPoint view) = 0;

  // Rebuild the stencil map over a canvas rectangle, the ruler map over a view rectangle.
  virtual gCStatus RebuildStencilMap(const IRect& canvasRect) = 0;
  virtual gCStatus RebuildRulerMap(const IRect& viewRect) = 0;
  // The engine's answer to a message about this stencil (0 when nothing claims it).
  virtual int64_t ForwardToEngine(uint32_t message, CFrisketWidget* stencil) = 0;
  // Ends the transform overlay when it is working on this manager's stencils.
  virtual void EndStencilTransform() = 0;
  // The script recorder's state: 1 while recording.
  virtual uint32_t GetRecorderState() = 0;
  virtual void RecordFrisketXForm(CFrisketWidget* stencil) = 0;
  // "ShowFrisket": the stencil shown or hidden from its menu, while recording.
  virtual void RecordShowFrisket(CFrisketWidget* stencil, uint32_t visible) {
    (void)stencil;
    (void)visible;
  }
  // The stencil is going away: it leaves the manager's list.
  virtual void RemoveFrisket(CFrisketWidget* stencil) = 0;
  // The stencil library the menu's "add to library" offers; null without one.
  virtual CKV3ResourceCollection* GetLibrary() { return nullptr; }
};
