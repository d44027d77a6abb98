#pragma once

class CanvasSelectionHost;
class CanvasViewOverlayHost;
class ToolContentHooks;

// What this library answers for the layers and tools below it: the canvas's selection commands,
// the selection drawn over the document view, and the selection's bounds for the fills. The
// application installs them (InstallHooks); they live as long as the program.
CanvasSelectionHost* TheSelectionCommands();
CanvasViewOverlayHost* TheSelectionViewOverlays();
ToolContentHooks* TheSelectionToolHooks();
