#include "engine/cells/PaintBlendSpans.h"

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

template <typename Op>
void CompositeRun(uint32_t* dst, const uint32_t* src, int32_t count, Op op) {
  for (int32_t i = 0; i < count; ++i) dst[i] = op(dst[i], src[i]);
}

template <typename Mode, typename Op>
void SeparableRun(uint32_t* dst, const uint32_t* src, int32_t count, Op op) {
  for (int32_t i = 0; i < count; ++i) dst[i] = Separable<Mode>(dst[i], src[i], op);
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
