/*
 * Passes what the tools report to the script manager, but only while a recording is on; otherwise
 * the recording calls answer kStatusOk and write nothing, so a tool need not ask first. A stroke
 * arrives as RecordStroke, then its samples, then EndRecordedStroke, because the manager opens the
 * stroke block in the first, drops samples while no block is open, and closes it in the last.
 */
#include "script/recording/ScriptToolSink.h"

#include "engine/tools/base/CToolBase.h"
#include "script/recording/CScriptManager.h"

uint32_t ScriptToolSink::IsRecording() {
  return manager_.GetState() == kScriptRecordingOn ? 1u : 0u;
}

bool ScriptToolSink::PlaybackScale(float* scale) {
  const uint32_t state = manager_.GetState();
  // Within the playing-to-waiting range, a script that is merely loaded does not count as
  // playback. On false, *scale is left untouched.
  if (state < kScriptPlaying || state > kScriptWaitPointerSample || state == kScriptLoaded)
    return false;
  if (scale)
    *scale = ScriptPlaybackScaleSize(manager_.scriptState.transform, manager_.playbackScaleX,
                                     manager_.playbackScaleY);
  return true;
}

gCStatus ScriptToolSink::RecordToolSettingEffect(CToolBase* tool, uint32_t list,
                                                 uint32_t propertyId, float amount) {
  // The tool's id is read below, so a null tool is turned away here.
  if (manager_.GetState() != kScriptRecordingOn || !tool) return kStatusOk;
  return manager_.RecordToolSettingEffect(list, tool->GetToolId(), propertyId, amount);
}

gCStatus ScriptToolSink::RecordStroke(const CStrokeRecord& record) {
  if (manager_.GetState() != kScriptRecordingOn) return kStatusOk;
  return manager_.RecordStroke(record);
}

gCStatus ScriptToolSink::RecordStrokeSample(CToolBase* tool, const PenState& sample,
                                            uint32_t marker) {
  if (manager_.GetState() != kScriptRecordingOn) return kStatusOk;
  // Despite its name, RecordStrokeHeader writes one point line; the marker becomes its "Rv:"
  // field.
  return manager_.RecordStrokeHeader(sample, marker, tool);
}

gCStatus ScriptToolSink::EndRecordedStroke(CToolBase* tool, const PenState& last) {
  if (manager_.GetState() != kScriptRecordingOn) return kStatusOk;
  return manager_.EndStrokeAtPenUp(last, tool);
}

gCStatus ScriptToolSink::RecordCloneSourceChange(CToolBase* tool, const IPoint& source,
                                                 const IPoint& target, CCanvas* canvas,
                                                 CKV2Reference* pane) {
  (void)canvas;  // a canvas source is the painting itself: RefID -1
  if (manager_.GetState() != kScriptRecordingOn) return kStatusOk;
  return manager_.RecordCloneSourceChange(tool, source, target, pane);
}
