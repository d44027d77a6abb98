#pragma once

// The reference manager as the UI manager's reference slot, the reference commands, the canvas's
// reference notices, the painting file's container writer and the panes' host. Called once at
// start-up from InstallHooks.
void RegisterReferenceCommands();
