// The adjustment dialogs' two previews: the preview widget, which shows a region of the canvas
// at full size and turns into a thumbnail to move that region, and the background preview,
// which redraws the visible canvas one tile a heartbeat once the settings rest.
#include <algorithm>
#include <cmath>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImNav.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/ops/Resample.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CImWidget.h"
#include "framework/widgets/HeldPress.h"
#include "framework/widgets/classes/CShadWidget.h"
#include "platform/Clock.h"
#include "ui/panes/CAdjustmentDlgBase.h"

using namespace adjust_ids;

namespace {

bool EmptyPreviewArea(const IRect& r) { return r.left >= r.right || r.top >= r.bottom; }
// Rectangles that do not meet come out inverted, not zeroed, so the result has to go through
// EmptyPreviewArea: {0, 0, 10, 10} with {20, 0, 30, 10} gives {20, 0, 10, 10}, whose left lies
// past its right.
IRect ClipPreviewArea(const IRect& a, const IRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}
// Restart and Heartbeat of the background preview both get their time from here, so the moments
// they compare share one clock and one unit.
uint64_t NowMs() { return plat::MicroClock() / 1000; }

// The widget's own image at its size, made when missing.
CImage* WidgetImage(CImWidget* widget) {
  CImage* image = widget->GetImage();
  const int32_t w = widget->GetWidth(), h = widget->GetHeight();
  // An image of the right size is reused with its old pixels still in it, so callers have to paint
  // the whole of it, picture and surround.
  if (image != nullptr && image->GetWidth() == w && image->GetHeight() == h) return image;
  auto* made = new CImage();
  // Until SetImage succeeds the new image belongs to this function, which is why both failures end
  // in the same delete.
  if (made->Create(w, h) != 0 || widget->SetImage(made, 0, 0) != 0) {
    delete made;
    return nullptr;
  }
  return widget->GetImage();
}

// An empty rectangle is dropped before a lock is tried, so FillAround can pass bands that came out
// empty or inverted.
void FillImage(CImage* image, const IRect& rect, uint32_t colour) {
  if (EmptyPreviewArea(rect)) return;
  CImNav nav(image, &rect);
  if (nav.IsLocked()) nav.Fill(&colour);
}

// The widget's colour around a centred picture of `size`: the part the picture leaves.
void FillAround(CImage* image, IPoint size, uint32_t colour) {
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  // The upper and lower bands take the full width and the side bands only the rows between them. A
  // 100 by 60 picture in a 200 by 100 widget has left 50 and top 20, so the bands are rows 0 to
  // 20, rows 80 to 100, and columns 0 to 50 and 150 to 200 of rows 20 to 80. A size of zero makes
  // the bands meet and fill everything.
  const int32_t left = (w - size.x) / 2, top = (h - size.y) / 2;
  FillImage(image, {0, 0, w, std::max(top, 0)}, colour);
  FillImage(image, {0, std::max(top + size.y, 0), w, h}, colour);
  FillImage(image, {0, std::max(top, 0), std::max(left, 0), std::min(top + size.y, h)}, colour);
  FillImage(image, {std::max(left + size.x, 0), std::max(top, 0), w, std::min(top + size.y, h)},
            colour);
}

constexpr uint32_t kMarkerLight = 0xFFC0C0FFu;
constexpr uint32_t kMarkerDark = 0xFF303060u;
constexpr uint32_t kPreviewBackground = 0xFF808080u;

// Whether the thumbnail's pixels along a row (horizontal) or column are more often light.
bool MostlyLight(const CImage& thumb, bool horizontal, int32_t at, int32_t from, int32_t to) {
  const int32_t w = thumb.GetWidth(), h = thumb.GetHeight();
  // A line outside the thumbnail counts as not light. This happens in normal use: a region that
  // reaches the canvas's lower edge has its bottom line at h, one past the last row.
  if (at < 0 || (horizontal ? at >= h : at >= w)) return false;
  CImNav nav(const_cast<CImage*>(&thumb));
  if (!nav.IsLocked()) return false;
  from = std::max(from, 0);
  to = std::min(to, horizontal ? w : h);
  int32_t light = 0, dark = 0;
  for (int32_t i = from; i < to; ++i) {
    const uint32_t p = horizontal ? nav.Row(at)[i] : nav.Row(i)[at];
    // The plain mean of the three colour bytes, without alpha. 192, 128 and 64 give 128, which is
    // just light; a tie between the two counts ends as not light.
    const uint32_t mean = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
    (mean < 128 ? dark : light) += 1;
  }
  return light > dark;
}

}  // namespace

