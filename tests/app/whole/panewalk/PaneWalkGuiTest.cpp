// A person opens every pane the program's menus open, one after another in one run of the
// program: by its menu bar entry, as the packed menus list it. Each pane is kept as a shot for a
// person to look at, must lie inside the screen, lets the painting take a stroke while it is
// open that undo takes back, and closes by its close box (a modal dialog, which has none, by
// Escape); the painting is then as it was before the pane opened. The table of ways holds one
// for every pane the factory makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "PaneWalkLayout.h"
#include "PaneWays.h"
#include "WholeWorld.h"
#include "app/PaneFactoryTable.h"

namespace whole {

namespace {

// The screen of the walk's X server.
constexpr Box kWalkScreen{0, 0, 1600, 1000};
// A pane's window is larger than a menu's tool tip, which comes and goes as the hand rests.
constexpr int kPaneMinWidth = 100;
constexpr int kPaneMinHeight = 60;
// How long a pane's window holds its place and its pixels before it counts as open.
constexpr Millis kPaneQuiet{300};
constexpr Millis kWalkPoll{20};
// The File menu's last entry, and the save prompt's answer that leaves the painting unsaved.
constexpr char16_t kWalkQuitEntry[] = u"Close Application";
constexpr uint32_t kSavePrompt = 1000;
constexpr uint32_t kDiscardAnswer = 1011;
constexpr uint32_t kToolPickerPanel = 109200;
constexpr uint32_t kColourPickerPanel = 122300;
// Pixels a stroke changes at the least: the brush's dabs along its path.
constexpr size_t kStrokeInk = 200;

std::string PaneTag(size_t index, PaneId pane) {
  std::string n = std::to_string(index + 1);
  if (n.size() < 2) n = "0" + n;
  return n + "-" + std::to_string(pane);
}

// "--pane=<id>" on the command line walks that pane alone (given again, those panes), to look
// at one pane's steps without the others before it.
bool PanesNamed() {
  const std::vector<std::string> args = ::testing::internal::GetArgvs();
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& arg) { return arg.rfind("--pane=", 0) == 0; });
}

bool PaneAsked(PaneId pane) {
  if (!PanesNamed()) return true;
  const std::vector<std::string> args = ::testing::internal::GetArgvs();
  return std::find(args.begin(), args.end(), "--pane=" + std::to_string(pane)) != args.end();
}

// How far the paper's grain takes a pixel from the paper's colour, summed over the channels.
constexpr int kPaperGrain = 48;

int ColourDistance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift : {16, 8, 0})
    d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
  return d;
}

Box InMain(const Window& main, const Window& w) {
  return {w.origin.x - main.origin.x, w.origin.y - main.origin.y,
          w.origin.x - main.origin.x + w.width, w.origin.y - main.origin.y + w.height};
}

// The shortcuts pane: its list's viewport and the scroll bar right of it.
constexpr uint32_t kShortcutsTree = 124700;
constexpr uint32_t kShortcutsViewport = 124710;
constexpr uint32_t kShortcutsScrollBar = 124720;
// The add buttons stand in this column left of the scroll bar; their mark is dark and grey, the
// remove marks beside them red.
constexpr int kAddColumn = 28;
constexpr int kMarkInk = 90;

bool DarkGrey(uint32_t p) {
  return ((p >> 16) & 0xFF) < kMarkInk && ((p >> 8) & 0xFF) < kMarkInk && (p & 0xFF) < kMarkInk;
}

// The first command row's add button: the first dark mark from the top of the list in the
// column beside the scroll bar (the groups' headers hold nothing there).
bool FirstShortcutAddButton(const Layout& layout, const Window& pane, const Shot& shot, Point* at) {
  int w = 0, h = 0;
  Box viewport, bar;
  if (!layout.TreeSize(kShortcutsTree, &w, &h) ||
      !layout.ChildBox(kShortcutsTree, kShortcutsViewport, &viewport) ||
      !layout.ChildBox(kShortcutsTree, kShortcutsScrollBar, &bar))
    return false;
  const Point origin = TreeOriginInWindow(pane, w, h);
  const int left = std::max(0, origin.x + bar.left - kAddColumn);
  const int right = std::min(shot.width, origin.x + bar.left);
  int top = -1, bottom = -1;
  long sumX = 0, marks = 0;
  for (int y = std::max(0, origin.y + viewport.top);
       y < std::min(shot.height, origin.y + viewport.bottom); ++y) {
    int inRow = 0;
    for (int x = left; x < right; ++x)
      if (DarkGrey(shot.At(x, y))) {
        ++inRow;
        sumX += x;
      }
    if (inRow > 0) {
      if (top < 0) top = y;
      bottom = y + 1;
      marks += inRow;
    } else if (top >= 0) {
      break;
    }
  }
  if (marks == 0) return false;
  *at = {static_cast<int>(sumX / marks), (top + bottom) / 2};
  return true;
}

