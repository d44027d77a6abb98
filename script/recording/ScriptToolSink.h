#pragma once
#include <cstdint>

#include "engine/tools/base/ToolScriptSink.h"

class CScriptManager;

// What the tools write into a recording and learn of a playback, answered by the manager that
// owns it. The manager installs it while it lives and puts the default back when it goes.
class ScriptToolSink final : public ToolScriptSink {
 public:
  explicit ScriptToolSink(CScriptManager& manager) : manager_(manager) {}

  uint32_t IsRecording() override;
  bool PlaybackScale(float* scale) override;
  gCStatus RecordToolSettingEffect(CToolBase* tool, uint32_t list, uint32_t propertyId,
                                   float amount) override;
  gCStatus RecordStroke(const CStrokeRecord& record) override;
  gCStatus RecordStrokeSample(CToolBase* tool, const PenState& sample, uint32_t marker) override;
  gCStatus EndRecordedStroke(CToolBase* tool, const PenState& last) override;
  gCStatus RecordCloneSourceChange(CToolBase* tool, const IPoint& source, const IPoint& target,
                                   CCanvas* canvas, CKV2Reference* pane) override;

 private:
  CScriptManager& manager_;
};
