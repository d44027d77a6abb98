#pragma once
#include "framework/core/gCStatus.h"

// Registers the makers of the question box, the text prompts, the save prompt, the busy and
// progress panes, the licence text and the about box with the pane factory's registry.
// kStatusNoMemory when the registry cannot grow.
gCStatus RegisterDialogPaneMakers();
