#pragma once
#include <cmath>

// Transcendental functions for the tools' pixel maths. The f32 forms of the C library differ
// in the last bit between the 32- and 64-bit builds, and one bit can flip a rounding in a
// cell; the double forms rounded to f32 agree, so every f32 caller goes through these.
inline float ToolAtan2(float y, float x) {
  return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}
inline float ToolSin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
inline float ToolCos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
inline float ToolExp(float a) { return static_cast<float>(std::exp(static_cast<double>(a))); }
inline float ToolLog(float a) { return static_cast<float>(std::log(static_cast<double>(a))); }
