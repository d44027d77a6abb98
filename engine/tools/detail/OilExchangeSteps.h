#pragma once
// Steps of the oil brush's paint exchange shared by its entry-by-entry form and its one-pass
// form over the whole load, so the two cannot drift apart.
#include <cstdint>

#include "engine/cells/PaintCell.h"
#include "engine/tools/base/StrokeSample.h"
#include "engine/tools/detail/PaintNotation.h"

namespace oilexchange {

// The entry's metallic and value move toward the cell's by j; an entry without paint takes the
// cell's outright.
inline void TakeCellSurface(PaintLoadEntry* e, uint32_t e0, const PaintCell& cell,
                            uint32_t cellValue, int32_t j) {
  if ((e0 >> 24) == 0) {
    e->metallic = cell.metallic;
    e->value = cellValue;
  } else {
    e->metallic =
        static_cast<uint32_t>(paint::Lerp8(static_cast<int32_t>(e->metallic), cell.metallic, j));
    e->value = static_cast<uint32_t>(
        paint::Lerp8(static_cast<int32_t>(e->value), static_cast<int32_t>(cellValue), j));
  }
}

// The colour an entry keeps where the place lays nothing or the mix holds no paint: its own
// alpha eased toward the cell's when stronger, the mix where that is stronger, else the cell's
// alpha approached by t.
inline uint32_t KeptColour(uint32_t e0, uint32_t n, int32_t aA, int32_t aB, float t,
                           uint32_t cellColour) {
  const auto a0 = static_cast<int32_t>(e0 >> 24), na = static_cast<int32_t>(n >> 24);
  if (a0 > aA) {
    const int32_t a = paint::Round(static_cast<float>(a0) * 0.93f + static_cast<float>(aA) * 0.07f);
    return paint::WithAlpha(n, static_cast<uint32_t>(a));
  }
  if (na > aB) return n;
  const uint32_t rgb = na == 0 ? cellColour : n;
  return paint::WithAlpha(
      rgb, static_cast<uint32_t>(na + paint::Round(static_cast<float>(aB - na) * t)));
}

}  // namespace oilexchange
