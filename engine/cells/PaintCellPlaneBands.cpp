// A layer's five planes read whole and decoded a band of tile rows at a time on the workers,
// straight into tile memory: each band makes only its own tiles, so the cells are the same on
// any number of workers, and the same as the one-plane reader leaves them.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "engine/cells/CellPlanes.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/detail/PlaneCoding.h"
#include "engine/cells/detail/TilePool.h"
#include "framework/core/WorkerJob.h"
#include "framework/core/gCStream.h"

using namespace cellplanes;

namespace {

// Layers whose planes take more than this are read a chunk at a time instead.
constexpr uint64_t kWholePlanesLimit = uint64_t{256} << 20;

// Lanes of work: lane k decodes bands k, k + kLanes, ...; each lane has its own rows.
constexpr uint32_t kLanes = WorkerJob::kMaxBands;

// Checks every row of a plane as the one-plane reader would take it, and notes where each band
// of 128 rows starts; false for a plane that reader would stop in (damage, an early end, a row
// longer than its chunk).
template <uint32_t kPlane>
bool IndexRows(const uint8_t* bytes, uint64_t size, uint32_t w, uint32_t h, uint32_t compressed,
               uint64_t* bandStarts) {
  constexpr uint32_t e = CellPlaneValueBytes(kPlane);
  const uint64_t room = PlaneChunkBytes(w, h);
  uint64_t at = 0;
  for (uint32_t y = 0; y < h; ++y) {
    if ((y & kPaintTileMask) == 0) bandStarts[y >> kPaintTileShift] = at;
    uint64_t used = uint64_t{w} * e;
    if (compressed) {
      if (DecodeRow<kPlane>(bytes + at, size - at, static_cast<int32_t>(w), nullptr, &used) !=
              RowEnd::kDone ||
          used > room)
        return false;
    } else if (size - at < used) {
      return false;
    }
    at += used;
  }
  bandStarts[(h + kPaintTileMask) >> kPaintTileShift] = at;
  return true;
}

// One row of a plane's values from `bytes`, which the index has checked.
template <uint32_t kPlane>
uint64_t TakeRow(const uint8_t* bytes, uint64_t size, uint32_t w, uint32_t compressed,
                 uint32_t* values) {
  constexpr uint32_t e = CellPlaneValueBytes(kPlane);
  if (compressed) {
    uint64_t used = 0;
    (void)DecodeRow<kPlane>(bytes, size, static_cast<int32_t>(w), values, &used);  // checked
    return used;
  }
  if constexpr (e == 4) {
    std::memcpy(values, bytes, size_t{w} * 4);
  } else {
    for (uint32_t x = 0; x < w; ++x) values[x] = GetLE(bytes + uint64_t{e} * x, e);
  }
  return uint64_t{w} * e;
}

// Whether any of n values of the plane asks for a tile.
bool AnyMakesTile(const uint32_t* values, int32_t n, uint32_t plane) {
  uint32_t any = 0;
  if (plane == kCellPlaneColour)
    for (int32_t k = 0; k < n; ++k) any |= values[k] >> 24;
  else
    for (int32_t k = 0; k < n; ++k) any |= values[k];
  return any != 0;
}

}  // namespace

struct CPaintCellMap::PlaneBands {
  CPaintCellMap* map;
  uint32_t width, height;
  const uint8_t* bytes[kCellPlaneCount];
  uint64_t size[kCellPlaneCount];
  uint32_t compressed[kCellPlaneCount];
  uint64_t* bandStarts[kCellPlaneCount];
  int32_t bands;
  uint32_t* rows[kLanes];  // kCellPlaneCount rows of width values a lane
  uint8_t* own[kLanes];    // tiles across a lane: the colour plane has put a colour there
  CPaintCellTile** made[kLanes];
};

uint32_t CPaintCellMap::RunPlaneBandLane(void* context, uint64_t lane) {
  auto* bands = static_cast<PlaneBands*>(context);
  for (auto band = static_cast<int32_t>(lane); band < bands->bands;
       band += static_cast<int32_t>(kLanes))
    bands->map->DecodePlaneBand(*bands, band, static_cast<uint32_t>(lane));
  return 0;
}

