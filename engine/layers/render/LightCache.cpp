#include "engine/layers/render/LightCache.h"

#include <cstdint>
#include <limits>

void LightCache::Reset() {
  finds_ = found_ = 0;
  if (!entries_.GetData() && !entries_.SetSize(kEntries, 1)) return;
  // Stamp 0 is what cleared slots hold: a wrap clears them again, so none looks current.
  if (++stamp_ == 0) {
    (void)entries_.SetSize(kEntries, 1);  // the same size: only clears
    stamp_ = 1;
  }
}

LightCache::Entry* LightCache::Put(int32_t gx, int32_t gy, uint32_t word, const float normal[3],
                                   int64_t diffuse, int64_t spec) {
  if (!entries_.GetData()) return nullptr;
  constexpr int64_t kTop = std::numeric_limits<int32_t>::max();
  if (diffuse < -kTop || diffuse > kTop || spec < -kTop || spec > kTop) return nullptr;
  Entry& e = entries_.GetData()[Slot(gx, gy, word)];
  e = {gx,
       gy,
       word,
       stamp_,
       {normal[0], normal[1], normal[2]},
       static_cast<int32_t>(diffuse),
       static_cast<int32_t>(spec),
       0,
       0,
       0};
  return &e;
}