// A button's outline: a mid grey with a touch of blue, lighter than the captions, darker than
// the faces, and bluer than the grey edges of the captions' letters.
constexpr int kOutlineLow = 85;
constexpr int kOutlineHigh = 115;
constexpr int kOutlineBlue = 4;
constexpr int kButtonMinSize = 10;

bool ButtonOutline(uint32_t p) {
  const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
            b = static_cast<int>(p & 0xFF);
  const int lum = (r * 3 + g * 6 + b) / 10;
  return lum >= kOutlineLow && lum <= kOutlineHigh && b - r >= kOutlineBlue;
}

// The middle between the first two outline rows met along column x from `from` toward `to`
// (either way), at least a button's height apart; -1 when there are none.
int ButtonRowAlong(const Shot& shot, int x, int from, int to) {
  const int step = from < to ? 1 : -1;
  int first = -1;
  for (int y = from; y != to; y += step) {
    if (!ButtonOutline(shot.At(x, y))) continue;
    if (first < 0)
      first = y;
    else if (std::abs(y - first) >= kButtonMinSize)
      return (first + y) / 2;
  }
  return -1;
}

// The first button below the title bar at the pane's left: between the first two outline rows
// under the close box, a quarter across the pane. The walk's layout does not load the presets
// and sticker panes' trees, so their buttons are found in the pixels.
bool FirstButtonBelowTitle(const Layout&, const Window&, const Shot& shot, Point* at) {
  const Box close = PaneCloseBox(shot);
  if (close.right <= close.left) return false;
  const int x = shot.width / 4;
  const int y = ButtonRowAlong(shot, x, close.bottom, shot.height);
  if (y < 0) return false;
  *at = {x, y};
  return true;
}

// The second button of the row at the pane's foot (the sticker panel's Create, after New
// Category): the row found up from the bottom near the left edge, its buttons as pairs of
// outline columns across it.
bool SecondButtonOfFootRow(const Layout&, const Window&, const Shot& shot, Point* at) {
  const int y = ButtonRowAlong(shot, shot.width / 10, shot.height - 1, 0);
  if (y < 0) return false;
  std::vector<int> edges;
  for (int x = 0; x < shot.width; ++x)
    if (ButtonOutline(shot.At(x, y)) && (edges.empty() || x > edges.back() + 1))
      edges.push_back(x);
    else if (ButtonOutline(shot.At(x, y)))
      edges.back() = x;
  if (edges.size() < 4 || edges[3] - edges[2] < kButtonMinSize) return false;
  *at = {(edges[2] + edges[3]) / 2, y};
  return true;
}

constexpr int kOutlineThickness = 3;
// Taller boxes are the frames and the wells of colour and image, lower ones the lines and
// strips of a pane's frame; narrower ones hold icons, not captions.
constexpr int kButtonMaxHeight = 36;
constexpr int kCaptionedButtonMinHeight = 16;
constexpr int kCaptionedButtonMinWidth = 40;
// How far a rounded corner takes a side out past its top edge's ends.
constexpr int kCornerReach = 12;
// A caption's letters: darker than any button outline.
constexpr int kCaptionInk = 80;

