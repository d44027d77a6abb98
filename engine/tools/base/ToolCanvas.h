#pragma once
#include <cstdint>

#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CLayerBase;

// The canvas a pen event paints on, as the tool base reads it: its size in cells, its view
// rotation, its dirty rows, its paper colour and the undo save of tiles before painting.
// CanvasToolView gives the painting's canvas; tests give plain ones.
class ToolCanvas {
 public:
  virtual ~ToolCanvas() = default;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  // Turns, 0 to 1.
  virtual float GetRotation() const = 0;
  // One entry per row of the canvas; the renderer repaints what they cover.
  virtual CanvasDirtyRows* GetDirtyRows() = 0;
  // 0xAARRGGBB; what shows where a locked layer's paint thins.
  virtual uint32_t GetPaperColour() const = 0;
  // Keeps the layer's tiles under the rectangle for undo before a tool paints them.
  virtual gCStatus UndoSaveTilesInRect(CLayerBase* layer, const IRect& rect) = 0;
  // Shows a rectangle at once, for work that paints for long before control goes back to the
  // view (a replayed stroke); `flag` 1 renders it too. A canvas that shows nothing answers 0.
  virtual gCStatus RefreshRect(const IRect&, uint32_t) { return kStatusOk; }
  // Empties the dirty spans inside the dirty row range and both ranges, once shown.
  virtual void ResetDirtyRows();
};

// The painting's canvas as the tools see it.
class CanvasToolView final : public ToolCanvas {
 public:
  explicit CanvasToolView(CCanvas* canvas = nullptr) : canvas_(canvas) {}
  // A pen event's canvas; never null while one runs.
  void Bind(CCanvas* canvas) { canvas_ = canvas; }
  CCanvas* Canvas() const { return canvas_; }
  int32_t GetWidth() const override { return canvas_->GetWidth(); }
  int32_t GetHeight() const override { return canvas_->GetHeight(); }
  float GetRotation() const override { return canvas_->GetRotation(); }
  CanvasDirtyRows* GetDirtyRows() override { return &canvas_->GetDirtyRows(); }
  uint32_t GetPaperColour() const override { return canvas_->GetLayerManager().GetPaperColour(); }
  gCStatus UndoSaveTilesInRect(CLayerBase* layer, const IRect& rect) override;
  // The canvas's refresh of an inclusive cell rectangle, held to the canvas first (nothing
  // for one wholly off it); the renderer's failure is returned.
  gCStatus RefreshRect(const IRect& rect, uint32_t update) override;
  void ResetDirtyRows() override { canvas_->ResetDirtyRows(); }

 private:
  CCanvas* canvas_;
};

// The dirty rows' row arrays when they cover every row of a canvas of `height`, else null.
inline int32_t* DirtyRowStarts(CanvasDirtyRows* rows, int32_t height) {
  if (!rows || height < 1 || rows->rowMinimum.GetSize() < static_cast<uint64_t>(height) ||
      rows->rowMaximum.GetSize() < static_cast<uint64_t>(height))
    return nullptr;
  return rows->rowMinimum.GetData();
}
