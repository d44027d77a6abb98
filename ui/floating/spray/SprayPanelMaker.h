#pragma once
#include "framework/core/gCStatus.h"

// The floating panes for the pane factory: the spray variant panel (122000); the stylus pane
// (151150) joins once its widget tree exists. InstallHooks calls it at start-up.
gCStatus RegisterSprayPanelMaker();
