/*
 * Blends one source pixel onto one destination pixel by layer mode, and combines paint amounts.
 * GetPaintBlendFunction picks the mode function and records the composite operation in the pass;
 * the mode function works out a colour from the stored 8-bit channels, and Finish lays it down
 * through that operation. Because the operation is read from the pass while blending, the choice
 * must come first and on the same pass. The last part translates modes to and from PSD layer keys.
 */
#include "engine/cells/PaintBlendModes.h"

#include <cmath>

#include "engine/cells/detail/PaintBlendKernels.h"
#include "framework/core/ColourSpace.h"
#include "framework/core/PointRect.h"

using namespace paintblend;

namespace {

const GammaTables& Tables(const PaintBlendPass* pass) {
  return pass && pass->gamma ? *pass->gamma : GetGammaTables();
}

// The mode's last step through the pass's composite operation (over when none is chosen).
uint32_t* Finish(uint32_t* result, const uint32_t* dst, uint32_t blended,
                 const PaintBlendPass* pass) {
  const PaintBlendFunction op = pass && pass->compositeOp ? pass->compositeOp : CompositeOver;
  return op(result, dst, &blended, pass);
}

// The shared path of the channel-by-channel modes; Mode supplies the formula. Both pixels are
// copied first, and the composites here read dst before they write, so result may point at dst. A
// pixel that FrameEarly settles is final and skips the composite operation.
template <typename Mode>
uint32_t* SeparableMode(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                        const PaintBlendPass* pass) {
  const uint32_t d = *dst, s = *src;
  uint32_t early;
  if (FrameEarly(d, s, &early)) {
    *result = early;
    return result;
  }
  return Finish(result, dst, GiveWayToSource(d, BlendChannels<Mode>(d, s), s), pass);
}

uint32_t ByteOf(float v) { return ClampByte(RoundHalfAway(v * 255.0f)); }

// The clamp in ByteOf keeps a conversion that strays outside 0 to 1 from spilling into the
// neighbouring channel.
uint32_t PackRgb(uint32_t alphaFrom, float r, float g, float b) {
  return (alphaFrom & 0xFF000000u) | ByteOf(r) << 16 | ByteOf(g) << 8 | ByteOf(b);
}

void ToUnit(uint32_t c, float* r, float* g, float* b) {
  *r = static_cast<float>(Ch(c, 16)) / 255.0f;
  *g = static_cast<float>(Ch(c, 8)) / 255.0f;
  *b = static_cast<float>(Ch(c, 0)) / 255.0f;
}

void LabOf(uint32_t c, float* l, float* a, float* b) {
  constexpr float kInv255 = 0.003921569f;
  RgbToLab(static_cast<float>(Ch(c, 16)) * kInv255, static_cast<float>(Ch(c, 8)) * kInv255,
           static_cast<float>(Ch(c, 0)) * kInv255, *l, *a, *b);
}

// Lab takes lightness from one side and colour from the other.
uint32_t* LabMix(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                 const PaintBlendPass* pass, bool lightnessFromDst) {
  const uint32_t d = *dst, s = *src;
  uint32_t early;
  if (FrameEarly(d, s, &early)) {
    *result = early;
    return result;
  }
  float ls, as, bs, ld, ad, bd;
  LabOf(s, &ls, &as, &bs);
  LabOf(d, &ld, &ad, &bd);
  float r, g, b;
  // BlendColour passes true and keeps the destination's lightness under the source's a and b;
  // BlendLuminosity passes false for the reverse. The packed alpha is the source's either way.
  if (lightnessFromDst)
    LabToRgb(ld, as, bs, r, g, b);
  else
    LabToRgb(ls, ad, bd, r, g, b);
  return Finish(result, dst, GiveWayToSource(d, PackRgb(s, r, g, b), s), pass);
}

}  // namespace

uint32_t* CompositeReplace(uint32_t* result, const uint32_t*, const uint32_t* src,
                           const PaintBlendPass*) {
  *result = *src;
  return result;
}

uint32_t* BlendNormal(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                      const PaintBlendPass* pass) {
  *result = Normal(*dst, *src, Tables(pass));
  return result;
}

uint32_t* CompositeOver(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                        const PaintBlendPass* pass) {
  *result = Over(*dst, *src, Tables(pass));
  return result;
}

