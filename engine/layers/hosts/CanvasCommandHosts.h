#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class CLayerBase;
class gCStream;

// The selection commands the canvas's messages carry out: selecting, clearing and inverting
// the selection mask and drawing its outline again. The selection code above the layers
// installs it; until then a canvas has no selection code: the commands change nothing and no
// outline is drawn.
class CanvasSelectionHost {
 public:
  virtual ~CanvasSelectionHost() = default;
  virtual void SelectAll(CCanvas* canvas) = 0;
  virtual void Deselect(CCanvas* canvas) = 0;
  virtual void InvertSelection(CCanvas* canvas) = 0;
  // A selection from the paint of a paint, text or sticker layer.
  virtual void SelectFromLayer(CCanvas* canvas, CLayerBase* layer) = 0;
  // The outline again after the mask or the view changed; emptied while no selection is active.
  virtual void DrawOutline(CCanvas* canvas) = 0;
  // The timed refresh of the outline's animation, on each tick while no stroke is under way.
  virtual void RefreshOutline(CCanvas*) {}
  // A painting file's selection record: an encoded 8-bit image of the upper bytes. Without the
  // selection code the record is skipped.
  virtual gCStatus LoadFromImage(CCanvas*, gCStream*) { return kStatusOk; }
};

// The script recorder, which writes the canvas's view transform into a recording after each
// zoom step. Installed by the script manager; until then nothing is ever recorded.
class CanvasScriptRecorder {
 public:
  virtual ~CanvasScriptRecorder() = default;
  virtual bool IsRecording() = 0;
  virtual void RecordCanvasXForm(CCanvas* canvas) = 0;
  // A text layer a click of the text tool made (job: canvas pen input).
  virtual void RecordTextLayerAutoAdded() {}
  // A text layer's text and frame after an edit or a drag (job: the text layer): its index in
  // the canvas, its frame's offset and turn, and its text as RTF bytes.
  virtual void RecordTextLayer(int32_t index, FPoint location, float rotation, const uint8_t* rtf,
                               uint64_t size) {
    (void)index, (void)location, (void)rotation, (void)rtf, (void)size;
  }
};

// Main thread only. Null puts the default back; the getters never answer null.
CanvasSelectionHost* DefaultCanvasSelectionHost();
void SetCanvasSelectionHost(CanvasSelectionHost* host);
CanvasSelectionHost* GetCanvasSelectionHost();

CanvasScriptRecorder* DefaultCanvasScriptRecorder();
void SetCanvasScriptRecorder(CanvasScriptRecorder* recorder);
CanvasScriptRecorder* GetCanvasScriptRecorder();