// The buttons a shot shows, by their outlines: a top edge of outline pixels, the bottom edge
// below it along its middle, the side edges out from the middle between them. A box's rounded
// corners make its top edge shorter than the box.
std::vector<Box> ButtonBoxes(const Shot& shot) {
  std::vector<Box> boxes;
  // An edge a few pixels thick is found once, from its first row.
  auto inFound = [&](int x, int y) {
    return std::any_of(boxes.begin(), boxes.end(), [&](const Box& b) {
      return x >= b.left && x < b.right && y >= b.top && y <= b.top + kOutlineThickness;
    });
  };
  for (int y = 0; y < shot.height; ++y) {
    int runStart = -1;
    for (int x = 0; x <= shot.width; ++x) {
      const bool outline = x < shot.width && ButtonOutline(shot.At(x, y));
      if (outline && runStart < 0) runStart = x;
      if (outline || runStart < 0) continue;
      const int mid = (runStart + x) / 2;
      const int runLeft = runStart, runRight = x;
      runStart = -1;
      if (runRight - runLeft < 2 * kButtonMinSize || inFound(mid, y)) continue;
      int bottom = -1;
      for (int yy = y + kCaptionedButtonMinHeight;
           yy < std::min(shot.height, y + kButtonMaxHeight) && bottom < 0; ++yy)
        if (ButtonOutline(shot.At(mid, yy))) bottom = yy;
      if (bottom < 0) continue;
      const int middle = (y + bottom) / 2;
      int left = -1, right = -1;
      for (int xx = mid; xx >= 0 && left < 0; --xx)
        if (ButtonOutline(shot.At(xx, middle))) left = xx;
      for (int xx = mid; xx < shot.width && right < 0; ++xx)
        if (ButtonOutline(shot.At(xx, middle))) right = xx;
      // Sides that do not round the top edge's ends belong to some other drawing (a frame's
      // title, the lines between a pane's parts).
      if (left < 0 || right < 0 || runLeft - left > kCornerReach || left > runLeft ||
          right + 1 - runRight > kCornerReach || right + 1 < runRight ||
          right + 1 - left < kCaptionedButtonMinWidth)
        continue;
      boxes.push_back({left, y, right + 1, bottom + 1});
    }
  }
  return boxes;
}

// What a button's caption shows inside its outline: the ink's box, and whether the ink meets
// the face's rim, where the outline would cut letters drawn past it.
struct CaptionInk {
  Box ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  bool any = false;
  bool atRim = false;
};

CaptionInk CaptionInside(const Shot& shot, const Box& button) {
  CaptionInk c;
  // The outline's antialiased pixels take two pixels inward; the rim is the pixel after them.
  const Box face{button.left + 2, button.top + 2, button.right - 2, button.bottom - 2};
  for (int y = face.top; y < face.bottom; ++y)
    for (int x = face.left; x < face.right; ++x) {
      if (PixelLuminance(shot.At(x, y)) >= kCaptionInk) continue;
      c.any = true;
      c.ink = {std::min(c.ink.left, x), std::min(c.ink.top, y), std::max(c.ink.right, x + 1),
               std::max(c.ink.bottom, y + 1)};
      if (x == face.left || y == face.top || x + 1 == face.right || y + 1 == face.bottom)
        c.atRim = true;
    }
  return c;
}

// The paper grain's picture in the canvas controls: the first band of grey noise down the
// pane's middle as tall as a picture (the sliders' tracks are thin). The walk's layout does not
// load the canvas controls' tree.
constexpr int kGrainGreyLow = 60;
constexpr int kGrainGreyHigh = 180;
constexpr int kGrainGreyTint = 10;
constexpr int kGrainMinRows = 20;

bool GrainGrey(uint32_t p) {
  const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
            b = static_cast<int>(p & 0xFF);
  const int lum = PixelLuminance(p);
  return lum >= kGrainGreyLow && lum <= kGrainGreyHigh && std::abs(r - g) < kGrainGreyTint &&
         std::abs(g - b) < kGrainGreyTint;
}

bool PaperGrainPicture(const Layout&, const Window&, const Shot& shot, Point* at) {
  const int x = shot.width / 2;
  int run = 0;
  for (int y = 0; y < shot.height; ++y) {
    run = GrainGrey(shot.At(x, y)) && GrainGrey(shot.At(x - 8, y)) ? run + 1 : 0;
    if (run == kGrainMinRows) {
      *at = {x, y - run / 2};
      return true;
    }
  }
  return false;
}

// The controls of other panes the walk opens panes by, found in the opening pane's shot.
struct FromControl {
  PaneId pane;
  bool (*find)(const Layout& layout, const Window& opener, const Shot& shot, Point* at);
  // The row of the menu the control opens that opens the pane; -1 when the control opens it.
  int menuRow = -1;
  size_t menuRows = 0;
};
constexpr FromControl kFromControls[] = {
    // Its menu: Load Texture From File, Choose From Patterns, No Texture.
    {124500, PaperGrainPicture, 1, 3},
    {124820, FirstShortcutAddButton},
    {128200, FirstButtonBelowTitle},
    {128600, SecondButtonOfFootRow},
};

const FromControl* FindFromControl(PaneId pane) {
  for (const FromControl& c : kFromControls)
    if (c.pane == pane) return &c;
  return nullptr;
}

}  // namespace

class PaneWalkGui : public WholeWorld {
 protected:
  // Starts the program and rests the hand beside the painting: the brush's outline follows the
  // pointer over the painting, and would stand in every shot compared.
  void StartWalk() {
    ASSERT_NO_FATAL_FAILURE(Start("00-started"));
    Rest();
    start_ = Settled();
    ExpectDockedPanels();
  }

