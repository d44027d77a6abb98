#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCStatus.h"

// Three floats: a surface normal or a light's direction. x grows to the right, y downward and
// z away from the viewer, so a flat surface faces (0, 0, -1).
struct FVector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

// The tile renderer: turns the layers' paint cells over the paper into the canvas display
// image, lit by the canvas lighting. The engine owns one for the program's lifetime.
class CKV3Renderer : public gCCmdTarget {
 public:
  // One light of the canvas lighting. Plain data, so the light list copies it as it stands.
  struct Light {
    // The default light: diffuse strength 0x80 from normalise(-50, 50, 50), exponent 32,
    // strength 32.
    Light();
    // The direction is normalised here and the half vector taken from it; `strengthTimes4` 0
    // switches the specular term off.
    Light(uint32_t colour, FVector3 direction, uint32_t exponent, uint32_t strengthTimes4);

    uint32_t DiffuseStrength() const { return colour >> 24; }

    uint32_t colour;      // top byte: the diffuse strength 0..255
    FVector3 halfVector;  // normalise(direction + (0, 0, 1))
    FVector3 direction;   // unit
    uint32_t exponentInt;
    uint32_t strengthInt;  // specular strength x 4; 0: no specular term
    float exponent;
    float strength;  // strengthInt / 4
  };

  CKV3Renderer() = default;
  ~CKV3Renderer() override = default;
  CKV3Renderer(const CKV3Renderer&) = delete;
  CKV3Renderer& operator=(const CKV3Renderer&) = delete;

  // Appends a copy. kStatusNoMemory with the list as it was when it cannot grow.
  gCStatus AddLight(const Light& light);
  // Replaces the lights with the canvas's two: a bright key light from the upper left toward
  // the viewer, and a weaker glancing one from the right. kStatusNoMemory (no lights then)
  // when the list cannot be had.
  gCStatus InstallDefaultLights();
  const gCArray<Light>& GetLights() const { return lights_; }

 private:
  gCArray<Light> lights_;
};
