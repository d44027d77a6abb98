#pragma once
#include <cstdint>

#include "framework/core/CMemBlockT.h"

// Remembered lightings of surface slopes: a normal and its light sums for a pair of height
// differences on a surface word, and the last colour lit there. Paper grain repeats, and paint of
// even thickness over it brings the same slopes back across a render. Light sums depend on the
// lights, so every render starts it afresh; what it holds is only ever what the lighting would work
// out again.
class LightCache {
 public:
  struct Entry {
    int32_t gx, gy;
    uint32_t word;
    uint32_t stamp;  // the render that wrote it; any other leaves the slot empty
    float normal[3];
    int32_t diffuse, spec;
    // The last colour lit on this slope in this render (litStamp), and what it gave.
    uint32_t colour, lit, litStamp;
  };
  static constexpr uint32_t kEntries = 1024;
  static constexpr uint32_t kTrial = 2048;
  // The longest grain period whose pixels a row keeps to compare the next period with.
  static constexpr int32_t kMostPeriod = 1024;

  // The last period's pixels of the row being lit, at their column's place in the period: their
  // height differences and colours before lighting. Only ever read back within the row that
  // wrote them.
  struct PeriodPixels {
    int32_t gx[kMostPeriod], gy[kMostPeriod];
    uint32_t colour[kMostPeriod];
  };
  PeriodPixels& Period() { return period_; }
  // Slopes known without asking, counted as found so the trial still weighs what asking saves.
  void CountKnown(uint32_t n) {
    finds_ += n;
    found_ += 2 * n;
  }

  // Forgets everything (the slots are kept) and starts counting finds again. Without room,
  // got here and only grown, nothing is remembered.
  void Reset();
  Entry* Find(int32_t gx, int32_t gy, uint32_t word) {
    if (!entries_.GetData()) return nullptr;
    Entry& e = entries_.GetData()[Slot(gx, gy, word)];
    ++finds_;
    if (e.stamp == stamp_ && e.gx == gx && e.gy == gy && e.word == word) {
      found_ += slopesCount_ ? 2 : 1;
      return &e;
    }
    return nullptr;
  }
  // Where lanes light a pixel's normal and sums about as fast as a look-up finds them, a slope
  // found saves half a find unless its colour was remembered lit too.
  void CountSlopesFound(bool on) { slopesCount_ = on; }
  void CountLitFound() { found_ += !slopesCount_; }
  // Whether the render's slopes come back often enough to look them up: once a few thousand
  // were looked for, at least every second was found (or found lit, as set above). The canvas's
  // curvature gives most pixels a slope of their own, and then remembering costs more than lighting
  // again.
  bool Worthwhile() const { return finds_ < kTrial || found_ >= finds_; }
  // The slot written, or null: without room, or with sums that do not fit it.
  Entry* Put(int32_t gx, int32_t gy, uint32_t word, const float normal[3], int64_t diffuse,
             int64_t spec);
  // What `colour` lit on the entry's slope gave, when it is the colour last remembered there.
  bool LitOf(const Entry& e, uint32_t colour, uint32_t* lit) const {
    if (e.litStamp != stamp_ || e.colour != colour) return false;
    *lit = e.lit;
    return true;
  }
  // Remembers a colour lit on an entry found or put for this slope, unless the slot has since
  // been given to another.
  void RememberLit(Entry* e, int32_t gx, int32_t gy, uint32_t word, uint32_t colour, uint32_t lit) {
    if (e->stamp != stamp_ || e->gx != gx || e->gy != gy || e->word != word) return;
    e->colour = colour;
    e->lit = lit;
    e->litStamp = stamp_;
  }

 private:
  static uint32_t Slot(int32_t gx, int32_t gy, uint32_t word) {
    uint32_t h = static_cast<uint32_t>(gx) * 0x9E3779B1u ^ static_cast<uint32_t>(gy) * 0x85EBCA77u ^
                 word * 0xC2B2AE3Du;
    h ^= h >> 15;
    return h & (kEntries - 1);
  }
  CMemBlockT<Entry> entries_;
  PeriodPixels period_;
  uint32_t stamp_ = 0;
  uint32_t finds_ = 0, found_ = 0;  // in this render; found in halves
  bool slopesCount_ = true;
};
