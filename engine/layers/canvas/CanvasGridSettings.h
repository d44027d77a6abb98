#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CImNav;
class CImageBase;
class GridCanvasView;
class GridReferenceView;
class gCStream;

inline constexpr uint32_t kMsgGridVisible = 0xFF0011AE;
inline constexpr uint32_t kMsgGridCellSize = 0xFF0011AF;
inline constexpr uint32_t kMsgGridOpacity = 0xFF0011B0;
inline constexpr uint32_t kMsgGridColour = 0xFF0011B1;
inline constexpr uint32_t kMsgGridSnap = 0xFF0011B2;
inline constexpr uint32_t kMsgGridCentred = 0xFF0011B3;
inline constexpr uint32_t kMsgGridMode = 0xFF0011B4;
inline constexpr uint32_t kMsgGridDivisions = 0xFF0011B5;
// A new painting: snapping goes off.
inline constexpr uint32_t kMsgGridSnapOff = 0xFF000002;

inline constexpr uint32_t kGridRecordTag = 0xFF004680;

// One drawing grid: guide lines over a canvas view and the snapping of pen positions to them.
// The document canvas embeds one, each reference view owns one, the settings file stores one.
struct CanvasGridSettings {
  GridCanvasView* canvas = nullptr;
  GridReferenceView* reference = nullptr;
  uint32_t visible = 0;
  float opacity = 0.75f;
  uint32_t colour = 0xFF8080FF;
  int32_t cellSize = 10;
  // (1, 1) until a canvas settles them.
  IPoint divisions{1, 1};
  // Stored with the record only.
  FPoint sizes{10.0f, 10.0f};
  uint32_t snap = 0;
  uint32_t centred = 0;
  // 1 places the lines by the divisions, 0 and 2 by the cell size.
  uint32_t mode = 0;

  void SetCanvas(GridCanvasView* view);
  // Get (set 0) or set one property through the 32-bit value (a pair for the divisions) at
  // value; a null value does nothing. Always 0, so the message goes on to other targets.
  int64_t HandleMessage(uint32_t id, uint64_t a, uint64_t value, int32_t set);
  void OnChanged();
  // Into a locked band of the view image; rect in canvas-view coordinates. 8 when a cell is
  // below 0.001 view pixels.
  gCStatus Draw(const IRect& rect, const CImNav& navigator) const;
};

// In place, to whole pixels, when snapping is on.
void SnapPointToGrid(const CanvasGridSettings& grid, FPoint* point);

// The lines of a canvas of the given size into rect of target: through the grid's canvas
// mapping when canvas is set, else by the scale of target to size times zoom, shifted by offset
// (canvas units).
void DrawGridLines(const CanvasGridSettings& grid, CImageBase* target, FPoint size,
                   const IRect& rect, float zoom, FPoint offset, const GridCanvasView* canvas);

gCStatus WriteGridSettings(const CanvasGridSettings& grid, gCStream* stream);
// The stream stands at the container's tag. kStatusReadWrite for a container or field longer
// than the rest of the stream (fields read before stay applied).
gCStatus ReadGridSettings(CanvasGridSettings* grid, gCStream* stream);
gCStatus ReadGridSettingsField(CanvasGridSettings* grid, gCStream* stream, uint32_t tag);
