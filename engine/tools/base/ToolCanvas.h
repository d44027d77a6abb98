#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CLayerBase;

// The dirty spans of a canvas: per row the least and greatest dirty column (0x7FFFFFFF and -1
// while clean), and the dirty rows and columns overall. The renderer repaints what they cover.
struct CanvasDirtySpans {
  int32_t* rowStart = nullptr;  // one entry per row
  int32_t* rowEnd = nullptr;
  int32_t firstRow = 0x7FFFFFFF;
  int32_t lastRow = -1;
  int32_t firstColumn = 0x7FFFFFFF;
  int32_t lastColumn = -1;
};

// The canvas a pen event paints on, as the tool base reads it: its size in cells, its view
// rotation and its dirty spans. The canvas implements it; tests give a plain one.
class ToolCanvas {
 public:
  virtual ~ToolCanvas() = default;
  virtual int32_t GetWidth() const = 0;
  virtual int32_t GetHeight() const = 0;
  // Turns, 0 to 1.
  virtual float GetRotation() const = 0;
  virtual CanvasDirtySpans* GetDirtySpans() = 0;
  // 0xAARRGGBB; what shows where a locked layer's paint thins.
  virtual uint32_t GetPaperColour() const = 0;
  // Keeps the layer's tiles under the rectangle for undo before a tool paints them.
  virtual gCStatus UndoSaveTilesInRect(CLayerBase* layer, const IRect& rect) = 0;
};