// Copies previewRegion_ from the canvas's display image into the middle of the widget's image,
// pixel for pixel. It applies no adjustment itself, so callers that changed a setting run
// ApplyInRect on the region first.
gCStatus CAdjustmentDlgBase::ShowRegionInPreview(uint32_t redraw) {
  CImWidget* widget = GetPreviewWidget();
  CCanvas* canvas = Canvas();
  if (widget == nullptr) return 22;
  CImage* display = canvas != nullptr ? canvas->GetDisplayImage() : nullptr;
  CImage* image = WidgetImage(widget);
  if (display == nullptr || image == nullptr) return kStatusNoMemory;
  // The region may reach past a canvas smaller than the preview. The clipped size is used from
  // here on, so what is left of it is centred and the surround grows to match.
  const IRect region =
      ClipPreviewArea(previewRegion_, {0, 0, display->GetWidth(), display->GetHeight()});
  const IPoint size{region.right - region.left, region.bottom - region.top};
  FillAround(image, size, kPreviewBackground);
  if (!EmptyPreviewArea(region)) {
    const int32_t left = (image->GetWidth() - size.x) / 2, top = (image->GetHeight() - size.y) / 2;
    const IRect to{left, top, left + size.x, top + size.y};
    CImNav from(display, &region);
    // Both rectangles have the same size, so the copy needs no scaling.
    CImNav into(image, &to);
    if (!from.IsLocked() || !into.IsLocked()) return kStatusNoMemory;
    if (const gCStatus status = CopyNavPixels(&into, &from); status != 0) return status;
  }
  (void)widget->Refresh(0);
  if (redraw != 0) widget->Invalidate(1);
  return 0;
}

// Runs after a control changes: it adjusts the previewed region of the display, copies that to the
// widget, then restarts the background preview for the rest of the visible canvas.
gCStatus CAdjustmentDlgBase::UpdatePreview() {
  if (GetPreviewWidget() == nullptr) return 22;
  CCanvas* canvas = Canvas();
  CLayer* layer = AdjustablePaintLayer(canvas, layerIndex_);
  if (layer == nullptr) return 0;
  if (layer->GetVisible() == 0) {
    (void)ForwardToUI(AdjustmentRefusalMessage(AdjustmentOpening::kHidden), 0, 0);
    return 0;
  }
  // A locked layer hands back what ForwardToUI returned, while a hidden one returns 0 whatever the
  // message gives.
  if (layer->GetPaintLocked() != 0 || layer->GetLockAll() != 0)
    return static_cast<uint32_t>(
        ForwardToUI(AdjustmentRefusalMessage(AdjustmentOpening::kLocked), 0, 0));
  // The adjustment has to come first, because ShowRegionInPreview reads the display image that it
  // writes.
  if (const gCStatus status = ApplyInRect(previewRegion_, 1); status != 0) return status;
  if (const gCStatus status = ShowRegionInPreview(1); status != 0) return status;
  // Reached only when the region was applied and shown; an earlier return leaves the background
  // preview's state as it was.
  background_.Restart(NowMs());
  return 0;
}

