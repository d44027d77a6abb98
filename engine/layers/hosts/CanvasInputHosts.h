#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"
#include "framework/shell/PenState.h"

class CCanvas;
class CLayerBase;
class CWidget;
class CanvasTool;

// A right press on a placed sticker asks the engine for the sticker's menu (0xFF0010F6) with
// this record in b: the sticker code that answers reads both indices from it.
struct StickerMenuRequest {
  int32_t layer = -1;
  int32_t sticker = -1;
};

// What the canvas's pointer callbacks ask of the code above the layers beyond the stroke
// itself. Each interface is installed by the code that owns it; the defaults answer as a
// program without that code, so presses, drags and the wheel work on their own and in tests.

// Text layers, sticker layers and the selection tool (content/ installs it). Points are in
// canvas units; a press answers 0 to go on, 2 when it was taken, or a failure.
class CanvasContentHost {
 public:
  virtual ~CanvasContentHost() = default;
  // Whether the selection outline is being animated.
  virtual bool IsSelectionOutlineAnimated() = 0;
  // The selection tool's own drag for its modes other than painting the selection.
  virtual gCStatus RunSelectionDrag(CCanvas* canvas, CanvasTool* tool, CWidget* view,
                                    CWidget*& handledBy, IPoint pressRoot) = 0;
  // The selection tool's own hover, before the tool's (point: view-widget coordinates); 2 when
  // it took the move.
  virtual gCStatus SelectionHover(CCanvas* canvas, CanvasTool* tool, IPoint point) = 0;
  // Around a selection painted with the stylus turned over: edit state 2, then back.
  virtual void BeginSelectionEdit(CanvasTool* tool) = 0;
  virtual void FinishSelectionEdit(CanvasTool* tool) = 0;

  // A view tool's press on a sticker layer while the view is the move target.
  virtual gCStatus StickerPress(CCanvas* canvas, CLayerBase* layer, CWidget* view,
                                CWidget*& handledBy, FPoint point) = 0;
  // The placed sticker under a point; -1 for none.
  virtual int32_t StickerAt(CLayerBase* layer, FPoint point) = 0;
  virtual void SelectSticker(CLayerBase* layer, int32_t index) = 0;

  virtual bool TextAreaContains(CLayerBase* layer, FPoint point) = 0;
  virtual gCStatus TextClick(CLayerBase* layer, CWidget* view, CWidget*& handledBy,
                             FPoint point) = 0;
  // Places a text layer at a point (refuses a locked one) and starts editing its text.
  virtual gCStatus PlaceText(CLayerBase* layer, FPoint point) = 0;
  virtual void StartTextEditing(CLayerBase* layer) = 0;
};

// The interface's cursor and menu managers and its command dispatcher (ui/ installs it).
class CanvasInterfaceHost {
 public:
  virtual ~CanvasInterfaceHost() = default;
  // The cursor for a drag that starts now.
  virtual void UpdateCursorForDrag(CWidget* view) = 0;
  // The selection tool's unfinished polygon or lasso outline.
  virtual bool HasOutlinePoints() = 0;
  virtual void CloseOutline() = 0;
  // The canvas context menu at a root point.
  virtual void ShowCanvasMenu(CWidget* view, IPoint root) = 0;
  virtual gCStatus RunCommand(uint32_t command, void* record) = 0;
};

// The view tools' work on layers and items (the layer commands install it): the move target,
// the move tool's layer transform and the live preview of a move, turn or scale.
inline constexpr int32_t kMoveTargetView = -2;
inline constexpr int32_t kMoveTargetLayer = -1;

// The live transform as a drag starts from it.
struct LiveTransformStart {
  float angle = 0.0f;  // turns
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  FPoint offset;  // canvas units
};

class CanvasLayerTransformHost {
 public:
  virtual ~CanvasLayerTransformHost() = default;
  // -2 the view, -1 the current layer, 0 or more an item of the current sticker layer.
  virtual int32_t GetMoveTarget() = 0;
  // The move tool's transform of the current layer from a press; 2 when it did not take it.
  virtual gCStatus BeginLayerTransformAt(CCanvas* canvas, FPoint point, uint32_t mode) = 0;
  // Whether a layer transform is under way, and the turning point it uses (canvas units).
  virtual bool IsTransformActive() = 0;
  virtual FPoint GetTransformPivot() = 0;
  virtual LiveTransformStart GetLiveTransform(int32_t target) = 0;
  // drag: view pixels since the press.
  virtual gCStatus LiveMove(CCanvas* canvas, int32_t target, FPoint start, FPoint drag) = 0;
  virtual gCStatus LiveScale(CCanvas* canvas, int32_t target, float startX, float startY,
                             FPoint drag) = 0;
  virtual gCStatus LiveRotate(CCanvas* canvas, int32_t target, float turns) = 0;
};

// Main thread only. Null puts the default back; the getters never answer null.
CanvasContentHost* DefaultCanvasContentHost();
void SetCanvasContentHost(CanvasContentHost* host);
CanvasContentHost* GetCanvasContentHost();

CanvasInterfaceHost* DefaultCanvasInterfaceHost();
void SetCanvasInterfaceHost(CanvasInterfaceHost* host);
CanvasInterfaceHost* GetCanvasInterfaceHost();

CanvasLayerTransformHost* DefaultCanvasLayerTransformHost();
void SetCanvasLayerTransformHost(CanvasLayerTransformHost* host);
CanvasLayerTransformHost* GetCanvasLayerTransformHost();
