/*
 * Blends single 32-bit pixels, with alpha in the top byte and red, green and blue below it, not
 * premultiplied. GetBlendFunction turns a mode into a function that takes the source, the
 * destination and a context, and returns the new pixel. The context matters to the dissolve mode
 * alone, which reads its position and moves it on. ColourOver is the general over operator, with
 * MoveTowards as its short form for an opaque base. Modes that work channel by channel go through
 * EachChannel, which also sets the result's alpha: some keep the destination's, others write 255.
 */
#include "framework/image/ops/BlendModes.h"

#include <algorithm>
#include <cstdlib>

#include "framework/core/ColourSpace.h"
#include "framework/core/PointRect.h"
#include "framework/image/ops/detail/BlendOps.h"

namespace {

using blend_ops::Mix;

inline int32_t Channel(uint32_t c, int shift) { return static_cast<int32_t>((c >> shift) & 255u); }
inline uint32_t Alpha(uint32_t c) { return c >> 24; }
// Nothing is masked: a channel outside 0..255 would spill into its neighbours, so values must be
// in range before they come here.
inline uint32_t Pack(uint32_t a, int32_t r, int32_t g, int32_t b) {
  return a << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}
inline bool SameColour(uint32_t x, uint32_t y) { return ((x ^ y) & 0x00FFFFFFu) == 0; }
inline int32_t Clamp(int32_t v) { return std::clamp(v, 0, 255); }

// floor(a * 0x40807F / 2^22): the 8-bit alpha widened to a weight out of 256.
inline uint32_t OverWeight(uint32_t a) { return (a * 4227199u) >> 22; }

// Step 4 of the over operator: each colour channel of `base` moves towards `top` by the
// weight; the alpha is left as `base` has it.
inline uint32_t MoveTowards(uint32_t base, uint32_t top, uint32_t w) {
  uint32_t out = base & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int32_t b = Channel(base, shift);
    const int32_t t = Channel(top, shift);
    // The distance is rounded without its sign, so moving up and down is symmetric: 100 to 200 at
    // weight 129 gives (12900 + 127) >> 8 = 50, hence 150, and 200 to 100 also gives 150. Weight
    // 256 covers the whole distance and never overshoots.
    const int32_t step =
        static_cast<int32_t>((static_cast<uint32_t>(std::abs(t - b)) * w + 127) >> 8);
    out |= static_cast<uint32_t>(t >= b ? b + step : b - step) << shift;
  }
  return out;
}

// Applies f(source channel, destination channel) to red, green and blue; the result carries
// `alpha`.
template <typename F>
uint32_t EachChannel(uint32_t s, uint32_t d, uint32_t alpha, F&& f) {
  // Index 0 is blue, as shift 0 is the lowest byte, so the array goes to Pack in reverse.
  int32_t c[3];
  for (int i = 0; i < 3; ++i) c[i] = f(Channel(s, 8 * i), Channel(d, 8 * i));
  return Pack(alpha, c[2], c[1], c[0]);
}

// A per-channel result t(s, d), mixed by the source alpha, the destination alpha kept.
template <typename Op>
uint32_t MixedKeep(uint32_t s, uint32_t d) {
  const int32_t a = static_cast<int32_t>(Alpha(s));
  return EachChannel(s, d, Alpha(d),
                     [a](int32_t sc, int32_t dc) { return Mix(Op::T(sc, dc), dc, a); });
}

}  // namespace

