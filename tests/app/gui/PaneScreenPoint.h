#pragma once
// The screen point of a widget's middle inside a pane (or of its frame, the title bar's): up the
// pane's tree, through its transform widget's turn and scale, onto the window the pane stands in
// (a palette window of its own, or the main window's backdrop).
#include <cmath>

#include "framework/shell/CPaletteWindow.h"
#include "framework/shell/CWinWindow.h"
#include "framework/widgets/xform/CXFormWidget.h"
#include "ui/panes/CKV3Pane.h"

namespace appgui {

inline IPoint PaneScreenPoint(CKV3Pane& pane, CWidget* widget) {
  if (widget == nullptr || pane.GetTransformWidget() == nullptr) return {-1, -1};
  IPoint p{widget->GetWidth() / 2, widget->GetHeight() / 2};
  for (CWidget* w = widget; w != nullptr; w = w->GetParent()) {
    w->LocalToParent(p);
    if (w == pane.GetRootWidget() || w == pane.GetFrameWidget()) break;
  }
  CXFormWidget* transform = pane.GetTransformWidget();
  const FPoint q = transform->LocalToContainer({static_cast<float>(p.x), static_cast<float>(p.y)});
  IPoint at{static_cast<int32_t>(std::lround(q.x)), static_cast<int32_t>(std::lround(q.y))};
  transform->LocalToParent(at);
  IPoint origin{};
  if (CPaletteWindow* own = pane.GetPaletteWindow())
    own->ClientToScreen(origin);
  else if (auto* main = dynamic_cast<CWinWindow*>(GetMainWindow()))
    main->ClientToScreen(origin);
  return {origin.x + at.x, origin.y + at.y};
}

}  // namespace appgui
