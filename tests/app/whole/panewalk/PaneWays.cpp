/*
 * Pairs each listed pane with how a person reaches it, and checks that table against the pane
 * factory and the packed menu lists. A menu way carries the entry's text alone; title and row are
 * worked out on demand from the layout, after a command filter. PaneWayFaults ties the parts
 * together: it walks the factory's rows and looks up their ways, then walks the ways and looks up
 * their factory rows. The table is constant and the functions keep no state, so their order of
 * calls is free.
 */
#include "PaneWays.h"

#include <algorithm>
#include <iterator>

#include "app/CKV3ShortcutManager.h"
#include "app/PaneFactoryTable.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "framework/core/gCString.h"

namespace whole {

namespace {

using K = PaneWayKind;

// The text has to match the packed list's text exactly, since FindMenuPlace compares whole
// strings.
constexpr PaneWay Menu(PaneId pane, const char16_t* entry) { return {pane, K::kMenuEntry, entry}; }
// PaneWay is filled by position, so from and how are given their defaults here just to reach
// afterPaint, the last field.
constexpr PaneWay MenuAfterPaint(PaneId pane, const char16_t* entry) {
  return {pane, K::kMenuEntry, entry, 0, "", true};
}
constexpr PaneWay AtStart(PaneId pane) { return {pane, K::kShownAtStart}; }
constexpr PaneWay From(PaneId pane, PaneId from, const char* how) {
  return {pane, K::kFromPane, u"", from, how};
}

// The panes a person opens from inside another pane, or that a command of a pane asks for (a
// prompt, a name, a colour), name that pane; 0 stands for the painting and the files a person
// opens or drops.
constexpr PaneWay kPaneWays[] = {
    From(1000, 0, "File New with unsaved changes in the painting"),
    Menu(2000, u"File New"),
    From(101000, 0, "the layer pod's menu: Set Layer Name"),
    Menu(102000, u"Show Canvas Crop/Expand Panel"),
    From(104000, 122300, "a custom colour asked for by the colour picker"),
    From(106000, 0, "work on the painting that takes long"),
    From(106500, 0, "work on the painting that reports its progress"),
    AtStart(109100),
    AtStart(109200),
    Menu(112160, u"Toggle Presets Panel"),
    From(112181, 122300, "a precise colour asked for by the colour picker"),
    Menu(113001, u"Toggle Layer Panel"),
    Menu(118601, u"Toggle Trace Panel"),
    Menu(119001, u"Toggle Swatch Panel"),
    Menu(122000, u"Toggle Spray Variant Pane"),
    Menu(122120, u"Show Blur Panel"),
    Menu(122121, u"Show Colour Adjustment Panel"),
    MenuAfterPaint(122122, u"Show Add Noise Panel"),
    From(122200, 122300, "a colour asked for by a control showing one"),
    AtStart(122300),
    Menu(124000, u"Toggle Stencil Panel"),
    Menu(124100, u"Toggle Sticker Panel"),
    Menu(124200, u"Toggle Refs Panel"),
    Menu(124300, u"Toggle Custom Picker Pane"),
    From(124400, 150850, "the canvas controls' canvas presets"),
    From(124500, 150850, "the canvas controls' paper grain"),
    Menu(124700, u"Set Keyboard Shortcuts"),
    From(124800, 0, "a question a command asks before it acts"),
    From(124820, 124700, "a shortcut's row in the shortcuts pane"),
    From(124850, 150200, "the tool settings' shadow"),
    Menu(124900, u"Show Preferences Pane"),
    Menu(127500, u"Show About Box"),
    Menu(128000, u"Show Canvas Mover"),
    Menu(128100, u"Kolvane News"),
    From(128200, 0, "the settings pod's menu: Create New Preset"),
    From(128300, 128200, "the new preset's icon"),
    From(128500, 0, "an image dropped on the painting"),
    From(128600, 124100, "the sticker panel's new sticker"),
    From(128800, 0, "File Import PS Brush and its file"),
    From(129000, 0, "Install Package File and its file"),
    Menu(129100, u"Create Package File"),
    Menu(129300, u"Show Installed Packages"),

    From(129500, 0, "a text of several lines asked for by a command"),
    Menu(129700, u"Toggle Record Controls"),
    From(129750, 0, "File Scripts: Record Script"),
    From(129800, 0, "File Scripts: Load Script and its file"),
    From(129850, 129800, "the script player's play"),
    From(129900, 129750, "the script recorder's stop"),
    Menu(140250, u"Show Global Precise Colour Picker"),
    From(140300, 129800, "a script that asks for input while it plays"),
    Menu(150200, u"Toggle Settings Panel"),
    Menu(150250, u"Show Gradient Editor"),
    Menu(150550, u"Toggle Toolbox"),
    Menu(150800, u"Painting Size"),
    Menu(150850, u"Toggle Canvas Pane"),
    From(150900, 112160, "a preset's category"),
    From(150950, 150200, "the fill tool's pattern"),
    From(151000, 0, "a gradient file opened"),
    From(151010, 150250, "the gradient editor's collection"),
    Menu(151100, u"Stylus Property Panel"),
    Menu(151150, u"Stylus Control Center"),
    From(151200, 0, "the layer pod's menu: Edit Paper Settings"),
    From(151250, 0, "the canvas menu's symmetry entries"),
    From(151350, 119001, "the swatch panel's sample collection"),
    From(151400, 109100, "the menu bar's grid button"),
    From(151600, 150200, "the text tool's font"),
    From(151800, 0, "the licence at a first start"),
};

}  // namespace

std::span<const PaneWay> PaneWays() { return kPaneWays; }

// Scans from the front, so of two rows for one pane the first would win. The pointer leads into
// the constant table and stays valid for the whole run; null means the pane has no row.
const PaneWay* FindPaneWay(PaneId pane) {
  for (const PaneWay& way : kPaneWays)
    if (way.pane == pane) return &way;
  return nullptr;
}

// Title 3 reads list 100003. The list's order is kept, so a position in the result is the row
// among shown entries: a list of A, -, B gives B row 1, not 2, when both commands pass the filter.
std::vector<std::u16string> ShownMenuEntries(const Layout& layout, int title) {
  std::vector<std::u16string> shown;
  for (const std::u16string& text :
       layout.ListTexts(kFirstMenuBarList + static_cast<uint32_t>(title))) {
    if (text == u"-") continue;
    const gCString name(text.c_str());
    if (IsCommandListable(FindCommandByName(name))) shown.push_back(text);
  }
  return shown;
}

// Stops at the first menu, left to right, that shows the entry, so one standing in two menus is
// placed in the earlier. An entry the filter drops counts as not found and gives the default
// place, title -1.
MenuPlace FindMenuPlace(const Layout& layout, const std::u16string& entry) {
  const size_t titles = layout.ListTexts(kMenuBarTitleList).size();
  for (size_t t = 0; t < titles; ++t) {
    const std::vector<std::u16string> shown = ShownMenuEntries(layout, static_cast<int>(t));
    const auto it = std::find(shown.begin(), shown.end(), entry);
    if (it != shown.end()) return {static_cast<int>(t), static_cast<int>(it - shown.begin())};
  }
  return {};
}

// Gathers faults instead of stopping at the first, so one run names them all; an empty result
// means that none was found in either direction.
std::vector<std::string> PaneWayFaults(const Layout& layout) {
  std::vector<std::string> faults;
  for (int32_t i = 0; i < kPaneFactoryRowCount; ++i) {
    const PaneFactoryRow* row = PaneFactoryRowAt(i);
    const std::string name = std::to_string(row->id) + " (" + row->className + ")";
    const PaneWay* way = FindPaneWay(row->id);
    if (way == nullptr) {
      faults.push_back(name + ": no way a person opens it");
      // The checks below read through way, which is null here.
      continue;
    }
    if (way->kind == K::kMenuEntry && FindMenuPlace(layout, way->entry).title < 0)
      faults.push_back(name + ": no menu of the menu bar shows its entry");
    // A source of 0 is skipped because it has no row to find. One step is looked up: 129900 needs
    // a row for 129750, whose own source is left to that pane's turn.
    if (way->kind == K::kFromPane && way->from != 0 && FindPaneWay(way->from) == nullptr)
      faults.push_back(name + ": opened from pane " + std::to_string(way->from) +
                       ", which has no way");
  }
  // The other direction: a row for a pane the factory lacks is not met by the loop above.
  for (const PaneWay& way : kPaneWays)
    if (FindPaneFactoryRow(way.pane) == nullptr)
      faults.push_back(std::to_string(way.pane) + ": a way to a pane the factory does not make");
  return faults;
}

}  // namespace whole
