#pragma once
#include <cstdint>

#include "engine/layers/hosts/CanvasTool.h"

// A tool as the canvas sees it, for tests: every slot does nothing and answers 0, the bias is
// 0.5 and the size 10. Tests override the slots they watch.
class StubCanvasTool : public CanvasTool {
 public:
  explicit StubCanvasTool(uint32_t id) : id_(id) {}
  gCStatus PenDown(CCanvas*, StrokeTarget*, PenState*) override { return kStatusOk; }
  gCStatus PenMove(CCanvas*, StrokeTarget*, PenState*, uint32_t) override { return kStatusOk; }
  gCStatus PenUp(CCanvas*, StrokeTarget*, PenState*) override { return kStatusOk; }
  gCStatus Hover(CCanvas*, PenState*) override { return kStatusOk; }
  uint32_t GetToolId() const override { return id_; }
  float GetWeight() override { return 0.5f; }
  float GetScaledSize() override { return 10.0f; }
  float GetProperty(uint32_t) override { return 0.0f; }
  uint32_t HasProperty(uint32_t) override { return 0; }
  void SetTextProperty(uint32_t, uint64_t) override {}
  void InvalidateHead() override {}
  gCStatus InstallModifiers() override { return kStatusOk; }
  void SaveStrokeState(ToolStrokeState*) override {}
  void RestoreStrokeState(const ToolStrokeState&) override {}
  void ResetStrokeState() override {}

 private:
  uint32_t id_;
};
