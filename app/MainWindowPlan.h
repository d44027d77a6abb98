#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

class gCMonitorHost;

// Where the main window opens and how large the first painting is, from what the settings file
// kept and the monitors there are.
struct MainWindowStart {
  IPoint size{-1, -1};      // the stored size of the client area; below 100 either way means none
  IPoint position{-1, -1};  // the stored top left of the window's frame
  bool positionStored = false;
  bool maximised = false;
  // What the system's frame adds around the client area on each side (left, top, right,
  // bottom), as far as it is known before the window is made; none without a frame.
  IRect frame{0, 0, 0, 0};
};
struct MainWindowPlan {
  IRect rect{0, 0, 0, 0};       // the client area; with its frame, fitted into the work area
  uint32_t flags = 0;           // 0x20; 2 and 4 to let the system place it; 1 maximised
  IPoint rememberedSize{0, 0};  // the size before the window's limits, for the UI manager
  IPoint paintingSize{0, 0};    // the first painting: 100 to 1280 each way
};

// The window's limits: 400 to 10000 wide, 300 to 10000 high.
IPoint ClampMainWindowSize(IPoint size);
// `captionHeight` is how far below a monitor's top a window pushed down from above it lands.
MainWindowPlan PlanMainWindow(const MainWindowStart& start, gCMonitorHost& monitors,
                              int32_t captionHeight);
