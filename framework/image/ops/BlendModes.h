#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/core/gCStatus.h"

// Per-pixel blend functions of the widget toolkit, on 0xAARRGGBB colours that are not
// premultiplied. The modes have their own numbering, not that of layer blending; widget
// settings and data blocks store it, so the values never change.
enum class BlendMode : uint32_t {
  kNormal = 0,
  kBehind = 1,
  kAtop = 2,
  kReplace = 3,
  kDissolve = 4,
  kMultiply = 5,
  kMultiplyDouble = 6,
  kScreen = 7,
  kScreenDouble = 8,
  kLighten = 9,
  kDarken = 10,
  kColourDodge = 11,
  kColourBurn = 12,
  kSoftLight = 13,
  kHardLight = 14,
  kOverlayPlain = 15,
  kHardLightPlain = 16,
  kExtrapolate = 17,
  kMixDouble = 18,
  kOverlay = 19,
  kDifference = 20,
  kInverseDifference = 21,
  kNegativeDifference = 22,
  kInverseNegativeDifference = 23,
  kHue = 24,
  kSaturation = 25,
  kBrightness = 26,
  kLabColour = 27,
};

inline constexpr uint32_t kBlendModeCount = 28;

// One colour applied onto one pixel, in place.
using PixelOverFunction = void (*)(uint32_t& destination, uint32_t source);
using ColourOverFunction = void (*)(uint32_t& destination, uint32_t alpha, uint32_t colour);

// Treat the destination as opaque: its alpha never changes.
void PixelOverOpaque(uint32_t& destination, uint32_t source);
void ColourOverOpaque(uint32_t& destination, uint32_t alpha, uint32_t colour);
// Honour the destination's alpha (the over operator).
void PixelOverAlpha(uint32_t& destination, uint32_t source);
void ColourOverAlpha(uint32_t& destination, uint32_t alpha, uint32_t colour);

// The state drawing carries with it: where the next pixel lies and the two plain-over
// operations. Each drawing operation (each worker band) has its own, so nothing here is shared
// between threads.
struct BlendContext {
  // Dissolve draws its noise from the pixel's position, so that any split into bands, on any
  // number of workers, gives the same pixels: a drawing moves the context to the first pixel
  // of each span, and each dissolve call steps one column on.
  int32_t x = 0;
  int32_t y = 0;
  PixelOverFunction currentPixelOver = PixelOverOpaque;
  ColourOverFunction currentColourOver = ColourOverOpaque;

  void MoveTo(int32_t column, int32_t row) {
    x = column;
    y = row;
  }
};

inline void CurrentPixelOver(BlendContext& context, uint32_t& destination, uint32_t source) {
  context.currentPixelOver(destination, source);
}
inline void CurrentColourOver(BlendContext& context, uint32_t& destination, uint32_t alpha,
                              uint32_t colour) {
  context.currentColourOver(destination, alpha, colour);
}

// Drawing onto a surface whose own transparency must come out right switches the context to
// the alpha-aware pair for its length and puts back what was there.
class ScopedAlphaOver {
 public:
  explicit ScopedAlphaOver(BlendContext& context)
      : context_(context),
        savedPixel_(context.currentPixelOver),
        savedColour_(context.currentColourOver) {
    context.currentPixelOver = PixelOverAlpha;
    context.currentColourOver = ColourOverAlpha;
  }
  ~ScopedAlphaOver() {
    context_.currentPixelOver = savedPixel_;
    context_.currentColourOver = savedColour_;
  }
  ScopedAlphaOver(const ScopedAlphaOver&) = delete;
  ScopedAlphaOver& operator=(const ScopedAlphaOver&) = delete;

 private:
  BlendContext& context_;
  PixelOverFunction savedPixel_;
  ColourOverFunction savedColour_;
};

// The dissolve byte of the pixel at (x, y): the generator's two words are seeded from the
// position (both 0 at (0, 0)) and advanced by one step.
uint32_t DissolveByteAt(int32_t x, int32_t y);
// The byte of the context's position, which then moves one column on.
uint32_t NextDissolveByte(BlendContext& context);

// `top` over `base`, with 16-bit alphas.
uint32_t ColourOver(uint32_t base, uint32_t top);

// (source, destination) -> result. Only dissolve touches the context.
using BlendFunction = uint32_t (*)(uint32_t source, uint32_t destination, BlendContext& context);

// Null for a mode past the last (a stored number cast to a mode may be any value).
BlendFunction GetBlendFunction(BlendMode mode);

uint32_t PixelBlendNormal(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendBehind(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendAtop(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendReplace(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendDissolve(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendMultiply(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendMultiplyDouble(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendScreen(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendScreenDouble(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendLighten(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendDarken(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendColourDodge(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendColourBurn(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendSoftLight(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendHardLight(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendOverlayPlain(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendHardLightPlain(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendExtrapolate(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendMixDouble(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendOverlay(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendDifference(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendInverseDifference(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendNegativeDifference(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendInverseNegativeDifference(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendHue(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendSaturation(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendBrightness(uint32_t s, uint32_t d, BlendContext& context);
uint32_t PixelBlendLabColour(uint32_t s, uint32_t d, BlendContext& context);

// destination[i] = blend(source[i], destination[i]) for n pixels, with the same results as the
// per-pixel functions; the common modes run as vector-friendly loops. The span starts where the
// context lies (see BlendContext::MoveTo). kStatusBadParameter for an unknown mode.
gCStatus BlendSpan(BlendMode mode, uint32_t* destination, const uint32_t* source, size_t n,
                   BlendContext& context);
