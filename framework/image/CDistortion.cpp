#include "framework/image/CDistortion.h"

#include <cmath>

namespace CDistortion {

namespace {

bool Finite(const FPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

float Cross(const FPoint& a, const FPoint& b) { return a.x * b.y - a.y * b.x; }

bool InUnit(double v) {
  const float f = static_cast<float>(v);
  return f >= 0.0f && f <= 1.0f;
}

// Corners and rectangle that a mapping can use at all: finite corners and a finite source
// rectangle with room. Quadrilaterals without area, crossed or not convex are still mapped by
// the formulas; a point that then has no image fails the range test or comes out not finite.
// A flipped transform hands in the source with its sides swapped: its room is the normalised
// one, and the mapping is mirrored by running from the swapped side with a negative extent.
bool Mappable(const FPoint corners[4], const FRect& source) {
  for (int i = 0; i < 4; ++i)
    if (!Finite(corners[i])) return false;
  const float w = source.right - source.left, h = source.bottom - source.top;
  return std::isfinite(source.left) && std::isfinite(source.top) && std::isfinite(w) &&
         std::isfinite(h) && std::fabs(w) > 0.0f && std::fabs(h) > 0.0f;
}

FPoint FiniteOrNoImage(const FPoint& p) { return Finite(p) ? p : kNoImage; }

FPoint ToSource(double u, double v, const FPoint& size, const FPoint& origin) {
  return {static_cast<float>(u * size.x + origin.x), static_cast<float>(v * size.y + origin.y)};
}

}  // namespace

CBilinear::CBilinear(const FPoint corners[4], const FRect& source) {
  edgeA_ = FPointSubtract(corners[1], corners[0]);
  edgeB_ = FPointSubtract(corners[3], corners[0]);
  twist_ =
      FPointSubtract(FPointAdd(FPointSubtract(corners[0], corners[1]), corners[2]), corners[3]);
  kAB_ = Cross(edgeA_, edgeB_);
  kAT_ = Cross(edgeA_, twist_);
  kBT_ = Cross(edgeB_, twist_);
  size_ = {source.right - source.left, source.bottom - source.top};
  origin_ = {source.left, source.top};
  for (int i = 0; i < 4; ++i) corners_[i] = corners[i];
  valid_ = Mappable(corners, source);
}

FPoint CBilinear::MapFromSquare(const FPoint& p) const {
  if (!valid_ || !Finite(p)) return kNoImage;
  const float u = (p.x - origin_.x) / size_.x, v = (p.y - origin_.y) / size_.y;
  const FPoint top = FPointAdd(FPointScale(corners_[0], 1.0f - u), FPointScale(corners_[1], u));
  const FPoint bottom = FPointAdd(FPointScale(corners_[3], 1.0f - u), FPointScale(corners_[2], u));
  return FiniteOrNoImage(FPointAdd(FPointScale(top, 1.0f - v), FPointScale(bottom, v)));
}

FPoint CBilinear::MapToSquare(const FPoint& p) const {
  if (!valid_) return kNoImage;
  const FPoint q = FPointSubtract(corners_[0], p);
  const float qA = q.x * edgeA_.y - q.y * edgeA_.x;
  const float qB = q.x * edgeB_.y - q.y * edgeB_.x;
  const double a = kAT_ * kAB_;
  const double b = kAT_ * qB + kAB_ * kAB_ - qA * kBT_;
  const double k = kAB_ * qB;
  double u;
  if (std::fabs(a) <= 1e-9) {
    u = -k / b;
  } else {
    const double d = b * b - 4.0 * a * k;
    if (d <= 0.0) return kNoImage;
    u = (-b - std::sqrt(d)) / (2.0 * a);
    const double v = qA / (kAT_ * u + kAB_);
    if (InUnit(u) && InUnit(v)) return ToSource(u, v, size_, origin_);
    u = (std::sqrt(d) - b) / (2.0 * a);
  }
  // A non-finite root fails the range test and is answered with the marker.
  const double v = qA / (kAT_ * u + kAB_);
  if (InUnit(u) && InUnit(v)) return ToSource(u, v, size_, origin_);
  return kNoImage;
}

CPerspective::CPerspective(const FPoint corners[4], const FRect& source) {
  size_ = {source.right - source.left, source.bottom - source.top};
  origin_ = {source.left, source.top};
  corner0_ = corners[0];
  const FPoint e1 = FPointSubtract(corners[1], corners[0]);
  const FPoint e3 = FPointSubtract(corners[3], corners[0]);
  basis_[0] = e1.x;
  basis_[1] = e3.x;
  basis_[2] = e1.y;
  basis_[3] = e3.y;
  const float det = basis_[0] * basis_[3] - basis_[1] * basis_[2];
  // A singular basis (first and last edges parallel) stays uninverted, and the mapping is
  // marked unusable: it has no meaning then.
  if (det != 0.0f) {
    inverseBasis_[0] = basis_[3] / det;
    inverseBasis_[1] = -basis_[1] / det;
    inverseBasis_[2] = -basis_[2] / det;
    inverseBasis_[3] = basis_[0] / det;
  }
  const FPoint d = FPointSubtract(corners[2], corners[0]);
  const FPoint t{inverseBasis_[0] * d.x + inverseBasis_[1] * d.y,
                 inverseBasis_[2] * d.x + inverseBasis_[3] * d.y};
  warp_ = {(t.y - 1.0f) / t.x, (t.x - 1.0f) / t.y};
  warp1_ = {warp_.x + 1.0f, warp_.y + 1.0f};
  const float f = 1.0f / (t.x + t.y - 1.0f);
  coeff_[0] = (1.0f - t.y) * f;
  coeff_[1] = (1.0f - t.x) * f;
  coeff_[2] = t.x * f;
  coeff_[3] = t.y * f;
  valid_ = Mappable(corners, source) && det != 0.0f;
}

FPoint CPerspective::MapToSquare(const FPoint& p) const {
  if (!valid_) return kNoImage;
  const FPoint q = FPointSubtract(p, corner0_);
  const FPoint r{inverseBasis_[0] * q.x + inverseBasis_[1] * q.y,
                 inverseBasis_[2] * q.x + inverseBasis_[3] * q.y};
  const float w = 1.0f / (warp_.x * r.x + warp_.y * r.y + 1.0f);
  const float u = r.x * w * warp1_.x, v = r.y * w * warp1_.y;
  if (!(u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f)) return kNoImage;
  return {u * size_.x + origin_.x, v * size_.y + origin_.y};
}

FPoint CPerspective::MapFromSquare(const FPoint& p) const {
  if (!valid_ || !Finite(p)) return kNoImage;
  const float u = (p.x - origin_.x) / size_.x, v = (p.y - origin_.y) / size_.y;
  const float hx = coeff_[2] * u, hy = coeff_[3] * v;
  const FPoint h{basis_[0] * hx + basis_[1] * hy, basis_[2] * hx + basis_[3] * hy};
  const float den = coeff_[0] * u + coeff_[1] * v + 1.0f;
  // On the horizon of the projection (a zero denominator) a point has no image. A quadrilateral
  // that is not convex has its horizon inside the square, and its corners still map exactly.
  return FiniteOrNoImage({corner0_.x + h.x / den, corner0_.y + h.y / den});
}

}  // namespace CDistortion
