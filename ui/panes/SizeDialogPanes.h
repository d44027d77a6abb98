#pragma once
#include "framework/core/gCStatus.h"

// Registers the makers of the painting size dialog (102000), the new painting dialog (2000) and
// the drop dialog (128500) with the pane registry that the UI manager's pane factory reads.
// kStatusNoMemory when the registry cannot grow.
gCStatus RegisterSizeDialogPanes();
