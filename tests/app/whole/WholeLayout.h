#pragma once
// Where a person finds the controls: each control's rectangle read from the same packed widget
// resources the program loads, placed where the program places their trees. A control moved in
// its resource moves the click with it.
#include <cstdint>
#include <string>
#include <vector>

#include "WholeSession.h"

namespace whole {

class Layout {
 public:
  Layout();
  ~Layout();
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // The packed files beside the program.
  bool Load(const std::string& programFolder, std::string* error);

  // A child's rectangle in its tree's own coordinates; false when either is missing.
  bool ChildBox(uint32_t tree, uint32_t child, Box* out) const;
  bool TreeSize(uint32_t tree, int* width, int* height) const;
  // The rectangles of a tree's shown widgets below its root, in the tree's own coordinates, at
  // least `minSide` on each side: where a person finds something to press.
  std::vector<Box> ControlBoxes(uint32_t tree, int minSide) const;
  // The texts of a text list in order, separators ("-") included.
  std::vector<std::u16string> ListTexts(uint32_t list) const;
  // A text list's entries with their values, by id or, when `name` is not empty, by name (as a
  // sub-menu names its list); empty when there is no such list.
  struct ListEntry {
    std::u16string text;
    uint32_t value = 0;
  };
  std::vector<ListEntry> ListEntries(uint32_t list, const std::u16string& name = {}) const;

  // Where the corner pop-ups stand in a main window of this size, as the pod manager places
  // them: 10 pixels in from their corner, with the pane's shadow beyond the tree.
  Point ToolPickerOrigin(const Window& main) const;
  Point ColourPickerOrigin(const Window& main) const;
  // The centre of a control in main-window coordinates.
  Point ToolPickerCell(const Window& main, uint32_t cell) const;
  // The first title of the menu bar (the File menu), after the bar's handle.
  Point FirstMenuTitle() const;
  // Where the menu bar's tree stands in the main window.
  Point MenuBarOrigin() const;

 private:
  struct Files;
  Files* files_ = nullptr;
};

// The rows of a menu the toolkit drew: each entry's text line, top to bottom, in the menu
// window's coordinates. Separators carry no text and make no row.
std::vector<Box> MenuRows(const Shot& menu);

// A menu entry's row by its text, counted among the list's entries that are not separators.
int MenuEntryIndex(const std::vector<std::u16string>& texts, const std::u16string& entry);

}  // namespace whole