// Remakes the thumbnail from the display image and chooses the region anew from the area being
// adjusted. ShowRegionMarkers and ShowThumbnailInPreview do nothing while thumbnail_ has no width,
// so this has to run before them.
gCStatus CAdjustmentDlgBase::RefreshThumbnail(uint32_t redraw) {
  if (GetPreviewWidget() == nullptr) return 22;
  CCanvas* canvas = Canvas();
  if (canvas == nullptr) return 0;
  const IPoint size{canvas->GetWidth(), canvas->GetHeight()};
  const IRect fitted = FitThumbnail(size, previewRect_);
  CImage* display = canvas->GetDisplayImage();
  if (!EmptyPreviewArea(fitted) && display != nullptr) {
    const gCStatus status =
        thumbnail_.Create(fitted.right - fitted.left, fitted.bottom - fitted.top);
    if (status != 0) return status;
    if (const gCStatus copied = CopyImage(&thumbnail_, display, true); copied != 0) return copied;
  }
  // The region has the preview's size in canvas pixels, since it is shown unscaled. It is set even
  // without a display image, and before ShowRegionInPreview, which reads it.
  previewRegion_ = PlacePreviewRegion(
      {previewRect_.right - previewRect_.left, previewRect_.bottom - previewRect_.top},
      area_.Rect(), size);
  return display != nullptr ? ShowRegionInPreview(redraw) : kStatusOk;
}

gCStatus CAdjustmentDlgBase::ShowRegionMarkers(uint32_t redraw) {
  CWidget* tree = GetRootWidget();
  CCanvas* canvas = Canvas();
  if (tree == nullptr || canvas == nullptr || thumbnail_.GetWidth() == 0) return 0;
  const IPoint thumbSize{thumbnail_.GetWidth(), thumbnail_.GetHeight()};
  const IRect thumb = FitThumbnail({canvas->GetWidth(), canvas->GetHeight()}, previewRect_);
  // Thumbnail coordinates first: the edge colours read the thumbnail there.
  const IRect local = RegionOnThumbnail(previewRegion_, thumbSize,
                                        {canvas->GetWidth(), canvas->GetHeight()}, {0, 0});
  // The markers are children of the root widget, so the thumbnail's own place is added to the
  // local coordinates.
  const IRect m{local.left + thumb.left, local.top + thumb.top, local.right + thumb.left,
                local.bottom + thumb.top};
  // Each line runs 16 units past both corners. With m from 110 to 150 across, w is 72 and the
  // horizontal lines go from 94 to 166.
  const int32_t w = m.right - m.left + 32, h = m.bottom - m.top + 32;
  // The order is top, left, bottom, right. light[] and markers_ use the same indices, so even
  // entries are horizontal lines and odd ones vertical.
  const IRect places[4] = {{m.left - 16, m.top, m.left - 16 + w, m.top + 1},
                           {m.left, m.top - 16, m.left + 1, m.top - 16 + h},
                           {m.left - 16, m.bottom, m.left - 16 + w, m.bottom + 1},
                           {m.right, m.top - 16, m.right + 1, m.top - 16 + h}};
  const bool light[4] = {MostlyLight(thumbnail_, true, local.top, local.left, local.right),
                         MostlyLight(thumbnail_, false, local.left, local.top, local.bottom),
                         MostlyLight(thumbnail_, true, local.bottom, local.left, local.right),
                         MostlyLight(thumbnail_, false, local.right, local.top, local.bottom)};
  for (int32_t i = 0; i < 4; ++i) {
    // Markers are made on first use and kept; later calls only move, recolour and show them.
    if (markers_[i] == nullptr) {
      auto* marker = new CShadWidget();
      marker->SetActive(0);
      (void)marker->SetRadius(6.0f, 0);
      (void)marker->SetSides((i & 1) != 0 ? 3u : 12u, 0);
      marker->SetOpacity(220, 0);
      // A marker the tree refused is still owned here. Its slot stays null, so the next call tries
      // again.
      if (tree->AddChild(marker, 0) != 0) {
        delete marker;
        return kStatusNoMemory;
      }
      markers_[i] = marker;
    }
    CShadWidget* marker = markers_[i];
    const IRect& p = places[i];
    (void)marker->SetPosition(p.left, p.top, 0);
    (void)marker->SetSize(p.right - p.left, p.bottom - p.top, 0);
    // The marker takes the opposite tone of the pixels along its edge, so that it stands out from
    // the thumbnail.
    const uint32_t colour = light[i] ? kMarkerDark : kMarkerLight;
    (void)marker->SetColour(colour, 0);
    marker->SetVisible(1, 0);
  }
  // The setters above pass 0 for their redraw argument, and one invalidation covers all four
  // markers.
  if (redraw != 0) tree->Invalidate(1);
  return 0;
}

