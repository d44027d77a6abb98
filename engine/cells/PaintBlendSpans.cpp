#include "engine/cells/PaintBlendSpans.h"

#include <immintrin.h>

#include <type_traits>

#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/detail/PaintBlendKernels.h"

using namespace paintblend;

namespace {

struct OverOp {
  const GammaTables& g;
  uint32_t operator()(uint32_t d, uint32_t s) const { return Over(d, s, g); }
};
struct NormalOp {
  const GammaTables& g;
  uint32_t operator()(uint32_t d, uint32_t s) const { return Normal(d, s, g); }
};
struct ReplaceOp {
  uint32_t operator()(uint32_t, uint32_t s) const { return s; }
};

// Eight opaque destination pixels under eight blended ones (alpha taken from `b`), as Normal
// gives them: the renderers' main case, the canvas being opaque. The table lookups are gathers
// that stay inside the table block: forward values are read as the low half of four bytes
// (the last one reaches into the reverse table), reverse values as the top byte of the four
// bytes ending at them (the first ones reach back into the forward table).
__attribute__((target("avx2"))) __m256i NormalOpaque8(__m256i d, __m256i b, const GammaTables& g) {
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i alpha = _mm256_srli_epi32(b, 24);
  const __m256i a = _mm256_mullo_epi32(alpha, _mm256_set1_epi32(257));
  const __m256i half = _mm256_set1_epi32(32767);
  const auto* forward = reinterpret_cast<const int*>(g.ToLinear);
  const auto* reverse = reinterpret_cast<const int*>(g.FromLinear - 3);
  __m256i out = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  for (int shift = 0; shift < 24; shift += 8) {
    const __m256i dc = _mm256_and_si256(_mm256_srli_epi32(d, shift), byte);
    const __m256i bc = _mm256_and_si256(_mm256_srli_epi32(b, shift), byte);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256i lD = _mm256_and_si256(_mm256_i32gather_epi32(forward, dc, 2), low);
    const __m256i lS = _mm256_and_si256(_mm256_i32gather_epi32(forward, bc, 2), low);
    const __m256i diff = _mm256_sub_epi32(lS, lD);
    const __m256i step = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_mullo_epi32(_mm256_abs_epi32(diff), a), half), 16);
    const __m256i l = _mm256_add_epi32(lD, _mm256_sign_epi32(step, diff));
    const __m256i c = _mm256_srli_epi32(_mm256_i32gather_epi32(reverse, l, 1), 24);
    out = _mm256_or_si256(out, _mm256_slli_epi32(c, shift));
  }
  // Alpha 0 keeps the destination, 255 takes the source as it is.
  out = _mm256_blendv_epi8(out, d, _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256()));
  return _mm256_blendv_epi8(out, b, _mm256_cmpeq_epi32(alpha, byte));
}

// The 64-bit build only: the 32-bit tree runs under an emulator whose gathers gave wrong
// lanes here, and a vector path that cannot be checked there is not taken.
bool HasAvx2() {
#if defined(__x86_64__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

// Runs of eight whose destinations are all opaque: `blend` gives the pixel to lay down (the
// mode's blend, source alpha kept), the vector form lays it. Any other run goes pixel by pixel.
template <typename Blend, typename Pixel>
__attribute__((target("avx2"))) int32_t OpaqueRunsAvx2(uint32_t* dst, const uint32_t* src,
                                                       int32_t count, const GammaTables& g,
                                                       Blend blend, Pixel pixel) {
  int32_t i = 0;
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  for (; i + 8 <= count; i += 8) {
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(d, opaque), opaque)) != -1) {
      for (int32_t k = i; k < i + 8; ++k) dst[k] = pixel(dst[k], src[k]);
      continue;
    }
    alignas(32) uint32_t blended[8];
    for (int32_t k = 0; k < 8; ++k) blended[k] = blend(dst[i + k], src[i + k]);
    const __m256i b = _mm256_load_si256(reinterpret_cast<const __m256i*>(blended));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), NormalOpaque8(d, b, g));
  }
  return i;
}

template <typename Op>
void CompositeRun(uint32_t* dst, const uint32_t* src, int32_t count, Op op) {
  for (int32_t i = 0; i < count; ++i) dst[i] = op(dst[i], src[i]);
}

// Over and normal agree on an opaque destination, so both take the vector form there.
template <typename Op>
constexpr bool kLinearOp = !std::is_same_v<Op, ReplaceOp>;

