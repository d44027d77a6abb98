/*
 * Turns pointer drags and overlay records into changes of one sticker's position, scale, rotation
 * and mirror flags. A drag is worked out from the snapshot taken at its press, not from the
 * previous step, so rounding does not build up and returning to the press point restores the start
 * values. Rotation is reduced to a fraction of a turn and scale is held to its range on both
 * paths, the drag and the overlay.
 */
#include "content/stickers/stickers/StickerEditMath.h"

#include <algorithm>
#include <cmath>

#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/tools/base/ToolIds.h"

namespace {

constexpr double kEditTwoPi = 6.283185307179586;
constexpr float kLeastStickerScale = 0.001f;
constexpr float kMostStickerScale = 1000.0f;

// The angle of d = centre - point; a point on the centre has none and reads as 0.
double AngleToCentre(FPoint centre, FPoint point) {
  return std::atan2(double(centre.y) - double(point.y), double(centre.x) - double(point.x));
}

float HoldStickerScale(float scale) {
  // A scale that is not a number keeps the least one rather than reaching the integer sizes.
  if (!(scale == scale)) return kLeastStickerScale;
  return std::clamp(scale, kLeastStickerScale, kMostStickerScale);
}

}  // namespace

float StickerTurnFraction(float turns) {
  if (!std::isfinite(turns)) return 0.0f;
  float f = turns - std::trunc(turns);
  // trunc cuts towards zero, so a negative turn leaves a negative fraction: -1.25 gives -0.25 and
  // becomes 0.75.
  if (f < 0.0f) f += 1.0f;
  // Adding 1 to a tiny negative fraction such as -1e-9 rounds to exactly 1.0f, which must wrap to
  // 0 to stay below 1.
  return f >= 1.0f ? 0.0f : f;
}

StickerDragStart BeginStickerDrag(const PlacedStickerState& state, FPoint start) {
  StickerDragStart from;
  from.start = start;
  from.position = state.position;
  from.scale = state.scale;
  from.rotation = state.rotation;
  from.angle = AngleToCentre(state.position, start);
  return from;
}

void DragStickerTo(uint32_t toolId, const StickerDragStart& from, FPoint point, bool shift,
                   PlacedStickerState* state) {
  switch (toolId) {
    case kToolMove:
      state->position = {from.position.x + (point.x - from.start.x),
                         from.position.y + (point.y - from.start.y)};
      break;
    case kToolRotate: {
      const double a = AngleToCentre(from.position, point);
      // With the centre at (0,0), a press at (-10,0) has angle 0 and a move to (0,-10) has pi/2,
      // so rotation 0 becomes -0.25 and is stored as 0.75. Where atan2 jumps by a full circle, the
      // result shifts by a whole turn, which the reduction below removes.
      double turn = double(from.rotation) - (a - from.angle) / kEditTwoPi;
      // std::round rounds halves away from zero.
      if (shift) turn = std::round(turn * 24.0) / 24.0;
      state->rotation = StickerTurnFraction(float(turn));
      break;
    }
    case kToolZoom:
      // Only horizontal travel counts: 200 pixels right of the press takes scale 1.0 to 1.2.
      state->scale = HoldStickerScale(from.scale + (point.x - from.start.x) * 0.001f);
      break;
    default:
      break;
  }
}

bool StickerDiffersFromParams(const PlacedStickerState& state, const XFormParams& params) {
  return params.offset.x != state.position.x || params.offset.y != state.position.y ||
         params.rotation != -state.rotation || params.scaleX != state.scale ||
         (params.flipX != 0) != (state.mirrorH != 0) || (params.flipY != 0) != (state.mirrorV != 0);
}

void TakeStickerParams(const XFormParams& params, PlacedStickerState* state) {
  // A field that is not a finite number keeps what the sticker had.
  if (std::isfinite(params.offset.x) && std::isfinite(params.offset.y))
    state->position = params.offset;
  // The overlay turns the opposite way: its 0.25 is stored as 0.75.
  if (std::isfinite(params.rotation)) state->rotation = StickerTurnFraction(-params.rotation);
  if (std::isfinite(params.scaleX)) state->scale = HoldStickerScale(params.scaleX);
  state->mirrorH = params.flipX != 0 ? 1u : 0u;
  state->mirrorV = params.flipY != 0 ? 1u : 0u;
}

StickerXFormValues StickerXFormOf(const XFormParams& params) {
  StickerXFormValues values;
  values.scale = params.scaleX;
  values.rotation = params.rotation;
  values.position = params.offset;
  values.mirrorH = params.flipX;
  values.mirrorV = params.flipY;
  return values;
}

XFormParams StickerParamsOf(const StickerXFormValues& values) {
  XFormParams params;
  // The script values carry a single scale, taken from scaleX, so both axes receive it here.
  params.scaleX = params.scaleY = values.scale;
  params.rotation = values.rotation;
  params.offset = values.position;
  params.flipX = values.mirrorH;
  params.flipY = values.mirrorV;
  return params;
}
