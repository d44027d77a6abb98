#pragma once
#include <atomic>
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/WorkerJob.h"

// The rows of a render's bands, handed out a few at a time. A band's own thread takes them
// from the front, in order, so its rings of heights run on from piece to piece; a thread whose
// band is done takes them from the back of the band with most left. A band whose thread woke
// late or was put aside by the system then no longer holds the whole render up.
//
// A band's rows are handed to others only once it is opened, after its own set-up: a band
// whose set-up failed leaves its rows undrawn, as it did before they were shared.
class BandRowShare {
 public:
  // Rows a piece ends before a multiple of: even, so that every piece but a band's first
  // starts on an even row and owns whole glow rows.
  static constexpr int32_t kStep = 8;

  // The bands' rows, [x, y] each, n at most WorkerJob::kMaxBands; all closed.
  void Set(const IPoint* rows, int32_t n) {
    n_ = n;
    for (int32_t i = 0; i < n; ++i) {
      slots_[i].last = rows[i].y;
      slots_[i].range.store(Pack(rows[i].x, rows[i].y + 1), std::memory_order_relaxed);
      slots_[i].open.store(false, std::memory_order_relaxed);
    }
  }
  void Open(int32_t band) { slots_[band].open.store(true, std::memory_order_release); }
  int32_t Count() const { return n_; }
  // The last row of a band as it was set.
  int32_t Last(int32_t band) const { return slots_[band].last; }

  // The band's next piece from the front, [*first, *last]; false when none is left.
  bool TakeFront(int32_t band, int32_t* first, int32_t* last) {
    std::atomic<uint64_t>& range = slots_[band].range;
    uint64_t r = range.load(std::memory_order_relaxed);
    for (;;) {
      const int32_t f = Front(r), b = Back(r);
      if (f >= b) return false;
      const int32_t end = f / kStep * kStep + kStep < b ? f / kStep * kStep + kStep : b;
      if (range.compare_exchange_weak(r, Pack(end, b), std::memory_order_relaxed)) {
        *first = f;
        *last = end - 1;
        return true;
      }
    }
  }

  // A piece from the back of the open band with most rows left; its band, or -1 when no open
  // band has rows left.
  int32_t TakeBack(int32_t* first, int32_t* last) {
    for (;;) {
      int32_t best = -1, most = 0;
      uint64_t seen = 0;
      for (int32_t i = 0; i < n_; ++i) {
        if (!slots_[i].open.load(std::memory_order_acquire)) continue;
        const uint64_t r = slots_[i].range.load(std::memory_order_relaxed);
        if (Back(r) - Front(r) > most) {
          most = Back(r) - Front(r);
          best = i;
          seen = r;
        }
      }
      if (best < 0) return -1;
      const int32_t f = Front(seen), b = Back(seen);
      const int32_t start = (b - 1) / kStep * kStep > f ? (b - 1) / kStep * kStep : f;
      // Lost to another taker: look again.
      if (slots_[best].range.compare_exchange_strong(seen, Pack(f, start),
                                                     std::memory_order_relaxed)) {
        *first = start;
        *last = b - 1;
        return best;
      }
    }
  }

 private:
  static uint64_t Pack(int32_t front, int32_t back) {
    return static_cast<uint64_t>(static_cast<uint32_t>(back)) << 32 | static_cast<uint32_t>(front);
  }
  static int32_t Front(uint64_t r) { return static_cast<int32_t>(static_cast<uint32_t>(r)); }
  static int32_t Back(uint64_t r) { return static_cast<int32_t>(static_cast<uint32_t>(r >> 32)); }

  // A line each: a band's owner takes from its own without disturbing the others'.
  struct alignas(64) Slot {
    std::atomic<uint64_t> range{0};  // front (next row) low, back (one past the last) high
    std::atomic<bool> open{false};
    int32_t last = -1;
  };
  Slot slots_[WorkerJob::kMaxBands];
  int32_t n_ = 0;
};
