#pragma once
#include <algorithm>
#include <cstdint>

#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/PaintBlendSpans.h"
#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/detail/OpacityWeight.h"

// The group steps of a compositing pass over indexes x0 .. x1 of a row, through one band's
// rows of the group's begin marker.

// The begin marker an end marker names, when it is one.
inline CLayerBase* GroupOfEndMarker(const CLayerBase* end, CLayerBase* const* list, int32_t count) {
  const int32_t g = end->groupBeginIndex;
  if (g < 0 || g >= count || !list[g]) return nullptr;
  return IsGroupBeginMarker(list[g]->GetType()) ? list[g] : nullptr;
}

// Entering a group at its end marker. A pass-through group scales its members' opacity; any
// other collects them in its own row, cleared over the span, when that row reaches past x1,
// at their own opacity: the groups around it weigh the row once, when it is laid down.
inline void EnterGroupSpan(CLayerBase* group, int32_t band, uint32_t*& target, int32_t x0,
                           int32_t x1, float& multiplier) {
  group->SetBandMultiplier(multiplier, band);
  if (group->GetBlendMode() == kLayerBlendPassThrough) {
    multiplier *= group->GetOpacity();
    return;
  }
  uint32_t* own = group->GetBandRow(band);
  group->SetBandBuffer(target, band);
  // Without a row of its own the members go straight into the target.
  if (!own || group->GetBandRowLength(band) <= x1) return;
  if (x0 <= x1) std::fill(own + x0, own + x1 + 1, 0u);
  target = own;
  multiplier = 1.0f;
}

// Leaving a group at its begin marker: its row goes onto the row it was entered from, alpha
// scaled by the group's opacity, with the group's blend (or copied, with `copy`). Only a group
// whose row is the current target was entered in this pass. Row index i is canvas column
// i + `column0` (the dissolve pattern follows the canvas).
inline void LeaveGroupSpan(CLayerBase* group, int32_t index, int32_t band, uint32_t*& target,
                           int32_t x0, int32_t x1, int32_t row, int32_t column0, float& multiplier,
                           const GammaTables* gamma, bool copy) {
  if (group->GetBlendMode() == kLayerBlendPassThrough) {
    multiplier = group->GetBandMultiplier(band);
    return;
  }
  uint32_t* own = group->GetBandRow(band);
  uint32_t* saved = group->GetBandBuffer(band);
  if (!own || !saved || target != own) return;
  target = saved;
  multiplier = group->GetBandMultiplier(band);
  const uint32_t o = OpacityWeight(group->GetOpacity(), multiplier);
  PaintBlendPass pass;
  pass.gamma = gamma;
  const uint32_t mode = group->GetBlendMode();
  (void)GetPaintBlendFunction(mode, 2, &pass);  // sets the pass's composite operation
  const uint32_t seed = static_cast<uint32_t>(group->GetWidth()) * static_cast<uint32_t>(row) +
                        static_cast<uint32_t>(index) * 0x9E3779B9u;
  if (copy) {
    for (int32_t x = x0; x <= x1; ++x) target[x] = ScaleAlpha(own[x], o);
    return;
  }
  // Through the blend spans a stretch at a time; a transparent source leaves its pixel be.
  constexpr int32_t kGroupStretch = 256;
  uint32_t src[kGroupStretch];
  for (int32_t from = x0; from <= x1; from += kGroupStretch) {
    const int32_t n = std::min(kGroupStretch, x1 - from + 1);
    uint32_t shown = 0;
    for (int32_t i = 0; i < n; ++i) {
      src[i] = ScaleAlpha(own[from + i], o);
      shown |= src[i];
    }
    if ((shown >> 24) == 0) continue;
    pass.dissolveSeed = seed + static_cast<uint32_t>(from + column0);
    PaintBlendSpan(mode, target + from, src, n, pass);
  }
}
