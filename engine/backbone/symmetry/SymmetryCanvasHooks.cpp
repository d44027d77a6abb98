/*
 * Stands between the canvas and the symmetry manager by installing one object as both the canvas's
 * pen host and its guides host. Stroke, hover, clone and guide calls go to the manager; calls that
 * have nothing to do with symmetry pass on to the pen host found at construction. That earlier
 * host and the manager are held as plain pointers, so both must outlive the calls made here.
 */
#include "engine/backbone/detail/SymmetryCanvasHooks.h"

#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/tools/base/CToolBase.h"

// The earlier hosts are read before this object installs itself. Read afterwards, previousPen_
// would be this object and a forwarded call would call itself without end.
SymmetryCanvasHooks::SymmetryCanvasHooks(CPaintSymmetryManager* manager)
    : manager_(manager),
      previousPen_(GetCanvasPenHost()),
      previousGuides_(GetCanvasSymmetryGuidesHost()) {
  SetCanvasPenHost(this);
  SetCanvasSymmetryGuidesHost(this);
}

SymmetryCanvasHooks::~SymmetryCanvasHooks() {
  // Only our own installation is taken back; a later one stays.
  if (GetCanvasPenHost() == this) SetCanvasPenHost(previousPen_);
  if (GetCanvasSymmetryGuidesHost() == this) SetCanvasSymmetryGuidesHost(previousGuides_);
}

bool SymmetryCanvasHooks::SymmetryOn() { return manager_->IsActive() != 0; }

void SymmetryCanvasHooks::RoutePenDown(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  manager_->RoutePenDown(canvas, target, pen);
}

void SymmetryCanvasHooks::RoutePenMove(CCanvas* canvas, StrokeTarget* target, PenState* pen) {
  manager_->RoutePenMove(canvas, target, pen);
}

gCStatus SymmetryCanvasHooks::RoutePenUp(CanvasTool* tool, CCanvas* canvas, StrokeTarget* target,
                                         PenState* pen) {
  if (tool == nullptr) return kStatusBadParameter;
  // The manager's router takes only a CToolBase. Another kind of canvas tool ends its own stroke
  // here, and its status goes straight back to the caller.
  auto* own = dynamic_cast<CToolBase*>(tool);
  if (own == nullptr) return tool->PenUp(canvas, target, pen);
  return manager_->RoutePenUp(own, canvas, target, pen);
}

void SymmetryCanvasHooks::RouteHover(CCanvas* canvas, PenState* pen) {
  manager_->RouteHover(canvas, pen);
}

void SymmetryCanvasHooks::RebuildClones(uint32_t flag) {
  // A clone that cannot be made leaves fewer copies; the stroke itself still paints.
  (void)manager_->RebuildClones(flag);
}

void SymmetryCanvasHooks::ShowStraightLine(const FPoint& start, const FPoint& end, uint32_t final) {
  previousPen_->ShowStraightLine(start, end, final);
}

gCStatus SymmetryCanvasHooks::AnimateTextCaret(CLayerBase* layer) {
  return previousPen_->AnimateTextCaret(layer);
}

void SymmetryCanvasHooks::UpdateSelectionOutline() { previousPen_->UpdateSelectionOutline(); }

uint32_t SymmetryCanvasHooks::GetScriptState() { return previousPen_->GetScriptState(); }

void SymmetryCanvasHooks::TakePenPress(const FPoint& point, const PenState& pen,
                                       uint32_t inverted) {
  previousPen_->TakePenPress(point, pen, inverted);
}

void SymmetryCanvasHooks::TakePenSample(const PenState& pen, uint32_t inverted, uint32_t phase) {
  previousPen_->TakePenSample(pen, inverted, phase);
}

bool SymmetryCanvasHooks::AreGuidesShown() { return manager_->GuidesShowing(); }

void SymmetryCanvasHooks::ShowGuides(bool shown) { manager_->ShowUI(shown ? 1 : 0, 1); }

// The rectangle is ignored: the manager marks the guides' own lines, and only while they show.
void SymmetryCanvasHooks::InvalidateGuides(const IRect&) {
  if (manager_->GuidesShowing()) manager_->InvalidateGuides();
}
