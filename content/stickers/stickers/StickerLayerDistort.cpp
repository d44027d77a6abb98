// The whole sticker layer moved, turned, scaled, mirrored or distorted by a layer transform.
// The cells are not resampled: every record takes the transform (its centre mapped, its turn,
// scale and mirror flags following), and the cells are painted again from the records, so the
// stickers stay sharp and editable.
#include <cmath>
#include <memory>
#include <new>

#include "content/stickers/stickers/CStickerLayer.h"
#include "content/stickers/stickers/StickerEditMath.h"
#include "engine/cells/TransformCells.h"
#include "framework/image/CDistortion.h"

namespace {

constexpr double kDistortTwoPi = 6.283185307179586;

// The plain transform of one record about the layer's centre c.
void TransformStickerPlainly(const CellTransform& t, FPoint c, PlacedStickerState* s) {
  float a = t.angle;
  if (t.flipX) a = -a;
  if (t.flipY) a = -a;
  if (a != 0.0f) {
    s->rotation = StickerTurnFraction(a + s->rotation);
    const double turn = -kDistortTwoPi * double(a);
    const float sn = float(std::sin(turn)), cs = float(std::cos(turn));
    const float dx = s->position.x - c.x, dy = s->position.y - c.y;
    s->position = {dx * cs - dy * sn + c.x, dy * cs + dx * sn + c.y};
  }
  if (t.scaleX != 1.0f) s->scale *= t.scaleX;
  if (t.scaleX != 1.0f || t.scaleY != 1.0f)
    s->position = {(s->position.x - c.x) * t.scaleX + c.x, (s->position.y - c.y) * t.scaleY + c.y};
  if (t.flipX) {
    s->rotation = StickerTurnFraction(-s->rotation);
    s->mirrorH ^= 1u;
    s->position.x = 2.0f * c.x - s->position.x;
  }
  if (t.flipY) {
    s->rotation = StickerTurnFraction(-s->rotation);
    s->mirrorV ^= 1u;
    s->position.y = 2.0f * c.y - s->position.y;
  }
  s->position = {s->position.x + t.offsetX, s->position.y + t.offsetY};
}

// A record through the quad: its centre mapped, its scale and turn read from where a step of
// 0.01 pixels to the right lands.
void TransformStickerThroughQuad(const CDistortion::CDistortionBase& quad, const CellTransform& t,
                                 PlacedStickerState* s) {
  const FPoint p0 = quad.MapFromSquare(s->position);
  const FPoint p1 = quad.MapFromSquare({s->position.x + 0.01f, s->position.y});
  const float dx = p1.x - p0.x, dy = p1.y - p0.y;
  s->position = p0;
  s->scale *= 100.0f * std::hypot(dx, dy);
  // A mirror turns a record the other way, as the plain flips do; without the negation an
  // identity quad with a flip and the plain flip would leave a turned record turned apart.
  if (t.flipX) {
    s->mirrorH ^= 1u;
    s->rotation = 0.5f - s->rotation;
  }
  if (t.flipY) {
    s->mirrorV ^= 1u;
    s->rotation = -s->rotation;
  }
  s->rotation =
      StickerTurnFraction(s->rotation - float(std::atan2(double(dy), double(dx)) / kDistortTwoPi));
}

// The quad of a distortion, its source's sides swapped for the flips; null for a plain one.
std::unique_ptr<CDistortion::CDistortionBase> StickerQuad(const CellTransform& t) {
  if (t.distortion != kCellDistortionBilinear && t.distortion != kCellDistortionPerspective)
    return nullptr;
  FRect source = t.source;
  if (t.flipX) std::swap(source.left, source.right);
  if (t.flipY) std::swap(source.top, source.bottom);
  if (t.distortion == kCellDistortionBilinear)
    return std::unique_ptr<CDistortion::CDistortionBase>(
        new (std::nothrow) CDistortion::CBilinear(t.corners, source));
  return std::unique_ptr<CDistortion::CDistortionBase>(
      new (std::nothrow) CDistortion::CPerspective(t.corners, source));
}

}  // namespace

gCStatus CStickerLayer::Transform(const CellTransform& transform, IPoint, uint32_t) {
  if (PositionLockedOrAll()) return LockedNotice();
  const bool distorted = transform.distortion == kCellDistortionBilinear ||
                         transform.distortion == kCellDistortionPerspective;
  const std::unique_ptr<CDistortion::CDistortionBase> quad = StickerQuad(transform);
  if (distorted && !quad) return kStatusNoMemory;
  // Checked before any cell goes: a quad that cannot be mapped leaves the layer as it was.
  if (quad && !quad->IsValid()) return kStatusCreateFailed;
  ResidentScope resident(Cells());
  if (resident.Status() != kStatusOk) return resident.Status();
  Cells().FreeTiles();
  const FPoint centre{float(GetWidth()) / 2.0f, float(GetHeight()) / 2.0f};
  gCStatus failed = kStatusOk;
  for (int32_t i = 0; i < stickers_.Count() && failed == kStatusOk; ++i) {
    PlacedStickerState state = *stickers_[i];
    if (quad)
      TransformStickerThroughQuad(*quad, transform, &state);
    else
      TransformStickerPlainly(transform, centre, &state);
    failed = stickers_[i]->SetState(state, 0);
  }
  // Even when a rebuild failed, every sticker with an image is painted again: the cells are
  // never left empty under records that are kept and saved.
  const gCStatus painted = RenderAllStickers(nullptr);
  const gCStatus thumbnail = RefreshThumbnail(LayerSizeOf(*this));
  if (failed != kStatusOk) return failed;
  return painted != kStatusOk ? painted : thumbnail;
}
