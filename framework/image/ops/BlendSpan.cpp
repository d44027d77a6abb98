// Span forms of the blend functions. The portable kernels are straight loops over pixels whose
// every branch is a select, so compilers turn them into vector code; where SSE2 is there the
// hottest modes run hand-written kernels first. All give the per-pixel functions' results.
#include <cstddef>
#include <cstdint>

#include "framework/image/ops/BlendModes.h"
#include "framework/image/ops/detail/BlendOps.h"
#include "framework/image/ops/detail/BlendSpanKernels.h"

namespace {

// A separable mode: every colour channel mixed towards Op::T by the source alpha, the
// destination alpha kept.
template <typename Op>
void SpanMixedKeep(uint32_t* __restrict dst, const uint32_t* __restrict src, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const uint32_t s = src[i];
    const uint32_t d = dst[i];
    const int32_t a = static_cast<int32_t>(s >> 24);
    const int32_t s0 = static_cast<int32_t>(s & 255u), d0 = static_cast<int32_t>(d & 255u);
    const int32_t s1 = static_cast<int32_t>((s >> 8) & 255u),
                  d1 = static_cast<int32_t>((d >> 8) & 255u);
    const int32_t s2 = static_cast<int32_t>((s >> 16) & 255u),
                  d2 = static_cast<int32_t>((d >> 16) & 255u);
    const uint32_t c0 = static_cast<uint32_t>(blend_ops::Mix(Op::T(s0, d0), d0, a));
    const uint32_t c1 = static_cast<uint32_t>(blend_ops::Mix(Op::T(s1, d1), d1, a));
    const uint32_t c2 = static_cast<uint32_t>(blend_ops::Mix(Op::T(s2, d2), d2, a));
    dst[i] = (d & 0xFF000000u) | c2 << 16 | c1 << 8 | c0;
  }
}

// One colour channel of the over operator, both ways it can go: towards the top by the
// weight w over an opaque base (o4), or the weighted sum scaled by k over a partial base (o3).
inline uint32_t OverOpaqueChannel(uint32_t b, uint32_t t, uint32_t w) {
  const uint32_t up = t - b;
  const uint32_t down = b - t;
  const bool rising = t >= b;
  const uint32_t step = ((rising ? up : down) * w + 127u) >> 8;
  return rising ? b + step : b - step;
}

inline uint32_t OverPartialChannel(uint32_t b, uint32_t t, uint32_t wb, uint32_t at, uint32_t k) {
  return ((b * wb + t * at) * k) >> 24;
}

// The combined alpha of the over operator with both alphas partial, widened to 16 bits.
inline uint32_t OverAlpha(uint32_t a8, uint32_t b8) {
  return 65535u - (((65535u - b8 * 257u) * (65535u - a8 * 257u)) >> 16);
}

constexpr size_t kOverBlock = 256;

// The source over the destination (mode 0): ColourOver(d, s) for every pixel. Every case of
// the operator is computed and the right one selected. The reciprocal 0x01010101 / ao comes
// first, for a block of pixels at a time, from a double division, which is exact here (a
// quotient of integers below 2^25 by integers below 2^16 is never within 2^-28 of an integer
// unless it is one); kept apart from the selects, the division vectorises too.
void SpanNormal(uint32_t* __restrict dst, const uint32_t* __restrict src, size_t n) {
  uint32_t reciprocal[kOverBlock];
  for (size_t start = 0; start < n; start += kOverBlock) {
    const size_t count = n - start < kOverBlock ? n - start : kOverBlock;
    const uint32_t* __restrict s8 = src + start;
    uint32_t* __restrict d8 = dst + start;
    for (size_t i = 0; i < count; ++i) {
      const int32_t ao = static_cast<int32_t>(OverAlpha(s8[i] >> 24, d8[i] >> 24));
      reciprocal[i] =
          static_cast<uint32_t>(static_cast<int32_t>(16843009.0 / static_cast<double>(ao)));
    }
    for (size_t i = 0; i < count; ++i) {
      const uint32_t s = s8[i];
      const uint32_t d = d8[i];
      const uint32_t a8 = s >> 24;
      const uint32_t b8 = d >> 24;
      const uint32_t at = a8 * 257u;
      const uint32_t ab = b8 * 257u;

      const uint32_t w = (a8 * 4227199u) >> 22;
      const uint32_t o4 = (d & 0xFF000000u) |
                          OverOpaqueChannel((d >> 16) & 255u, (s >> 16) & 255u, w) << 16 |
                          OverOpaqueChannel((d >> 8) & 255u, (s >> 8) & 255u, w) << 8 |
                          OverOpaqueChannel(d & 255u, s & 255u, w);

      const uint32_t wb = ((65535u - at) * ab) >> 16;
      const uint32_t k = reciprocal[i];
      const uint32_t alpha = (OverAlpha(a8, b8) >> 8) << 24;
      const uint32_t o3 = alpha |
                          OverPartialChannel((d >> 16) & 255u, (s >> 16) & 255u, wb, at, k) << 16 |
                          OverPartialChannel((d >> 8) & 255u, (s >> 8) & 255u, wb, at, k) << 8 |
                          OverPartialChannel(d & 255u, s & 255u, wb, at, k);
      const uint32_t same = alpha | (d & 0x00FFFFFFu);
      const uint32_t partial = ((s ^ d) & 0x00FFFFFFu) == 0 ? same : o3;

      const uint32_t over = b8 == 255u ? o4 : partial;
      const uint32_t topWins = (a8 == 255u || b8 == 0u) ? s : over;
      d8[i] = a8 == 0u ? d : topWins;
    }
  }
}

