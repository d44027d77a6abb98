#pragma once
// The program's 16-bit blur as a filter's blur operation asks for it: samples in rows of
// `width`, blurred in place. 0 when done; 5 when the image or the blur fails.
#include <cstdint>

int32_t BlurFilterSamples(uint16_t* samples, int32_t width, int32_t height, double radius);
