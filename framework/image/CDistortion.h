#pragma once
#include "framework/core/PointRect.h"

// Mappings between a source rectangle and a quadrilateral whose corners P0 to P3 match the
// rectangle's top-left, top-right, bottom-right and bottom-left. A point without an image
// is answered with kNoImage. Immutable after construction, so any thread may map through one.
namespace CDistortion {

// The single-precision value nearest to 1e20, in both coordinates.
inline constexpr float kNoImageCoordinate = 1e20f;
inline constexpr FPoint kNoImage{kNoImageCoordinate, kNoImageCoordinate};

class CDistortionBase {
 public:
  virtual ~CDistortionBase() = default;
  // Point in the quadrilateral -> point in the source rectangle.
  virtual FPoint MapToSquare(const FPoint& p) const = 0;
  // Point in the source rectangle -> point in the quadrilateral.
  virtual FPoint MapFromSquare(const FPoint& p) const = 0;
  // A quadrilateral or rectangle that cannot be mapped (corners not finite, an empty or not
  // finite source rectangle, or for the perspective mapping first and last edges parallel) is
  // kept but marked: both mappings then answer kNoImage. A source with its left and right (or
  // top and bottom) swapped is mirrored on that axis: P0 then matches its top-right corner.
  bool IsValid() const { return valid_; }

 protected:
  bool valid_ = false;
};

class CBilinear final : public CDistortionBase {
 public:
  CBilinear(const FPoint corners[4], const FRect& source);
  FPoint MapToSquare(const FPoint& p) const override;
  FPoint MapFromSquare(const FPoint& p) const override;

 private:
  FPoint edgeA_;  // P1 - P0
  FPoint edgeB_;  // P3 - P0
  FPoint twist_;  // P0 - P1 + P2 - P3
  double kAB_ = 0, kAT_ = 0, kBT_ = 0;
  FPoint size_;
  FPoint origin_;
  FPoint corners_[4];
};

class CPerspective final : public CDistortionBase {
 public:
  CPerspective(const FPoint corners[4], const FRect& source);
  FPoint MapToSquare(const FPoint& p) const override;
  FPoint MapFromSquare(const FPoint& p) const override;

 private:
  FPoint size_;
  FPoint origin_;
  FPoint corner0_;
  FPoint warp_;   // (a, b)
  FPoint warp1_;  // (a + 1, b + 1)
  float inverseBasis_[4] = {1, 0, 0, 1};
  float coeff_[4] = {0, 0, 0, 0};
  float basis_[4] = {1, 0, 0, 1};  // columns P1 - P0 and P3 - P0, stored row by row
};

}  // namespace CDistortion
