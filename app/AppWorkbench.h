#pragma once

// The workbench's answers in the running program: the kind of a reference for an item's badge,
// from the reference manager's live panes. Installed by InstallHooks; main thread only.
void InstallWorkbenchHost();