uint32_t ColourOver(uint32_t base, uint32_t top) {
  // Alphas are widened to 16 bits so that 255 becomes exactly 65535, the value tested for opaque
  // below.
  const uint32_t at = Alpha(top) * 257u;
  const uint32_t ab = Alpha(base) * 257u;
  // Tested first, so a transparent top leaves the base unchanged even when the base is transparent
  // too.
  if (at == 0) return base;
  if (at == 65535 || ab == 0) return top;
  if (ab == 65535)
    return SameColour(top, base) ? base : MoveTowards(base, top, OverWeight(Alpha(top)));
  // Joint coverage is one minus the product of what both leave uncovered. Two alphas of 128 are
  // 32896 each, leaving 32639 * 32639 >> 16 = 16255, so ao is 49280 and the alpha 192.
  const uint32_t ao = 65535u - (((65535u - ab) * (65535u - at)) >> 16);
  const uint32_t alpha = ao >> 8;
  if (SameColour(top, base)) return (base & 0x00FFFFFFu) | alpha << 24;
  // The base counts only where the top lets it through. With both alphas 128 it weighs 16383
  // against the top's 32896.
  const uint32_t wb = ((65535u - at) * ab) >> 16;
  // One reciprocal serves all three channels. Both alphas are non-zero by now, so ao is too. For
  // ao = 49280 it is 341, and a top of 255 on a base of 0 gives 255 * 32896 * 341 >> 24 = 170.
  const uint32_t k = 16843009u / ao;
  uint32_t out = alpha << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    // Never past 32 bits: the weights add up to at most ao and k * ao to at most 0x01010101.
    const uint32_t sum = ((base >> shift) & 255u) * wb + ((top >> shift) & 255u) * at;
    out |= ((sum * k) >> 24) << shift;
  }
  return out;
}

// The destination is taken as opaque without reading its alpha. A partial source keeps that alpha
// byte, while a full one is copied whole.
void PixelOverOpaque(uint32_t& destination, uint32_t source) {
  const uint32_t a = Alpha(source);
  if (a == 0) return;
  if (a == 255) {
    destination = source;
    return;
  }
  if (SameColour(source, destination)) return;
  destination = MoveTowards(destination, source, OverWeight(a));
}

// The weight comes from the argument's low byte, not from the colour. At 255 the colour is stored
// with its own top byte; below that the destination keeps its alpha.
void ColourOverOpaque(uint32_t& destination, uint32_t alpha, uint32_t colour) {
  alpha &= 255u;
  if (alpha == 0) return;
  if (alpha == 255) {
    destination = colour;
    return;
  }
  if (SameColour(colour, destination)) return;
  destination = MoveTowards(destination, colour, OverWeight(alpha));
}

void PixelOverAlpha(uint32_t& destination, uint32_t source) {
  destination = ColourOver(destination, source);
}

void ColourOverAlpha(uint32_t& destination, uint32_t alpha, uint32_t colour) {
  alpha &= 255u;
  if (alpha == 255) {
    destination = colour;
    return;
  }
  // The argument takes the place of the colour's own alpha. Zero needs no test here, since
  // ColourOver then returns the destination.
  destination = ColourOver(destination, (colour & 0x00FFFFFFu) | alpha << 24);
}

namespace {
// An integer hash that sends 0 to 0 and scatters every other input, so that neighbouring
// positions seed unrelated generator words.
uint32_t Scatter(uint32_t v) {
  // Each step can be undone (a shift folded in by xor, a product with an odd number), so two
  // different inputs never give the same word.
  v ^= v >> 16;
  v *= 0x7FEB352Du;
  v ^= v >> 15;
  v *= 0x846CA68Bu;
  v ^= v >> 16;
  return v;
}
}  // namespace

// Depends on the position alone, so the same pixel gets the same byte however often or in whatever
// order it is drawn.
uint32_t DissolveByteAt(int32_t x, int32_t y) {
  const uint32_t column = static_cast<uint32_t>(x), row = static_cast<uint32_t>(y);
  uint32_t wx = Scatter(column ^ Scatter(row));
  uint32_t wy = Scatter(Scatter(column) ^ row * 0x9E3779B9u);
  // One multiply-with-carry step for each word. The added constants matter at (0, 0), where both
  // words are 0: the low bytes become 253 and 185, and their xor gives 68.
  wx = (wx >> 16) + 214013u + (wx & 0xFFFFu) * 36969u;
  wy = (wy >> 16) + 2654435769u + (wy & 0xFFFFu) * 18000u;
  return (wx ^ wy) & 255u;
}

uint32_t NextDissolveByte(BlendContext& context) {
  const uint32_t n = DissolveByteAt(context.x, context.y);
  // Steps one pixel to the right, in unsigned arithmetic because signed overflow would be
  // undefined. The row is never changed here, so the caller must set x and y at the start of each
  // row.
  context.x = static_cast<int32_t>(static_cast<uint32_t>(context.x) + 1u);
  return n;
}

uint32_t PixelBlendNormal(uint32_t s, uint32_t d, BlendContext&) { return ColourOver(d, s); }

