#pragma once
#include "framework/core/gCStatus.h"

// Registers the makers of the package installer (129000), the installed packages (129300) and
// the package creator (129100) with the pane factory's registry. kStatusNoMemory when the registry
// cannot grow.
gCStatus RegisterPackagePaneMakers();
