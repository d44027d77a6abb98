#pragma once
#include "framework/core/gCStatus.h"

// Registers the script panes' makers with the pane registry: the recorder (129750), the record
// strip (129700), the saver (129900) and the playback strip (129850). InstallHooks calls it;
// before that the pane factory makes none of them.
gCStatus RegisterScriptPanes();
