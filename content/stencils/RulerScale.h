#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The graduations of one ruler edge, chosen anew at every drawing so that major ticks are never
// closer than 20 screen pixels and fall on round values.
struct RulerScale {
  double perTwenty = 0;  // edge units per 20 screen pixels
  double tickUnit = 0;   // units between major ticks
  double length = 0;     // graduated length in units
  int32_t ticks = 0;     // major ticks after the first: half-ticks run from 0 to 2 x ticks
  double halfStep = 0;   // screen pixels between half-ticks
  // The numbers drawn, at half-tick index and with their text.
  struct Number {
    int32_t index;
    std::string text;
  };
  std::vector<Number> numbers;
};

// units: 0 pixels, 1 inches, 2 millimetres, 3 centimetres (4 counts as pixels); zoom and scale
// of the view and the ruler; rulerLength in canvas pixels at scale 1; resolution in pixels per
// inch (75 when unanswered). `withNumbers` as the band's width allows.
RulerScale ComputeRulerScale(uint32_t units, float zoom, float scale, float rulerLength,
                             double resolution, bool withNumbers);
