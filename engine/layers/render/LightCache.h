#pragma once
#include <cstdint>

#include "framework/core/CMemBlockT.h"

// Remembered lightings of surface slopes: a normal and its light sums for a pair of height
// differences on a surface word. Paper grain repeats, and paint of even thickness over it
// brings the same slopes back across a render. Light sums depend on the lights, so every
// render starts it afresh; what it holds is only ever what the lighting would work out again.
class LightCache {
 public:
  struct Entry {
    int32_t gx, gy;
    uint32_t word;
    uint32_t stamp;  // the render that wrote it; any other leaves the slot empty
    float normal[3];
    int32_t diffuse, spec;
  };
  static constexpr uint32_t kEntries = 1024;

  // Forgets everything (the slots are kept). Without room, got here and only grown, nothing
  // is remembered.
  void Reset();
  const Entry* Find(int32_t gx, int32_t gy, uint32_t word) const {
    if (!entries_.GetData()) return nullptr;
    const Entry& e = entries_.GetData()[Slot(gx, gy, word)];
    return e.stamp == stamp_ && e.gx == gx && e.gy == gy && e.word == word ? &e : nullptr;
  }
  // Sums that do not fit the slot are not remembered.
  void Put(int32_t gx, int32_t gy, uint32_t word, const float normal[3], int64_t diffuse,
           int64_t spec);

 private:
  static uint32_t Slot(int32_t gx, int32_t gy, uint32_t word) {
    uint32_t h = static_cast<uint32_t>(gx) * 0x9E3779B1u ^ static_cast<uint32_t>(gy) * 0x85EBCA77u ^
                 word * 0xC2B2AE3Du;
    h ^= h >> 15;
    return h & (kEntries - 1);
  }
  CMemBlockT<Entry> entries_;
  uint32_t stamp_ = 0;
};
