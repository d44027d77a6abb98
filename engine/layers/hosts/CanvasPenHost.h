#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"
#include "framework/shell/PenState.h"

class CCanvas;
class CLayerBase;
class CanvasTool;
struct StrokeTarget;

// What the canvas's pen handler asks of the services above the layers: the symmetry routers,
// which hand mirrored samples to clones of the tool, the cursor manager's outline of a straight
// line, the text caret and selection outline animations, and script playback, which may be
// waiting for the user's pen. The symmetry code, the cursor manager, the text and selection
// code and the script manager install it; until then the default answers as a program without
// symmetry, text layers, selections and playback: pen up goes to the tool alone and nothing is
// shown or animated.
class CanvasPenHost {
 public:
  virtual ~CanvasPenHost() = default;
  virtual bool SymmetryOn() = 0;
  virtual void RoutePenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen) = 0;
  virtual void RoutePenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen) = 0;
  // Pen up for the clones, then for the tool itself.
  virtual gCStatus RoutePenUp(CanvasTool* tool, CCanvas* canvas, StrokeTarget* target,
                              PenState* pen) = 0;
  virtual void RouteHover(CCanvas* canvas, PenState* pen) = 0;
  // Makes the clones again for the tool now in use; 1 while the eraser stands in.
  virtual void RebuildClones(uint32_t flag) = 0;

  // The straight line being drawn, as an outline over the view (canvas units); `final` is 1
  // once the line is released.
  virtual void ShowStraightLine(const FPoint& start, const FPoint& end, uint32_t final) = 0;

  // The view's heartbeat: the caret of the current text layer (non-zero ends the beat with it)
  // and the moving outline of the selection.
  virtual gCStatus AnimateTextCaret(CLayerBase* layer) = 0;
  virtual void UpdateSelectionOutline() = 0;

  // Playback's state: 3 playing, 7 and 8 waiting for the pen; 0 without playback.
  virtual uint32_t GetScriptState() = 0;
  // A press for a waiting script, in canvas units.
  virtual void TakePenPress(const FPoint& point, const PenState& pen, uint32_t inverted) = 0;
  // A sample of phase 0 press, 1 move or 2 release.
  virtual void TakePenSample(const PenState& pen, uint32_t inverted, uint32_t phase) = 0;
};

CanvasPenHost* DefaultCanvasPenHost();
// Null puts the default back.
void SetCanvasPenHost(CanvasPenHost* host);
CanvasPenHost* GetCanvasPenHost();