// This and the wrappers down to BlendHardMix give each SeparableMode instance a plain function
// whose address fits the table in GetPaintBlendFunction.
uint32_t* BlendDarken(uint32_t* r, const uint32_t* d, const uint32_t* s, const PaintBlendPass* p) {
  return SeparableMode<Darken>(r, d, s, p);
}
uint32_t* BlendLighten(uint32_t* r, const uint32_t* d, const uint32_t* s, const PaintBlendPass* p) {
  return SeparableMode<Lighten>(r, d, s, p);
}
uint32_t* BlendMultiply(uint32_t* r, const uint32_t* d, const uint32_t* s,
                        const PaintBlendPass* p) {
  return SeparableMode<Multiply>(r, d, s, p);
}
uint32_t* BlendScreen(uint32_t* r, const uint32_t* d, const uint32_t* s, const PaintBlendPass* p) {
  return SeparableMode<Screen>(r, d, s, p);
}
uint32_t* BlendOverlay(uint32_t* r, const uint32_t* d, const uint32_t* s, const PaintBlendPass* p) {
  return SeparableMode<Overlay>(r, d, s, p);
}
uint32_t* BlendHardLight(uint32_t* r, const uint32_t* d, const uint32_t* s,
                         const PaintBlendPass* p) {
  return SeparableMode<HardLight>(r, d, s, p);
}
uint32_t* BlendSoftLight(uint32_t* r, const uint32_t* d, const uint32_t* s,
                         const PaintBlendPass* p) {
  return SeparableMode<SoftLight>(r, d, s, p);
}
uint32_t* BlendDifference(uint32_t* r, const uint32_t* d, const uint32_t* s,
                          const PaintBlendPass* p) {
  return SeparableMode<Difference>(r, d, s, p);
}
uint32_t* BlendExclusion(uint32_t* r, const uint32_t* d, const uint32_t* s,
                         const PaintBlendPass* p) {
  return SeparableMode<Exclusion>(r, d, s, p);
}
uint32_t* BlendColourDodge(uint32_t* r, const uint32_t* d, const uint32_t* s,
                           const PaintBlendPass* p) {
  return SeparableMode<ColourDodge>(r, d, s, p);
}
uint32_t* BlendColourBurn(uint32_t* r, const uint32_t* d, const uint32_t* s,
                          const PaintBlendPass* p) {
  return SeparableMode<ColourBurn>(r, d, s, p);
}
uint32_t* BlendLinearBurn(uint32_t* r, const uint32_t* d, const uint32_t* s,
                          const PaintBlendPass* p) {
  return SeparableMode<LinearBurn>(r, d, s, p);
}
uint32_t* BlendLinearDodge(uint32_t* r, const uint32_t* d, const uint32_t* s,
                           const PaintBlendPass* p) {
  return SeparableMode<LinearDodge>(r, d, s, p);
}
uint32_t* BlendVividLight(uint32_t* r, const uint32_t* d, const uint32_t* s,
                          const PaintBlendPass* p) {
  return SeparableMode<VividLight>(r, d, s, p);
}
uint32_t* BlendLinearLight(uint32_t* r, const uint32_t* d, const uint32_t* s,
                           const PaintBlendPass* p) {
  return SeparableMode<LinearLight>(r, d, s, p);
}
uint32_t* BlendPinLight(uint32_t* r, const uint32_t* d, const uint32_t* s,
                        const PaintBlendPass* p) {
  return SeparableMode<PinLight>(r, d, s, p);
}
uint32_t* BlendHardMix(uint32_t* r, const uint32_t* d, const uint32_t* s, const PaintBlendPass* p) {
  return SeparableMode<HardMix>(r, d, s, p);
}

// Joins the source's hue to the destination's lightness and saturation. For a grey source the
// destination comes back unchanged, alpha included, without the composite operation.
uint32_t* BlendHue(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                   const PaintBlendPass* pass) {
  const uint32_t d = *dst, s = *src;
  uint32_t early;
  if (FrameEarly(d, s, &early)) {
    *result = early;
    return result;
  }
  float r, g, b, hS, lS, sS, hD, lD, sD;
  ToUnit(s, &r, &g, &b);
  RgbToHsl(r, g, b, hS, lS, sS);
  // A grey source has no hue to give.
  if (sS == 0.0f) {
    *result = d;
    return result;
  }
  ToUnit(d, &r, &g, &b);
  RgbToHsl(r, g, b, hD, lD, sD);
  uint32_t blended;
  // A grey destination stays grey under any hue, so its lightness alone fills the three channels:
  // 0.2 gives 51 in each.
  if (sD == 0.0f) {
    const uint32_t grey = ByteOf(lD);
    blended = (s & 0xFF000000u) | grey << 16 | grey << 8 | grey;
  } else {
    HslToRgb(hS, lD, sD, r, g, b);
    blended = PackRgb(s, r, g, b);
  }
  return Finish(result, dst, GiveWayToSource(d, blended, s), pass);
}

