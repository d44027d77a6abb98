#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/shell/PenState.h"

class CCanvas;
class CImage;
class CKV2Reference;
class CLayerBase;
class CWidget;

// What the tools ask of the stencils, rulers, stickers and reference panes, which sit above
// them: moving pen samples onto rulers and stencil edges, erasing placed stickers, and the
// reference panes the clone brush copies from. content/ installs its hooks when it is made;
// until then the default answers as a painting without rulers, stencils, stickers or reference
// panes: no sample moves, a stencil walk is the sample's own point, nothing is erased, and no
// pointer names a pane.
class ToolContentHooks {
 public:
  virtual ~ToolContentHooks() = default;

  // Non-zero while pen samples on the canvas snap to its rulers and stencil edges. Without
  // stencils nothing snaps.
  virtual uint32_t StencilSnappingOn(CCanvas*) { return 0; }

  // Moves the sample onto the nearest ruler or stencil edge of the canvas, as the copy of
  // `cloneIndex` sees them.
  virtual void SnapToRuler(CCanvas* canvas, PenState* sample, uint32_t cloneIndex) = 0;
  // Replaces `points` by the walk along the stencil edge from the newest sample to `sample`,
  // ending at the point the sample goes on from; 0 or a status.
  virtual gCStatus SnapToStencilEdge(CCanvas* canvas, const PenState& sample, uint32_t cloneIndex,
                                     gCArray<FPoint>* points) = 0;
  // Removes the placed stickers of a sticker layer under a pen at `position` with radius `r`
  // and pressure `pm` (0 to 1); `rect` gains what was redrawn. 0, or the refusal's answer.
  virtual gCStatus EraseStickersAt(CLayerBase* layer, const FPoint& position, float r, float pm,
                                   IRect* rect) = 0;
  // Bounds of the canvas's selection mask; no area when nothing is selected (the fills then
  // cover the whole canvas), which is the answer until the selection is installed.
  virtual IRect SelectionMaskBounds(CCanvas*) { return IRect{}; }

  // ---- Reference panes ----
  // The tools only hold a pane and hand it back here; any pointer may be asked about, and one
  // that names no pane answers as none.
  // 0 an image reference, 1 a scrap reference, 2 a sub-canvas reference; -1 for no pane.
  virtual int32_t ReferenceKind(const void*) { return -1; }
  // The image of an image reference; null for any other.
  virtual CImage* ReferenceImage(CKV2Reference*) { return nullptr; }
  // The scrap canvas of a scrap reference, or the canvas a sub-canvas reference follows.
  virtual CCanvas* ReferenceCanvas(CKV2Reference*) { return nullptr; }
  // The pane that owns a scrap canvas; null for any other canvas.
  virtual CKV2Reference* ScrapCanvasPane(CCanvas*) { return nullptr; }
  // A point in the reference image's pixels as a position in the pane's widget; false when
  // the pane shows no image.
  virtual bool MapPointToImage(CKV2Reference*, const FPoint&, FPoint*) { return false; }
  // The widget the mapped positions are in.
  virtual CWidget* ReferenceWidget(CKV2Reference*) { return nullptr; }
};

ToolContentHooks* DefaultToolContentHooks();
// Main thread only. Null puts the default back.
void SetToolContentHooks(ToolContentHooks* hooks);
// Never null.
ToolContentHooks* GetToolContentHooks();
