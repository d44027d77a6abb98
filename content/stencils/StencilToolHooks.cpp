/*
 * Routes the snapping questions to the stencil manager when the canvas asked about is the one it
 * keeps, and to the next hooks otherwise, so a stroke on another canvas still gets an answer.
 */
#include "content/stencils/StencilToolHooks.h"

#include "content/stencils/CFrisketWidget.h"
#include "content/stencils/CKV3FrisketManager.h"

CKV3FrisketManager* StencilToolHooks::ManagerFor(CCanvas* canvas) const {
  // A null canvas is refused before the comparison, so it cannot match a manager that has no
  // canvas itself.
  return manager_ && canvas && manager_->GetCanvas() == canvas ? manager_ : nullptr;
}

uint32_t StencilToolHooks::StencilSnappingOn(CCanvas* canvas) {
  if (CKV3FrisketManager* m = ManagerFor(canvas)) return m->GetRulerEdgePresent();
  return Next()->StencilSnappingOn(canvas);
}

void StencilToolHooks::SnapToRuler(CCanvas* canvas, PenState* sample, uint32_t cloneIndex) {
  CKV3FrisketManager* m = ManagerFor(canvas);
  if (!m || !sample) {
    Next()->SnapToRuler(canvas, sample, cloneIndex);
    return;
  }
  FPoint p{sample->x, sample->y};
  m->SnapToRuler(p, cloneIndex);
  sample->x = p.x;
  sample->y = p.y;
}

gCStatus StencilToolHooks::SnapToStencilEdge(CCanvas* canvas, const PenState& sample,
                                             uint32_t cloneIndex, gCArray<FPoint>* points) {
  CKV3FrisketManager* m = ManagerFor(canvas);
  if (!m || !points) return Next()->SnapToStencilEdge(canvas, sample, cloneIndex, points);
  (void)points->RemoveAll();  // always kStatusOk
  // The points are emptied first, so what an earlier call left there cannot mix with this path.
  return m->FollowRuler(FPoint{sample.x, sample.y}, *points, cloneIndex);
}

StencilToolHooks* TheStencilToolHooks() {
  static StencilToolHooks hooks;
  return &hooks;
}

gCStatus WriteStencilBlock(CFrisketWidget* stencil, gCStream* stream) {
  if (!stencil || !stream) return kStatusBadParameter;
  return stencil->Write(*stream, 1);
}
