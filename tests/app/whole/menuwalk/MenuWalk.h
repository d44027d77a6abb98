#pragma once
// What the menu walk needs beyond the shared session: the entries each menu of the bar shows,
// read from the packed lists as the menu manager reads them; the rows of a drawn menu, greyed
// ones included; where the bar's titles stand; and the X facts that tell a menu from a dialog.
#include <cstdint>
#include <string>
#include <vector>

#include "app/whole/WholeLayout.h"
#include "app/whole/WholeSession.h"

namespace whole {

// An entry as the menu shows it: its label after the label rules, its value, and for a
// sub-menu the name of the list it opens.
struct MenuItem {
  std::u16string label;
  uint32_t value = 0;
  std::u16string subList;
  bool IsSubMenu() const { return !subList.empty(); }
};

// The entries of a list that its menu shows, in order: no separators, no command the program
// leaves out of its menus. By id, or by name for a sub-menu.
std::vector<MenuItem> ShownItems(const Layout& layout, uint32_t list,
                                 const std::u16string& name = {});

// Why a label is no label a person should read ("a missing string", "joined words", ...);
// empty for a proper one.
std::string LabelFault(const std::u16string& label);

// A row of a drawn menu and whether its text is greyed.
struct MenuLine {
  Box box;
  bool greyed = false;
};
std::vector<MenuLine> MenuLines(const Shot& menu);

// The centres of the bar's first `count` titles in main-window coordinates, found on the bar's
// pixels from the first title's place on: the titles are as wide as their texts.
std::vector<Point> MenuBarTitles(const Shot& main, Point firstTitle, size_t count);

// A connection of the walk's own for what the session does not ask the server.
class WindowFacts {
 public:
  WindowFacts();
  ~WindowFacts();
  WindowFacts(const WindowFacts&) = delete;
  WindowFacts& operator=(const WindowFacts&) = delete;
  bool Open() const { return display_ != nullptr; }
  // A pop-up menu (or tool tip) is placed by its owner alone; a dialog or pane is not. False
  // for a window already gone, which `Exists` tells.
  bool IsPopup(const Window& window);
  bool Exists(const Window& window);
  // What a window manager's close button sends.
  void AskToClose(const Window& window);
  // Whether `window` stands beneath `other` in the server's stacking order: where they meet,
  // a person sees and clicks `other`.
  bool IsBeneath(const Window& window, const Window& other);
  // What a window manager does for the window a person picks from its list.
  void Raise(const Window& window);

 private:
  void* display_ = nullptr;
};

}  // namespace whole
