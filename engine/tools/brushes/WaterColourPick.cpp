#include <algorithm>

#include "engine/tools/brushes/WaterColour.h"
#include "engine/tools/detail/PaintNotation.h"
#include "framework/core/CColourValue.h"

CWaterColour::PickTerms CWaterColour::PickTermsNow() {
  CColourValue value;
  PickTerms terms{};
  terms.colour = PackColour(*GetPaintColour(&value)) | 0xFF000000u;
  terms.metal = std::clamp(paint::Round(GetColourValue() * 255.0f), 0, 255);
  const float c = workPickup_;
  float tw = (1.0f - c) * 10.0f / 255.0f;
  float ar = (c * c * 160.0f + 20.0f) / 65535.0f;
  if (flatMode_ != 0) {
    // A flat brush starts picking up only as it empties.
    const float empty =
        std::min(1.0f, (1.0f - workLoad_) * static_cast<float>(segmentCount_) / 10.0f);
    tw *= empty;
    ar *= empty;
  }
  terms.tintWeight = tw;
  terms.ar = ar;
  terms.u0 = RemainingPaint();
  terms.floor = terms.u0 > 0 ? static_cast<uint32_t>((65536 + terms.u0 - 1) / terms.u0) : 65536u;
  // A strength u ar for u up to 65536 is then never NaN, negative or past the int range, where
  // paint::Round is half up.
  terms.plainRound = ar >= 0.0f && ar * 65536.0f < 2147483520.0f;
  return terms;
}