// The arguments are swapped: the destination is laid over the source, which shows only where the
// destination is not opaque.
uint32_t PixelBlendBehind(uint32_t s, uint32_t d, BlendContext&) { return ColourOver(s, d); }

uint32_t PixelBlendAtop(uint32_t s, uint32_t d, BlendContext&) {
  // The source's coverage scaled by the destination's: the top 24 bits of s times (b + 1).
  const uint32_t q = s >> 8;
  // The product fits 32 bits, as the factor is at most 256. Source alpha 200 on destination alpha
  // 127 gives 128 * 200 / 256 = 100; on 255 it stays 200, and on 0 it becomes 0, so nothing is
  // painted.
  const uint32_t weighted = ((Alpha(d) + 1) * q) >> 24;
  return ColourOver(d, (s & 0x00FFFFFFu) | weighted << 24);
}

uint32_t PixelBlendReplace(uint32_t s, uint32_t, BlendContext&) { return s; }

uint32_t PixelBlendDissolve(uint32_t s, uint32_t d, BlendContext& context) {
  // Drawn before the test, so the position moves on whether or not the pixel is painted.
  const uint32_t n = NextDissolveByte(context);
  return n <= Alpha(s) ? (s & 0x00FFFFFFu) | (d & 0xFF000000u) : d;
}

uint32_t PixelBlendMultiply(uint32_t s, uint32_t d, BlendContext&) {
  return MixedKeep<blend_ops::Multiply>(s, d);
}

uint32_t PixelBlendMultiplyDouble(uint32_t s, uint32_t d, BlendContext&) {
  const int32_t a = static_cast<int32_t>(Alpha(s));
  return EachChannel(s, d, Alpha(d), [a](int32_t sc, int32_t dc) {
    // The shift by 7 makes this twice the usual product, so a source of 128 changes nothing and
    // brighter ones lighten.
    const int32_t t = (sc * dc) >> 7;
    // Full alpha takes the target directly, because 127 / 128 falls short of it: from 100 to 150
    // the mix would stop at 149.
    return a == 255 ? std::min(t, 255) : std::min(255, dc + (((t - dc) * (a >> 1)) >> 7));
  });
}

uint32_t PixelBlendScreen(uint32_t s, uint32_t d, BlendContext&) {
  return MixedKeep<blend_ops::Screen>(s, d);
}

uint32_t PixelBlendScreenDouble(uint32_t s, uint32_t d, BlendContext&) {
  const int32_t half = static_cast<int32_t>(Alpha(s)) >> 1;
  return EachChannel(s, d, Alpha(d), [half](int32_t sc, int32_t dc) {
    const int32_t t = 256 - (((255 - sc) * (255 - dc)) >> 7);
    // The target runs from -252 to 256, so only the low end needs a limit: a weight of at most 127
    // / 128 keeps the sum from passing 255.
    return std::max(0, dc + (((t - dc) * half) >> 7));
  });
}

uint32_t PixelBlendLighten(uint32_t s, uint32_t d, BlendContext&) {
  return MixedKeep<blend_ops::Lighten>(s, d);
}

uint32_t PixelBlendDarken(uint32_t s, uint32_t d, BlendContext&) {
  return MixedKeep<blend_ops::Darken>(s, d);
}

uint32_t PixelBlendColourDodge(uint32_t s, uint32_t d, BlendContext&) {
  const int32_t a = static_cast<int32_t>(Alpha(s));
  // Returns the destination with its own alpha; any other source alpha makes the result opaque.
  if (a == 0) return d;
  return EachChannel(s, d, 255, [a](int32_t sc, int32_t dc) {
    // A source of 255 would divide by zero. Otherwise 100 under a source of 127 becomes 100 * 256
    // / 128 = 200.
    return Mix(sc == 255 ? 255 : std::min(255, dc * 256 / (255 - sc)), dc, a);
  });
}

uint32_t PixelBlendColourBurn(uint32_t s, uint32_t d, BlendContext&) {
  const int32_t a = static_cast<int32_t>(Alpha(s));
  if (a == 0) return d;
  return EachChannel(s, d, 255, [a](int32_t sc, int32_t dc) {
    // The mirror of the dodge, with zero as the divisor to avoid: 200 under a source of 128
    // becomes 255 - 55 * 256 / 128 = 145.
    return Mix(sc == 0 ? 0 : std::max(0, 255 - (255 - dc) * 256 / sc), dc, a);
  });
}

