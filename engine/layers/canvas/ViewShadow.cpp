/*
 * Keeps the shadow's rectangle and its two fall-off tables in step with the view: UpdateShadowRect
 * places the rectangle, and UpdateShadow rebuilds the tables from its size when shadowRebuild_
 * asks for it.
 */
#include <algorithm>
#include <cmath>

#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/detail/ViewBounds.h"
#include "engine/layers/detail/ViewPixels.h"
#include "framework/core/SinCosTable.h"

int64_t CCanvasDirtyRectUpdater::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  if (canvas_) (void)canvas_->GetGridSettings().HandleMessage(id, a, b, flag);  // always 0
  return 0;
}

void CCanvasDirtyRectUpdater::UpdateShadowRect() {
  if (!canvas_) return;
  float sine = 0.0f, cosine = 1.0f;
  SinCosTable::Get().Lookup(canvas_->GetRotation() * -kTurn, sine, cosine);
  const auto ox = static_cast<float>(shadowOffset_.x), oy = static_cast<float>(shadowOffset_.y);
  // The offset is turned by the negated angle, because shadowRect_ lies in the unturned frame;
  // turning it with the canvas brings the shadow back to its offset on screen.
  const IPoint d{RoundHalfAway(ox * cosine - oy * sine), RoundHalfAway(ox * sine + oy * cosine)};
  const auto m = static_cast<int32_t>(shadowWidth_ * 2.4f);
  const IRect view = canvas_->GetViewRect();
  const IRect moved = RectOffset(view, d);
  shadowRect_ = IRect{moved.left - m, moved.top - m, moved.right + m, moved.bottom + m};
  outerRect_ = RectUnion(view, shadowRect_);
}

void CCanvasDirtyRectUpdater::UpdateShadow() {
  if (!shadowRebuild_) return;
  const int32_t w = shadowRect_.right - shadowRect_.left;
  const int32_t h = shadowRect_.bottom - shadowRect_.top;
  // An empty rectangle leaves the request pending.
  if (w <= 0 || h <= 0) return;
  if (horizontal_.SetSize(static_cast<uint64_t>(w), 1) == 0 ||
      vertical_.SetSize(static_cast<uint64_t>(h), 1) == 0) {
    // Retried on the next call; meanwhile the shadow covers no desk.
    if (canvas_) shadowRect_ = canvas_->GetViewRect();
    return;
  }
  const double s = shadowWidth_ * 3.5;
  FillShadowFalloff(horizontal_.GetData(), w, s, 65536u);
  // Times 257 spreads an 8-bit alpha over 16 bits: 255 becomes 65535.
  FillShadowFalloff(vertical_.GetData(), h, s, (shadowColour_ >> 24) * 257u);
  shadowRebuild_ = 0;
}
