#pragma once
#include "framework/core/gCStatus.h"

// The canvas mover (128000) and the symmetry puck (151250) for the pane factory; InstallHooks
// calls it at start-up.
gCStatus RegisterMoverPaneMakers();
