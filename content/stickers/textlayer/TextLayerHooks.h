#pragma once

// The text layer's answers to the layers and the canvas below it: the layer manager makes text
// layers (type 4) and reaches their editing, the canvas hands them the text tool's presses and
// the view's heartbeat, and the view draws the edited text's selection and caret before the
// selection overlay. Each stands over the host installed before it and passes on what is not a
// text layer's. Installed by the application (InstallHooks), main thread; calling it again puts
// each over the host installed then, unless it is already in place.
void InstallTextLayerHooks();

class CanvasContentHost;
class CanvasPenHost;
class CanvasViewOverlayHost;
class LayerContentHost;
class TextLayerFileHost;
// The hosts it installs, for the tests of what stands where.
LayerContentHost* TheTextLayerContent();
CanvasContentHost* TheTextLayerCanvasContent();
CanvasPenHost* TheTextLayerPenHost();
CanvasViewOverlayHost* TheTextLayerViewOverlays();
// Layered image files' type data (engine/backbone's file host).
TextLayerFileHost* TheTextLayerFiles();