  // The pod panels a first run shows docked, as a person finds them: the menu bar with its
  // titles, the tool picker and the colour picker in their corners, drawn over the paper.
  void ExpectDockedPanels() {
    const Window& main = session_->Main();
    const size_t titles = layout_.ListTexts(kMenuBarTitleList).size();
    EXPECT_EQ(MenuBarTitles(start_, layout_, titles).size(), titles)
        << "the menu bar does not show its titles";
    const uint32_t paper = start_.At(main.width / 2, main.height / 2);
    struct Docked {
      uint32_t tree;
      Point origin;
    };
    for (const Docked& d : {Docked{kToolPickerPanel, layout_.ToolPickerOrigin(main)},
                            Docked{kColourPickerPanel, layout_.ColourPickerOrigin(main)}}) {
      int w = 0, h = 0;
      ASSERT_TRUE(layout_.TreeSize(d.tree, &w, &h)) << d.tree;
      size_t covered = 0, all = 0;
      for (int y = std::max(d.origin.y, 0); y < std::min(d.origin.y + h, start_.height); y += 3)
        for (int x = std::max(d.origin.x, 0); x < std::min(d.origin.x + w, start_.width); x += 3) {
          ++all;
          if (ColourDistance(start_.At(x, y), paper) > kPaperGrain) ++covered;
        }
      // The colour picker is a quarter ring: its corner beyond the ring shows the paper.
      EXPECT_GT(covered * 2, all) << "panel " << d.tree << " is not drawn in its corner";
    }
  }
  void Rest() {
    const Window& main = session_->Main();
    session_->MoveTo({main.width - 30, main.height / 3});
  }

  // Every way through a menu bar menu whose title is among `titles`, in the table's order: those
  // of a painting with unsaved work, or the others.
  std::vector<const PaneWay*> MenuWays(const std::vector<int>& titles, bool whenUnsaved) const {
    std::vector<const PaneWay*> out;
    for (const PaneWay& way : PaneWays()) {
      if (way.kind != PaneWayKind::kMenuEntry || way.whenUnsaved != whenUnsaved ||
          !PaneAsked(way.pane))
        continue;
      const MenuPlace place = FindMenuPlace(layout_, way.entry);
      if (std::find(titles.begin(), titles.end(), place.title) != titles.end()) out.push_back(&way);
    }
    return out;
  }

  // A window of the program that was not among `before` and is large enough to be a pane.
  bool WaitForPane(const std::vector<Window>& before, Window* out) {
    for (auto end = Clock::now() + kStepLimit; Clock::now() < end && session_->Running();) {
      for (const Window& w : session_->OtherWindows()) {
        const bool old = std::any_of(before.begin(), before.end(),
                                     [&](const Window& b) { return b.id == w.id; });
        if (!old && w.width >= kPaneMinWidth && w.height >= kPaneMinHeight) {
          *out = w;
          return true;
        }
      }
      std::this_thread::sleep_for(kWalkPoll);
    }
    return false;
  }

  // Whether the pane's window comes to show something else than the main window showed
  // there before it opened, within the limit.
  bool PaneDrawn(const Window& pane, const Shot& behind) {
    const Window& main = session_->Main();
    const Box box = InMain(main, pane);
    for (auto end = Clock::now() + kStepLimit; Clock::now() < end && session_->Running();) {
      const Shot now = session_->Capture();
      if (now.Empty()) continue;
      size_t differ = 0, all = 0;
      for (int y = std::max(box.top, 0); y < std::min(box.bottom, now.height); y += 2)
        for (int x = std::max(box.left, 0); x < std::min(box.right, now.width); x += 2) {
          ++all;
          if (now.At(x, y) != behind.At(x, y)) ++differ;
        }
      if (all > 0 && differ * 10 > all) return true;
      std::this_thread::sleep_for(kWalkPoll);
    }
    return false;
  }

  bool Shown(const Window& pane) {
    const std::vector<Window> now = session_->OtherWindows();
    return std::any_of(now.begin(), now.end(), [&](const Window& w) { return w.id == pane.id; });
  }

