#pragma once
#include "framework/core/gCStatus.h"

// The floating panes for the pane factory: the spray variant panel (122000) and the stylus
// pane (151150); InstallHooks calls it at start-up.
gCStatus RegisterSprayPanelMaker();