// The markers are hidden, not removed, and markers_ keeps them for the next press.
gCStatus CAdjustmentDlgBase::HideRegionMarkers(uint32_t redraw) {
  for (CShadWidget* marker : markers_)
    if (marker != nullptr) marker->SetVisible(0, 0);
  if (redraw != 0)
    if (CWidget* tree = GetRootWidget()) tree->Invalidate(1);
  return 0;
}

gCStatus CAdjustmentDlgBase::ShowThumbnailInPreview() {
  CImWidget* widget = GetPreviewWidget();
  if (widget == nullptr) return 22;
  CImage* image = WidgetImage(widget);
  if (image == nullptr || thumbnail_.GetWidth() == 0) return 0;
  const IPoint size{thumbnail_.GetWidth(), thumbnail_.GetHeight()};
  const int32_t left = (image->GetWidth() - size.x) / 2, top = (image->GetHeight() - size.y) / 2;
  const IRect to{left, top, left + size.x, top + size.y};
  CImNav from(&thumbnail_);
  CImNav into(image, &to);
  if (!from.IsLocked() || !into.IsLocked()) return kStatusNoMemory;
  if (const gCStatus status = CopyNavPixels(&into, &from); status != 0) return status;
  // The widget's image still holds the region picture shown before, which would otherwise remain
  // visible around the thumbnail.
  FillAround(image, size, kPreviewBackground);
  (void)widget->Refresh(0);
  widget->Invalidate(1);
  return ShowRegionMarkers(1);
}

// Moves only the region and its markers. The adjustment is not applied here; OnPreviewPressed does
// that once, after the drag.
void CAdjustmentDlgBase::MoveRegionTo(FPoint pointer) {
  CCanvas* canvas = Canvas();
  if (canvas == nullptr) return;
  const IRect thumb = FitThumbnail({canvas->GetWidth(), canvas->GetHeight()}, previewRect_);
  // The thumbnail's place inside the widget, whose own coordinates the pointer is in.
  const IRect inWidget{thumb.left - previewRect_.left, thumb.top - previewRect_.top,
                       thumb.right - previewRect_.left, thumb.bottom - previewRect_.top};
  previewRegion_ = RegionAtPointer(
      pointer, inWidget, {canvas->GetWidth(), canvas->GetHeight()},
      {previewRect_.right - previewRect_.left, previewRect_.bottom - previewRect_.top},
      previewRegion_);
  (void)ShowRegionMarkers(1);
}

