#pragma once
#include "framework/core/gCStatus.h"

// The canvas mover (128000), the symmetry puck (151250) and the tool tip (128400) for the pane
// factory; InstallHooks calls it at start-up.
gCStatus RegisterMoverPaneMakers();
