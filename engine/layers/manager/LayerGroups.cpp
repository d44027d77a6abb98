#include <algorithm>

#include "engine/layers/base/CLayerBase.h"
#include "engine/layers/manager/CLayerManager.h"

namespace {

// Where the walk stands inside the group whose begin marker is `marker`.
LayerGroupState InsideGroup(const CLayerBase& marker, int32_t markerIndex) {
  LayerGroupState s;
  s.depth = marker.groupDepth + 1;
  s.beginIndex = markerIndex;
  s.opacity = marker.effectiveOpacity;
  s.visible = marker.effectiveVisible;
  s.open = marker.GetType() == kLayerGroupClosed ? 0 : marker.effectiveExpanded;
  return s;
}

// An end marker without an open group: everything below it is hidden until a group opens.
constexpr LayerGroupState kZeroGroupState{0, 0, 0.0f, 0, 0};

}  // namespace

void CLayerManager::UpdateGroups() {
  // Null entries go first, so that every index the pass stores is the one the layer keeps.
  for (int32_t i = layers_.Count() - 1; i >= 0; --i) {
    if (layers_.GetAtChecked(i)) continue;
    layers_.RemoveAt(i);
    (void)ForwardToUI(kMsgLayerRemoved, 0, static_cast<uint64_t>(i));  // a notice
  }
  // The state to return to at an end marker is the one inside the enclosing begin marker,
  // which the pass has already written into that marker: no stack to run out of memory for.
  LayerGroupState s;
  int32_t open = 0;  // groups entered and not yet closed
  const int32_t count = layers_.Count();
  for (int32_t i = count - 1; i >= 0; --i) {
    CLayerBase* layer = layers_.GetAtChecked(i);
    const int32_t type = layer->GetType();
    const bool end = type == kLayerGroupEnd;
    const float opacity = end ? s.opacity : layer->GetOpacity() * s.opacity;
    const uint32_t visible = end ? s.visible : (layer->GetVisible() ? s.visible : 0);
    layer->groupDepth = s.depth;
    layer->groupBeginIndex = s.beginIndex;
    layer->effectiveOpacity = opacity;
    layer->effectiveExpanded = s.open;
    layer->effectiveVisible = visible;
    // Paging only moves cells between memory and the page file; a failure leaves them where
    // they are, still whole.
    (void)(visible ? layer->PageIn() : layer->PageOut());
    if (end) {
      if (open == 0) {
        s = kZeroGroupState;
      } else {
        --open;
        const CLayerBase* begin = layers_.GetAtChecked(s.beginIndex);
        const int32_t outer = begin ? begin->groupBeginIndex : -1;
        const CLayerBase* outerMarker = layers_.GetAtChecked(outer);
        if (outer == -1 || !begin) {
          s = LayerGroupState{};
        } else if (outer > s.beginIndex && outerMarker) {
          s = InsideGroup(*outerMarker, outer);
        } else {
          // The group was opened inside the zero state of an earlier orphan end marker.
          s = kZeroGroupState;
        }
      }
      layer->effectiveExpanded = s.open;
    } else if (IsGroupBeginMarker(type)) {
      ++open;
      s = InsideGroup(*layer, i);
    }
  }
  SelectNearestContentLayer(current_);
}

CLayerBase* CLayerManager::SelectNearestContentLayer(int32_t index) {
  const int32_t count = layers_.Count();
  if (count == 0) return nullptr;
  index = std::clamp(index, 0, count - 1);
  CLayerBase* layer = layers_.GetAtChecked(index);
  if (layer && IsPaintTypeLayer(layer->GetType())) return layer;
  int32_t found = -1;
  for (int32_t i = index - 1; i >= 0 && found < 0; --i) {
    const CLayerBase* other = layers_.GetAtChecked(i);
    if (other && IsPaintTypeLayer(other->GetType())) found = i;
  }
  for (int32_t i = index + 1; i < count && found < 0; ++i) {
    const CLayerBase* other = layers_.GetAtChecked(i);
    if (other && IsPaintTypeLayer(other->GetType())) found = i;
  }
  if (found < 0) return nullptr;
  // The manager keeps its own index on content; the engine and the interface hear of it.
  (void)SetCurrentLayer(found);  // always kStatusOk
  int32_t announced = found;
  (void)ForwardToEngine(kMsgSelectLayer, 0,
                        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&announced)));
  return layers_.GetAtChecked(found);
}
