// What a bottom-to-top compositing pass does at the markers of a group: a pass-through group
// scales its members' opacity; any other group composites its members into a row of its own
// and lays that row down with its blend mode when the pass leaves the group.
#include "engine/cells/PaintBlendModes.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/detail/OpacityWeight.h"

namespace {

// The begin marker a step works with: the marker itself, or the one an end marker names.
CLayerBase* GroupOf(CLayerBase* marker, CLayerBase* const* list, int32_t listCount) {
  if (!marker) return nullptr;
  const int32_t type = marker->GetType();
  if (IsGroupBeginMarker(type)) return marker;
  if (type != kLayerGroupEnd || !list) return nullptr;
  const int32_t index = marker->groupBeginIndex;
  if (index < 0 || index >= listCount) return nullptr;
  CLayerBase* group = list[index];
  return group && IsGroupBeginMarker(group->GetType()) ? group : nullptr;
}

}  // namespace

bool CLayerBase::PassThroughStep(const CLayerBase* marker, CLayerBase* group, int32_t band,
                                 float& multiplier) {
  if (group->blendMode_ != kLayerBlendPassThrough) return false;
  if (marker->GetType() == kLayerGroupEnd) {
    group->SetBandMultiplier(multiplier, band);
    multiplier *= group->opacity_;
  } else {
    multiplier = group->GetBandMultiplier(band);
  }
  return true;
}

void CLayerBase::CompositeGroupRow(CLayerBase* marker, CLayerBase* const* list, int32_t listCount,
                                   int32_t index, int32_t count, int32_t row, uint32_t*& target,
                                   float& multiplier, const GammaTables* gamma) {
  CLayerBase* group = GroupOf(marker, list, listCount);
  if (!group || count <= 0 || PassThroughStep(marker, group, 0, multiplier)) return;
  if (marker->GetType() == kLayerGroupEnd) {
    uint32_t* own = group->GetBandRow(0);
    const int64_t length = group->GetBandRowLength(0);
    group->SetBandBuffer(target, 0);
    group->SetBandMultiplier(multiplier, 0);
    // Without a row of its own the group's members go straight into the target.
    if (!own || length < count) return;
    target = own;
    multiplier = 1.0f;
    for (int32_t i = 0; i < count; ++i) own[i] = 0;
    return;
  }
  uint32_t* own = group->GetBandRow(0);
  uint32_t* saved = group->GetBandBuffer(0);
  if (!saved || target != own) return;
  target = saved;
  multiplier = group->GetBandMultiplier(0);
  const uint32_t o = OpacityWeight(group->GetOpacity(), multiplier);
  if (o == 0 || !group->visible_ || group->GetBandRowLength(0) < count) return;
  PaintBlendPass pass;
  pass.gamma = gamma;
  const PaintBlendFunction blend = GetPaintBlendFunction(group->blendMode_, 2, &pass);
  const bool dissolve = group->blendMode_ == kLayerBlendDissolve;
  // Wrapping 32-bit arithmetic, the same in both builds.
  const uint32_t seed0 = static_cast<uint32_t>(group->GetWidth()) * static_cast<uint32_t>(row) +
                         static_cast<uint32_t>(index) * 0x9E3779B9u;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t s = ScaleAlpha(own[i], o);
    if ((s >> 24) == 0) continue;
    if (dissolve) pass.dissolveSeed = seed0 + static_cast<uint32_t>(i);
    blend(&target[i], &target[i], &s, &pass);
  }
}

void CLayerBase::CompositeGroupPixel(CLayerBase* marker, int32_t band, CLayerBase* const* list,
                                     int32_t listCount, uint32_t*& target, float& multiplier,
                                     PaintBlendFunction function, PaintBlendPass* pass) {
  CLayerBase* group = GroupOf(marker, list, listCount);
  if (!group || PassThroughStep(marker, group, band, multiplier)) return;
  if (marker->GetType() == kLayerGroupEnd) {
    uint32_t* own = group->GetBandRow(band);
    group->SetBandBuffer(target, band);
    group->SetBandMultiplier(multiplier, band);
    if (!own || group->GetBandRowLength(band) < 1) return;
    target = own;
    multiplier = 1.0f;
    own[0] = 0;
    return;
  }
  uint32_t* own = group->GetBandRow(band);
  uint32_t* saved = group->GetBandBuffer(band);
  if (!saved || target != own) return;
  target = saved;
  multiplier = group->GetBandMultiplier(band);
  const uint32_t o = OpacityWeight(group->GetOpacity(), multiplier);
  if (o == 0 || !group->visible_ || !function) return;
  const uint32_t s = ScaleAlpha(own[0], o);
  if ((s >> 24) == 0) return;
  function(target, target, &s, pass);
}