uint32_t PixelBlendSoftLight(uint32_t s, uint32_t d, BlendContext&) {
  const int32_t a1 = static_cast<int32_t>(Alpha(s)) + 1;
  return EachChannel(s, d, Alpha(d), [a1](int32_t sc, int32_t dc) {
    // The room to move, which is 0 at both 0 and 255 and 64 at 128. At full alpha a destination of
    // 128 goes to 64 under a source of 0, stays at 128 under 128 and goes to 192 under 255.
    const int32_t k = dc - (((dc + 1) * dc) >> 8);
    // The alpha is folded into the factor; the result stays within 0..255 by construction.
    return dc - ((k * ((128 - sc) * a1 + 1)) >> 15);
  });
}

uint32_t PixelBlendHardLight(uint32_t s, uint32_t d, BlendContext&) {
  return MixedKeep<blend_ops::HardLight>(s, d);
}

uint32_t PixelBlendOverlayPlain(uint32_t s, uint32_t d, BlendContext&) {
  return MixedKeep<blend_ops::OverlayPlain>(s, d);
}

uint32_t PixelBlendHardLightPlain(uint32_t s, uint32_t d, BlendContext&) {
  return MixedKeep<blend_ops::HardLightPlain>(s, d);
}

uint32_t PixelBlendExtrapolate(uint32_t s, uint32_t d, BlendContext&) {
  const int32_t half = static_cast<int32_t>(Alpha(s)) >> 1;
  return EachChannel(s, d, Alpha(d), [half](int32_t sc, int32_t dc) {
    // Moves away from the source: at full alpha, 100 with a source of 50 becomes 150.
    return Clamp(dc - (((sc - dc) * half) >> 7));
  });
}

uint32_t PixelBlendMixDouble(uint32_t s, uint32_t d, BlendContext&) {
  const int32_t a = static_cast<int32_t>(Alpha(s));
  // The weight is out of 128, so alpha 128 lands on the source and more goes past it: from 100
  // towards 150, alpha 255 gives 199. Hence the clamp.
  return EachChannel(s, d, Alpha(d),
                     [a](int32_t sc, int32_t dc) { return Clamp(dc + (((sc - dc) * a) >> 7)); });
}

uint32_t PixelBlendOverlay(uint32_t s, uint32_t d, BlendContext&) {
  return MixedKeep<blend_ops::Overlay>(s, d);
}

uint32_t PixelBlendDifference(uint32_t s, uint32_t d, BlendContext&) {
  return MixedKeep<blend_ops::Difference>(s, d);
}

uint32_t PixelBlendInverseDifference(uint32_t s, uint32_t d, BlendContext&) {
  return MixedKeep<blend_ops::InverseDifference>(s, d);
}

uint32_t PixelBlendNegativeDifference(uint32_t s, uint32_t d, BlendContext&) {
  return MixedKeep<blend_ops::NegativeDifference>(s, d);
}

uint32_t PixelBlendInverseNegativeDifference(uint32_t s, uint32_t d, BlendContext&) {
  return MixedKeep<blend_ops::InverseNegativeDifference>(s, d);
}

namespace {
// The order of the members matters: ChannelRange fills them by position, the maximum first.
struct Range {
  int32_t max, min;
};
Range ChannelRange(uint32_t c) {
  const int32_t r = Channel(c, 16), g = Channel(c, 8), b = Channel(c, 0);
  return {std::max({r, g, b}), std::min({r, g, b})};
}
}  // namespace

uint32_t PixelBlendHue(uint32_t s, uint32_t d, BlendContext&) {
  const int32_t a = static_cast<int32_t>(Alpha(s));
  if (a == 0) return d;
  const Range rs = ChannelRange(s);
  const Range rd = ChannelRange(d);
  const int32_t spanS = rs.max - rs.min;
  // A grey source has no hue to give, and its span of 0 could not be divided by.
  if (spanS == 0) return d;
  const int32_t spanD = rd.max - rd.min;
  return EachChannel(s, d, 255, [&](int32_t sc, int32_t dc) {
    // Each channel keeps its place within the source's span, scaled to the destination's span and
    // hung from its maximum. Source (200, 100, 0) on a destination ranging from 50 to 150 gives
    // (150, 100, 50).
    return Mix(Clamp(rd.max - (rs.max - sc) * spanD / spanS), dc, a);
  });
}

