#pragma once

// Fills the user-command cases of the tool, canvas, colour, swatch, tracing, panel, pod, window,
// content, stencil, preset, script, symmetry and grid groups (SetUserCommandCase), and the
// category adders of the libraries that exist. Called once at start-up, after the other cases,
// so these rows are the ones that stand.
void RegisterInterfaceCommandCases();
// Empties those cases and adders again (tests that need a handler without them).
void ClearInterfaceCommandCases();
