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

// The channels in linear light of pixels the vector blends laid, for the next layer's blend over
// the same pixels to read instead of looking them up again. keys[i] is a pixel and linear[k][i]
// its channel k (blue, green, red) through the forward table; column i is the pixel 4 x i bytes
// from `base`. An entry is read only where its key equals the pixel below and only by blends over
// opaque pixels, and it always holds its own key's lookups: a blend into some other row of the
// same width finds the right values or none, and keys of alpha 0 (as the rows start) none.
// One to a thread: the blends write it.
struct LinearRowCache {
  uintptr_t base = 0;
  int32_t columns = 0;
  uint32_t* keys = nullptr;
  uint16_t* linear[3] = {nullptr, nullptr, nullptr};
};

struct PaintBlendPass {
  const GammaTables* gamma = nullptr;
  // The operation every mode function lays its colour down with.
  PaintBlendFunction compositeOp = nullptr;
  // Seed of the dissolve pattern for the pixel being composited.
  uint32_t dissolveSeed = 0;
  // Where given, the vector blends over opaque pixels of the process-wide tables keep and read
  // their destinations' linear channels there.
  LinearRowCache* linearRow = nullptr;
};