void SpanGeneric(BlendFunction fn, uint32_t* dst, const uint32_t* src, size_t n,
                 BlendContext& context) {
  for (size_t i = 0; i < n; ++i) dst[i] = fn(src[i], dst[i], context);
}

}  // namespace

namespace {

// The two spans overlap: the loops above assume they do not.
bool Overlapping(const uint32_t* destination, const uint32_t* source, size_t n) {
  const uintptr_t d = reinterpret_cast<uintptr_t>(destination);
  const uintptr_t s = reinterpret_cast<uintptr_t>(source);
  const uintptr_t bytes = n * sizeof(uint32_t);
  return !(d + bytes <= s || s + bytes <= d);
}

}  // namespace

gCStatus BlendSpanPortable(BlendMode mode, uint32_t* destination, const uint32_t* source, size_t n,
                           BlendContext& context) {
  const BlendFunction fn = GetBlendFunction(mode);
  if (!fn) return kStatusBadParameter;
  if (Overlapping(destination, source, n)) {
    SpanGeneric(fn, destination, source, n, context);
    return kStatusOk;
  }
  switch (mode) {
    case BlendMode::kNormal:
      SpanNormal(destination, source, n);
      break;
    case BlendMode::kMultiply:
      SpanMixedKeep<blend_ops::Multiply>(destination, source, n);
      break;
    case BlendMode::kScreen:
      SpanMixedKeep<blend_ops::Screen>(destination, source, n);
      break;
    case BlendMode::kLighten:
      SpanMixedKeep<blend_ops::Lighten>(destination, source, n);
      break;
    case BlendMode::kDarken:
      SpanMixedKeep<blend_ops::Darken>(destination, source, n);
      break;
    case BlendMode::kHardLight:
      SpanMixedKeep<blend_ops::HardLight>(destination, source, n);
      break;
    case BlendMode::kOverlayPlain:
      SpanMixedKeep<blend_ops::OverlayPlain>(destination, source, n);
      break;
    case BlendMode::kHardLightPlain:
      SpanMixedKeep<blend_ops::HardLightPlain>(destination, source, n);
      break;
    case BlendMode::kOverlay:
      SpanMixedKeep<blend_ops::Overlay>(destination, source, n);
      break;
    case BlendMode::kDifference:
      SpanMixedKeep<blend_ops::Difference>(destination, source, n);
      break;
    case BlendMode::kInverseDifference:
      SpanMixedKeep<blend_ops::InverseDifference>(destination, source, n);
      break;
    case BlendMode::kNegativeDifference:
      SpanMixedKeep<blend_ops::NegativeDifference>(destination, source, n);
      break;
    case BlendMode::kInverseNegativeDifference:
      SpanMixedKeep<blend_ops::InverseNegativeDifference>(destination, source, n);
      break;
    default:
      SpanGeneric(fn, destination, source, n, context);
      break;
  }
  return kStatusOk;
}

gCStatus BlendSpan(BlendMode mode, uint32_t* destination, const uint32_t* source, size_t n,
                   BlendContext& context) {
  if (static_cast<uint32_t>(mode) >= kBlendModeCount) return kStatusBadParameter;
  size_t done = 0;
  if (!Overlapping(destination, source, n)) done = BlendSpanVector(mode, destination, source, n);
  return BlendSpanPortable(mode, destination + done, source + done, n - done, context);
}