// Sets each destination channel between the destination's own grey and its present value, weighted
// by how colourful the source is. The weighted sum for grey reaches exactly 0xFFFFFFFF for white,
// so larger weights would overflow 32 bits.
uint32_t* BlendSaturation(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                          const PaintBlendPass* pass) {
  const uint32_t d = *dst, s = *src;
  uint32_t early;
  if (FrameEarly(d, s, &early)) {
    *result = early;
    return result;
  }
  // The weights sum to 0x1010101, so a grey keeps its value.
  const uint32_t grey = (Ch(d, 16) * 0x4CD81Cu + Ch(d, 8) * 0x96DC7Eu + Ch(d, 0) * 0x1D4C67u) >> 24;
  float r, g, b, h, l, sat;
  ToUnit(s, &r, &g, &b);
  RgbToHsl(r, g, b, h, l, sat);
  // In HSL this product is the spread between the largest and smallest channel, here scaled to
  // 0..256. Saturation 1 at lightness 0.5 gives 256; saturation 0.5 at lightness 0.75 gives 256 x
  // 0.5 x 0.5 = 64. A grey source gives 0.
  const auto w = static_cast<uint32_t>(
      std::clamp(RoundHalfAway(256.0f * sat * (1.0f - 2.0f * std::fabs(0.5f - l))), 0, 256));
  const uint32_t blended = (s & 0xFF000000u) | TowardRounded(grey, Ch(d, 16), w) << 16 |
                           TowardRounded(grey, Ch(d, 8), w) << 8 | TowardRounded(grey, Ch(d, 0), w);
  return Finish(result, dst, GiveWayToSource(d, blended, s), pass);
}

uint32_t* BlendColour(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                      const PaintBlendPass* pass) {
  return LabMix(result, dst, src, pass, true);
}

uint32_t* BlendLuminosity(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                          const PaintBlendPass* pass) {
  return LabMix(result, dst, src, pass, false);
}

uint32_t* BlendAlphaBurn(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                         const PaintBlendPass* pass) {
  const uint32_t d = *dst, s = *src;
  uint32_t early;
  if (FrameEarly(d, s, &early)) {
    *result = early;
    return result;
  }
  const uint32_t as = Alpha(s);
  const uint32_t q = as >> 2;
  // A linear burn that also takes off a quarter of the source alpha, floored at 0. With as 128, q
  // is 32: dc 200 and sc 150 give 200 - 137 = 63, where a plain linear burn gives 95. As sc is at
  // most 255, the unsigned amount cannot wrap.
  auto burn = [q](uint32_t dc, uint32_t sc) { return dc - std::min(dc, 255u + q - sc); };
  uint32_t blended = (s & 0xFF000000u) | burn(Ch(d, 16), Ch(s, 16)) << 16 |
                     burn(Ch(d, 8), Ch(s, 8)) << 8 | burn(Ch(d, 0), Ch(s, 0));
  blended = GiveWayToSource(d, blended, s);
  // A faint source darkens more than a linear burn; an opaque one lays its own colour.
  const double f = static_cast<double>(as) / ((255.0 - as) * 0.004040404 + 1.0);
  // Stretches 0..255 to a weight of 0..256 so that full alpha gets full weight: as 255 gives 256,
  // while as 128 gives f about 84.6, rounded to 85, and w2 85.
  const uint32_t w2 = (static_cast<uint32_t>(f + 0.5) * 0x810101u) >> 23;
  if (Rgb(blended) != Rgb(s)) {
    blended = (blended & 0xFF000000u) | Toward(Ch(blended, 16), Ch(s, 16), w2) << 16 |
              Toward(Ch(blended, 8), Ch(s, 8), w2) << 8 | Toward(Ch(blended, 0), Ch(s, 0), w2);
  }
  return Finish(result, dst, blended, pass);
}

uint32_t* BlendDissolve(uint32_t* result, const uint32_t* dst, const uint32_t* src,
                        const PaintBlendPass* pass) {
  const uint32_t s = *src, as = Alpha(s);
  if (as == 255) {
    *result = s;
    return result;
  }
  // The choice is all or nothing: a winner becomes fully opaque, so alpha shows as the density of
  // pixels. Alpha 0 never wins, and a null pass uses seed 0.
  const bool wins = as != 0 && DissolveWins(pass ? pass->dissolveSeed : 0, as);
  // Replace takes nothing from below, so a losing pixel becomes 0, fully transparent; under the
  // other operations the destination stays.
  const bool replacing = pass && pass->compositeOp == CompositeReplace;
  *result = wins ? (s | 0xFF000000u) : (replacing ? 0u : *dst);
  return result;
}

