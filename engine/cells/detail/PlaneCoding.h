#pragma once
// The pieces the plane writer and the plane readers share: the coders' pooled memory and chunk
// buffer, value bytes, the plane switch, the run-length row decoder and the plane header check.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/cells/CellPlanes.h"
#include "engine/cells/PaintCell.h"
#include "framework/core/AllocHooks.h"
#include "framework/core/gCStatus.h"

class gCStream;

namespace cellplanes {

constexpr uint32_t kLiteral = 0x80000000u;
// Free blocks kept for the next plane, up to this much.
constexpr uint64_t kKeptBlocks = uint64_t{64} << 20;

struct alignas(16) CoderBlock {
  CoderBlock* next;
  uint64_t used;
  uint64_t capacity;
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// The coders' memory outlives the plane it served: a layer is written and read plane after
// plane, and often (the undo journal stores layers too), and fresh pages cost more than the
// coding that fills them.
class BlockPool {
 public:
  ~BlockPool() {
    while (free_) gCFree(std::exchange(free_, free_->next));
  }
  CoderBlock* Take(uint64_t capacity) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      CoderBlock** best = nullptr;
      for (CoderBlock** at = &free_; *at; at = &(*at)->next)
        if ((*at)->capacity >= capacity && (!best || (*at)->capacity < (*best)->capacity))
          best = at;
      if (best) {
        CoderBlock* block = *best;
        *best = block->next;
        kept_ -= block->capacity;
        block->next = nullptr;
        block->used = 0;
        return block;
      }
    }
    auto* block = static_cast<CoderBlock*>(gCAlloc(sizeof(CoderBlock) + capacity));
    if (block) *block = CoderBlock{nullptr, 0, capacity};
    return block;
  }
  void Give(CoderBlock* block) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (kept_ + block->capacity <= kKeptBlocks) {
        block->next = free_;
        free_ = block;
        kept_ += block->capacity;
        return;
      }
    }
    gCFree(block);
  }

 private:
  std::mutex lock_;
  CoderBlock* free_ = nullptr;
  uint64_t kept_ = 0;
};

// The one pool of the plane coders.
BlockPool& Blocks();

// Scratch memory from the pool, given back on every way out; null when memory runs out.
class Scratch {
 public:
  explicit Scratch(uint64_t bytes) : block_(Blocks().Take(bytes)) {}
  ~Scratch() {
    if (block_) Blocks().Give(block_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  uint8_t* Get() const { return block_ ? block_->Bytes() : nullptr; }
  uint32_t* Words() const { return reinterpret_cast<uint32_t*>(Get()); }

 private:
  CoderBlock* block_;
};

// The chunk buffer of the coders: 8 rows, then 4, then 2 when memory is short; Rows() says
// how many rows of `perRow` bytes it holds.
class ChunkBuffer {
 public:
  ChunkBuffer(int32_t height, uint64_t perRow) {
    for (int32_t want : {8, 4, 2}) {
      rows_ = std::min(want, std::max(height, 1));
      bytes_ = perRow * static_cast<uint64_t>(rows_);
      block_ = Blocks().Take(bytes_);
      if (block_) return;
    }
    rows_ = 0;
  }
  ~ChunkBuffer() {
    if (block_) Blocks().Give(block_);
  }
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;
  uint8_t* Get() const { return block_ ? block_->Bytes() : nullptr; }
  int32_t Rows() const { return rows_; }
  uint64_t Bytes() const { return bytes_; }

 private:
  CoderBlock* block_ = nullptr;
  int32_t rows_ = 0;
  uint64_t bytes_ = 0;
};

// Values are stored little-endian, which the cells' own layout already requires of the host.
inline void PutLE(uint8_t* at, uint32_t v, uint32_t bytes) {
  if (bytes == 4) {
    std::memcpy(at, &v, 4);
  } else if (bytes == 2) {
    const auto half = static_cast<uint16_t>(v);
    std::memcpy(at, &half, 2);
  } else {
    *at = static_cast<uint8_t>(v);
  }
}
inline uint32_t GetLE(const uint8_t* at, uint32_t bytes) {
  if (bytes == 4) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
  }
  if (bytes == 2) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    return v;
  }
  return *at;
}

