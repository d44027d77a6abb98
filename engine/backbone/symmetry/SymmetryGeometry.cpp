/*
 * Works out how many symmetric copies there are and where a pen sample lands in each. MapSample
 * does the mapping in canvas units, with angles in turns; TransformSample and MapPoint prepare its
 * angle, centre and slot. Index 0 is the stroke itself and index k is clone slot k - 1, so
 * formulas by index and by slot must change together.
 */
#include <cmath>

#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "engine/layers/canvas/CCanvas.h"

namespace {

constexpr float kSymmetryGeometryTwoPi = 6.28318530717958647692f;

// The remainder by one turn, kept negative when negative.
float WrapSigned(float turns) { return std::fmod(turns, 1.0f); }

// The remainder by one turn, in [0, 1].
float WrapPositive(float turns) {
  const float r = std::fmod(turns, 1.0f);
  return r < 0.0f ? r + 1.0f : r;
}

// With y growing downwards, a quarter turn takes the point one unit right of c to one unit below
// it.
FPoint SymmetryGeometryRotate(FPoint p, FPoint c, float turns) {
  const float s = std::sin(kSymmetryGeometryTwoPi * turns);
  const float k = std::cos(kSymmetryGeometryTwoPi * turns);
  const float dx = p.x - c.x;
  const float dy = p.y - c.y;
  return {c.x + dx * k - dy * s, c.y + dx * s + dy * k};
}

}  // namespace

int32_t CPaintSymmetryManager::ComputeCopyCount() const {
  switch (type_) {
    case kSymmetryMirrorH:
    case kSymmetryMirrorV:
      return 2;
    case kSymmetryMirrorHV:
      return 4;
    case kSymmetryRotate:
      return segments_;
    default:
      // Clearing the lowest bit makes the count even, as mirrored copies come in pairs: 5 segments
      // give 4.
      return segments_ & ~1;
  }
}

int32_t CPaintSymmetryManager::GetEffectiveSegments() const {
  return type_ == kSymmetryRotate ? segments_ : segments_ & ~1;
}

float CPaintSymmetryManager::AxisAngle() const {
  // At angle 0 a mirror axis is upright; the extra quarter turn lays the axis of kSymmetryMirrorV
  // flat, so it flips y.
  return type_ == kSymmetryMirrorV ? 0.25f - rotation_ : -rotation_;
}

float CPaintSymmetryManager::ViewRotation() const {
  return canvas_ != nullptr ? canvas_->GetRotation() : 0.0f;
}

FPoint CPaintSymmetryManager::CentreInCanvas() const {
  if (canvas_ == nullptr) return {};
  return {centre_.x * static_cast<float>(canvas_->GetWidth()),
          centre_.y * static_cast<float>(canvas_->GetHeight())};
}

void CPaintSymmetryManager::MapSample(const PenState& source, PenState* target, int32_t cloneSlot,
                                      int32_t n, float phi, FPoint centre) const {
  *target = source;
  // Below 2 the sample stays a plain copy, which also keeps the divisor n / 2 from being zero.
  if (n < 2) return;
  const FPoint p{source.x, source.y};
  const float a = source.azimuth;
  FPoint mapped;
  // Odd slots of a mirror type are pure turns, made of two reflections. With n = 4, slot 0
  // mirrors, slot 1 turns by 1/2, and slot 2 mirrors and turns by 1/2.
  if (type_ == kSymmetryRotate || cloneSlot % 2 == 1) {
    const float t = type_ == kSymmetryRotate
                        ? static_cast<float>(cloneSlot + 1) / static_cast<float>(n)
                        : static_cast<float>(cloneSlot / 2 + 1) / static_cast<float>(n / 2);
    mapped = SymmetryGeometryRotate(p, centre, t);
    target->azimuth = WrapSigned(t + a);
  } else {
    const float t = static_cast<float>((cloneSlot + 1) / 2) / static_cast<float>(n / 2);
    // Turning by phi stands the axis upright, the flip reverses x about the centre, and t - phi
    // undoes the first turn and adds the copy's own. With phi and t at 0 and centre x 100, x 110
    // becomes 90. The azimuth takes the same steps: -(a + phi) + t - phi.
    const FPoint p1 = SymmetryGeometryRotate(p, centre, phi);
    const FPoint p2{2.0f * centre.x - p1.x, p1.y};
    mapped = SymmetryGeometryRotate(p2, centre, t - phi);
    target->azimuth = WrapPositive(t - a - 2.0f * phi);
  }
  target->x = mapped.x;
  target->y = mapped.y;
}

void CPaintSymmetryManager::TransformSample(const PenState& source, PenState* target,
                                            int32_t cloneSlot, int32_t n, float base,
                                            FPoint centre) const {
  if (target == nullptr) return;
  MapSample(source, target, cloneSlot, n, base + ViewRotation(), centre);
}

float CPaintSymmetryManager::MapAngle(uint32_t cloneIndex, float angle) {
  if (active_ == 0 || cloneIndex == 0) return angle;
  const int32_t n = ComputeCopyCount();
  if (n < 1) return angle;
  const float k = static_cast<float>(cloneIndex);
  const float nf = static_cast<float>(n);
  // This is MapSample's mirrored azimuth with (k - 1) / n as its t: for n = 4, index 3 gives 1/2.
  if (type_ != kSymmetryRotate && cloneIndex % 2 == 1)
    return WrapPositive((k - 1.0f) / nf - angle - 2.0f * AxisAngle());
  return WrapSigned(k / nf + angle);
}

// Either pointer may be null; only the values given are changed.
void CPaintSymmetryManager::MapPoint(uint32_t cloneIndex, float* angle, FPoint* point) const {
  if (cloneIndex == 0) return;
  const int32_t n = ComputeCopyCount();
  if (n < 2) return;
  const float phi = AxisAngle();
  if (point != nullptr) {
    PenState pen;
    pen.x = point->x;
    pen.y = point->y;
    PenState out;
    MapSample(pen, &out, static_cast<int32_t>(cloneIndex) - 1, n, phi, CentreInCanvas());
    *point = {out.x, out.y};
  }
  if (angle != nullptr) {
    const float k = static_cast<float>(cloneIndex);
    const float nf = static_cast<float>(n);
    if (type_ == kSymmetryRotate || cloneIndex % 2 == 0)
      *angle = WrapPositive(*angle - k / nf);
    else
      *angle = WrapPositive(-(k - 1.0f) / nf - *angle - 2.0f * phi);
  }
}
