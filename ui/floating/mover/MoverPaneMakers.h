#pragma once
#include "framework/core/gCStatus.h"

// The canvas mover (128000), the symmetry puck (151250), the tool tip (128400) and the point
// input pane (150800) for the pane factory; InstallHooks calls it at start-up.
gCStatus RegisterMoverPaneMakers();
