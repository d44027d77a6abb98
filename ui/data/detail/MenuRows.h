#pragma once
#include <cstdint>

// The menu manager's layer menus and the record its layer-mode commands carry.
namespace menu_rows {

inline constexpr uint32_t kMsgCurrentLayer = 0xFF001004u;
inline constexpr uint32_t kFirstModeMenu = 100014u;
inline constexpr uint32_t kBumpModeMenu = 100016u;
inline constexpr uint32_t kLastModeMenu = 100018u;

inline bool IsLayerModeMenu(uint32_t menuId) {
  return menuId >= kFirstModeMenu && menuId <= kLastModeMenu;
}

// The parameter of "CID_SetSpecificLayerBlend" and "CID_SetSpecificLayerBumpBlend": the layer
// and the chosen mode's string id.
struct LayerModeCommand {
  int32_t layer = -1;
  uint32_t mode = 0;
};

}  // namespace menu_rows
