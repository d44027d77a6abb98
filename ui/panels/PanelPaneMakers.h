#pragma once
#include "framework/core/gCStatus.h"

// Registers the makers of the layer panel (113001), the tracing panel (118601) and the reference
// images panel (124200) with the pane factory's registry. kStatusNoMemory when the registry cannot
// grow.
gCStatus RegisterPanelPaneMakers();
// The library panes' makers (grains, patterns, custom pickers, canvas presets, sticker sheets,
// gradients, swatch samples, stencils); kStatusNoMemory when the registry cannot grow.
gCStatus RegisterLibraryPaneMakers();
