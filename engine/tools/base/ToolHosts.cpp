#include "engine/tools/base/ToolEngineHost.h"
#include "engine/tools/base/ToolScriptSink.h"

namespace {

class CNoEngineHost final : public ToolEngineHost {
 public:
  void GetCurrentColour(CColourValue* colour) override {
    if (colour) *colour = CColourValue{};
  }
  float GetMetallicValue() override { return 0.0f; }
  int32_t SymmetryCopyCount() override { return 1; }
  int32_t SymmetryStillStepTurn() override { return 0; }
  void SetSymmetryStillStepTurn(int32_t) override {}
  int32_t SymmetryType() override { return kSymmetryOff; }
  float MapAngle(uint32_t, float angle) override { return angle; }
  float PaintingLoadScale() override { return 1.0f; }
};

class CNoScriptSink final : public ToolScriptSink {
 public:
  uint32_t IsRecording() override { return 0; }
  bool PlaybackScale(float*) override { return false; }
  gCStatus RecordToolSettingEffect(CToolBase*, uint32_t, uint32_t, float) override { return 0; }
};

CNoEngineHost gNoEngine;
CNoScriptSink gNoScript;
ToolEngineHost* gEngineHost = &gNoEngine;
ToolScriptSink* gScriptSink = &gNoScript;

}  // namespace

ToolEngineHost* DefaultToolEngineHost() { return &gNoEngine; }
void SetToolEngineHost(ToolEngineHost* host) { gEngineHost = host ? host : &gNoEngine; }
ToolEngineHost* GetToolEngineHost() { return gEngineHost; }

ToolScriptSink* DefaultToolScriptSink() { return &gNoScript; }
void SetToolScriptSink(ToolScriptSink* sink) { gScriptSink = sink ? sink : &gNoScript; }
ToolScriptSink* GetToolScriptSink() { return gScriptSink; }
