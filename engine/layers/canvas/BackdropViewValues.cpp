/*
 * Keeps one process-wide set of view values and hands it out by reference; switching the toggled
 * mode off clears and stamps it before asking for the repaint.
 */
#include "engine/layers/canvas/BackdropViewValues.h"

#include "engine/layers/canvas/CCanvas.h"
#include "framework/shell/CTimer.h"
#include "framework/widgets/CBackdrop.h"

namespace {
BackdropViewValues gValues;
}  // namespace

BackdropViewValues& MainBackdropViewValues() { return gValues; }

IRect GetStoredViewRect() { return gValues.outlineRect; }

bool SwitchOffBackdropToggledMode() {
  if (gValues.toggledMode == 0) return false;
  gValues.toggledMode = 0;
  gValues.toggledModeOffAt = GetMilliseconds();
  if (CBackdrop* root = GetMainRootBackdrop()) root->Invalidate(1);
  return true;
}