  // Opens the menu under the title and clicks the entry's row.
  void ChooseMenuEntry(const MenuPlace& place, const std::string& tag) {
    const size_t count = layout_.ListTexts(kMenuBarTitleList).size();
    const std::vector<Box> titles = MenuBarTitles(Settled(), layout_, count);
    ASSERT_EQ(titles.size(), count) << "the menu bar shows another number of titles";
    const Box& title = titles[static_cast<size_t>(place.title)];
    const std::vector<Window> before = session_->OtherWindows();
    session_->Click({(title.left + title.right) / 2, (title.top + title.bottom) / 2});
    Window menu;
    std::vector<Box> rows;
    ASSERT_NO_FATAL_FAILURE(OpenedMenu(before, ShownMenuEntries(layout_, place.title).size(),
                                       tag + "-menu", &menu, &rows));
    const Box& row = rows[static_cast<size_t>(place.row)];
    const std::vector<Window> withMenu = session_->OtherWindows();
    session_->ClickScreen(
        {menu.origin.x + menu.width / 3, menu.origin.y + (row.top + row.bottom) / 2});
    if (place.subList != 0) {
      Window sub;
      ASSERT_NO_FATAL_FAILURE(OpenedMenu(withMenu, ShownListEntries(layout_, place.subList).size(),
                                         tag + "-submenu", &sub, &rows));
      const Box& subRow = rows[static_cast<size_t>(place.subRow)];
      session_->ClickScreen(
          {sub.origin.x + sub.width / 3, sub.origin.y + (subRow.top + subRow.bottom) / 2});
      ASSERT_TRUE(session_->WaitForWindowGone(sub, kStepLimit)) << "the sub-menu stayed open";
    }
    ASSERT_TRUE(session_->WaitForWindowGone(menu, kStepLimit)) << "the menu stayed open";
  }

  // The menu that came after `before`, once drawn, and its rows: as many as it is to show.
  void OpenedMenu(const std::vector<Window>& before, size_t entries, const std::string& name,
                  Window* menu, std::vector<Box>* rows) {
    const bool opened = session_->WaitForNewWindow(before, kStepLimit, menu, 60);
    if (!opened) Keep(session_->Capture(), (name + "-none").c_str());
    ASSERT_TRUE(opened) << "no menu opened for " << name;
    Shot shot = session_->CaptureWindow(*menu);
    for (auto end = Clock::now() + kStepLimit; Clock::now() < end;) {
      Shot next = session_->CaptureWindow(*menu);
      if (next.pixels == shot.pixels && !MenuRows(next).empty()) break;
      shot = std::move(next);
    }
    *rows = MenuRows(shot);
    screens_->Save(shot, name);
    // A row more or less than the walk expects moves the rows after it.
    ASSERT_EQ(rows->size(), entries) << "the menu shows another number of rows than expected";
  }

  // Opens the pane the way a person does and finds its window among those not in `before`:
  // its menu entry, or the pane that opens it first (kept in `opener`) and then the control
  // there.
  void OpenPane(const PaneWay& way, const std::string& tag, const std::vector<Window>& before,
                Window* pane, Window* opener) {
    if (way.kind == PaneWayKind::kFromPane) {
      const PaneWay* from = FindPaneWay(way.from);
      const FromControl* control = FindFromControl(way.pane);
      ASSERT_TRUE(from != nullptr && control != nullptr) << "the walk has no way to the pane";
      ASSERT_NO_FATAL_FAILURE(OpenPane(*from, tag + "-from", before, opener, nullptr));
      ASSERT_TRUE(session_->WaitForWindowSettled(opener, kPaneQuiet, kStepLimit))
          << "the pane that opens it went as soon as it opened";
      Rest();
      const Shot fromShot = session_->CaptureWindowHeld(*opener, kPaneQuiet, kStepLimit);
      Keep(fromShot, (tag + "-from-pane").c_str());
      Point at;
      ASSERT_TRUE(control->find(layout_, *opener, fromShot, &at))
          << "the pane that opens it does not show " << way.how;
      std::vector<Window> withOpener = before;
      withOpener.push_back(*opener);
      session_->ClickScreen({opener->origin.x + at.x, opener->origin.y + at.y});
      if (control->menuRow >= 0) {
        Window menu;
        std::vector<Box> rows;
        ASSERT_NO_FATAL_FAILURE(
            OpenedMenu(withOpener, control->menuRows, tag + "-from-menu", &menu, &rows));
        const Box& row = rows[static_cast<size_t>(control->menuRow)];
        withOpener.push_back(menu);
        session_->ClickScreen(
            {menu.origin.x + menu.width / 3, menu.origin.y + (row.top + row.bottom) / 2});
      }
      const bool opened = WaitForPane(withOpener, pane);
      if (!opened) Keep(session_->Capture(), (tag + "-not-opened").c_str());
      ASSERT_TRUE(opened) << way.how << " opened no pane\n" << session_->ProgramStderr();
      return;
    }
    const MenuPlace place = FindMenuPlace(layout_, way.entry);
    ASSERT_GE(place.title, 0) << "no menu of the menu bar lists the pane's entry";
    ASSERT_NO_FATAL_FAILURE(ChooseMenuEntry(place, tag));
    const bool opened = WaitForPane(before, pane);
    if (!opened) Keep(session_->Capture(), (tag + "-not-opened").c_str());
    ASSERT_TRUE(opened) << "the entry opened no pane\n" << session_->ProgramStderr();
  }

