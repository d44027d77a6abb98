#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

// Values the main backdrop keeps for the canvas view. The toolkit's backdrop knows nothing of
// canvases, so they live here, one set for the one main window: the selection code stores the
// outline's rectangle and reads the flag, the view navigation counts held-key drags.
struct BackdropViewValues {
  // Where the selection outline was last drawn, in view-widget coordinates.
  IRect outlineRect;
  uint32_t showOutline = 1;
  // View drags running on held keys; AttachView resets the count.
  uint32_t heldKeyViewDrags = 0;
  // A display mode that a backdrop message toggles; a press on the canvas only switches it off
  // and notes when (on the millisecond clock).
  uint32_t toggledMode = 0;
  uint32_t toggledModeOffAt = 0;
};
BackdropViewValues& MainBackdropViewValues();

// The rectangle of the last selection outline; empty when none was drawn.
IRect GetStoredViewRect();

// Switches the toggled mode off, stamping the time and repainting the main backdrop; false when
// it was off already.
bool SwitchOffBackdropToggledMode();
