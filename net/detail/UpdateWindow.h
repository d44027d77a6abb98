#pragma once
#include "framework/shell/CBackdropSurface.h"
#include "framework/shell/CWindowBase.h"
#include "framework/widgets/CWidget.h"

// The main window repaints during and after a transfer; nothing to do without one.
inline void UpdateMainWindowRoot() {
  CWindowBase* window = GetMainWindow();
  if (window == nullptr) return;
  if (auto* root = dynamic_cast<CWidget*>(window->GetRootWidget())) root->Update();
}
