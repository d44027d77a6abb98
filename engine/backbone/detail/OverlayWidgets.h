#pragma once
#include "engine/layers/canvas/CCanvas.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/widgets/CWidget.h"

// What the on-canvas controls (the symmetry guides, the transform overlay) share: each draws on a
// widget of its own that lies over the canvas view, and runs its drags with that widget on the
// shared modal stack for the pointer.

// A canvas point in the frame of a widget lying over the view.
inline FPoint CanvasToOverWidget(const CCanvas* canvas, const CWidget* widget, FPoint point) {
  if (canvas == nullptr) return point;
  canvas->CanvasToView(&point);
  const CWidget* view = canvas->GetViewWidget();
  if (view != nullptr && widget != nullptr && view != widget) {
    IPoint origin{0, 0};
    view->LocalToWindow(origin);
    widget->WindowToLocal(origin);
    point.x += static_cast<float>(origin.x);
    point.y += static_cast<float>(origin.y);
  }
  return point;
}

// A drag ends when its entry has gone from the stack (a pane took the stack over).

inline bool OnModalStack(const CWidget* widget) {
  const gCArray<gCCmdTarget*>& stack = ModalWidgets();
  for (int32_t i = 0; i < stack.Count(); ++i)
    if (stack[i] == widget) return true;
  return false;
}

// The drag's own entry, wherever it has come to lie.
inline void RemoveFromModalStack(const CWidget* widget) {
  gCArray<gCCmdTarget*>& stack = ModalWidgets();
  for (int32_t i = stack.Count() - 1; i >= 0; --i) {
    if (stack[i] == widget) {
      stack.RemoveAt(i);
      return;
    }
  }
}
