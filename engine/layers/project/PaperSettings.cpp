#include "engine/layers/project/PaperSettings.h"

#include <cmath>

PaperSettings& PaperSettings::operator=(const PaperSettings& other) {
  if (this == &other) return *this;
  colour = other.colour;
  opacity = other.opacity;
  scale = other.scale;
  depth = other.depth;
  shine = other.shine;
  reflect = other.reflect;
  flag = other.flag;
  grainImage = other.grainImage;
  canvasImage = other.canvasImage;
  // A failed copy keeps the old name: a wrong name is better than a half-copied one.
  (void)name.Assign(other.name);
  return *this;
}

float SliderToScale(float s) {
  if (s < 0.5f) return 2.0f * s * s + 0.5f;
  return 4.0f * (s * s - 0.25f) + 1.0f;
}

float ScaleToSlider(float t) {
  // Below 0.5 lies outside the slider's range; the square root would be of a negative number.
  if (!(t > 0.5f)) return 0.0f;
  if (t <= 1.0f) return std::sqrt((t - 0.5f) * 0.5f);
  return std::sqrt((t - 1.0f) * 0.25f + 0.25f);
}

float PercentToCurve(float x) {
  if (!(x >= 0.5f)) return 0.0f;
  if (x <= 1.0f) return std::sqrt((x - 0.5f) * 0.5f);
  return std::sqrt((x - 1.0f) * 0.25f + 0.25f);
}

PaperSettings* DefaultPaperSettings() {
  static PaperSettings paper;
  return &paper;
}