PaintBlendFunction GetPaintBlendFunction(uint32_t mode, uint32_t kind, PaintBlendPass* pass) {
  PaintBlendFunction op = kind == 0 ? CompositeReplace : kind == 1 ? BlendNormal : CompositeOver;
  // A null pass leaves the kind unrecorded, and Finish then lays colours down with CompositeOver.
  if (pass) pass->compositeOp = op;
  // Indexed by LayerBlendMode, so the order must follow the enum. The null entries at 0 and 26
  // fall through to the bare composite operation.
  static constexpr PaintBlendFunction kModes[kLayerBlendModeCount] = {
      nullptr,          BlendDarken,     BlendLighten,    BlendHue,         BlendSaturation,
      BlendColour,      BlendLuminosity, BlendMultiply,   BlendScreen,      BlendDissolve,
      BlendOverlay,     BlendHardLight,  BlendSoftLight,  BlendDifference,  BlendExclusion,
      BlendColourDodge, BlendColourBurn, BlendLinearBurn, BlendLinearDodge, BlendVividLight,
      BlendLinearLight, BlendPinLight,   BlendHardMix,    BlendScreen,      BlendLinearBurn,
      BlendMultiply,    nullptr,         BlendAlphaBurn,
  };
  if (mode < kLayerBlendModeCount && kModes[mode]) return kModes[mode];
  return op;
}

int32_t BumpMax(int32_t dst, int32_t src, uint8_t) { return std::max(dst, src); }

// Alpha 255 becomes weight 256 and lands exactly on src; alpha 0 leaves dst alone. Subtracting the
// smaller from the larger keeps the shifted value non-negative, so rising and falling amounts
// round alike. With dst 1000, src 2000 and alpha 128, w is 129 and the step (129000 + 127) >> 8 =
// 504, giving 1504.
int32_t BumpLerp(int32_t dst, int32_t src, uint8_t alpha) {
  const int32_t w = static_cast<int32_t>((alpha * 0x40807Fu) >> 22);
  return dst > src ? dst - ((w * (dst - src) + 127) >> 8) : dst + ((w * (src - dst) + 127) >> 8);
}

int32_t BumpAdd(int32_t dst, int32_t src, uint8_t) {
  // Amounts are stored back as u16: a sum that wrapped would turn thick paint thin.
  return std::min(dst + src, 65535);
}

PaintBumpFunction GetPaintBumpFunction(uint32_t bumpMode) {
  return bumpMode == kLayerBumpLerp ? BumpLerp : bumpMode == kLayerBumpAdd ? BumpAdd : BumpMax;
}

namespace {

// Takes four characters and the terminator, first character in the top byte. The uint8_t step
// stops a negative char from spreading its sign upwards. A trailing space counts: "mul " is
// 0x6D756C20.
constexpr uint32_t Key(const char (&k)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(k[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(k[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(k[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(k[3]));
}

constexpr uint32_t kPsdKeys[kLayerBlendModeCount] = {
    Key("norm"), Key("dark"), Key("lite"), Key("hue "), Key("sat "), Key("colr"), Key("lum "),
    Key("mul "), Key("scrn"), Key("diss"), Key("over"), Key("hLit"), Key("sLit"), Key("diff"),
    Key("smud"), Key("div "), Key("idiv"), Key("lbrn"), Key("lddg"), Key("vLit"), Key("lLit"),
    Key("pLit"), Key("hMix"), Key("scrn"), Key("lbrn"), Key("mul "), Key("pass"), Key("norm"),
};

}  // namespace

uint32_t LayerBlendModeFromPsdKey(uint32_t key) {
  // The three keys with two modes read as the later one.
  if (key == Key("mul ")) return kLayerBlendMultiplyAlt;
  if (key == Key("scrn")) return kLayerBlendScreenAlt;
  if (key == Key("lbrn")) return kLayerBlendLinearBurnAlt;
  // Stops before kLayerBlendAlphaBurn, whose entry is also "norm", so that key falls out to
  // Normal. The three keys above must be tested first, since this loop would find modes 7, 8 and
  // 17 for them.
  for (uint32_t mode = 1; mode < kLayerBlendAlphaBurn; ++mode)
    if (kPsdKeys[mode] == key) return mode;
  return kLayerBlendNormal;
}

// Writing and reading back can change the mode: 7 writes "mul " and returns as 25, which blends
// alike, while kLayerBlendAlphaBurn writes "norm" and returns as Normal.
uint32_t PsdKeyFromLayerBlendMode(uint32_t mode) {
  return mode < kLayerBlendModeCount ? kPsdKeys[mode] : Key("norm");
}
