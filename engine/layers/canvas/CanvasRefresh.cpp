/*
 * Renders the canvas or a single layer of it and tells the window and other listeners what to
 * repaint. For a layer's tiles, each one is marked dirty on the canvas, the renderer draws into
 * the display image, and the zoomed rectangle is then invalidated. Single-layer renders borrow the
 * layer's opacity and visibility through a guard object that gives them back when the call
 * returns. A missing renderer counts as success, not as an error. Zoom steps end in the same
 * live-view refresh that running transforms use.
 */
#include <algorithm>
#include <cmath>

#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/hosts/CanvasRenderer.h"
#include "engine/layers/hosts/CanvasViewHosts.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImNav.h"
#include "framework/image/ops/BlendModes.h"
#include "framework/widgets/CRegion.h"
#include "framework/widgets/CWidget.h"

namespace {

// A layer's fields a single-layer render lends out, given back when the render ends and the
// layer paged as it was found, also on the failure paths.
class LentLayer {
 public:
  explicit LentLayer(CLayerBase* layer, bool effective)
      : layer_(layer),
        effective_(effective),
        resident_(layer->IsResident()),
        opacity_(layer->GetOpacity()),
        visible_(layer->GetVisible()),
        effectiveOpacity_(layer->effectiveOpacity),
        effectiveVisible_(layer->effectiveVisible) {}
  ~LentLayer() {
    if (effective_) {
      layer_->effectiveOpacity = effectiveOpacity_;
      layer_->effectiveVisible = effectiveVisible_;
    }
    layer_->SetVisible(visible_);
    layer_->SetOpacity(opacity_);
    // Paged out again only when it was: a render never changes where a layer's cells live.
    if (!resident_) (void)layer_->PageOut();  // a map still in memory is only larger
  }
  LentLayer(const LentLayer&) = delete;
  LentLayer& operator=(const LentLayer&) = delete;

  // Sets full opacity and visibility before paging in, so a failed page-in leaves them changed
  // until the destructor puts them back. The effective pair is touched only when the guard was
  // built to restore it.
  gCStatus ShowAlone() {
    layer_->SetOpacity(1.0f);
    layer_->SetVisible(1);
    if (effective_) {
      layer_->effectiveOpacity = 1.0f;
      layer_->effectiveVisible = 1;
    }
    return layer_->PageIn();
  }

 private:
  CLayerBase* layer_;
  bool effective_;
  bool resident_;
  float opacity_;
  uint32_t visible_;
  float effectiveOpacity_;
  uint32_t effectiveVisible_;
};

// A flat layer's colours into the display image, laid over the paper for the bottom layer.
gCStatus CopyFlatLayer(CLayer* layer, CImage* display, bool overPaper, uint32_t paperColour,
                       float paperOpacity) {
  CImNav image(display);
  if (!image.IsLocked()) return kStatusNoMemory;
  const IRect bounds = layer->Cells().GetBounds();
  CPaintCellNav cells(&layer->Cells(), &bounds);
  if (cells.GetStatus() != kStatusOk) return cells.GetStatus();
  cells.GetColours(&image);
  // Written as a negated test so that a NaN opacity also skips the paper, like zero or a negative
  // one; the pixels then keep their own alpha.
  if (!overPaper || !(paperOpacity > 0.0f)) return kStatusOk;
  const auto alpha =
      static_cast<uint32_t>(std::clamp(RoundHalfAway(paperOpacity * 255.0f), 0, 255));
  // The paper colour's own top byte gives way to the opacity: 0xFF102030 at 0.5 gives 127.5,
  // rounded to 128, and so 0x80102030.
  const uint32_t paper = (paperColour & 0x00FFFFFFu) | alpha << 24;
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    uint32_t* row = image.Row(y);
    for (int32_t x = 0; x < image.GetWidth(); ++x) {
      const uint32_t a = row[x] >> 24;
      if (a == 0) {
        row[x] = paper;
      } else if (a != 255) {
        row[x] = ColourOver(paper, row[x]);
      }
    }
  }
  return kStatusOk;
}

// Each edge is rounded on its own, not the width, so neighbouring rectangles still meet: at zoom
// 0.5 an edge at 5 becomes 3 both for the one ending and the one starting there.
IRect ScaledRect(const IRect& r, float zoom) {
  return {RoundHalfAway(static_cast<float>(r.left) * zoom),
          RoundHalfAway(static_cast<float>(r.top) * zoom),
          RoundHalfAway(static_cast<float>(r.right) * zoom),
          RoundHalfAway(static_cast<float>(r.bottom) * zoom)};
}

}  // namespace

