#pragma once
#include "engine/layers/hosts/CanvasPenHost.h"
#include "engine/layers/hosts/CanvasViewHosts.h"

class CPaintSymmetryManager;

// The canvas's symmetry router and guides hooks, installed while the manager lives. The pen
// host is shared with the cursor outline, the text and selection animations and script
// playback: those slots go on to the host that was installed before.
class SymmetryCanvasHooks final : public CanvasPenHost, public CanvasSymmetryGuidesHost {
 public:
  explicit SymmetryCanvasHooks(CPaintSymmetryManager* manager);
  ~SymmetryCanvasHooks() override;
  SymmetryCanvasHooks(const SymmetryCanvasHooks&) = delete;
  SymmetryCanvasHooks& operator=(const SymmetryCanvasHooks&) = delete;

  bool SymmetryOn() override;
  void RoutePenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen) override;
  void RoutePenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen) override;
  gCStatus RoutePenUp(CanvasTool* tool, CCanvas* canvas, StrokeTarget* target,
                      PenState* pen) override;
  void RouteHover(CCanvas* canvas, PenState* pen) override;
  void RebuildClones(uint32_t flag) override;
  void ShowStraightLine(const FPoint& start, const FPoint& end, uint32_t final) override;
  gCStatus AnimateTextCaret(CLayerBase* layer) override;
  void UpdateSelectionOutline() override;
  uint32_t GetScriptState() override;
  void TakePenPress(const FPoint& point, const PenState& pen, uint32_t inverted) override;
  void TakePenSample(const PenState& pen, uint32_t inverted, uint32_t phase) override;

  bool AreGuidesShown() override;
  void ShowGuides(bool shown) override;
  void InvalidateGuides(const IRect& rect) override;

 private:
  CPaintSymmetryManager* manager_;
  CanvasPenHost* previousPen_;
  CanvasSymmetryGuidesHost* previousGuides_;
};
