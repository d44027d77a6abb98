#pragma once
// Where the pane walk's hand goes, read from what the screen shows: the menu bar's titles, a
// pane's close box, a place on the painting clear of the open panes. The positions the program
// computes from text widths at run time are found in the pixels rather than guessed.
#include <vector>

#include "WholeLayout.h"
#include "WholeSession.h"

namespace whole {

// Each title of the menu bar, left to right, in main-window coordinates: the bar's light text
// on its dark ground, after the bar's handle. Fewer than `count` when the bar shows fewer.
std::vector<Box> MenuBarTitles(const Shot& main, const Layout& layout, size_t count);

// The close box in the top right corner of a pane's window shot, in the shot's coordinates:
// the mark that stands out from the title bar's ground, apart from the frame's border lines. Empty
// (right <= left) when the corner holds no such mark.
Box PaneCloseBox(const Shot& pane);

// Where a pane's widget tree of that size stands in the pane's window: the frame's shadow
// beyond it on the right and below, its edge and title bar on the left and above.
Point TreeOriginInWindow(const Window& pane, int treeWidth, int treeHeight);

// A horizontal stroke on the painting that neither the brush's reach nor the stroke crosses
// any of `covered` (main-window coordinates); empty when the painting has no such place.
std::vector<Point> StrokeClearOf(const Window& main, const std::vector<Box>& covered);

// Pixels of `region` that differ between two shots of one size, those inside any of
// `excluded` left out.
size_t DifferencesOutside(const Shot& a, const Shot& b, const Box& region,
                          const std::vector<Box>& excluded);

}  // namespace whole
