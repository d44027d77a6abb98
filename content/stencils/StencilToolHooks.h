#pragma once
#include "engine/tools/base/ToolContentHooks.h"

class CFrisketWidget;
class CKV3FrisketManager;
class gCStream;

// The tools' ruler and stencil-edge snapping, answered by the stencil manager. Everything else
// (stickers, the selection's bounds, reference panes) goes on to the hooks that were installed
// before, so those keep working. The application installs it after the selection's hooks; the
// manager attaches itself in Init and leaves when it is destroyed, and until then nothing snaps.
class StencilToolHooks final : public ToolContentHooks {
 public:
  // Null gives the default answers.
  void SetNext(ToolContentHooks* next) { next_ = next; }
  ToolContentHooks* GetNext() const { return next_; }
  void Attach(CKV3FrisketManager* manager) { manager_ = manager; }
  void Detach(CKV3FrisketManager* manager) {
    if (manager_ == manager) manager_ = nullptr;
  }
  CKV3FrisketManager* GetManager() const { return manager_; }

  uint32_t StencilSnappingOn(CCanvas* canvas) override;
  void SnapToRuler(CCanvas* canvas, PenState* sample, uint32_t cloneIndex) override;
  gCStatus SnapToStencilEdge(CCanvas* canvas, const PenState& sample, uint32_t cloneIndex,
                             gCArray<FPoint>* points) override;
  gCStatus EraseStickersAt(CLayerBase* layer, const FPoint& position, float r, float pm,
                           IRect* rect) override {
    return Next()->EraseStickersAt(layer, position, r, pm, rect);
  }
  IRect SelectionMaskBounds(CCanvas* canvas) override {
    return Next()->SelectionMaskBounds(canvas);
  }
  int32_t ReferenceKind(const void* pane) override { return Next()->ReferenceKind(pane); }
  CImage* ReferenceImage(CKV2Reference* pane) override { return Next()->ReferenceImage(pane); }
  CCanvas* ReferenceCanvas(CKV2Reference* pane) override { return Next()->ReferenceCanvas(pane); }
  CKV2Reference* ScrapCanvasPane(CCanvas* canvas) override {
    return Next()->ScrapCanvasPane(canvas);
  }
  bool MapPointToImage(CKV2Reference* pane, const FPoint& point, FPoint* out) override {
    return Next()->MapPointToImage(pane, point, out);
  }
  CWidget* ReferenceWidget(CKV2Reference* pane) override { return Next()->ReferenceWidget(pane); }

 private:
  ToolContentHooks* Next() const { return next_ ? next_ : DefaultToolContentHooks(); }
  // Only the canvas the manager keeps maps for snaps.
  CKV3FrisketManager* ManagerFor(CCanvas* canvas) const;

  ToolContentHooks* next_ = nullptr;
  CKV3FrisketManager* manager_ = nullptr;
};

// Lives as long as the program.
StencilToolHooks* TheStencilToolHooks();

// The painting file's stencil block: the body after the 0xFF003800 tag, with the image. The
// application installs it as the engine's stencil block writer.
gCStatus WriteStencilBlock(CFrisketWidget* stencil, gCStream* stream);
