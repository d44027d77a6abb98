/*
 * Answers a paint request for the view: DrawCallback leads to RenderDirty, which prepares shared
 * state, cuts the dirty rectangle into bands and lets worker jobs paint them. DrawBand chooses the
 * plain or the rotated painter by the canvas's angle. displayImage_ and the shadow tables are
 * settled before a job is queued, because bands on several threads read them. Overlays are drawn
 * last, on the calling thread, once the bands are done.
 */
#include <algorithm>

#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "framework/core/WorkerJob.h"
#include "framework/widgets/CBackdrop.h"
#include "framework/widgets/CWidget.h"

namespace {
// The desk colour of a view without a backdrop, as the preference's default.
constexpr uint32_t kDefaultDeskColour = 0xFF535353u;
constexpr int32_t kMinimumBandedSide = 80;
constexpr int32_t kMinimumBandRows = 20;
}  // namespace

CCanvasDirtyRectUpdater::Desk CCanvasDirtyRectUpdater::DeskOf() const {
  Desk desk;
  desk.colour = kDefaultDeskColour;
  CWidget* view = canvas_ ? canvas_->GetViewWidget() : nullptr;
  // The backdrop that holds the view is the main window's root in the program.
  auto* backdrop = view ? dynamic_cast<CBackdrop*>(view->GetBackdrop()) : nullptr;
  if (backdrop) {
    // The alpha is forced to opaque because the desk is the bottom layer that the rest is blended
    // onto.
    desk.colour = backdrop->GetBackgroundColour() | 0xFF000000u;
    CImage* texture = backdrop->GetBackgroundImage();
    if (texture && texture->IsAllocated() && texture->GetWidth() > 0 && texture->GetHeight() > 0)
      desk.texture = texture;
  }
  return desk;
}

bool CCanvasDirtyRectUpdater::IsLive() const {
  const CanvasRenderer* renderer = GetCanvasRenderer();
  return renderer && renderer->GetLiveLayerIndex() != kNoLiveTransform;
}

// A result of 0 tells the caller to paint rect whole.
int32_t CCanvasDirtyRectUpdater::SplitBands(const IRect& rect, uint32_t threading, int32_t workers,
                                            IRect bands[kMaxBandJobs]) {
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (!threading || workers < 2 || w < kMinimumBandedSide || h < kMinimumBandedSide) return 0;
  const int32_t b = std::min(2 * workers + 1, kMaxBandJobs);
  // The added row makes b - 1 bands enough: if kMaxBandJobs permits, 4 workers allow 9 bands, and
  // 800 rows give 101 each, so 7 full bands and one of 93.
  int32_t rows = h / (b - 1) + 1;
  if (rows <= kMinimumBandRows) rows = kMinimumBandRows;
  int32_t n = 0;
  for (int32_t top = rect.top; n < b && top < rect.bottom; ++n) {
    const int32_t bottom = std::min(top + rows, rect.bottom);
    bands[n] = IRect{rect.left, top, rect.right, bottom};
    top = bottom;
  }
  return n;
}

gCStatus CCanvasDirtyRectUpdater::DrawCallback(void* context, CWidget*, const IRect& clip,
                                               CImage* target, uint32_t, BlendContext&) {
  return static_cast<CCanvasDirtyRectUpdater*>(context)->RenderDirty(clip, target);
}

// Calls DrawBand, not RenderBand, which writes displayImage_ and would do so from several threads.
uint32_t CCanvasDirtyRectUpdater::RenderBandJob(void* job, uint64_t) {
  auto* band = static_cast<BandJob*>(job);
  band->updater->DrawBand(band->band, band->viewImage);
  return 0;
}

gCStatus CCanvasDirtyRectUpdater::RenderDirty(const IRect& rect, CImage* viewImage) {
  if (!canvas_) return kStatusCreateFailed;
  UpdateShadow();
  if (IsLive()) {
    // Until a band has recorded the display image, the canvas's own stands for it.
    const CImage* display = canvas_->GetDisplayImage();
    const CWidget* view = canvas_->GetViewWidget();
    // A live display image is read at view positions, so it has to be the view's size.
    if (!display || !view || display->GetWidth() != view->GetWidth() ||
        display->GetHeight() != view->GetHeight())
      return kStatusInvalidObject;
  }
  // Taken once here: the band jobs only read it.
  displayImage_ = canvas_->GetDisplayImage();
  IRect bands[kMaxBandJobs];
  const int32_t n = SplitBands(rect, WorkerJob::Threading(), WorkerJob::WorkerCount(), bands);
  if (n == 0) {
    DrawBand(rect, viewImage);
  } else {
    // The jobs all exist before the first is queued: the workers hold pointers into the list, and
    // growing it later could move them.
    while (bandJobs_.Count() < n) {
      if (bandJobs_.Add(BandJob{}) != 0) return kStatusNoMemory;
    }
    WorkerJob group;
    group.Init();
    for (int32_t i = 0; i < n; ++i) {
      BandJob& job = bandJobs_[i];
      job = BandJob{viewImage, bands[i], this};
      // A band that cannot be queued is drawn here rather than left out.
      if (group.Queue(&RenderBandJob, &job, 0) != 0) DrawBand(bands[i], viewImage);
    }
    // The jobs point to this object and to viewImage, and the overlays go over finished bands, so
    // the wait must come before either the return or the overlays.
    group.Wait();
    group.Destroy();
  }
  if (canvas_->GetCanvasKind() != kCanvasDocument) return kStatusOk;
  CanvasViewOverlayHost* overlays = GetCanvasViewOverlayHost();
  CLayerBase* layer = canvas_->GetLayerManager().GetCurrentLayer();
  if (layer && layer->GetType() == kLayerText)
    overlays->DrawTextLayerFrame(layer, canvas_, rect, viewImage);
  CWidget* view = canvas_->GetViewWidget();
  auto* backdrop = view ? dynamic_cast<CBackdrop*>(view->GetBackdrop()) : nullptr;
  overlays->DrawSelectionOutline(canvas_, backdrop, rect, viewImage);
  overlays->DrawSelectionPolyline(rect, viewImage);
  overlays->DrawCursor(rect, viewImage);
  return kStatusOk;
}

gCStatus CCanvasDirtyRectUpdater::RenderBand(const IRect& rect, CImage* viewImage) {
  if (!canvas_) return kStatusOk;
  displayImage_ = canvas_->GetDisplayImage();
  DrawBand(rect, viewImage);
  return kStatusOk;
}

// Expects canvas_ to be set, which RenderDirty and RenderBand check first.
void CCanvasDirtyRectUpdater::DrawBand(const IRect& rect, CImage* viewImage) {
  if (canvas_->GetRotation() != 0.0f) {
    RenderBandRotated(rect, viewImage);
  } else {
    RenderBandPlain(rect, viewImage);
  }
}

// The rotated painter places table entries by the size of shadowRect_, so tables of another length
// leave the shadow out until they are rebuilt.
bool CCanvasDirtyRectUpdater::ShadowTablesReady() const {
  return shadowRebuild_ == 0 &&
         horizontal_.GetSize() == static_cast<uint64_t>(shadowRect_.right - shadowRect_.left) &&
         vertical_.GetSize() == static_cast<uint64_t>(shadowRect_.bottom - shadowRect_.top);
}
