#pragma once
#include "engine/tools/base/ToolContentHooks.h"

// The tools' questions about reference panes, answered from the panes alive now: the sampler
// and the clone brush reach a picture pane's image and map its pixels onto the pane's card.
// Everything else goes on to the hooks installed before. The application installs it last.
class ReferenceToolHooks final : public ToolContentHooks {
 public:
  // Null gives the default answers.
  void SetNext(ToolContentHooks* next) { next_ = next; }
  ToolContentHooks* GetNext() const { return next_; }

  uint32_t StencilSnappingOn(CCanvas* canvas) override { return Next()->StencilSnappingOn(canvas); }
  void SnapToRuler(CCanvas* canvas, PenState* sample, uint32_t cloneIndex) override {
    Next()->SnapToRuler(canvas, sample, cloneIndex);
  }
  gCStatus SnapToStencilEdge(CCanvas* canvas, const PenState& sample, uint32_t cloneIndex,
                             gCArray<FPoint>* points) override {
    return Next()->SnapToStencilEdge(canvas, sample, cloneIndex, points);
  }
  gCStatus EraseStickersAt(CLayerBase* layer, const FPoint& position, float r, float pm,
                           IRect* rect) override {
    return Next()->EraseStickersAt(layer, position, r, pm, rect);
  }
  IRect SelectionMaskBounds(CCanvas* canvas) override {
    return Next()->SelectionMaskBounds(canvas);
  }
  int32_t ReferenceKind(const void* pane) override;
  CImage* ReferenceImage(CKV2Reference* pane) override;
  // A scrap's own canvas, and the scrap that shows a canvas of kind 3.
  CCanvas* ReferenceCanvas(CKV2Reference* pane) override;
  CKV2Reference* ScrapCanvasPane(CCanvas* canvas) override;
  bool MapPointToImage(CKV2Reference* pane, const FPoint& point, FPoint* out) override;
  CWidget* ReferenceWidget(CKV2Reference* pane) override;

 private:
  ToolContentHooks* Next() const { return next_ ? next_ : DefaultToolContentHooks(); }
  ToolContentHooks* next_ = nullptr;
};

// Lives as long as the program.
ReferenceToolHooks* TheReferenceToolHooks();
