/*
 * Moves a layer's transform between three forms: the renderer's live fields, a CellTransform, and
 * the fixed byte record. A live state is saved by reading it with LiveTransformOf and passing the
 * result to EncodeLiveTransform; SetLiveTransform puts a CellTransform back. Separately, an
 * overlay's state is written straight into the renderer, its offset recomputed because the two
 * turn and scale about different centres.
 */
#include "engine/layers/commands/LiveTransformRecord.h"

#include <cmath>
#include <cstring>

#include "engine/layers/commands/LayerCommandHosts.h"
#include "engine/layers/render/CDynamicRenderer.h"

namespace {

constexpr int kFieldCount = static_cast<int>(kLiveTransformRecordSize / 4);

// Copies the bit pattern rather than converting the number, so negative zero and fractions survive
// exactly; 1.0f gives 0x3F800000.
uint32_t LiveTransformRecordBits(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// The order of these writes is the record's layout, and nothing checks n against kFieldCount: 5
// floats, 3 flags, the kind, 8 corner values and 4 edges must stay 21.
void Fields(const CellTransform& t, uint32_t out[kFieldCount]) {
  int n = 0;
  out[n++] = LiveTransformRecordBits(t.angle);
  out[n++] = LiveTransformRecordBits(t.scaleX);
  out[n++] = LiveTransformRecordBits(t.scaleY);
  out[n++] = LiveTransformRecordBits(t.offsetX);
  out[n++] = LiveTransformRecordBits(t.offsetY);
  out[n++] = t.flipX;
  out[n++] = t.flipY;
  out[n++] = t.convert;
  out[n++] = static_cast<uint32_t>(t.distortion);
  for (const FPoint& corner : t.corners) {
    out[n++] = LiveTransformRecordBits(corner.x);
    out[n++] = LiveTransformRecordBits(corner.y);
  }
  out[n++] = LiveTransformRecordBits(t.source.left);
  out[n++] = LiveTransformRecordBits(t.source.top);
  out[n++] = LiveTransformRecordBits(t.source.right);
  out[n++] = LiveTransformRecordBits(t.source.bottom);
}

}  // namespace

void EncodeLiveTransform(const CellTransform& transform, uint8_t out[kLiveTransformRecordSize]) {
  uint32_t fields[kFieldCount];
  Fields(transform, fields);
  // Shifting makes the byte order independent of the host: 1.0f is stored as 00 00 80 3F.
  for (int i = 0; i < kFieldCount; ++i)
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<uint8_t>(fields[i] >> (8 * b));
}

CellTransform LiveTransformOf(const CDynamicRenderer& live) {
  CellTransform t;
  t.angle = live.angle;
  t.scaleX = live.scaleX;
  t.scaleY = live.scaleY;
  t.offsetX = live.offsetX;
  t.offsetY = live.offsetY;
  t.flipX = live.flipX;
  t.flipY = live.flipY;
  t.convert = live.convertFlag;
  t.distortion = static_cast<int32_t>(live.distortionKind);
  for (int i = 0; i < 4; ++i) t.corners[i] = live.corners[i];
  t.source = live.sourceRect;
  return t;
}

void SetLiveTransform(CDynamicRenderer* live, const CellTransform& t) {
  live->angle = t.angle;
  live->scaleX = t.scaleX;
  live->scaleY = t.scaleY;
  live->offsetX = t.offsetX;
  live->offsetY = t.offsetY;
  live->flipX = t.flipX;
  live->flipY = t.flipY;
  live->convertFlag = t.convert;
  live->distortionKind = static_cast<uint32_t>(t.distortion);
  for (int i = 0; i < 4; ++i) live->corners[i] = t.corners[i];
  live->sourceRect = t.source;
}

FPoint OverlayToLiveOffset(const XFormParams& state, IPoint canvasSize) {
  const double cx = canvasSize.x / 2.0, cy = canvasSize.y / 2.0;
  // From the rectangle's centre to the canvas centre; when they coincide both are zero and the
  // result is just state.offset.
  const double dx = cx - (static_cast<double>(state.rect.left) + state.rect.right) / 2.0;
  const double dy = cy - (static_cast<double>(state.rect.top) + state.rect.bottom) / 2.0;
  const double turn = 2.0 * 3.14159265358979323846 * static_cast<double>(state.rotation);
  const double sx = state.scaleX, sy = state.scaleY;
  // v = R(-turn)(-d) + d - ((1 - sx) dx, (1 - sy) dy), the flips mirroring it about the centre.
  const double c1 = std::cos(-turn), s1 = std::sin(-turn);
  double vx = c1 * -dx - s1 * -dy + dx - (1.0 - sx) * dx;
  double vy = s1 * -dx + c1 * -dy + dy - (1.0 - sy) * dy;
  // With canvas width 100, a rectangle from 0 to 40, no turn and scaleX 2, dx is 30 and vx is 30;
  // a flip takes off 120, leaving -90.
  if (state.flipX) vx -= 2.0 * sx * dx;
  if (state.flipY) vy -= 2.0 * sy * dy;
  const double c2 = std::cos(turn), s2 = std::sin(turn);
  return {static_cast<float>(c2 * vx - s2 * vy + state.offset.x),
          static_cast<float>(s2 * vx + c2 * vy + state.offset.y)};
}

void TakeOverlayState(CDynamicRenderer* live, const XFormParams& state, IPoint canvasSize) {
  const FPoint offset = OverlayToLiveOffset(state, canvasSize);
  live->offsetX = offset.x;
  live->offsetY = offset.y;
  // The renderer's angle runs opposite to the overlay's rotation. The convert flag, distortion,
  // corners and source rectangle keep their values.
  live->angle = -state.rotation;
  live->scaleX = state.scaleX;
  live->scaleY = state.scaleY;
  live->flipX = state.flipX;
  live->flipY = state.flipY;
}
