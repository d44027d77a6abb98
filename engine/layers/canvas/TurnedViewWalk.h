#pragma once
#include <cstdint>

class CCanvas;

// How the turned view maps its pixels back onto the canvas: view pixel (x, y) (view-widget
// coordinates) shows the canvas position (u0 + x ucol + y urow, v0 + x vcol + y vrow), 16.16
// in canvas units with pixel centres at whole numbers. Positions step from the view's origin,
// so a pixel maps to the same position whichever band or rectangle draws it. Everything drawn
// over the turned canvas walks the same way, so it stays on the pixels it belongs to.
struct TurnedViewWalk {
  double cosine = 1.0;  // of minus the view's turn
  double sine = 0.0;
  double zoom = 1.0;
  double centreX = 0.0;  // the view rectangle's centre
  double centreY = 0.0;
  int64_t u0 = 0;
  int64_t v0 = 0;
  int64_t ucol = 0;
  int64_t vcol = 0;
  int64_t urow = 0;
  int64_t vrow = 0;
};

// The walk of the canvas's view, with its flips.
TurnedViewWalk WalkTurnedView(const CCanvas& canvas);
