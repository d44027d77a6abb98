#pragma once
#include "framework/core/gCStatus.h"

// Registers the makers of the question box, the text prompts, the save prompt, the busy and
// progress panes, the licence text, the about box and the three layer adjustment dialogs
// (122120 to 122122) with the pane factory's registry.
// kStatusNoMemory when the registry cannot grow.
gCStatus RegisterDialogPaneMakers();
