#pragma once
#include <cstdint>

struct GammaTables;
struct PaintBlendPass;

// Every pixel blend and composite operation: writes the result of laying src (0xAARRGGBB) on
// dst and returns the result pointer. The pass carries the gamma tables and what a pass chooses
// (the composite operation, the dissolve seed), so that concurrent passes never share it.
using PaintBlendFunction = uint32_t* (*)(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                                         const PaintBlendPass* pass);

// How a layer's paint amounts combine with the amounts below (the alpha is read by the lerp
// only).
using PaintBumpFunction = int32_t (*)(int32_t dst, int32_t src, uint8_t alpha);

struct PaintBlendPass {
  const GammaTables* gamma = nullptr;
  // The operation every mode function lays its colour down with.
  PaintBlendFunction compositeOp = nullptr;
  // Seed of the dissolve pattern for the pixel being composited.
  uint32_t dissolveSeed = 0;
};
