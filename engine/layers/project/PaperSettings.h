#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

class CImage8;
struct CanvasImageRecord;

// A paper grain: colour, grain opacity and scale slider, depth, shine and reflection, with an
// optional grain image and canvas image that the record only points to (copies share them).
struct PaperSettings {
  uint32_t colour = 0xFFFFFFFAu;  // 0xAARRGGBB
  uint32_t opacity = 255;         // 0..255
  float scale = 0.5f;             // slider 0..1; the factor is SliderToScale(scale)
  float depth = 0.5f;
  float shine = 0.3f;
  float reflect = 0.0f;
  uint32_t flag = 1;  // kept and copied for the canvas presets
  gCString name;
  CImage8* grainImage = nullptr;             // not owned
  CanvasImageRecord* canvasImage = nullptr;  // not owned; null: the default canvas image

  PaperSettings() = default;
  PaperSettings(const PaperSettings& other) { *this = other; }
  // Every value and both pointers; the name's text is copied, and stays as it was when memory
  // for it runs out.
  PaperSettings& operator=(const PaperSettings& other);
};

// The grain factor of a scale slider: 0.5 at 0, 1.0 at 0.5, 4.0 at 1.
float SliderToScale(float slider);
// The slider of a factor (0.5 to 4; below 0.5 gives 0).
float ScaleToSlider(float factor);
// The control position of a scale shown as a percentage over 100: sqrt((x - 0.5) / 2) up to 1,
// sqrt((x - 1) / 4 + 1/4) above, so 0.5 gives 0, 1 gives 0.5 and 4 gives 1. Below 0.5 (and for
// NaN) it gives 0, the position of the smallest scale, not the square root of a negative number.
float PercentToCurve(float x);

// The paper a painting starts with when it names none: built at program start with the record's
// defaults (colour 0xFFFFFFFA, opacity 255, scale and depth 0.5, shine 0.3, no reflection, flag
// 1, no name, no grain image). Main thread only.
PaperSettings* DefaultPaperSettings();
