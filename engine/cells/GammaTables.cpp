#include "engine/cells/GammaTables.h"

#include <cmath>

namespace {

// Half away from zero; the values here are never negative.
double GammaTablesNearest(double v) { return v > 0.0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

GammaTables BuildGammaTables() {
  GammaTables tables{};
  for (int i = 0; i < 256; ++i)
    tables.ToLinear[i] =
        static_cast<uint16_t>(GammaTablesNearest(std::pow(i / 255.0, 1.7) * 4095.0));
  // The double nearest to 1/1.7, written out so that no build computes it differently.
  constexpr double kInverse = 0.5882352941176471;
  for (int j = 0; j < 4096; ++j)
    tables.FromLinear[j] =
        static_cast<uint8_t>(GammaTablesNearest(std::pow(j / 4095.0, kInverse) * 255.0));
  return tables;
}

}  // namespace

const GammaTables& GetGammaTables() {
  static const GammaTables tables = BuildGammaTables();
  return tables;
}