  // Closes a pane by its close box, or a modal dialog by Escape.
  void ClosePane(const Window& pane, bool modal, const std::string& tag) {
    if (!modal) {
      const Box close = PaneCloseBox(session_->CaptureWindow(pane));
      ASSERT_GT(close.right, close.left) << "the pane shows no close box";
      session_->ClickScreen({pane.origin.x + (close.left + close.right) / 2,
                             pane.origin.y + (close.top + close.bottom) / 2});
    } else {
      session_->Key("Escape");
    }
    const bool closed = session_->WaitForWindowGone(pane, kStepLimit);
    Rest();
    Keep(Settled(), (tag + "-closed").c_str());
    ASSERT_TRUE(closed) << (modal ? "Escape" : "the close box") << " left the pane open";
  }

  void VisitPane(const PaneWay& way, const std::string& tag) {
    SCOPED_TRACE("pane " + std::to_string(way.pane) + " (" + tag + ")");
    const PaneFactoryRow* row = FindPaneFactoryRow(way.pane);
    ASSERT_NE(row, nullptr);
    const Window main = session_->Main();
    const Box canvas = CanvasRegion(main);
    const std::vector<Window> before = session_->OtherWindows();
    const Shot unpainted = Settled();
    if (way.afterPaint) {
      ASSERT_NO_FATAL_FAILURE(PaintBeforehand(unpainted));
      Keep(Settled(), (tag + "-painted").c_str());
    }
    const Shot closedShot = Settled();

    // 1. Opened as a person opens it; a pane that lies inside the screen.
    Window pane, opener;
    ASSERT_NO_FATAL_FAILURE(OpenPane(way, tag, before, &pane, &opener));
    ASSERT_TRUE(session_->WaitForWindowSettled(&pane, kPaneQuiet, kStepLimit))
        << "the pane went as soon as it opened";
    Rest();
    // The window is see-through until the pane draws in it: a loaded program mapped it well
    // before its first frame.
    const bool drawn = PaneDrawn(pane, closedShot);
    const Shot paneShot = session_->CaptureWindowHeld(pane, kPaneQuiet, kStepLimit);
    Keep(paneShot, (tag + "-pane").c_str());
    ASSERT_TRUE(drawn) << "the pane's window shows only what lies behind it\n"
                       << session_->ProgramStderr();
    ExpectCaptionsWhole(paneShot);
    const Box onScreen = pane.OnScreen();
    EXPECT_TRUE(onScreen.left >= kWalkScreen.left && onScreen.top >= kWalkScreen.top &&
                onScreen.right <= kWalkScreen.right && onScreen.bottom <= kWalkScreen.bottom)
        << "the pane stands at (" << onScreen.left << ", " << onScreen.top << ")-("
        << onScreen.right << ", " << onScreen.bottom << "), beyond the screen";

    // 2. A stroke on the painting beside the pane, and undo by its keys. A modal pane keeps the
    // painting from the hand: then the stroke leaves nothing, and there is nothing to undo.
    std::vector<Box> covered;
    for (const Window& w : session_->OtherWindows()) covered.push_back(InMain(main, w).Grown(4));
    const Shot withPane = Settled();
    const std::vector<Point> stroke = StrokeClearOf(main, covered);
    ASSERT_FALSE(stroke.empty()) << "the open panes leave no room on the painting for a stroke";
    session_->Drag(stroke);
    Rest();
    Shot shot;
    bool painted = false;
    if (row->modal != 0) {
      shot = Settled();
      painted = DifferencesOutside(shot, withPane, canvas, covered) > 0;
    } else {
      painted = session_->WaitForShot(
          [&](const Shot& s) {
            return DifferencesOutside(s, withPane, canvas, covered) > kStrokeInk;
          },
          kStepLimit, &shot);
      EXPECT_TRUE(painted) << "the stroke left nothing on the painting while the pane was open";
    }
    Keep(shot, (tag + "-stroke").c_str());
    EXPECT_TRUE(session_->Running()) << session_->ProgramStderr();
    if (painted) {
      session_->Chord({"Control_L", "z"});
      const bool undone = session_->WaitForShot(
          [&](const Shot& s) { return DifferencesOutside(s, withPane, canvas, covered) == 0; },
          kStepLimit, &shot);
      Keep(shot, (tag + "-undone").c_str());
      EXPECT_TRUE(undone) << DifferencesOutside(shot, withPane, canvas, covered)
                          << " pixels of the painting differ after undo";
    }

    // 3. Closed by its close box, or a modal dialog by Escape; then the pane that opened it.
    ASSERT_TRUE(Shown(pane)) << "the pane closed before the walk closed it";
    ASSERT_NO_FATAL_FAILURE(ClosePane(pane, row->modal != 0, tag));
    EXPECT_TRUE(session_->Running()) << session_->ProgramStderr();
    if (way.kind == PaneWayKind::kFromPane) {
      ASSERT_TRUE(Shown(opener)) << "the pane that opened it closed with it";
      const PaneFactoryRow* from = FindPaneFactoryRow(way.from);
      ASSERT_NE(from, nullptr);
      ASSERT_NO_FATAL_FAILURE(ClosePane(opener, from->modal != 0, tag + "-from"));
    }

    // 4. The painting as it was before the pane opened, and when the walk began once the
    // paint put down for the pane is undone.
    const Shot after = Settled();
    EXPECT_EQ(DifferencesOutside(after, closedShot, canvas, {}), 0u)
        << "the painting differs from before the pane opened once it is closed";
    if (way.afterPaint) {
      session_->Chord({"Control_L", "z"});
      Shot undone;
      EXPECT_TRUE(session_->WaitForShot(
          [&](const Shot& s) { return DifferencesOutside(s, unpainted, canvas, {}) == 0; },
          kStepLimit, &undone))
          << "undo did not take back the paint put down for the pane";
    }
    EXPECT_EQ(DifferencesOutside(Settled(), start_, canvas, {}), 0u)
        << "the painting differs from the start once the pane is closed";
  }

