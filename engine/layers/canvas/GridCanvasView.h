#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

class CCanvas;

// What a drawing grid reads of the canvas whose view shows it: its size and kind, the view's
// mapping, and the two redraws a change of the grid needs. The canvas implements it; tests pass
// fakes, so the grid is drawn and snapped without a whole canvas behind it.
class GridCanvasView {
 public:
  virtual ~GridCanvasView() = default;

  // The canvas handed to the reference views; null in a fake.
  virtual CCanvas* GetGridCanvas() = 0;
  virtual int32_t GetCanvasWidth() const = 0;
  virtual int32_t GetCanvasHeight() const = 0;
  // 0 for the document canvas.
  virtual uint32_t GetCanvasKind() const = 0;
  virtual float GetZoom() const = 0;
  // In turns; 0 for an unrotated view.
  virtual float GetRotation() const = 0;
  // The canvas's rectangle in its view widget.
  virtual IRect GetViewRect() const = 0;
  // A point of the view widget into root coordinates.
  virtual IPoint ViewToRoot(IPoint point) const = 0;
  virtual FPoint CanvasToView(FPoint point) const = 0;
  virtual FPoint ViewToCanvas(FPoint point) const = 0;
  // The shadow and the whole view rectangle marked for repainting, the main window updated.
  virtual void RepaintView() = 0;
  // The view widget repaints what is invalid.
  virtual void UpdateView() = 0;
};

// A reference view that owns a grid of its own redraws its picture when that grid changes.
class GridReferenceView {
 public:
  virtual ~GridReferenceView() = default;
  virtual void RedrawGridPicture() = 0;
};