// Handles a whole press on the preview: it shows the thumbnail, lets the pointer drag the region
// over it, and after the release shows the chosen region at full size with the adjustment applied.
gCStatus CAdjustmentDlgBase::OnPreviewPressed(void* pane, CWidget* widget, CWidget*& handledBy,
                                              IPoint point) {
  auto* self = static_cast<CAdjustmentDlgBase*>(pane);
  handledBy = widget;
  if (self->Canvas() == nullptr) return 0;
  (void)self->ShowThumbnailInPreview();
  struct Drag {
    CAdjustmentDlgBase* dialog;
    CWidget* widget;
    IPoint pressed;
    // Once set it stays set, so a drag that comes back near its starting point still moves the
    // region. An offset of 3 and 4 is exactly five units and does not start a drag; 4 and 4, about
    // 5.7, does.
    bool moving;
  } drag{self, widget, point, false};
  HeldPress press;
  press.widget = widget;
  press.entry = HeldPressEntry::kCapture;
  // The step function works on this local through a bare pointer, so drag has to outlive
  // RunHeldPress.
  press.context = &drag;
  press.step = [](void* context) {
    auto& d = *static_cast<Drag*>(context);
    IPoint at;
    if (CAppBase* app = GetApp()) app->GetPointerPosition(at);
    d.widget->WindowToLocal(at);
    const float dx = static_cast<float>(at.x - d.pressed.x);
    const float dy = static_cast<float>(at.y - d.pressed.y);
    // A press that stays within five units keeps the region.
    if (!d.moving && std::sqrt(dx * dx + dy * dy) <= 5.0f) return true;
    d.moving = true;
    d.dialog->MoveRegionTo({static_cast<float>(at.x), static_cast<float>(at.y)});
    return true;
  };
  // After kGone neither the dialog nor the widget may be touched, so this returns before self is
  // used again.
  if (RunHeldPress(press) == HeldPressEnd::kGone) return 0;
  (void)self->HideRegionMarkers(1);
  // Done even when the region did not move, because the widget still shows the thumbnail.
  if (self->ApplyInRect(self->previewRegion_, 1) == 0) (void)self->ShowRegionInPreview(1);
  self->background_.Restart(NowMs());
  return 0;
}

gCStatus CAdjustmentDlgBase::OnTreeHeartbeat(void* pane, CWidget*) {
  auto* self = static_cast<CAdjustmentDlgBase*>(pane);
  // The idle test comes first, so a heartbeat with nothing to redraw ends before the canvas is
  // looked up.
  if (self->background_.GetState() == BackgroundPreview::kIdle) return 0;
  CCanvas* canvas = self->Canvas();
  CWidget* view = canvas != nullptr ? canvas->GetViewWidget() : nullptr;
  if (view == nullptr) return 0;
  const IRect visible{0, 0, view->GetWidth(), view->GetHeight()};
  // Gives the upright box around a canvas tile in view coordinates. All four corners are mapped,
  // since a turned or mirrored view can make any of them the outermost.
  const auto toView = [canvas](const IRect& tile) {
    float left = 1e30f, top = 1e30f, right = -1e30f, bottom = -1e30f;
    for (const FPoint corner :
         {FPoint{static_cast<float>(tile.left), static_cast<float>(tile.top)},
          FPoint{static_cast<float>(tile.right), static_cast<float>(tile.top)},
          FPoint{static_cast<float>(tile.left), static_cast<float>(tile.bottom)},
          FPoint{static_cast<float>(tile.right), static_cast<float>(tile.bottom)}}) {
      const FPoint v = canvas->CanvasToView(corner);
      left = std::min(left, v.x);
      top = std::min(top, v.y);
      right = std::max(right, v.x);
      bottom = std::max(bottom, v.y);
    }
    // The extra unit widens the box to the right and below, so rounding does not cut off a partly
    // covered pixel: edges 10.4 and 20.4 become 10 and 21.
    return IRect{static_cast<int32_t>(std::lround(left)), static_cast<int32_t>(std::lround(top)),
                 static_cast<int32_t>(std::lround(right + 1)),
                 static_cast<int32_t>(std::lround(bottom + 1))};
  };
  const auto apply = [self, canvas](const IRect& tile) {
    const gCStatus status = self->ApplyInRect(tile, 1);
    // Only a tile that was really adjusted is invalidated. Its canvas rectangle is scaled by the
    // zoom first, and the status goes back to the background preview either way.
    if (status == 0) {
      IRect shown;
      ScalePoint(tile, &shown, canvas->GetZoom());
      canvas->GetUpdater().InvalidateCanvasRect(shown, 1);
    }
    return status;
  };
  (void)self->background_.Heartbeat(NowMs(), {canvas->GetWidth(), canvas->GetHeight()},
                                    self->area_.Rect(), visible, toView, apply);
  return 0;
}