  // Every button the pane shows holds its caption, and no letter reaches the outline that
  // would cut it.
  void ExpectCaptionsWhole(const Shot& pane) {
    for (const Box& b : ButtonBoxes(pane)) {
      const CaptionInk c = CaptionInside(pane, b);
      EXPECT_TRUE(c.any) << "the button at (" << b.left << ", " << b.top << ")-(" << b.right << ", "
                         << b.bottom << ") shows no caption";
      EXPECT_FALSE(c.atRim) << "the caption of the button at (" << b.left << ", " << b.top << ")-("
                            << b.right << ", " << b.bottom << ") runs into its outline";
    }
  }

  // A stroke across the painting's middle, kept: the work a pane acts on.
  void PaintBeforehand(const Shot& unpainted) {
    const Window& main = session_->Main();
    const Box canvas = CanvasRegion(main);
    const std::vector<Point> stroke = StrokeClearOf(main, {});
    ASSERT_FALSE(stroke.empty());
    session_->Drag(stroke);
    Rest();
    Shot shot;
    ASSERT_TRUE(session_->WaitForShot(
        [&](const Shot& s) { return DifferencesOutside(s, unpainted, canvas, {}) > kStrokeInk; },
        kStepLimit, &shot))
        << "the stroke before the pane left nothing";
  }

  void WalkMenus(const std::vector<int>& titles, bool whenUnsaved = false) {
    WalkWays(MenuWays(titles, whenUnsaved));
  }

  // The panes a control of another pane opens, as far as the walk knows the control.
  void WalkFromPanes() {
    std::vector<const PaneWay*> ways;
    for (const PaneWay& way : PaneWays())
      if (way.kind == PaneWayKind::kFromPane && FindFromControl(way.pane) != nullptr &&
          PaneAsked(way.pane))
        ways.push_back(&way);
    WalkWays(ways);
  }

  void WalkWays(const std::vector<const PaneWay*>& ways) {
    if (ways.empty() && PanesNamed()) GTEST_SKIP() << "none of the panes named opens here";
    ASSERT_FALSE(ways.empty());
    ASSERT_NO_FATAL_FAILURE(StartWalk());
    for (size_t i = 0; i < ways.size(); ++i) {
      ASSERT_NO_FATAL_FAILURE(VisitPane(*ways[i], PaneTag(i, ways[i]->pane)));
      ASSERT_TRUE(session_->Running()) << session_->ProgramStderr();
    }
    EXPECT_EQ(QuitDiscarding(), 0) << session_->ProgramStderr();
  }

