#pragma once
#include <cstdint>

#include "framework/core/CColourValue.h"
#include "framework/core/PointRect.h"

class CCanvas;
class CImage16;
class CLayerBase;
class CanvasTool;

// What the layers and the canvas read of the engine backbone, which sits above them and owns
// the document canvas, the tool list, the colours and the transform overlay. The backbone
// installs its host when it is made; until then (and in tests that install none) the default
// answers as a program without an engine: black and white colours, no metal, 72 dots per inch,
// setting 0, the symmetry centre in the middle, no tools, no canvas (so no selection) and no
// transform to end.
class LayerEngineHost {
 public:
  virtual ~LayerEngineHost() = default;

  // Colour record 0 (first) or 1 (second); any other index gives the second.
  virtual void GetColour(uint32_t index, CColourValue* colour) = 0;
  // 0 to 1.
  virtual float GetMetallicValue() = 0;
  // Dots per inch of the painting.
  virtual float GetResolution() = 0;
  // The application object's float setting that the settings file stores in hundredths.
  virtual float GetApplicationSetting() = 0;
  // Fractions 0..1 of the canvas.
  virtual FPoint GetSymmetryCentre() = 0;
  // Moves the symmetry centre (fractions); the default has no symmetry to move.
  virtual void SetSymmetryCentre(FPoint centre) { (void)centre; }
  // The tool the user chose; null without an engine.
  virtual CanvasTool* GetCurrentTool() { return nullptr; }
  // The engine's tools in list order; *count 0 and null without any.
  virtual void GetToolList(CanvasTool* const** tools, int32_t* count) = 0;
  // The document canvas's size; false when there is no canvas.
  virtual bool GetCanvasSize(IPoint* size) = 0;
  // The document canvas, on whose view a layer's own transform is shown; null without one.
  virtual CCanvas* GetDocumentCanvas() { return nullptr; }
  // The canvas's selection mask while a selection is active; null otherwise.
  virtual CImage16* GetCanvasSelection() = 0;
  // A layer is going away: when the transform overlay holds it as its target, the overlay
  // applies a drag in progress and ends the transform, so it never points at a freed layer.
  virtual void EndTransformOf(CLayerBase* layer) = 0;
};

// The host that answers before the engine exists.
LayerEngineHost* DefaultLayerEngineHost();
// Main thread only. Null puts the default back.
void SetLayerEngineHost(LayerEngineHost* host);
// Never null.
LayerEngineHost* GetLayerEngineHost();
