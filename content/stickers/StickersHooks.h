#pragma once

class CanvasContentHost;
class CanvasSelectionHost;
class CanvasViewOverlayHost;
class ToolContentHooks;

// What this library answers for the layers and tools below it: the canvas's selection commands,
// the selection drawn over the document view, and the selection's bounds for the fills. The
// application installs them (InstallHooks); they live as long as the program.
CanvasSelectionHost* TheSelectionCommands();
CanvasViewOverlayHost* TheSelectionViewOverlays();
ToolContentHooks* TheSelectionToolHooks();

// The selection tool's part of the canvas's pointer callbacks (its shape drag, the polygon's
// hover and the turned-over stylus's edit) and the placed sticker under a point; the text
// answers stay the default's.
CanvasContentHost* TheSelectionToolContent();
// The selection tool's maker, for the engine's tool factory.
void RegisterSelectionToolMaker();
// The sticker spray's maker (4920), for the engine's tool factory.
void RegisterStickerGunMaker();
