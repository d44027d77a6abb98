#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

class CImage;
class CWidget;
class CXFormWidget;

// What the panes that take a picture of the main window through a window in their frame share
// (the custom colour pane, the preset icon creator): the pane placed with its window over the
// main window's middle, the window's rectangle there, and the capture from the main window's
// own image. `insets` holds the window's distances from the pane's left, top, right and bottom.

// Moves the pane so that the middle of its window lies on the middle of the main window's root.
void CentreFrameWindow(CXFormWidget* transform, const IRect& insets);
// The window in the main window's root frame, before clipping; empty without a main window.
IRect FrameWindowRect(CWidget* root, const IRect& insets);
// Whether any of the rectangle lies on the main window's root.
bool FrameWindowOnScreen(const IRect& window);
// An image of the rectangle's full size into which the part on the main window is resampled,
// stretched to fill it; null when none of it is on the window or memory or the resampling fail.
// The pane should be hidden by then: what lay under it is drawn before it is read.
CImage* CaptureFrameWindow(const IRect& window);
