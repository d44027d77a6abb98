#pragma once
#include "framework/core/gCStatus.h"

// Registers the recording panes' makers with the pane registry: the recorder (129750), the
// record strip (129700) and the saver (129900). InstallHooks calls it; before that the pane
// factory makes none of them.
gCStatus RegisterScriptPanes();