void CompositeRun(uint32_t* dst, const uint32_t* src, int32_t count, OverOp op) {
  int32_t done = 0;
  if (HasAvx2())
    done = OpaqueRunsAvx2(
        dst, src, count, op.g, [](uint32_t, uint32_t s) { return s; }, op);
  for (int32_t i = done; i < count; ++i) dst[i] = op(dst[i], src[i]);
}

template <typename Mode, typename Op>
void SeparableRun(uint32_t* dst, const uint32_t* src, int32_t count, Op op) {
  int32_t done = 0;
  if constexpr (kLinearOp<Op>) {
    if (HasAvx2()) {
      // With the destination opaque the blend never gives way, and a transparent source keeps
      // the destination either way.
      done = OpaqueRunsAvx2(
          dst, src, count, op.g, [](uint32_t d, uint32_t s) { return BlendChannels<Mode>(d, s); },
          [op](uint32_t d, uint32_t s) { return Separable<Mode>(d, s, op); });
    }
  }
  for (int32_t i = done; i < count; ++i) dst[i] = Separable<Mode>(dst[i], src[i], op);
}

template <typename Op>
bool RunWith(uint32_t mode, uint32_t* dst, const uint32_t* src, int32_t count, Op op) {
  switch (mode) {
    case kLayerBlendNormal:
    case kLayerBlendPassThrough:
      CompositeRun(dst, src, count, op);
      return true;
    case kLayerBlendDarken:
      SeparableRun<Darken>(dst, src, count, op);
      return true;
    case kLayerBlendLighten:
      SeparableRun<Lighten>(dst, src, count, op);
      return true;
    case kLayerBlendMultiply:
    case kLayerBlendMultiplyAlt:
      SeparableRun<Multiply>(dst, src, count, op);
      return true;
    case kLayerBlendScreen:
    case kLayerBlendScreenAlt:
      SeparableRun<Screen>(dst, src, count, op);
      return true;
    case kLayerBlendOverlay:
      SeparableRun<Overlay>(dst, src, count, op);
      return true;
    case kLayerBlendHardLight:
      SeparableRun<HardLight>(dst, src, count, op);
      return true;
    case kLayerBlendSoftLight:
      SeparableRun<SoftLight>(dst, src, count, op);
      return true;
    case kLayerBlendDifference:
      SeparableRun<Difference>(dst, src, count, op);
      return true;
    case kLayerBlendExclusion:
      SeparableRun<Exclusion>(dst, src, count, op);
      return true;
    case kLayerBlendColourDodge:
      SeparableRun<ColourDodge>(dst, src, count, op);
      return true;
    case kLayerBlendColourBurn:
      SeparableRun<ColourBurn>(dst, src, count, op);
      return true;
    case kLayerBlendLinearBurn:
    case kLayerBlendLinearBurnAlt:
      SeparableRun<LinearBurn>(dst, src, count, op);
      return true;
    case kLayerBlendLinearDodge:
      SeparableRun<LinearDodge>(dst, src, count, op);
      return true;
    case kLayerBlendVividLight:
      SeparableRun<VividLight>(dst, src, count, op);
      return true;
    case kLayerBlendLinearLight:
      SeparableRun<LinearLight>(dst, src, count, op);
      return true;
    case kLayerBlendPinLight:
      SeparableRun<PinLight>(dst, src, count, op);
      return true;
    case kLayerBlendHardMix:
      SeparableRun<HardMix>(dst, src, count, op);
      return true;
    default:
      return false;
  }
}

}  // namespace

void PaintBlendSpan(uint32_t mode, uint32_t* dst, const uint32_t* src, int32_t count,
                    const PaintBlendPass& pass) {
  if (count <= 0) return;
  const GammaTables& g = pass.gamma ? *pass.gamma : GetGammaTables();
  const PaintBlendFunction op = pass.compositeOp ? pass.compositeOp : CompositeOver;
  if (op == CompositeOver && RunWith(mode, dst, src, count, OverOp{g})) return;
  if (op == BlendNormal && RunWith(mode, dst, src, count, NormalOp{g})) return;
  if (op == CompositeReplace && RunWith(mode, dst, src, count, ReplaceOp{})) return;
  PaintBlendPass pixelPass = pass;
  pixelPass.gamma = &g;
  pixelPass.compositeOp = op;
  PaintBlendFunction fn = GetPaintBlendFunction(mode, 2, nullptr);
  if (mode == kLayerBlendNormal || mode == kLayerBlendPassThrough || mode >= kLayerBlendModeCount)
    fn = op;
  for (int32_t i = 0; i < count; ++i) {
    pixelPass.dissolveSeed = pass.dissolveSeed + static_cast<uint32_t>(i);
    const uint32_t d = dst[i];
    fn(&dst[i], &d, &src[i], &pixelPass);
  }
}
