#pragma once
#include "framework/core/gCStatus.h"

// The spray variant panel (122000) for the pane factory. InstallHooks calls it at start-up.
gCStatus RegisterSprayPanelMaker();
