#pragma once
#include "framework/core/gCStatus.h"

// Registers the makers of the colour panes with the pane registry that the UI manager's pane
// factory reads: the precise colour pane (112181) and its floating form (140250), the floating
// colour picker (122200) and the custom colour pane (104000). kStatusNoMemory when the
// registry cannot grow.
gCStatus RegisterColourPickerPanes();
