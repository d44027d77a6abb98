/*
 * Draws a coloured ring around a circle on the canvas, fades it out, and lets the user place it by
 * dragging. Centre and size are kept in canvas units and converted to view pixels on each repaint
 * or draw, so the ring follows pan and zoom. State changes only mark view areas for repaint
 * through InvalidateRing; the pixels are written later, when Draw runs. A drag goes from
 * EditInteractive to EditStep, which resizes or moves the ring, while UpdateFade advances the fade
 * value that Draw multiplies into the colour.
 */
#include "engine/layers/canvas/CCanvasHighlightOverlayManager.h"

#include <algorithm>
#include <cmath>

#include "engine/cells/GaussianFalloffTable.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/ViewPixels.h"
#include "framework/core/Geometry.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/shell/CAppBase.h"
#include "framework/widgets/CWidget.h"

namespace {

// The fade a new highlight starts with: up from 0 in tenths every 40 ms.
constexpr float kFadeInTick = 40.0f;
constexpr float kFadeInStep = 0.1f;
// Invalidated rectangles reach this far past the ring on both sides, for the anti-aliased edge.
constexpr float kRingMargin = 2.0f;

// Rounding can shift an edge by up to half a pixel; kRingMargin absorbs that.
IRect RoundedRect(float left, float top, float right, float bottom) {
  return {RoundHalfAway(left), RoundHalfAway(top), RoundHalfAway(right), RoundHalfAway(bottom)};
}

}  // namespace

CCanvasHighlightOverlayManager::CCanvasHighlightOverlayManager()
    : fade_(0.0f, 1.0f, kFadeInTick, kFadeInStep, 1) {}

// A fade value of 0 hides the ring although centre and size are kept.
bool CCanvasHighlightOverlayManager::IsVisible() const {
  return canvas_ && enabled_ && fadeValue_ != 0.0f && size_ > 0.0f;
}

// The old ring is invalidated before the fields are overwritten, since its area can't be worked
// out afterwards. A size of 0 therefore erases the ring and marks nothing new.
gCStatus CCanvasHighlightOverlayManager::SetHighlight(const FPoint& centre, float size,
                                                      uint32_t colour, int32_t update) {
  if (!canvas_) return kStatusOk;
  gCStatus status = kStatusOk;
  if (size_ > 0.0f) status = InvalidateRing(centre_, size_, 0);
  if (status != 0) return status;
  size_ = lastSize_ = size;
  centre_ = lastCentre_ = centre;
  colour_ = colour;
  if (size > 0.0f) status = InvalidateRing(centre_, size_, 0);
  if (status != 0) return status;
  fade_ = CTimeStep(dimLevel_, dimLevel_, kFadeInTick, kFadeInStep, 0);
  // Drawn at once at the dim level: a value left over from an earlier fade would show the ring
  // at the wrong strength until the next tick.
  fadeValue_ = dimLevel_;
  if (update) {
    if (CWidget* view = canvas_->GetViewWidget()) view->Update();
  }
  return kStatusOk;
}

// Starts the fade to 0 from the dim level. A fade already heading there is left alone, so repeated
// calls don't restart it.
gCStatus CCanvasHighlightOverlayManager::StartAnimation() {
  if (!IsVisible()) return kStatusOk;
  if (fade_.IsRunning() && fade_.GetTarget() == 0.0f) return kStatusOk;
  // Scaled by the dim level, so the fade takes kFadeOutMilliseconds whatever level it starts from.
  const float step = dimLevel_ * kFadeOutTick / kFadeOutMilliseconds;
  fade_ = CTimeStep(dimLevel_, 0.0f, kFadeOutTick, step, 1);
  return kStatusOk;
}

// The step that reaches 0 still invalidates the ring, because InvalidateRing doesn't test the
// fade; that last repaint is what removes it.
void CCanvasHighlightOverlayManager::UpdateFade() {
  const float v = fade_.IsRunning() ? fade_.Update() : fade_.GetCurrent();
  if (v == fadeValue_) return;
  fadeValue_ = v;
  (void)InvalidateRing(centre_, size_, 1);  // only marks the view; it cannot fail
}

gCStatus CCanvasHighlightOverlayManager::InvalidateRing(const FPoint& centre, float size,
                                                        int32_t update) {
  CWidget* view = canvas_ ? canvas_->GetViewWidget() : nullptr;
  if (!view) return kStatusOk;
  if (size > 0.0f && enabled_) {
    const FPoint c = canvas_->CanvasToView(centre);
    // Only the size scales with the zoom; the ring width is added below in view pixels.
    const float s = size * canvas_->GetZoom();
    // Half the side of the square inscribed in the circle; nothing inside it is drawn.
    const float in = s / std::sqrt(2.0f) - kRingMargin;
    const float out = s + ringWidth_ + kRingMargin;
    const IRect inner = RoundedRect(c.x - in, c.y - in, c.x + in, c.y + in);
    const IRect outer = RoundedRect(c.x - out, c.y - out, c.x + out, c.y + out);
    if (!RectIsEmpty(outer)) {
      // A small circle has no usable hole: with s = 2, in is 1.41 - 2 = -0.59, the inner box is
      // inverted and the whole outer box is marked.
      if (!RectIsEmpty(inner)) {
        IRect parts[4];
        const uint32_t n = SubtractRect(outer, inner, parts);
        for (uint32_t i = 0; i < n; ++i) view->InvalidateRect(parts[i], 0);
      } else {
        view->InvalidateRect(outer, 0);
      }
    }
  }
  if (update) view->Update();
  return kStatusOk;
}

