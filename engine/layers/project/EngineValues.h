#pragma once
#include <cstdint>

// Hue, lightness and saturation of the engine's first or second colour, as the settings file
// stores them.
void GetFirstColourHLS(float hls[3]);
void GetSecondColourHLS(float hls[3]);
// The application's float setting in hundredths, rounded half away from zero; a value that is
// not a number, or beyond what an i32 holds, gives 0.
int32_t GetSettingHundredths();