void CPaintCellMap::DecodePlaneBand(const PlaneBands& b, int32_t band, uint32_t lane) {
  const auto w = static_cast<int32_t>(b.width);
  const int32_t top = band << kPaintTileShift;
  const int32_t rows = std::min(kPaintTileSide, static_cast<int32_t>(b.height) - top);
  uint32_t* values[kCellPlaneCount];
  uint64_t at[kCellPlaneCount];
  for (uint32_t i = 0; i < kCellPlaneCount; ++i) {
    values[i] = b.rows[lane] + uint64_t{b.width} * i;
    at[i] = b.bandStarts[i][band];
  }
  uint8_t* own = b.own[lane];
  CPaintCellTile** made = b.made[lane];
  std::fill_n(own, tilesAcross_, uint8_t{0});
  std::fill_n(made, tilesAcross_, nullptr);
  const int32_t firstTile = tilesAcross_ * band;
  for (int32_t r = 0; r < rows; ++r) {
    for (uint32_t i = 0; i < kCellPlaneCount; ++i)
      WithPlane(i, [&]<uint32_t kPlane>() {
        at[i] += TakeRow<kPlane>(b.bytes[i] + at[i], b.size[i] - at[i], b.width, b.compressed[i],
                                 values[i]);
      });
    for (int32_t tx = 0, x = 0; x < w; ++tx, x += kPaintTileSide) {
      const int32_t n = std::min(kPaintTileSide, w - x);
      CPaintCellTile*& tile = made[tx];
      if (!tile) {
        bool needed = false;
        for (uint32_t i = 0; i < kCellPlaneCount && !needed; ++i)
          needed = AnyMakesTile(values[i] + x, n, i);
        if (!needed) continue;
        // Every row from here on is written whole; the rows above are empty, and already 0 in
        // a slot never used, whose first touch is then this worker's.
        bool zeroed = false;
        void* memory = tilepool::TakeOne(&zeroed);
        if (!memory) continue;
        tile = new (memory) CPaintCellTile;
        if (!zeroed)
          std::memset(tile->cells, 0, static_cast<size_t>(r) * kPaintTileSide * sizeof(PaintCell));
        tiles_[firstTile + tx].store(tile, std::memory_order_release);
      }
      // Alone, the colour plane keeps colours only in tiles it made itself, from the row part
      // that made one on.
      if (!own[tx]) {
        if (AnyMakesTile(values[kCellPlaneColour] + x, n, kCellPlaneColour))
          own[tx] = 1;
        else
          std::fill_n(values[kCellPlaneColour] + x, n, 0u);
      }
      PaintCell* row = tile->cells + (r << kPaintTileShift);
      const uint32_t* from[kCellPlaneCount];
      for (uint32_t i = 0; i < kCellPlaneCount; ++i) from[i] = values[i] + x;
      PutCells(row, from, n);
      if (n < kPaintTileSide)
        std::memset(row + n, 0, static_cast<size_t>(kPaintTileSide - n) * sizeof(PaintCell));
    }
  }
  if (rows < kPaintTileSide)
    for (int32_t tx = 0; tx < tilesAcross_; ++tx)
      if (made[tx])
        std::memset(
            made[tx]->cells + (rows << kPaintTileShift), 0,
            static_cast<size_t>(kPaintTileSide - rows) * kPaintTileSide * sizeof(PaintCell));
}

bool CPaintCellMap::ReadPlanesInBands(gCStream* stream, const PlaneRecord* records, uint32_t width,
                                      uint32_t height, const uint32_t* compressed,
                                      gCStatus* status) {
  uint64_t total = 0;
  for (uint32_t i = 0; i < kCellPlaneCount; ++i) total += records[i].size - kCellPlaneHeaderBytes;
  if (total > kWholePlanesLimit) return false;
  const auto bands = static_cast<int32_t>((height + kPaintTileMask) >> kPaintTileShift);
  Scratch bytes(total);
  Scratch starts(uint64_t{kCellPlaneCount} * static_cast<uint64_t>(bands + 1) * 8);
  if (!bytes.Get() || !starts.Get()) return false;
  PlaneBands b{};
  b.map = this;
  b.width = width;
  b.height = height;
  b.bands = bands;
  // One read a plane; a plane cut short is left to the reader that keeps what it had.
  uint64_t offset = 0;
  for (uint32_t i = 0; i < kCellPlaneCount; ++i) {
    const uint64_t want = records[i].size - kCellPlaneHeaderBytes;
    uint64_t got = 0;
    if (stream->Seek(records[i].start + kCellPlaneHeaderBytes) != kStatusOk ||
        stream->ReadCounted(bytes.Get() + offset, want, &got) != kStatusOk || got != want)
      return false;
    b.bytes[i] = bytes.Get() + offset;
    b.size[i] = want;
    b.compressed[i] = compressed[i];
    b.bandStarts[i] = reinterpret_cast<uint64_t*>(starts.Get()) + uint64_t(i) * (bands + 1);
    offset += want;
  }
  bool intact = true;
  for (uint32_t i = 0; i < kCellPlaneCount && intact; ++i)
    WithPlane(i, [&]<uint32_t kPlane>() {
      intact =
          IndexRows<kPlane>(b.bytes[i], b.size[i], width, height, b.compressed[i], b.bandStarts[i]);
    });
  if (!intact) return false;

  const gCStatus sized = Resize(static_cast<int32_t>(width), static_cast<int32_t>(height));
  if (sized != kStatusOk) {
    *status = sized;
    return true;
  }
  // Cells already there are filled plane by plane, as reading each plane alone would.
  if (pageFile_ || holders_ != 0) return false;
  for (int32_t t = 0; t < tileCount_; ++t)
    if (tiles_[t].load(std::memory_order_acquire)) return false;
  const uint64_t rowWords = uint64_t{width} * kCellPlaneCount;
  const auto across = static_cast<uint64_t>(tilesAcross_);
  Scratch lanes(kLanes * (rowWords * 4 + across + across * sizeof(CPaintCellTile*)));
  if (!lanes.Get()) return false;
  // Pointers first, then rows, then flags: each part keeps its alignment.
  uint8_t* at = lanes.Get();
  for (uint32_t k = 0; k < kLanes; ++k, at += across * sizeof(CPaintCellTile*))
    b.made[k] = reinterpret_cast<CPaintCellTile**>(at);
  for (uint32_t k = 0; k < kLanes; ++k, at += rowWords * 4)
    b.rows[k] = reinterpret_cast<uint32_t*>(at);
  for (uint32_t k = 0; k < kLanes; ++k, at += across) b.own[k] = at;
  WorkerJob jobs;
  jobs.Init();
  const auto used = static_cast<uint32_t>(std::min<int32_t>(bands, kLanes));
  for (uint32_t k = 0; k < used; ++k)
    if (jobs.Queue(&RunPlaneBandLane, &b, k) != kStatusOk) (void)RunPlaneBandLane(&b, k);
  jobs.Wait();
  jobs.Destroy();
  // Where the one-plane reader leaves the stream: after the last plane's rows.
  *status = stream->Seek(records[kCellPlaneCount - 1].start + kCellPlaneHeaderBytes +
                         b.bandStarts[kCellPlaneCount - 1][bands]);
  return true;
}
