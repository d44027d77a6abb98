#pragma once
#include "framework/core/gCStatus.h"

// The stylus panes for the pane factory: the stylus control pane (151150) and the stylus
// property pane (151100). InstallHooks calls it at start-up.
gCStatus RegisterStylusPaneMakers();
