#pragma once
#include "framework/core/gCStatus.h"

// Registers the makers of the add preset dialog (128200), the preset icon creator (128300), the
// add to category dialog (150900), the grid settings pane (151400), the font picker (151600)
// and the shadow edit pane (124850) with the pane registry the UI manager's pane factory reads.
// kStatusNoMemory when the registry cannot grow.
gCStatus RegisterToolPaneMakers();
