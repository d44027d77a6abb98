#pragma once
#include <cstdint>

// What the UI manager reads of the open menus: the value a menu entry carries while its menu is
// open (the layer menu's entry 0xB2DFA1E8 holds the layer it was opened for). The menu manager
// answers it; the UI manager forgets it when the menu manager leaves.
class MenuEntries {
 public:
  virtual ~MenuEntries() = default;
  // False while no open menu has the entry.
  virtual bool FindMenuEntry(uint32_t entryId, int32_t* value) const = 0;
};
