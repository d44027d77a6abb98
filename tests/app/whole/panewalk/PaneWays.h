#pragma once
// How a person opens each pane the factory makes: an entry of a menu bar menu (found in the
// packed menu lists by its text, so a menu that loses the entry loses the way), a pod panel the
// first run shows docked, or a control of another pane. A pane of the factory without a way, or
// with one that names an entry no menu lists, is a pane no person can open.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "WholeLayout.h"
#include "engine/backbone/uihost/UiHost.h"

namespace whole {

enum class PaneWayKind : uint8_t {
  kMenuEntry,     // an entry of a menu bar menu
  kShownAtStart,  // a pod panel, docked in the main window from the first run
  kFromPane,      // a control of another pane (0: the painting or a file the person opens)
};

struct PaneWay {
  PaneId pane = 0;
  PaneWayKind kind = PaneWayKind::kMenuEntry;
  const char16_t* entry = u"";  // kMenuEntry: the entry's text as the menu shows it
  PaneId from = 0;              // kFromPane: where the person opens it
  const char* how = "";         // kFromPane: what the person does there
  // The pane has work only on paint: a person paints before opening it (the noise dialog
  // refuses an empty layer).
  bool afterPaint = false;
};

// Every way, in the factory's id order.
std::span<const PaneWay> PaneWays();
const PaneWay* FindPaneWay(PaneId pane);

// The menu bar's titles and their lists, as the packed resources hold them.
inline constexpr uint32_t kMenuBarTitleList = 100013;
inline constexpr uint32_t kFirstMenuBarList = 100000;

// The entries a menu bar menu shows of its list, in order: separators and the entries whose
// command the program's filter keeps from every menu left out.
std::vector<std::u16string> ShownMenuEntries(const Layout& layout, int title);

// Where an entry stands in the menu bar: the title's index and the entry's row among the
// entries shown; title -1 when no menu of the bar lists it.
struct MenuPlace {
  int title = -1;
  int row = -1;
};
MenuPlace FindMenuPlace(const Layout& layout, const std::u16string& entry);

// What stops a person from opening the factory's panes: one line per pane without a way, per
// way whose menu entry no menu lists or whose source has no way itself, and per way of a pane
// the factory does not make.
std::vector<std::string> PaneWayFaults(const Layout& layout);

}  // namespace whole
