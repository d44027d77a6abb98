#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

// The geometry of the footprints that walk across the application backdrop: legs from edge to
// edge of the window, a footprint every 50 pixels, left and right feet 20 pixels either side of
// the leg. The backdrop draws each step; this holds no image.
class FootprintWalk {
 public:
  // The pair of 32-bit words the steps draw from; the backdrop seeds it once.
  explicit FootprintWalk(uint32_t seedA = 0x2545F491u, uint32_t seedB = 0x9E3779B9u)
      : a_(seedA), b_(seedB) {}

  // Advances the words; r is then a xor b.
  uint32_t NextRandom();
  // A fraction 0 <= f < 1 from the next words.
  float NextFraction();

  // Starts a walk in a window of that size: the first leg begins at a point of the left edge,
  // and the colour image (54302 to 54306) is chosen.
  void Begin(float width, float height);
  // One footprint: false when the window has no size to walk in.
  struct Step {
    FPoint position;
    float angle;  // radians, the foot pointing along the leg
  };
  bool NextStep(float width, float height, Step* out);

  uint32_t ColourImage() const { return colourImage_; }
  FPoint LegStart() const { return start_; }
  FPoint LegEnd() const { return end_; }

 private:
  FPoint EdgePoint(uint32_t edge, float width, float height);

  uint32_t a_;
  uint32_t b_;
  FPoint start_;
  FPoint end_;
  float walk_ = 2.0f;
  uint32_t colourImage_ = 54302;
};

// A footprint's colour: the current colour moved towards the colour image's sample by the
// sample's alpha (alpha 0 keeps the colour, 255 takes the sample). The alpha stays the
// current colour's.
uint32_t TintTowards(uint32_t current, uint32_t sample);
