#pragma once
#include "framework/core/gCArray.h"
#include "framework/widgets/CWidget.h"

// The on-canvas controls' modal drags put their widget on the shared modal stack for the
// pointer; a drag ends when its entry has gone from there (a pane took the stack over).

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
