/*
 * Works out where controls stand in the main window by loading widget trees from the program's
 * packed resources and adding up positions. Load opens the resource and string files and has to
 * succeed before the queries; both files then stay open until the Layout goes. Each tree query
 * builds a fresh tree, measures it and drops it, so no widget outlives a call. The picker and menu
 * bar methods turn tree coordinates into main-window points with the margins below. MenuRows and
 * MenuEntryIndex need no resources: one finds text rows in a shot, the other the row number of an
 * entry.
 */
#include "WholeLayout.h"

#include <memory>

#include "framework/core/ImageCodecs.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCString.h"
#include "framework/image/codecs/ImageCodecRegistry.h"
#include "framework/shell/AppResourceHosts.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCStringTable.h"
#include "framework/widgets/CCoWidget.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/CWidget.h"

namespace whole {

namespace {

// The corner pop-ups' distance from the pod container's edges, and what the pane's shadow adds
// beyond its tree on the right and below (its offset and its blur).
constexpr int kCornerMargin = 10;
constexpr int kPaneShadow = 5;
// The menu bar stands at the container's top-left margin.
constexpr int kMenuBarMargin = 10;
// Ids in the packed resources. The title is loaded as a tree of its own, while the handle is
// looked up as a child inside the menu bar's tree.
constexpr uint32_t kToolPicker = 109200;
constexpr uint32_t kColourPicker = 122300;
constexpr uint32_t kMenuBar = 109100;
constexpr uint32_t kMenuBarHandle = 109147;
constexpr uint32_t kMenuTitle = 109105;

// Text darker than this marks a menu row; the menu's face and its separators are lighter.
constexpr int kInk = 110;

// False covers both a path that does not convert from UTF-8 and a file that does not open, so
// callers report one message for either.
bool OpenFile(gCFile& file, const std::string& path) {
  gCString name;
  if (name.AssignUtf8(path.c_str()) != 0) return false;
  const gCFRef ref(name);
  return file.OpenExisting(&ref, FileAccessMode::kRead) == 0;
}

}  // namespace

// Kept for the whole life of the Layout: each Tree call reads the open resource file, its index,
// the strings and the pools again.
struct Layout::Files {
  gCFile resources;
  gCFile stringFile;
  ResourceIndex index;
  gCStringTable strings;
  CResourcePool pools[kResourcePoolCount];
  // A tree as the program loads one: its root a plain, colour or image widget, its texts from
  // the packed strings. The application set is the test's only while the tree loads.
  std::unique_ptr<CWidget> Tree(uint32_t id) {
    // This set lives on the stack, so the global pointer to it has to be cleared before the
    // function returns, or later resource lookups would follow a dead address.
    AppResourceSet set;
    set.systemFile = &resources;
    set.systemIndex = &index;
    set.strings = &strings;
    set.pools = pools;
    SetAppResources(&set);
    // The factories are tried in turn and the first that returns a widget wins; an id that none of
    // them builds leaves a null tree, which callers test for.
    CWidget* widget = CWidget::Create(id, &resources, &index);
    if (widget == nullptr) widget = CCoWidget::Create(id, &resources, &index);
    if (widget == nullptr) widget = CImWidget::Create(id, &resources, &index);
    SetAppResources(nullptr);
    return std::unique_ptr<CWidget>(widget);
  }
};

Layout::Layout() : files_(new Files()) {}

// The Layout owns Files through a plain pointer, which is why the class forbids copying: two
// copies would delete it twice.
Layout::~Layout() {
  if (files_ != nullptr) {
    (void)files_->resources.Close();  // read only
    (void)files_->stringFile.Close();
  }
  delete files_;
}

// Stops at the first failure with a message in `error`; on success `error` is left untouched.
bool Layout::Load(const std::string& programFolder, std::string* error) {
  // The trees' images come through the resource hosts and the codecs, as in the program.
  InstallAppResourceHosts();
  InstallImageCodecs();
  if (EnumerateImageCodecs() != 0) {
    *error = "no image codecs";
    return false;
  }
  const std::string folder = programFolder + "/Resources";
  // The order in the condition matters: the index is read from the file that the first half has
  // just opened.
  if (!OpenFile(files_->resources, folder + "/system.brf") ||
      LoadResourceIndex(&files_->index, &files_->resources) != 0) {
    *error = "the packed resources beside the program cannot be read";
    return false;
  }
  if (!OpenFile(files_->stringFile, folder + "/system.bsf") ||
      files_->strings.Load(&files_->stringFile, 1) != 0) {
    *error = "the packed strings beside the program cannot be read";
    return false;
  }
  return true;
}

// Sums the positions of the child and of its parents up to the root, whose own position is left
// out. A child at (10, 5) in a panel at (3, 20) under the root gets left 13 and top 25. `out` is
// written only on success.
bool Layout::ChildBox(uint32_t tree, uint32_t child, Box* out) const {
  std::unique_ptr<CWidget> root = files_->Tree(tree);
  if (!root) return false;
  CWidget* widget = root->FindChildById(child);
  if (widget == nullptr) return false;
  Point at{0, 0};
  for (CWidget* w = widget; w != nullptr && w != root.get(); w = w->GetParent()) {
    at.x += w->GetPosition().x;
    at.y += w->GetPosition().y;
  }
  *out = {at.x, at.y, at.x + widget->GetWidth(), at.y + widget->GetHeight()};
  return true;
}

// Width and height are chosen separately, each falling back to the layout's value when the widget
// reports zero or less. A tree that loads but still has an empty side gives false.
bool Layout::TreeSize(uint32_t tree, int* width, int* height) const {
  std::unique_ptr<CWidget> root = files_->Tree(tree);
  if (!root) return false;
  // A root takes its size from its layout once it has a parent; alone it holds it there.
  *width = root->GetWidth() > 0 ? root->GetWidth() : static_cast<int>(root->GetLayout()->width);
  *height = root->GetHeight() > 0 ? root->GetHeight() : static_cast<int>(root->GetLayout()->height);
  return *width > 0 && *height > 0;
}

// Walks the tree with an explicit stack, so the boxes come out in no reading order; a caller that
// needs one has to sort them.
std::vector<Box> Layout::ControlBoxes(uint32_t tree, int minSide) const {
  std::vector<Box> out;
  std::unique_ptr<CWidget> root = files_->Tree(tree);
  if (!root) return out;
  struct Placed {
    CWidget* widget;
    Point at;
  };
  // The root starts the walk at (0, 0) but gets no box itself, as boxes are added for children
  // alone.
  std::vector<Placed> open{{root.get(), {0, 0}}};
  while (!open.empty()) {
    const Placed placed = open.back();
    open.pop_back();
    for (int32_t i = 0; i < placed.widget->GetChildCount(); ++i) {
      CWidget* child = placed.widget->GetChild(i);
      // A hidden widget hides everything below it, so its children are not visited either.
      if (child == nullptr || !child->IsVisible()) continue;
      const Point at{placed.at.x + child->GetPosition().x, placed.at.y + child->GetPosition().y};
      if (child->GetWidth() >= minSide && child->GetHeight() >= minSide)
        out.push_back({at.x, at.y, at.x + child->GetWidth(), at.y + child->GetHeight()});
      // Pushed even when the widget is too small to be listed, since a child is measured on its
      // own and may still be large enough.
      open.push_back({child, at});
    }
  }
  return out;
}

std::vector<std::u16string> Layout::ListTexts(uint32_t list) const {
  std::vector<std::u16string> out;
  std::unique_ptr<CTextList> texts(
      CTextList::CreateFromResource(list, &files_->resources, &files_->index, &files_->strings));
  if (!texts) return out;
  for (int32_t i = 0; i < texts->Count(); ++i) {
    gCString text;
    texts->GetEntryText(&text, i);
    // The length is passed along, so the copy does not depend on a terminating zero. An unknown
    // list gives an empty vector, the same as a list without entries.
    out.emplace_back(text.Text(), static_cast<size_t>(text.GetLength()));
  }
  return out;
}

std::vector<Layout::ListEntry> Layout::ListEntries(uint32_t list,
                                                   const std::u16string& name) const {
  std::vector<ListEntry> out;
  // A name takes the place of the id: when one is given, `list` is not looked at.
  std::unique_ptr<CTextList> texts(
      name.empty() ? CTextList::CreateFromResource(list, &files_->resources, &files_->index,
                                                   &files_->strings)
                   : CTextList::CreateFromResourceByName(gCString(name.c_str()), &files_->resources,
                                                         &files_->index, &files_->strings));
  if (!texts) return out;
  for (int32_t i = 0; i < texts->Count(); ++i) {
    gCString text;
    texts->GetEntryText(&text, i);
    out.push_back(
        {std::u16string(text.Text(), static_cast<size_t>(text.GetLength())), texts->GetValue(i)});
  }
  return out;
}

// The picker hangs from the bottom-left corner, so its top depends on its height: in a window 1000
// high a tree of 300 starts at 1000 - 10 - 5 - 300 = 685. A tree that cannot be measured gives
// {-1, -1}.
Point Layout::ToolPickerOrigin(const Window& main) const {
  int w = 0, h = 0;
  if (!TreeSize(kToolPicker, &w, &h)) return {-1, -1};
  return {kCornerMargin, main.height - kCornerMargin - kPaneShadow - h};
}

// Bottom-right corner, so both sides count: in a window 1600 wide a tree of 250 starts at 1600 -
// 10 - 5 - 250 = 1335.
Point Layout::ColourPickerOrigin(const Window& main) const {
  int w = 0, h = 0;
  if (!TreeSize(kColourPicker, &w, &h)) return {-1, -1};
  return {main.width - kCornerMargin - kPaneShadow - w,
          main.height - kCornerMargin - kPaneShadow - h};
}

// The child's box is in tree coordinates, so the picker's origin is added to its centre. A
// negative x tells the caller that the cell was not found.
Point Layout::ToolPickerCell(const Window& main, uint32_t cell) const {
  Box box;
  if (!ChildBox(kToolPicker, cell, &box)) return {-1, -1};
  const Point origin = ToolPickerOrigin(main);
  return {origin.x + (box.left + box.right) / 2, origin.y + (box.top + box.bottom) / 2};
}

// The title's size goes straight into `title.right` and `title.bottom`. With a handle ending at 20
// and a title 40 wide, x is 10 + 20 + 20 = 50, the middle of the title.
Point Layout::FirstMenuTitle() const {
  Box handle, title;
  if (!ChildBox(kMenuBar, kMenuBarHandle, &handle) ||
      !TreeSize(kMenuTitle, &title.right, &title.bottom))
    return {-1, -1};
  return {kMenuBarMargin + handle.right + title.right / 2, kMenuBarMargin + title.bottom / 2};
}

Point Layout::MenuBarOrigin() const { return {kMenuBarMargin, kMenuBarMargin}; }

std::vector<Box> MenuRows(const Shot& menu) {
  std::vector<Box> rows;
  int start = -1, lastInk = -1;
  for (int y = 0; y <= menu.height; ++y) {
    bool ink = false;
    // Eight pixels on either side are passed over, so a dark frame there is not taken for text.
    // The scan of a line ends at its first dark pixel.
    for (int x = 8; y < menu.height && x < menu.width - 8 && !ink; ++x) {
      const uint32_t p = menu.At(x, y);
      // Brightness weighs red, green and blue 3, 6 and 1 out of 10, so white gives 255 and pure
      // green 153, above kInk.
      const int lum =
          static_cast<int>(((p >> 16) & 0xFF) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10;
      ink = lum < kInk;
    }
    if (ink) {
      if (start < 0) start = y;
      lastInk = y;
    } else if (start >= 0 && y - lastInk > 2) {
      // Up to two blank lines inside a run are bridged, as between a letter and its dot. A run
      // shorter than five lines is dropped, which keeps thin dark rules from counting as entries.
      if (lastInk - start >= 4) rows.push_back({0, start, menu.width, lastInk + 1});
      start = -1;
    }
  }
  return rows;
}

// The result indexes the vector MenuRows returns, where separators have no row: in "New", "-",
// "Open" the entry "Open" is 1. The first of equal texts wins, and -1 means there is none.
int MenuEntryIndex(const std::vector<std::u16string>& texts, const std::u16string& entry) {
  int index = 0;
  for (const std::u16string& text : texts) {
    if (text == u"-") continue;
    if (text == entry) return index;
    ++index;
  }
  return -1;
}

}  // namespace whole
