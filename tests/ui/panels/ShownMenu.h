#pragma once
// The menu the menu manager last built, as a person reads it: each plain entry's label, with
// whether it is greyed and whether it is checked.
#include <ostream>
#include <string>
#include <vector>

#include "platform/PopupMenu.h"
#include "ui/data/CKV3MenuManager.h"

namespace menutest {

struct ShownEntry {
  std::string label;
  bool greyed, checked;
  bool operator==(const ShownEntry&) const = default;
  friend void PrintTo(const ShownEntry& e, std::ostream* os) {
    *os << "{" << e.label << ", " << e.greyed << ", " << e.checked << "}";
  }
};

inline std::vector<ShownEntry> ShownEntries(const CKV3MenuManager& menus) {
  std::vector<ShownEntry> out;
  if (const plat::PopupMenu* menu = menus.CurrentMenu())
    for (const plat::PopupMenuItem& item : menu->items)
      if (item.kind == plat::PopupMenuItem::Kind::Plain)
        out.push_back({item.label, !item.enabled, item.checked});
  return out;
}

}  // namespace menutest
