#pragma once
#include "framework/core/gCStatus.h"

// Registers the makers of the package installer (129000) and the installed packages (129300)
// with the pane factory's registry. kStatusNoMemory when the registry cannot grow.
gCStatus RegisterPackagePaneMakers();
