#pragma once

// The reference images panel's questions about one reference, answered by the panes alive now
// (a pointer that is no live pane reads as unknown, hidden, drawing nothing). Installed by
// `InstallHooks()`.
void InstallReferencePaneRows();
