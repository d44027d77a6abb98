/*
 * Holds the installed pen host and falls back to a static default on null. That default keeps no
 * state and ignores its input, except for pen up, which it still passes to the tool.
 */
#include "engine/layers/hosts/CanvasPenHost.h"

#include "engine/layers/hosts/CanvasTool.h"

namespace {
class NoSymmetryNoPlayback final : public CanvasPenHost {
 public:
  bool SymmetryOn() override { return false; }
  void RoutePenDown(CCanvas*, StrokeTarget*, PenState*) override {}
  void RoutePenMove(CCanvas*, StrokeTarget*, PenState*) override {}
  gCStatus RoutePenUp(CanvasTool* tool, CCanvas* canvas, StrokeTarget* target,
                      PenState* pen) override {
    // The tool's own status goes back to the caller, so a failing pen up is not hidden. Without a
    // tool there is no stroke to end, and the answer is kStatusOk.
    return tool != nullptr ? tool->PenUp(canvas, target, pen) : kStatusOk;
  }
  void RouteHover(CCanvas*, PenState*) override {}
  void RebuildClones(uint32_t) override {}
  void ShowStraightLine(const FPoint&, const FPoint&, uint32_t) override {}
  gCStatus AnimateTextCaret(CLayerBase*) override { return kStatusOk; }
  void UpdateSelectionOutline() override {}
  uint32_t GetScriptState() override { return 0; }
  void TakePenPress(const FPoint&, const PenState&, uint32_t) override {}
  void TakePenSample(const PenState&, uint32_t, uint32_t) override {}
};

NoSymmetryNoPlayback gNoPenHost;
CanvasPenHost* gPenHost = &gNoPenHost;
}  // namespace

CanvasPenHost* DefaultCanvasPenHost() { return &gNoPenHost; }
void SetCanvasPenHost(CanvasPenHost* host) { gPenHost = host != nullptr ? host : &gNoPenHost; }
CanvasPenHost* GetCanvasPenHost() { return gPenHost; }
