#pragma once
#include "framework/core/gCStatus.h"

// Saving and loading the stylus set from the stylus pane's menu: the UI manager keeps the file
// dialog and the file, above this library. InstallHooks installs its two operations; before
// that (and in tests without them) the menu's items do nothing.
using StylusSetOperation = gCStatus (*)();
void SetStylusSetHooks(StylusSetOperation save, StylusSetOperation load);
StylusSetOperation GetStylusSetSave();
StylusSetOperation GetStylusSetLoad();