gCStatus CCanvasHighlightOverlayManager::Draw(const IRect& rect, CImage* image) {
  if (!IsVisible()) return kStatusOk;
  CImNav nav(image, &rect);
  if (!nav.IsLocked()) return kStatusNoMemory;
  // The locked part of rect in view coordinates, to match the centre; rows and columns are indexed
  // relative to it.
  const IRect held = RectOffsetBack(nav.GetRect(), image->GetOrigin());
  const FPoint cf = canvas_->CanvasToView(centre_);
  const double cx = cf.x, cy = cf.y;
  const double r = static_cast<double>(canvas_->GetZoom()) * size_;
  const double width = ringWidth_;
  const double outer = r + width;
  const double f = static_cast<double>(fadeValue_) * 256.0;
  const float* falloff = AirbrushFalloffTable();
  const uint32_t colourAlpha = colour_ >> 24;

  // A centre or size that is no number reaches no pixel.
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(outer)) return kStatusOk;
  // Only the rows and columns the ring can reach are walked.
  const auto clampTo = [](double v, int32_t from, int32_t to) {
    return static_cast<int32_t>(std::clamp(v, static_cast<double>(from), static_cast<double>(to)));
  };
  const int32_t top = clampTo(std::floor(cy - outer), held.top, held.bottom);
  const int32_t bottom = clampTo(std::ceil(cy + outer) + 1.0, held.top, held.bottom);
  const int32_t left = clampTo(std::floor(cx - outer), held.left, held.right);
  const int32_t right = clampTo(std::ceil(cx + outer) + 1.0, held.left, held.right);
  const double r2 = r * r, outer2 = outer * outer, edge2 = (r + 1.0) * (r + 1.0);
  for (int32_t y = top; y < bottom; ++y) {
    uint32_t* row = nav.Row(y - held.top);
    const double dy = y - cy;
    for (int32_t x = left; x < right; ++x) {
      const double dx = x - cx;
      const double d2 = dx * dx + dy * dy;
      // Squared distances reject pixels outside the ring before any square root is taken.
      if (d2 < r2 || d2 > outer2) continue;
      const double beyond = std::sqrt(d2) - r;
      double a;
      if (d2 >= edge2) {
        const double pct = beyond * 100.0 / width;
        // The table is indexed by the squared percentage of the ring width: 5 pixels into a width
        // of 10 is 50 percent, entry 2500.
        const auto i = static_cast<int64_t>(std::lround(pct * pct));
        if (i >= kGaussianFalloffSize) continue;
        a = std::round(f * falloff[i]);
      } else {
        // The first pixel row of the ring is its anti-aliased inner edge.
        a = std::round(beyond * f);
      }
      // With colour alpha 255, a = 128 gives 255 * 128 >> 8 = 127. Only an opaque colour at a =
      // 256 reaches 255 and is stored without blending.
      const uint32_t alpha = colourAlpha * static_cast<uint32_t>(std::clamp(a, 0.0, 256.0)) >> 8;
      uint32_t& pixel = row[x - held.left];
      if (alpha >= 255) {
        pixel = colour_;
      } else {
        pixel = BlendToward(pixel, colour_, alpha);
      }
    }
  }
  return kStatusOk;
}

// Needs a canvas, which EditStep checks first.
FPoint CCanvasHighlightOverlayManager::EditPointToCanvas(const IPoint& point) const {
  // The canvas converts from the root of the widget tree.
  IPoint root = point;
  if (editWidget_) editWidget_->LocalToRoot(root);
  return canvas_->ViewToCanvas(FPoint{static_cast<float>(root.x), static_cast<float>(root.y)});
}

// Runs the whole drag before returning: one press step, then move steps until the button is
// released. Messages are pumped on every pass so that the application keeps responding. Without an
// application object only the press step runs.
gCStatus CCanvasHighlightOverlayManager::EditInteractive(const IPoint& point) {
  if (!editing_ || !editWidget_) return kStatusOk;
  gCStatus status = EditStep(point, 0);
  CAppBase* app = GetApp();
  if (status != 0 || !app) return status;
  do {
    IPoint p;
    app->GetPointerPosition(p);
    editWidget_->WindowToLocal(p);
    status = EditStep(p, 1);
    if (status == 0) status = app->PumpMessages();
    if (status != 0) return status;
    // A program on its way out takes no more drag steps.
  } while (app->IsPrimaryDown() && !app->IsQuitting());
  return kStatusOk;
}

gCStatus CCanvasHighlightOverlayManager::EditStep(const IPoint& point, int32_t phase) {
  if (!editing_ || !canvas_) return kStatusOk;
  CAppBase* app = GetApp();
  const uint32_t shift = app && app->IsShiftDown() ? 1u : 0u;
  if (phase == 0) {
    pressPoint_ = EditPointToCanvas(point);
    shiftHeld_ = shift;
    // A press with shift keeps the present ring, which the drag then moves.
    if (shiftHeld_) return kStatusOk;
    return SetHighlight(pressPoint_, 0.0f, colour_, 1);
  }
  if (phase != 1) return kStatusOk;
  // Shift latches: once seen during a drag, the drag goes on moving the ring even after the key is
  // released.
  if (shift) shiftHeld_ = 1;
  const FPoint q = EditPointToCanvas(point);
  gCStatus status = InvalidateRing(centre_, size_, 0);
  if (status != 0) return status;
  if (shiftHeld_) {
    centre_ = q;
  } else {
    // The press point is the centre, so a drag from (100, 100) to (130, 140) gives size 50.
    size_ = std::hypot(q.x - pressPoint_.x, q.y - pressPoint_.y);
  }
  return InvalidateRing(centre_, size_, 1);
}