// Replaces the overall bounds and the covered rows instead of merging with them; other rows keep
// their old spans. The input's right and bottom are exclusive while the record is inclusive, so a
// left of 0 and a right of 64 are stored as 0 and 63.
void CCanvas::MarkDirtyRect(const IRect& rect) {
  const IRect r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width_),
                std::min(rect.bottom, height_)};
  const auto rows =
      static_cast<int32_t>(std::min(dirty_.rowMinimum.GetSize(), dirty_.rowMaximum.GetSize()));
  if (r.left >= r.right || r.top >= r.bottom || r.bottom > rows) return;
  int32_t* minimum = dirty_.rowMinimum.GetData();
  int32_t* maximum = dirty_.rowMaximum.GetData();
  for (int32_t y = r.top; y < r.bottom; ++y) {
    minimum[y] = r.left;
    maximum[y] = r.right - 1;
  }
  dirty_.firstRow = r.top;
  dirty_.lastRow = r.bottom - 1;
  dirty_.firstColumn = r.left;
  dirty_.lastColumn = r.right - 1;
}

// Both ends are inclusive. Only the overall column bounds grow, not the per-row spans: 10 to 20
// extended by 15 to 40 gives 10 to 40 when the canvas is wide enough.
void CCanvas::ExtendDirtyColumnRange(int32_t first, int32_t last) {
  first = std::max(first, 0);
  last = std::min(last, width_ - 1);
  if (first > last) return;
  dirty_.firstColumn = std::min(dirty_.firstColumn, first);
  dirty_.lastColumn = std::max(dirty_.lastColumn, last);
}

// A failed render returns before the rectangle is widened or anything is invalidated. On success
// the caller's rectangle stays one larger at right and bottom, so it must not be passed in again
// unchanged.
gCStatus CCanvas::RefreshRect(IRect* rect, int32_t update) {
  if (!rect) return kStatusBadParameter;
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (renderer && display_) {
    const gCStatus status =
        renderer->RenderTiles(display_, this, 0, 0, kRenderAllLayers, nullptr, 0);
    if (status != kStatusOk) return status;
  }
  // The caller's rectangle is inclusive; from here on it is exclusive.
  rect->right += 1;
  rect->bottom += 1;
  const auto u = static_cast<uint32_t>(update);
  updater_.InvalidateCanvasRect(ScaledRect(*rect, zoom_), u);
  CLayerBase* layer = GetCurrentLayer();
  if (layer && IsPaintTypeLayer(layer->GetType()))
    static_cast<CLayer*>(layer)->NoteChangedRect(*rect);
  (void)GetCanvasReferenceNotices()->NotifyCanvasDirty(this, *rect, u);  // a notice
  return kStatusOk;
}

gCStatus CCanvas::RefreshLayerTiles(CLayer* layer) {
  if (!layer) return kStatusBadParameter;
  CRegion region;
  gCStatus status = layer->GetTileBounds(&region);
  if (status != kStatusOk) return status;
  // With no display image the size is 0 by 0, so each tile clips to nothing and only the closing
  // notice is sent.
  const int32_t w = display_ ? display_->GetWidth() : 0;
  const int32_t h = display_ ? display_->GetHeight() : 0;
  for (const IRect& tile : region) {
    IRect r{std::max(tile.left, 0), std::max(tile.top, 0), std::min(tile.right, w),
            std::min(tile.bottom, h)};
    if (r.left >= r.right || r.top >= r.bottom) continue;
    // MarkDirtyRect leaves rows outside its rectangle alone, so without the reset the previous
    // tile's rows would stay marked.
    ResetDirtyRows();
    MarkDirtyRect(r);
    if ((status = RefreshRect(&r, 0)) != kStatusOk) return status;
  }
  (void)ForwardToUI(kMsgRenderAgain, reinterpret_cast<uint64_t>(this), 0);  // a notice
  return kStatusOk;
}

gCStatus CCanvas::RenderAll(int32_t layerIndex, int32_t paperFlag, int32_t includeBelow) {
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (layerIndex < 0) {
    if (!renderer) return kStatusOk;
    return renderer->RenderTiles(display_, this, 1, paperFlag, layerIndex, nullptr, 0);
  }
  CLayerBase* layer = layers_.GetLayer(layerIndex);
  if (!layer) return kStatusBadParameter;
  const int32_t type = layer->GetType();
  if (type == kLayerGroupOpen || type == kLayerGroupClosed || type == kLayerGroupEnd)
    return kStatusOk;
  // Made before PageIn so that it sees whether the layer was resident; made after, it would never
  // page the layer out again.
  LentLayer lent(layer, false);
  gCStatus status = layer->PageIn();
  if (status != kStatusOk) return status;
  // Flat paint layers are copied without the renderer. The bottom layer qualifies only at paper
  // depth 0, since the copy knows just the paper's colour and opacity.
  if (IsPaintTypeLayer(type) && (layerIndex != 0 || layers_.GetPaperDepth() == 0.0f)) {
    auto* paint = static_cast<CLayer*>(layer);
    if (paint->Cells().IsFlat()) {
      if (!display_) return kStatusInvalidObject;
      return CopyFlatLayer(paint, display_, layerIndex == 0, layers_.GetPaperColour(),
                           layers_.GetPaperOpacity());
    }
  }
  if ((status = lent.ShowAlone()) != kStatusOk) return status;
  if (!renderer) return kStatusOk;
  return renderer->RenderTiles(display_, this, 1, paperFlag, layerIndex, nullptr, includeBelow);
}