// Calls f.template operator()<plane>() for the plane number; other numbers do nothing.
template <typename F>
void WithPlane(uint32_t plane, F&& f) {
  switch (plane) {
    case kCellPlaneColour:
      f.template operator()<kCellPlaneColour>();
      break;
    case kCellPlaneAmount:
      f.template operator()<kCellPlaneAmount>();
      break;
    case kCellPlaneWet:
      f.template operator()<kCellPlaneWet>();
      break;
    case kCellPlaneSurface:
      f.template operator()<kCellPlaneSurface>();
      break;
    case kCellPlaneMetallic:
      f.template operator()<kCellPlaneMetallic>();
      break;
    default:
      break;
  }
}

// Whether a value read needs a cell to hold it; empty values never make tiles.
constexpr bool MakesTile(uint32_t value, uint32_t plane) {
  return plane == kCellPlaneColour ? (value >> 24) != 0 : value != 0;
}

enum class RowEnd { kDone, kShort, kDamaged };

// One run-length row from `bytes`: kShort when the bytes end inside it, kDamaged for a packet
// that overruns it; without `values` the row is only checked.
template <uint32_t kPlane>
inline RowEnd DecodeRow(const uint8_t* bytes, uint64_t size, int32_t w, uint32_t* values,
                        uint64_t* used) {
  constexpr uint32_t e = CellPlaneValueBytes(kPlane);
  uint64_t at = 0;
  for (int32_t x = 0; x < w;) {
    if (size - at < 4) return RowEnd::kShort;
    const uint32_t header = GetLE(bytes + at, 4);
    const uint32_t n = header & ~kLiteral;
    // Counts are checked before any value of the packet is stored.
    if (n > static_cast<uint32_t>(w - x)) return RowEnd::kDamaged;
    if (header & kLiteral) {
      if (size - at - 4 < uint64_t{n} * e) return RowEnd::kShort;
      const uint8_t* from = bytes + at + 4;
      if (!values) {
      } else if constexpr (e == 4) {
        std::memcpy(values + x, from, size_t{n} * 4);
      } else {
        for (uint32_t i = 0; i < n; ++i) values[x + i] = GetLE(from + i * e, e);
      }
      at += 4 + uint64_t{n} * e;
    } else {
      if (size - at - 4 < e) return RowEnd::kShort;
      if (values) std::fill_n(values + x, n, GetLE(bytes + at + 4, e));
      at += 4 + e;
    }
    x += static_cast<int32_t>(n);
  }
  *used = at;
  return RowEnd::kDone;
}

struct PlaneHeader {
  uint32_t w = 0, h = 0, compressed = 0;
};

// The plane's header, checked as far as it can be without the map.
gCStatus ReadPlaneHeader(gCStream* stream, uint32_t plane, uint64_t recordSize, PlaneHeader* out);

// The chunk of a plane's reader: 8 rows of 6 bytes a cell, which also bounds a run-length row.
inline uint64_t PlaneChunkBytes(uint32_t w, uint32_t h) {
  return uint64_t{w} * 6 * static_cast<uint64_t>(std::min<uint32_t>(h, 8));
}

// Cells [0, n) whole from the five planes' values, as storing each plane in turn would leave
// them.
inline void PutCells(PaintCell* run, const uint32_t* const* v, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i low16 = _mm_set1_epi32(0xFFFF), wet = _mm_set1_epi32(1);
  const __m128i surface = _mm_set1_epi32(kPaintSurfaceMask), byte = _mm_set1_epi32(0xFF);
  for (; i + 4 <= n; i += 4) {
    auto load = [&](uint32_t plane) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(v[plane] + i));
    };
    const __m128i bits = _mm_or_si128(_mm_and_si128(load(kCellPlaneSurface), surface),
                                      _mm_and_si128(load(kCellPlaneWet), wet));
    const __m128i high = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(load(kCellPlaneAmount), low16), _mm_slli_epi32(bits, 16)),
        _mm_slli_epi32(_mm_and_si128(load(kCellPlaneMetallic), byte), 24));
    const __m128i colour = load(kCellPlaneColour);
    auto* out = reinterpret_cast<__m128i*>(run + i);
    _mm_storeu_si128(out, _mm_unpacklo_epi32(colour, high));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(colour, high));
  }
#endif
  for (; i < n; ++i)
    run[i] = PaintCell{v[kCellPlaneColour][i], static_cast<uint16_t>(v[kCellPlaneAmount][i]),
                       static_cast<uint8_t>((v[kCellPlaneSurface][i] & kPaintSurfaceMask) |
                                            (v[kCellPlaneWet][i] & 1u)),
                       static_cast<uint8_t>(v[kCellPlaneMetallic][i])};
}

}  // namespace cellplanes
