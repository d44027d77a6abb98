#pragma once
#include <cstdint>

#include "engine/backbone/uihost/UiHost.h"

// How the pane factory makes a pane of an id: the options it sets on the pane before its
// Create. The class itself comes from the maker its library registered (RegisterPaneMaker).
struct PaneFactoryRow {
  PaneId id;
  const char* className;
  uint8_t modal;
  uint8_t deleteWhenClosed;
  uint8_t noFrame;
  uint8_t fixed;
  uint32_t titleTextId;  // 0xFFFFFFFF: the pane's own
  uint32_t stateTag;     // the panel state's tag, 0 for none
};

inline constexpr int32_t kPaneFactoryRowCount = 67;

// Null for an id the factory does not make.
const PaneFactoryRow* FindPaneFactoryRow(PaneId id);
// Row `index` of the table in id order; null past its end.
const PaneFactoryRow* PaneFactoryRowAt(int32_t index);
// Panes that capture the application backdrop's own image and therefore live inside it on
// every backend.
bool IsBackdropEmbeddedPane(PaneId id);
