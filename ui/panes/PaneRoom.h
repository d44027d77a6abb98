#pragma once
#include <cstdint>
#include <vector>

#include "framework/core/PointRect.h"

// What a pane the program places keeps clear of: the pods along the main window's edges, as
// rectangles of the main window's client area, and the other panes shown. An essential area
// (the menu bar, the way to every command) is the last a pane may cover; another pane is the
// first it may cover when there is no room beside it.
struct PaneClearArea {
  IRect area{};
  bool essential = false;
  bool pane = false;
};

// Who tells the panes the areas: the pod manager, installed by the application. Until one is
// given nothing is kept clear but the screen's edges.
using PaneClearAreaSource = void (*)(std::vector<PaneClearArea>& areas);
void SetPaneClearAreaSource(PaneClearAreaSource source);
PaneClearAreaSource GetPaneClearAreaSource();

// The top left corner nearest `pane`'s own at which a rectangle of its size lies wholly inside
// `bounds` and meets none of `areas`; false when there is no such place.
bool FindClearPlace(const IRect& pane, const IRect& bounds, const std::vector<IRect>& areas,
                    IPoint& topLeft);

// Where `pane` goes, all in one set of coordinates: wholly on `screen`, and inside `main` too
// when it fits there; clear of every area where there is room, else of all but the other
// panes, else of the essential ones, else only on the screen, moved in as little as it takes.
IPoint ChoosePanePlace(const IRect& pane, const IRect& screen, const IRect& main,
                       const std::vector<PaneClearArea>& areas);