  // Quits through the File menu. The strokes the walk undid leave the painting changed, so
  // the program asks whether to save it: the walk keeps the question's shot and answers that
  // the painting goes unsaved. The exit status within the limit.
  int QuitDiscarding() {
    const std::vector<Window> before = session_->OtherWindows();
    FileMenu(kWalkQuitEntry, "99-quit");
    if (HasFatalFailure()) return -1;
    Window prompt;
    bool asked = false;
    for (auto end = Clock::now() + kStepLimit; Clock::now() < end && session_->Running() && !asked;)
      asked = WaitForPane(before, &prompt);
    if (!asked) return session_->WaitForExit(kStepLimit);
    EXPECT_TRUE(session_->WaitForWindowSettled(&prompt, kPaneQuiet, kStepLimit));
    Keep(session_->CaptureWindowHeld(prompt, kPaneQuiet, kStepLimit), "99-save-prompt");
    Box discard;
    int treeW = 0, treeH = 0;
    EXPECT_TRUE(layout_.ChildBox(kSavePrompt, kDiscardAnswer, &discard) &&
                layout_.TreeSize(kSavePrompt, &treeW, &treeH))
        << "the save prompt's tree has no discard answer";
    const Point tree = TreeOriginInWindow(prompt, treeW, treeH);
    // Read alone, the tree places a child kept from its bottom edge above its top.
    if (discard.top < 0) {
      discard.top += treeH;
      discard.bottom += treeH;
    }
    session_->ClickScreen({prompt.origin.x + tree.x + (discard.left + discard.right) / 2,
                           prompt.origin.y + tree.y + (discard.top + discard.bottom) / 2});
    return session_->WaitForExit(kStepLimit);
  }

  Shot start_;
};

TEST_F(PaneWalkGui, EveryPaneOfTheFactoryHasAWayAPersonOpensIt) {
  const std::vector<std::string> faults = PaneWayFaults(layout_);
  std::string all;
  for (const std::string& f : faults) all += f + "\n";
  EXPECT_TRUE(faults.empty()) << all;
  EXPECT_EQ(PaneWays().size(), static_cast<size_t>(kPaneFactoryRowCount));
}

// The caption check on buttons drawn by the test: an outline of the buttons' grey around a
// light face, its caption a dark bar placed inside, at the rim, or left out.
TEST_F(PaneWalkGui, ButtonCaptionsAreFoundInsideTheirOutlines) {
  constexpr uint32_t kFace = 0xEEEEEE, kOutline = 0x606672, kLetters = 0x202020;
  constexpr Box kButton{20, 10, 110, 38};
  struct Case {
    const char* name;
    Box caption;  // empty: none
    bool any;
    bool atRim;
  };
  const Case cases[] = {
      {"centred", {50, 18, 80, 30}, true, false},
      {"against the left rim", {22, 18, 60, 30}, true, true},
      {"cut at the right", {70, 18, 108, 30}, true, true},
      {"one pixel clear of the rim", {23, 13, 106, 35}, true, false},
      {"no caption", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shot shot;
    shot.width = 140;
    shot.height = 60;
    shot.pixels.assign(static_cast<size_t>(shot.width * shot.height), kFace);
    auto paint = [&](const Box& b, uint32_t colour) {
      for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
          shot.pixels[static_cast<size_t>(y * shot.width + x)] = colour;
    };
    paint(kButton, kOutline);
    paint({kButton.left + 1, kButton.top + 1, kButton.right - 1, kButton.bottom - 1}, kFace);
    paint(c.caption, kLetters);
    const std::vector<Box> found = ButtonBoxes(shot);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].left, kButton.left);
    EXPECT_EQ(found[0].top, kButton.top);
    EXPECT_EQ(found[0].right, kButton.right);
    EXPECT_EQ(found[0].bottom, kButton.bottom);
    const CaptionInk ink = CaptionInside(shot, found[0]);
    EXPECT_EQ(ink.any, c.any);
    EXPECT_EQ(ink.atRim, c.atRim);
  }
}

// The menu bar's titles: File, Edit, Canvas, Window, Help.
TEST_F(PaneWalkGui, FileCanvasAndHelpMenuPanes) { WalkMenus({0, 2, 4}); }
TEST_F(PaneWalkGui, WindowMenuPanes) { WalkMenus({3}); }
// The save prompt File New asks of a painting with a stroke on it: Escape keeps the painting up
// with its stroke.
TEST_F(PaneWalkGui, PanesAskedOfAnUnsavedPainting) { WalkMenus({0, 1, 2, 3, 4}, true); }
// Panes opened by a control of another pane: that pane opened by its own way first.
TEST_F(PaneWalkGui, PanesOpenedFromAnotherPane) { WalkFromPanes(); }

}  // namespace whole
