#pragma once
#include <cstdint>

#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"

// The move, rotate and zoom tools: the canvas runs their drags itself, so these objects only
// carry the few settings shown in the settings pane and kept in the settings record. They paint
// nothing, and their state flag stays 0 so the UI leaves the painting controls off.
class CTransToolBase : public CToolBase {
 public:
  static constexpr uint32_t kPropMoveChoice = 150152u;
  static constexpr uint32_t kPropOptionToggle = 3000000102u;
  static constexpr uint32_t kMoveChoiceFirstList = 150120u;
  static constexpr uint32_t kMoveChoiceSecondList = 150121u;
  // In: the transform overlay asks for a pane built with the choice shown (1) or hidden (0).
  static constexpr uint32_t kMsgShowMoveChoice = 0xFF001140u;
  // Out, to the UI: rebuild the settings pane from the current tool's property list.
  static constexpr uint32_t kMsgRebuildSettingsPane = 0xFF001102u;
  // Out, to the engine: the move choice changed; data points to the new choice.
  static constexpr uint32_t kMsgMoveChoiceChanged = 0xFF00118Eu;

  explicit CTransToolBase(uint32_t toolId);

  gCStatus ResetToDefaults() override;
  int64_t HandleToolMessage(uint32_t id, uint64_t sender, uint64_t data, int32_t isSet) override;
  gCStatus WriteOwnSettings(gCStream* stream) override;
  gCStatus ReadOwnSettings(gCStream* stream, uint32_t length) override;
  gCStatus GetPropertyList(gCArray<CToolProperty*>* list) override;
  gCStatus SetProperty(uint32_t id, float value) override;
  float GetProperty(uint32_t id) override;

  gCStatus StepSegmentStart(StrokeTarget*, IRect*) override { return kStatusOk; }
  gCStatus StepSegment(StrokeTarget*, IRect*) override { return kStatusOk; }
  gCStatus StepSegmentEnd(StrokeTarget*, IRect*) override { return kStatusOk; }
  void Dab(PaintCell*, int32_t, const float*, float, int32_t) override {}
  void SetUpHead() override {}
  gCStatus InstallModifiers() override { return kStatusOk; }
  float GetMinSize() override { return 1.0f; }
  float GetMaxSize() override { return 1.0f; }
  float GetDabSpacing(float) override { return 1.0f; }

  uint32_t GetOptionToggle() const { return optionToggle_; }
  uint32_t GetMoveChoiceShown() const { return moveChoiceShown_; }
  uint32_t GetMoveChoice() const { return moveChoice_; }

 private:
  void AnnounceMoveChoice();

  uint32_t optionToggle_ = 0;
  uint32_t moveChoiceShown_ = 1;
  uint32_t moveChoice_ = 0;
};

class CMoveTool final : public CTransToolBase {
 public:
  CMoveTool() : CTransToolBase(kToolMove) {}
  static CToolBase* Make() { return new CMoveTool(); }
  // The canvas reads the move tool's mode as its pick-layer setting: with the toggle on, a press
  // takes the topmost layer with paint under it.
  uint32_t GetMode() override { return GetOptionToggle(); }
};

class CRotateTool final : public CTransToolBase {
 public:
  CRotateTool() : CTransToolBase(kToolRotate) {}
  static CToolBase* Make() { return new CRotateTool(); }
};

class CZoomTool final : public CTransToolBase {
 public:
  CZoomTool() : CTransToolBase(kToolZoom) {}
  static CToolBase* Make() { return new CZoomTool(); }
};
