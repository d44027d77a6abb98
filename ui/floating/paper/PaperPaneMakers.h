#pragma once
#include "framework/core/gCStatus.h"

// The paper panes for the pane factory: the canvas controls (150850) and the layer canvas
// controls (151200); and the new painting dialog's way to its own canvas controls. InstallHooks
// calls it at start-up.
gCStatus RegisterPaperPaneMakers();
// The new painting dialog makes and feeds its canvas controls no more.
void UnregisterPaperPaneMakers();
