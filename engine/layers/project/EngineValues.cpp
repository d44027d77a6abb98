/*
 * Asks the engine host afresh on every call for colour 0, colour 1 or the float setting, keeping
 * no copy.
 */
#include "engine/layers/project/EngineValues.h"

#include <cmath>

#include "engine/layers/hosts/LayerEngineHost.h"

namespace {

void ColourHLS(uint32_t index, float hls[3]) {
  CColourValue colour;
  GetLayerEngineHost()->GetColour(index, &colour);
  hls[0] = colour.hue;
  hls[1] = colour.lightness;
  hls[2] = colour.saturation;
}

}  // namespace

void GetFirstColourHLS(float hls[3]) { ColourHLS(0, hls); }
void GetSecondColourHLS(float hls[3]) { ColourHLS(1, hls); }

int32_t GetSettingHundredths() {
  // A float's 24 significant bits times 100 fit a double exactly, so only std::round rounds: 0.125
  // gives 12.5, then 13.
  const double v =
      std::round(static_cast<double>(GetLayerEngineHost()->GetApplicationSetting()) * 100.0);
  // The conversion of a value outside the i32 range is undefined.
  if (!(v >= -2147483648.0 && v <= 2147483647.0)) return 0;
  return static_cast<int32_t>(v);
}
