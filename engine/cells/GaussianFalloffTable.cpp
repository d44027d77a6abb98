#include "engine/cells/GaussianFalloffTable.h"

#include <cmath>

namespace {

struct FalloffTable {
  float values[kGaussianFalloffSize];
  FalloffTable() {
    // Half of (3.5 / 100) squared: index i is the squared distance in hundredths of the radius.
    constexpr double kRate = 0.0006125;
    const double floor = std::exp(-kRate * (kGaussianFalloffSize - 1));
    for (int32_t i = 0; i < kGaussianFalloffSize; ++i)
      values[i] = static_cast<float>((std::exp(-kRate * i) - floor) / (1.0 - floor));
    // The rescaling is meant to reach exactly 0 at the rim, whatever exp rounds to.
    values[kGaussianFalloffSize - 1] = 0.0f;
  }
};

const FalloffTable& Table() {
  // A function-local static is made once, under the language's own lock.
  static const FalloffTable table;
  return table;
}

}  // namespace

void BuildGaussianFalloffTable() { (void)Table(); }

const float* GaussianFalloffTable() { return Table().values; }
