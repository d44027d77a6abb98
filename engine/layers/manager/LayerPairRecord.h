#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class gCStream;

// Two layer indexes for move, merge and duplicate, and the first data of the undo records of
// those operations. Stored as 16 bytes: first, 0, second, 0 (u32 each, little-endian).
struct LayerPairRecord {
  uint32_t first = 0;
  uint32_t reserved1 = 0;
  uint32_t second = 0;
  uint32_t reserved2 = 0;
};

inline constexpr uint32_t kLayerPairRecordSize = 16;

gCStatus WriteLayerPairRecord(gCStream* stream, const LayerPairRecord& pair);
// kStatusReadWrite when the 16 bytes are not all there (the record then stays as it was).
gCStatus ReadLayerPairRecord(gCStream* stream, LayerPairRecord* pair);

// What CountLayers is asked: the whole list (index -1) or a group's layers, only content layers,
// only direct members; the count comes back in `result`.
struct LayerCountQuery {
  uint32_t index = 0xFFFFFFFFu;
  uint32_t contentOnly = 0;
  uint32_t directOnly = 0;
  uint32_t result = 0;
};

// The running state of the group pass.
struct LayerGroupState {
  int32_t depth = 0;
  int32_t beginIndex = -1;
  float opacity = 1.0f;
  uint32_t open = 1;
  uint32_t visible = 1;
};
