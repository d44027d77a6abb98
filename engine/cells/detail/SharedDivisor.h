#pragma once
#include <cstdint>

namespace cellmath {

// floor(n / d) for the several quotients of one cell that share a divisor: one division for the
// cell instead of one per quotient (an integer division takes tens of cycles and they queue).
//
// Exact for 0 <= n < 2^31 and 1 <= d <= 65535. With r = n mod d, (n + 0.5) / d lies
// (r + 0.5) / d past floor(n / d), so at least 0.5 / d > 2^-18 away from either integer. 1 / d
// rounds to double with a relative error below 2^-53, n + 0.5 is exact, and the product adds
// another such error: below 2^-52 in all, which for a value under 2^31 is under 2^-21. The
// truncation therefore always lands on floor(n / d).
class SharedDivisor {
 public:
  explicit SharedDivisor(uint32_t d)
      : inverse_(1.0 / static_cast<double>(static_cast<int32_t>(d))) {}
  uint32_t Quotient(uint32_t n) const {
    // Through int32_t: both values fit, and the 32-bit build converts signed ones in one step.
    return static_cast<uint32_t>(
        static_cast<int32_t>((static_cast<double>(static_cast<int32_t>(n)) + 0.5) * inverse_));
  }

 private:
  double inverse_;
};

// x moved toward y by w/256 (w at most 256), the rounding on x's side, without a branch: the
// direction is a coin toss for real paint and a wrong guess costs more than the arithmetic.
// `bias` is 0 for a truncated step and 127 for a rounded one.
inline uint32_t TowardBranchFree(uint32_t x, uint32_t y, uint32_t w, uint32_t bias) {
  const int32_t diff = static_cast<int32_t>(y) - static_cast<int32_t>(x);
  const int32_t down = diff >> 31;  // all ones when moving down
  const auto size = static_cast<uint32_t>((diff ^ down) - down);
  const auto step = static_cast<int32_t>((size * w + bias) >> 8);
  return static_cast<uint32_t>(static_cast<int32_t>(x) + ((step ^ down) - down));
}

}  // namespace cellmath