uint32_t PixelBlendSaturation(uint32_t s, uint32_t d, BlendContext&) {
  const int32_t a = static_cast<int32_t>(Alpha(s));
  if (a == 0) return d;
  const Range rs = ChannelRange(s);
  const Range rd = ChannelRange(d);
  const int32_t spanD = rd.max - rd.min;
  // A grey destination has no span to stretch, and it would be the divisor.
  if (spanD == 0) return d;
  const int32_t spanS = rs.max - rs.min;
  return EachChannel(s, d, 255, [&](int32_t, int32_t dc) {
    // The brightest channel stays and the others move by the ratio of the spans: (150, 100, 50)
    // with a source span of 200 gives 150, 50 and -50, the last clamped to 0.
    return Mix(Clamp(rd.max - (rd.max - dc) * spanS / spanD), dc, a);
  });
}

uint32_t PixelBlendBrightness(uint32_t s, uint32_t d, BlendContext&) {
  const int32_t a = static_cast<int32_t>(Alpha(s));
  if (a == 0) return d;
  // One shift for all three channels keeps their differences until the clamp: maxima of 200 and
  // 150 add 50 to each.
  const int32_t shift = ChannelRange(s).max - ChannelRange(d).max;
  // The mix is taken of the unclamped target; the clamp comes after.
  return EachChannel(s, d, 255, [&](int32_t, int32_t dc) { return Clamp(Mix(dc + shift, dc, a)); });
}

uint32_t PixelBlendLabColour(uint32_t s, uint32_t d, BlendContext&) {
  const uint32_t a = Alpha(s);
  if (a == 0) return d;
  constexpr float kUnit = 0.003921569f;
  auto lab = [](uint32_t c, float& l, float& la, float& lb) {
    RgbToLab(static_cast<float>(Channel(c, 16)) * kUnit, static_cast<float>(Channel(c, 8)) * kUnit,
             static_cast<float>(Channel(c, 0)) * kUnit, l, la, lb);
  };
  float sl, sa, sb, dl, da, db;
  lab(s, sl, sa, sb);
  lab(d, dl, da, db);
  float r, g, b;
  // The destination's lightness with the source's chroma.
  LabToRgb(dl, sa, sb, r, g, b);
  const uint32_t colour =
      Pack(a, RoundHalfAway(r * 255.0f), RoundHalfAway(g * 255.0f), RoundHalfAway(b * 255.0f));
  // Full alpha makes the result opaque; below that MoveTowards keeps the destination's alpha.
  if (a == 255) return colour;
  if (SameColour(colour, d)) return d;
  return MoveTowards(d, colour, OverWeight(a));
}

BlendFunction GetBlendFunction(BlendMode mode) {
  // Indexed by the value of the mode, so the entries must stand in the order of BlendMode, and a
  // new mode needs its function at the matching place.
  static constexpr BlendFunction kTable[kBlendModeCount] = {
      PixelBlendNormal,
      PixelBlendBehind,
      PixelBlendAtop,
      PixelBlendReplace,
      PixelBlendDissolve,
      PixelBlendMultiply,
      PixelBlendMultiplyDouble,
      PixelBlendScreen,
      PixelBlendScreenDouble,
      PixelBlendLighten,
      PixelBlendDarken,
      PixelBlendColourDodge,
      PixelBlendColourBurn,
      PixelBlendSoftLight,
      PixelBlendHardLight,
      PixelBlendOverlayPlain,
      PixelBlendHardLightPlain,
      PixelBlendExtrapolate,
      PixelBlendMixDouble,
      PixelBlendOverlay,
      PixelBlendDifference,
      PixelBlendInverseDifference,
      PixelBlendNegativeDifference,
      PixelBlendInverseNegativeDifference,
      PixelBlendHue,
      PixelBlendSaturation,
      PixelBlendBrightness,
      PixelBlendLabColour,
  };
  // As unsigned, a negative mode becomes a large index and fails the same range test. Callers must
  // be ready for the null this gives.
  const uint32_t index = static_cast<uint32_t>(mode);
  return index < kBlendModeCount ? kTable[index] : nullptr;
}
