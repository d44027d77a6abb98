#pragma once
#include <cstdint>

#include "engine/cells/PaintBlendFunction.h"

// Layer blend modes, stored with every layer and in painting files. 23, 24 and 25 behave as 8,
// 17 and 7; 26 is the pass-through of group markers.
enum LayerBlendMode : uint32_t {
  kLayerBlendNormal = 0,
  kLayerBlendDarken = 1,
  kLayerBlendLighten = 2,
  kLayerBlendHue = 3,
  kLayerBlendSaturation = 4,
  kLayerBlendColour = 5,
  kLayerBlendLuminosity = 6,
  kLayerBlendMultiply = 7,
  kLayerBlendScreen = 8,
  kLayerBlendDissolve = 9,
  kLayerBlendOverlay = 10,
  kLayerBlendHardLight = 11,
  kLayerBlendSoftLight = 12,
  kLayerBlendDifference = 13,
  kLayerBlendExclusion = 14,
  kLayerBlendColourDodge = 15,
  kLayerBlendColourBurn = 16,
  kLayerBlendLinearBurn = 17,
  kLayerBlendLinearDodge = 18,
  kLayerBlendVividLight = 19,
  kLayerBlendLinearLight = 20,
  kLayerBlendPinLight = 21,
  kLayerBlendHardMix = 22,
  kLayerBlendScreenAlt = 23,
  kLayerBlendLinearBurnAlt = 24,
  kLayerBlendMultiplyAlt = 25,
  kLayerBlendPassThrough = 26,
  kLayerBlendAlphaBurn = 27,
};
inline constexpr uint32_t kLayerBlendModeCount = 28;

// How paint amounts combine with those below: 0 the larger, 1 a lerp by alpha, 2 the sum.
enum LayerBumpBlendMode : uint32_t {
  kLayerBumpMax = 0,
  kLayerBumpLerp = 1,
  kLayerBumpAdd = 2,
};

// The composite operations every mode finally lays its colour down with.
uint32_t* CompositeReplace(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                           const PaintBlendPass* pass);
// src over an opaque destination in linear light; the result is opaque.
uint32_t* BlendNormal(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                      const PaintBlendPass* pass);
// src over dst in linear light, straight alpha.
uint32_t* CompositeOver(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                        const PaintBlendPass* pass);

// The mode functions: blend on the stored 8-bit values, then the pass's composite operation.
uint32_t* BlendDarken(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendLighten(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendHue(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendSaturation(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendColour(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendLuminosity(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendMultiply(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendScreen(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
// Chooses source or destination by the pass's seed; never calls the composite operation.
uint32_t* BlendDissolve(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendOverlay(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendHardLight(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendSoftLight(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendDifference(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendExclusion(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendColourDodge(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendColourBurn(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendLinearBurn(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendLinearDodge(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendVividLight(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendLinearLight(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendPinLight(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendHardMix(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);
uint32_t* BlendAlphaBurn(uint32_t*, const uint32_t*, const uint32_t*, const PaintBlendPass*);

// The mode's function; first sets the pass's composite operation by kind (0 replace, 1 normal,
// 2 over; any other kind over). Modes 0, 26 and unknown ones give the composite operation.
PaintBlendFunction GetPaintBlendFunction(uint32_t mode, uint32_t kind, PaintBlendPass* pass);

// Amount combiners; results stay within 0..65535 so they store back as u16.
int32_t BumpMax(int32_t dst, int32_t src, uint8_t alpha);
int32_t BumpLerp(int32_t dst, int32_t src, uint8_t alpha);
int32_t BumpAdd(int32_t dst, int32_t src, uint8_t alpha);
// Any value but 1 and 2 gives BumpMax.
PaintBumpFunction GetPaintBumpFunction(uint32_t bumpMode);

// PSD layer keys, four characters as the PSD reader holds them ('norm' is 0x6E6F726D).
// Unknown keys read as Normal; modes without a key ("pass" aside) write "norm".
uint32_t LayerBlendModeFromPsdKey(uint32_t key);
uint32_t PsdKeyFromLayerBlendMode(uint32_t mode);
