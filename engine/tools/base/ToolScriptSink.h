#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"
#include "framework/shell/PenState.h"

class CCanvas;
class CKV2Reference;
class CToolBase;
struct CStrokeRecord;

// Where tools write what a script being recorded must replay, and how they learn that a script
// is playing back. The script manager sits above the tools and installs its sink when it is
// made; until then the default answers: nothing is recorded or played back, so tools write
// nothing and take every size as given.
class ToolScriptSink {
 public:
  virtual ~ToolScriptSink() = default;

  // Non-zero while a script is being recorded.
  virtual uint32_t IsRecording() = 0;
  // True while a script plays back, with the scale of its playback transform.
  virtual bool PlaybackScale(float* scale) = 0;
  // A modifier amount changed by the user ("ToolSettingEffect").
  virtual gCStatus RecordToolSettingEffect(CToolBase* tool, uint32_t list, uint32_t propertyId,
                                           float amount) = 0;

  // The strokes of a recording; a sink that records no strokes writes nothing. At pen down:
  // the opening of the stroke event.
  virtual gCStatus RecordStroke(const CStrokeRecord&) { return 0; }
  // Each sample taken during the stroke, with its marker (non-zero where the stroke turns back).
  virtual gCStatus RecordStrokeSample(CToolBase*, const PenState&, uint32_t) { return 0; }
  // The pen lifted: the last pen position becomes unset and, while the stroke is still open,
  // `last` is written as its last point and the stroke event closed.
  virtual gCStatus EndRecordedStroke(CToolBase*, const PenState&) { return 0; }
  // The clone brush's new source ("CloneSourceChange"): its source and target points (-1000000
  // in both: unset) and the source, a canvas or a reference pane (the other null). A sink that
  // records no source changes writes nothing.
  virtual gCStatus RecordCloneSourceChange(CToolBase*, const IPoint&, const IPoint&, CCanvas*,
                                           CKV2Reference*) {
    return 0;
  }
};

ToolScriptSink* DefaultToolScriptSink();
// Main thread only. Null puts the default back.
void SetToolScriptSink(ToolScriptSink* sink);
// Never null.
ToolScriptSink* GetToolScriptSink();
