#pragma once

// Conversions between RGB (sRGB encoded, 0 to 1) and the other colour models, all in 32-bit
// reals. HSL is passed as hue, lightness, saturation; HSV as hue, saturation, value; hue is a
// fraction of a turn with 0 red. XYZ is for the D65 white with Y = 1. Lab is stored scaled:
// L/100, a/500, b/200.

void RgbToHsl(float r, float g, float b, float& h, float& l, float& s);
void HslToRgb(float h, float l, float s, float& r, float& g, float& b);
// One channel of HslToRgb for the hue offset t.
float HueToChannel(float p, float q, float t);
void HsvToRgb(float h, float s, float v, float& r, float& g, float& b);
// Not clamped: results may leave 0 to 1.
void CmykToRgb(float c, float m, float y, float k, float& r, float& g, float& b);

void RgbToXyz(float r, float g, float b, float& x, float& y, float& z);
void XyzToLab(float x, float y, float z, float& l, float& a, float& b);
void LabToXyz(float l, float a, float b, float& x, float& y, float& z);
// Clamped into 0 to 1; a channel that is not a number becomes 1.
void XyzToRgb(float x, float y, float z, float& r, float& g, float& b);
void RgbToLab(float r, float g, float b, float& l, float& a, float& bOut);
void LabToRgb(float l, float a, float b, float& r, float& g, float& bOut);