void CCanvas::RefreshLiveView(int32_t update) {
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (renderer) renderer->DropLiveBackground();
  if (!renderer || renderer->GetLiveLayerIndex() == kNoLiveTransform) {
    updater_.UpdateShadowRect();
    return;
  }
  updater_.OnViewChanged(0);
  CWidget* view = GetViewWidget();
  CRegion region;
  if (view && region.AddRect(IRect{0, 0, view->GetWidth(), view->GetHeight()}) != kStatusOk)
    return;                 // nothing to render into without the region
  (void)GetCurrentLayer();  // brings the current index into the list
  // The live view shows what it could render; a failed part is drawn again on the next change.
  (void)renderer->RenderLiveRegion(display_, this, region, layers_.GetCurrentIndex(),
                                   layers_.GetLayerCount() - 1);
  if (update && view) view->Update();
}

gCStatus CCanvas::ZoomStep(uint32_t in) {
  const float z = zoom_;
  float next = 0.0f;
  if (in) {
    if (z >= 8.0f) return kStatusOk;
    // Relies on the ladder rising: the first step above the zoom is the nearest one. Stepping down
    // keeps the last step below it for the same reason.
    for (float step : kZoomLadder) {
      if (step > z) {
        next = step;
        break;
      }
    }
  } else {
    if (z <= 0.05f) return kStatusOk;
    // 8 is never stepped down to: any zoom above 7 steps to 7.
    for (size_t i = 0; i + 1 < std::size(kZoomLadder); ++i)
      if (kZoomLadder[i] < z) next = kZoomLadder[i];
  }
  const auto self = reinterpret_cast<uint64_t>(this);
  (void)ForwardToEngine(kMsgViewChange, self, 0);  // a notice
  CanvasTransformOverlayHost* overlay = GetCanvasTransformOverlayHost();
  if (GetViewWidget()) overlay->ReapplyTransform();
  int64_t answer = ForwardToEngine(kMsgSetZoom, self, reinterpret_cast<uint64_t>(&next));
  if (GetViewWidget()) overlay->ReapplyTransform();
  RefreshLiveView(0);
  (void)ForwardToEngine(kMsgViewChange, self, 1);  // a notice
  // The answer is checked only now, so the overlay, the live view and the closing notice are
  // brought up to date after a refused zoom too. A refused one is not recorded.
  if (answer != 0 && answer != kStatusHandled) return static_cast<uint32_t>(answer);
  CanvasScriptRecorder* recorder = GetCanvasScriptRecorder();
  if (recorder->IsRecording()) recorder->RecordCanvasXForm(this);
  return kStatusOk;
}

// Clips the caller's rectangle in place to the canvas; if nothing is left, the image stays
// untouched and the call succeeds.
gCStatus CCanvas::RenderLayerToImage(LayerRenderParams* params, IRect* rect) {
  if (!params || !rect || !params->image) return kStatusBadParameter;
  rect->left = std::max(rect->left, 0);
  rect->top = std::max(rect->top, 0);
  rect->right = std::min(rect->right, width_);
  rect->bottom = std::min(rect->bottom, height_);
  if (rect->left >= rect->right || rect->top >= rect->bottom) return kStatusOk;
  const int32_t count = layers_.GetLayerCount();
  if (count == 0) return kStatusBadParameter;
  // Out-of-range indices are held to the list: with 3 layers, -1 renders layer 0 and 7 renders
  // layer 2.
  const int32_t index = std::clamp(params->layerIndex, 0, count - 1);
  CLayerBase* layer = layers_.GetLayer(index);
  if (!layer) return kStatusBadParameter;
  LentLayer lent(layer, true);
  gCStatus status = lent.ShowAlone();
  if (status != kStatusOk) return status;
  MarkDirtyRect(*rect);
  CanvasRenderer* renderer = GetCanvasRenderer();
  if (!renderer) return kStatusOk;
  return renderer->RenderTiles(params->image, this, 0, params->paperFlag, index, nullptr, 0);
}

IRect* CCanvas::GetViewRect(IRect* out) const {
  if (out) *out = viewRect_;
  return out;
}

FPoint CCanvas::GetPaperOffset() const { return layers_.GetPaperOffset(); }
