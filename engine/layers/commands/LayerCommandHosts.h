#pragma once
#include <cstdint>

#include "engine/cells/TransformCells.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CCanvas;
class gCString;
struct PaperSettings;

// What the layer commands ask of the code above the layers: the on-canvas transform overlay, the
// script recorder and the interface's commands. Each owner installs its own at start-up; until
// then (and in tests that install none) the defaults answer as a program without that code.

// The overlay's transform state, which it is started with and which it reports back on every
// change. Flags 0x40: the four corners define the transform; 0x20: the flips may be toggled.
struct XFormParams {
  uint32_t flags = 7;
  FRect rect;  // left, top, right, bottom
  FPoint position;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float rotation = 0.0f;  // turns
  FPoint offset;
  FPoint corners[4];
  uint32_t flipX = 0;
  uint32_t flipY = 0;
};

// Overlay phases the clients answer.
inline constexpr int32_t kXFormBegin = 0;
inline constexpr int32_t kXFormEnd = 1;
inline constexpr int32_t kXFormViewChanged = 7;
inline constexpr int32_t kXFormCancel = 10;
inline constexpr int32_t kXFormConfirm = 11;

// A client's callback: its target, the list index it was started with, the overlay's state and
// the phase.
using XFormClient = gCStatus (*)(void* target, int32_t index, XFormParams* state, int32_t phase);

// The transform overlay (the engine installs it). Without one no transform is shown: starting
// one answers kStatusOk and nothing calls back.
class LayerTransformOverlay {
 public:
  virtual ~LayerTransformOverlay() = default;
  // Ends the previous target's transform, takes the options as its state, shows the handles
  // and calls the client with phase 0.
  virtual gCStatus HandleInput(const XFormParams& options, XFormClient client, void* target,
                               int32_t index) = 0;
  // A script sets the view: the transform on show is put aside (true when one was shown with a
  // client) and shown again over the new view.
  virtual bool HideForViewChange() = 0;
  virtual void ShowAfterViewChange() = 0;
  // Whether a message's sender is the overlay itself.
  virtual bool IsOverlaySender(uint64_t sender) = 0;
};

// The script recorder (the script manager installs it). Without one nothing is recorded and
// nothing plays back.
class LayerScriptRecorder {
 public:
  virtual ~LayerScriptRecorder() = default;
  virtual bool IsRecording() = 0;
  virtual bool IsPlayingBack() = 0;
  // Playback's scale of pasted image sizes; (1, 1) when none applies.
  virtual FPoint GetPlaybackScale() = 0;
  virtual void RecordLayerName(int32_t index, const gCString& name) = 0;
  virtual void RecordLayerXForm(int32_t index, const CellTransform& transform) = 0;
  virtual void RecordPaperChange(int32_t index, const PaperSettings& paper,
                                 uint32_t imageChanged) = 0;
  // Where the last placement's command starts and ends in the script file, and the file's
  // length; a cancelled placement cuts the file back to its start.
  virtual void GetPlacementMarks(int64_t* start, int64_t* end) = 0;
  virtual void SetPlacementMarks(int64_t start, int64_t end) = 0;
  virtual int64_t GetScriptLength() = 0;
  virtual void CutScriptTo(int64_t length) = 0;
};

// The interface's side (the UI manager installs it). Without one no command runs (kStatusOk),
// no pop-up is open and no resource object is shared.
class LayerInterfaceCommands {
 public:
  virtual ~LayerInterfaceCommands() = default;
  // record: the command's value (a layer index, or 0).
  virtual gCStatus HandleCommand(uint32_t command, int64_t record, CCanvas* canvas) = 0;
  virtual void ClosePopupPanel() = 0;
  virtual bool IsSharedResource(const void* object) = 0;
};

// Interface commands the layer code runs.
inline constexpr uint32_t kCommandTransformLayer = 0xB2DFA05A;
inline constexpr uint32_t kCommandTransformSpecificLayer = 0xB2DFA173;

// Main thread only. Null puts the default back; the getters never answer null.
LayerTransformOverlay* DefaultLayerTransformOverlay();
void SetLayerTransformOverlay(LayerTransformOverlay* overlay);
LayerTransformOverlay* GetLayerTransformOverlay();

LayerScriptRecorder* DefaultLayerScriptRecorder();
void SetLayerScriptRecorder(LayerScriptRecorder* recorder);
LayerScriptRecorder* GetLayerScriptRecorder();

LayerInterfaceCommands* DefaultLayerInterfaceCommands();
void SetLayerInterfaceCommands(LayerInterfaceCommands* commands);
LayerInterfaceCommands* GetLayerInterfaceCommands();
