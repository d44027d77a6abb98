/*
 * Stores a paint surface as a grid of square tiles, each either absent or holding a block of
 * cells, with the tiles living in memory or in one page file. The non-null page file pointer
 * selects the mode: slots hold tile pointers in memory mode, and file offsets say where a tile
 * lies in paged mode. Whole-map questions, copying and bounds go through one visitor that hides
 * the difference. A map must be sized before it has slots, and sizing to new dimensions discards
 * the old content. Slots are atomic so that lookups can skip the lock, which is taken for creating
 * a tile.
 */
#include "engine/cells/PaintCellMap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/cells/PaintBlendModes.h"
#include "engine/cells/detail/PageFileIO.h"
#include "engine/cells/detail/TilePool.h"
#include "framework/core/AllocHooks.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/widgets/CRegion.h"

namespace {

// The block comes raw from gCAlloc, so each slot is constructed in place as null before use. The
// count is widened to 64 bits before multiplying, so the byte size cannot wrap in 32 bits.
template <typename Slot>
Slot* NewSlots(int32_t count) {
  void* block = gCAlloc(static_cast<uint64_t>(count) * sizeof(Slot));
  if (!block) return nullptr;
  auto* slots = static_cast<Slot*>(block);
  for (int32_t i = 0; i < count; ++i) new (slots + i) Slot(nullptr);
  return slots;
}

// Destroys the slots but not what they point to, so the tiles must be released first or their
// pointers are lost. The count must be the one the array was made with.
template <typename Slot>
void FreeSlots(Slot* slots, int32_t count) {
  if (!slots) return;
  for (int32_t i = 0; i < count; ++i) slots[i].~Slot();
  gCFree(slots);
}

// A block of one tile's cells for reading paged tiles; null when memory runs out.
class ScratchTile {
 public:
  ScratchTile() : cells_(static_cast<PaintCell*>(gCAlloc(kPaintTileBytes))) {}
  ~ScratchTile() { gCFree(cells_); }
  // A copy would hold the same pointer and free the block twice.
  ScratchTile(const ScratchTile&) = delete;
  ScratchTile& operator=(const ScratchTile&) = delete;
  PaintCell* Cells() const { return cells_; }

 private:
  PaintCell* cells_;
};

// ORs the cells together and tests once: a content bit set in one cell survives to the end, so a
// zero result under the mask means that no cell has content.
bool TileAllEmpty(const PaintCell* cells) {
  uint64_t any = 0;
  for (int32_t i = 0; i < kPaintTileCells; ++i) any |= PaintCellBits(cells[i]);
  return (any & kPaintCellContentMask) == 0;
}

// The same OR over the tile, but only the upper 32 bits of PaintCellBits count, so a tile with
// colour in the lower half alone can still be flat.
bool TileAllFlat(const PaintCell* cells) {
  uint64_t any = 0;
  for (int32_t i = 0; i < kPaintTileCells; ++i) any |= PaintCellBits(cells[i]);
  return (any >> 32) == 0;
}

}  // namespace

CPaintCellMap::CPaintCellTile* CPaintCellMap::NewEmptyTile() {
  bool zeroed = false;
  void* memory = tilepool::TakeOne(&zeroed);
  if (!memory) return nullptr;
  // A pool block may carry old data. It is cleared only when the pool has not reported it as
  // zeroed, so a new tile starts with zero cells either way.
  if (!zeroed) std::memset(memory, 0, kPaintTileBytes);
  return new (memory) CPaintCellTile;
}

// The pool is offered the block first; one it does not take goes back to the allocator.
void CPaintCellMap::CPaintCellTile::operator delete(void* p) noexcept {
  if (!tilepool::Give(p)) gCFree(p);
}

CPaintCellMap::CPaintCellMap() {
  stroke_.strokeBlend = BlendNormal;
  stroke_.bumpCombine = BumpMax;
}

CPaintCellMap::CPaintCellMap(int32_t width, int32_t height) : CPaintCellMap() {
  // Failure leaves the map unsized, which IsSized reports.
  (void)Resize(width, height);
}

CPaintCellMap::~CPaintCellMap() {
  DropPreparedPlane();
  FreeTransitTiles();
  // Tiles or page file go before the slot arrays, because both release paths walk those arrays by
  // tileCount_.
  if (pageFile_)
    DeletePageFile();
  else
    DeleteTiles();
  FreeSlots(tiles_, tileCount_);
  FreeSlots(transitTiles_, tileCount_);
  gCFree(pageOffsets_);
}

IRect CPaintCellMap::TileRect(int32_t index) const {
  // An unsized map may have no columns, and the floor of 1 keeps the division defined. With 3
  // columns and 128-cell tiles, index 4 is column 1, row 1, so its left and top are both 128.
  const int32_t across = std::max(tilesAcross_, 1);
  const int32_t left = (index % across) << kPaintTileShift;
  const int32_t top = (index / across) << kPaintTileShift;
  return {left, top, left + kPaintTileSide, top + kPaintTileSide};
}

// Changes the dimensions and drops all tiles, paged or not, along with the transit tiles. Asking
// for the current size returns early and keeps the content.
gCStatus CPaintCellMap::Resize(int32_t width, int32_t height) {
  if (width < 0 || height < 0 || width > kMaxPaintMapSide || height > kMaxPaintMapSide)
    return kStatusBadParameter;
  if (sizeValid_ && width == bounds_.right && height == bounds_.bottom) return kStatusOk;
  // One column more than the whole tiles that fit: width 300 gives 2 + 1 = 3 columns. An exact
  // width of 256 also gives 3, the last lying wholly outside the bounds, so code that walks cells
  // must clip. A 0 by 0 map still has one tile.
  const int32_t across = (width >> kPaintTileShift) + 1;
  const int32_t down = (height >> kPaintTileShift) + 1;
  const int32_t count = across * down;
  // Everything new is had before anything old is dropped, so a failure changes nothing.
  TileSlot* tiles = NewSlots<TileSlot>(count);
  TransitSlot* transit = NewSlots<TransitSlot>(count);
  auto* offsets = static_cast<uint64_t*>(gCAlloc(static_cast<uint64_t>(count) * 8));
  if (!tiles || !transit || !offsets) {
    FreeSlots(tiles, count);
    FreeSlots(transit, count);
    gCFree(offsets);
    return kStatusNoMemory;
  }
  std::memset(offsets, 0, static_cast<size_t>(count) * 8);
  // The old content is released while tileCount_ and the old arrays still match; swapping in the
  // new arrays first would leak the old tiles.
  sizeValid_ = 0;
  if (pageFile_)
    DeletePageFile();
  else
    DeleteTiles();
  FreeTransitTiles();
  FreeSlots(tiles_, tileCount_);
  FreeSlots(transitTiles_, tileCount_);
  gCFree(pageOffsets_);
  tiles_ = tiles;
  transitTiles_ = transit;
  pageOffsets_ = offsets;
  tilesAcross_ = across;
  tilesDown_ = down;
  tileCount_ = count;
  bounds_ = {0, 0, width, height};
  sizeValid_ = 1;
  return kStatusOk;
}

// Looks the tile up without the lock and locks only to create. The release store pairs with the
// acquire load, so a thread that sees the pointer also sees the cleared cells. Null means a bad
// index, an absent tile with noCreate set, a paged map or no memory.
CPaintCellMap::CPaintCellTile* CPaintCellMap::GetTile(int32_t index, uint32_t noCreate) {
  if (index < 0 || index >= tileCount_) return nullptr;
  CPaintCellTile* tile = tiles_[index].load(std::memory_order_acquire);
  if (tile || noCreate) return tile;
  std::lock_guard<std::mutex> hold(lock_);
  if (pageFile_) return nullptr;
  // Another thread may have filled the slot while this one waited for the lock; without this
  // second look its tile would be overwritten and lost.
  tile = tiles_[index].load(std::memory_order_acquire);
  if (!tile) {
    tile = NewEmptyTile();
    if (tile) tiles_[index].store(tile, std::memory_order_release);
  }
  return tile;
}

// GetTile without the lock, so the caller must keep other creators out: two threads finding the
// same empty slot would each store a tile, and one would leak.
CPaintCellMap::CPaintCellTile* CPaintCellMap::GetTileUnlocked(int32_t index, uint32_t noCreate) {
  if (index < 0 || index >= tileCount_) return nullptr;
  CPaintCellTile* tile = tiles_[index].load(std::memory_order_acquire);
  if (tile || noCreate || pageFile_) return tile;
  tile = NewEmptyTile();
  if (tile) tiles_[index].store(tile, std::memory_order_release);
  return tile;
}

// Follows the locking pattern of GetTile, but does not consult the page file: transit tiles stay
// in memory in both modes.
CTransitTile* CPaintCellMap::GetTransitTile(int32_t index, uint32_t noCreate) {
  if (index < 0 || index >= tileCount_) return nullptr;
  CTransitTile* tile = transitTiles_[index].load(std::memory_order_acquire);
  if (tile || noCreate) return tile;
  std::lock_guard<std::mutex> hold(lock_);
  tile = transitTiles_[index].load(std::memory_order_acquire);
  if (!tile) {
    tile = new CTransitTile();
    if (!tile) return nullptr;
    transitTiles_[index].store(tile, std::memory_order_release);
  }
  transitValid_.store(1, std::memory_order_release);
  return tile;
}

// Offset 0 can stand for "no tile" because the file opens with a 4-byte count, so CopyFrom places
// no tile before offset 4. The index is not checked here.
bool CPaintCellMap::SlotInUse(int32_t index) const {
  return pageFile_ ? pageOffsets_[index] != 0
                   : tiles_[index].load(std::memory_order_acquire) != nullptr;
}

bool CPaintCellMap::HasTile(int32_t index) const {
  return index >= 0 && index < tileCount_ && SlotInUse(index);
}

uint64_t CPaintCellMap::GetPageOffset(int32_t index) const {
  if (index < 0 || index >= tileCount_ || !pageFile_) return 0;
  return pageOffsets_[index];
}

void CPaintCellMap::DeleteTiles() {
  tilepool::ReleaseBatch batch;
  for (int32_t i = 0; i < tileCount_; ++i) {
    // The exchange empties the slot as it takes the pointer, so no two callers can delete the same
    // tile.
    delete tiles_[i].exchange(nullptr, std::memory_order_acq_rel);
  }
}

void CPaintCellMap::DeletePageFile() {
  if (!pageFile_) return;
  pagefile::Delete(*pageFile_);
  delete pageFile_;
  pageFile_ = nullptr;
  // Offsets mean nothing without their file, and stale ones would mark slots as used once another
  // file is attached.
  for (int32_t i = 0; i < tileCount_; ++i) pageOffsets_[i] = 0;
}

void CPaintCellMap::FreeTiles() {
  if (pageFile_)
    DeletePageFile();
  else
    DeleteTiles();
}

void CPaintCellMap::FreeTransitTiles() {
  for (int32_t i = 0; i < tileCount_; ++i)
    delete transitTiles_[i].exchange(nullptr, std::memory_order_acq_rel);
  transitValid_.store(0, std::memory_order_release);
}

gCStatus CPaintCellMap::ReadPagedTile(int fd, int32_t index, PaintCell* cells) const {
  return pagefile::Read(fd, pageOffsets_[index], cells, kPaintTileBytes);
}

// Calls visit(index, cells) for each present tile until it returns false. Paged cells sit in one
// scratch block that the next read overwrites, so a visitor must copy what it wants to keep, and
// changes to them do not reach the file. A visitor may empty the slot it was called for, since the
// loop does not return to it. No lock is taken.
template <typename Visit>
gCStatus CPaintCellMap::VisitTiles(Visit&& visit) {
  if (!pageFile_) {
    for (int32_t i = 0; i < tileCount_; ++i) {
      CPaintCellTile* tile = tiles_[i].load(std::memory_order_acquire);
      if (tile && !visit(i, tile->cells)) break;
    }
    return kStatusOk;
  }
  ScratchTile scratch;
  if (!scratch.Cells()) return kStatusNoMemory;
  int fd = -1;
  const gCStatus opened = pagefile::Open(*pageFile_, false, &fd);
  if (opened != kStatusOk) return opened;
  gCStatus status = kStatusOk;
  for (int32_t i = 0; i < tileCount_; ++i) {
    if (pageOffsets_[i] == 0) continue;
    const gCStatus read = ReadPagedTile(fd, i, scratch.Cells());
    if (read != kStatusOk) {
      // The first read error is kept and the walk goes on, so the caller still gets the readable
      // tiles along with a failing status.
      if (status == kStatusOk) status = read;
      continue;
    }
    if (!visit(i, scratch.Cells())) break;
  }
  // Read only: a failed close loses nothing.
  (void)pagefile::Close(fd);
  return status;
}

// Stops at the first tile with content. A tile that cannot be read makes the answer false, since
// it might hold paint; a map without tiles is empty.
bool CPaintCellMap::IsEmpty() {
  bool empty = true;
  const gCStatus read = VisitTiles([&](int32_t, const PaintCell* cells) {
    empty = TileAllEmpty(cells);
    return empty;
  });
  return empty && read == kStatusOk;
}

bool CPaintCellMap::IsFlat() {
  bool flat = true;
  const gCStatus read = VisitTiles([&](int32_t, const PaintCell* cells) {
    flat = TileAllFlat(cells);
    return flat;
  });
  return flat && read == kStatusOk;
}

// Returns true only if no paint is left and every tile could be read. In paged mode just the
// offset is cleared; the file does not shrink.
bool CPaintCellMap::FreeEmptyTiles() {
  bool paintLeft = false;
  const gCStatus read = VisitTiles([&](int32_t i, const PaintCell* cells) {
    if (!TileAllEmpty(cells)) {
      paintLeft = true;
    } else if (pageFile_) {
      pageOffsets_[i] = 0;
    } else {
      delete tiles_[i].exchange(nullptr, std::memory_order_acq_rel);
    }
    return true;
  });
  return read == kStatusOk && !paintLeft;
}

// True means that the slot holds no tile afterwards, which includes a bad index or an absent tile.
// A failed read returns false and leaves the tile in place.
bool CPaintCellMap::FreeTileIfEmpty(int32_t index) {
  if (index < 0 || index >= tileCount_ || !SlotInUse(index)) return true;
  if (!pageFile_) {
    CPaintCellTile* tile = tiles_[index].load(std::memory_order_acquire);
    if (!TileAllEmpty(tile->cells)) return false;
    delete tiles_[index].exchange(nullptr, std::memory_order_acq_rel);
    return true;
  }
  ScratchTile scratch;
  int fd = -1;
  if (!scratch.Cells() || pagefile::Open(*pageFile_, false, &fd) != kStatusOk) return false;
  const gCStatus read = ReadPagedTile(fd, index, scratch.Cells());
  (void)pagefile::Close(fd);  // read only
  if (read != kStatusOk || !TileAllEmpty(scratch.Cells())) return false;
  pageOffsets_[index] = 0;
  return true;
}

// Hands over pointers, offsets and page file without copying cells. The target must already be
// sized; its own tiles are dropped, and it is resized if the dimensions differ. This map keeps its
// size with empty slots, and its transit tiles stay behind.
gCStatus CPaintCellMap::MoveTilesTo(CPaintCellMap* target) {
  if (!target || !target->sizeValid_) return kStatusBadParameter;
  if (target == this) return kStatusOk;
  if (target->bounds_.right != bounds_.right || target->bounds_.bottom != bounds_.bottom) {
    const gCStatus sized = target->Resize(bounds_.right, bounds_.bottom);
    if (sized != kStatusOk) return sized;
  } else {
    target->FreeTiles();
  }
  for (int32_t i = 0; i < tileCount_; ++i) {
    target->tiles_[i].store(tiles_[i].exchange(nullptr, std::memory_order_acq_rel),
                            std::memory_order_release);
    target->pageOffsets_[i] = pageOffsets_[i];
    pageOffsets_[i] = 0;
  }
  target->pageFile_ = pageFile_;
  pageFile_ = nullptr;
  return kStatusOk;
}

// Copies the non-empty tiles of the source. Whether the result is paged follows this map's mode
// before the call, not the source's.
gCStatus CPaintCellMap::CopyFrom(CPaintCellMap* source) {
  if (!source || source == this) return kStatusBadParameter;
  // Read first, because both Resize and FreeTiles can clear pageFile_.
  const bool wasPaged = pageFile_ != nullptr;
  if (!sizeValid_ || source->bounds_.right != bounds_.right ||
      source->bounds_.bottom != bounds_.bottom) {
    const gCStatus sized = Resize(source->bounds_.right, source->bounds_.bottom);
    if (sized != kStatusOk) return sized;
  } else {
    FreeTiles();
  }
  gCFRef* newFile = nullptr;
  int outFd = -1;
  uint64_t nextOffset = 4;
  if (wasPaged) {
    newFile = new gCFRef();
    if (!newFile) return kStatusCreateFailed;
    gCStatus status = pagefile::Create(newFile, &outFd);
    if (status == kStatusOk) {
      // The tile count is written low byte first whatever the machine's order: 300 becomes 44, 1,
      // 0, 0. These four bytes are why nextOffset starts at 4.
      const uint8_t count[4] = {
          static_cast<uint8_t>(tileCount_), static_cast<uint8_t>(tileCount_ >> 8),
          static_cast<uint8_t>(tileCount_ >> 16), static_cast<uint8_t>(tileCount_ >> 24)};
      status = pagefile::Write(outFd, 0, count, 4);
      if (status != kStatusOk) {
        (void)pagefile::Close(outFd);  // the write already failed
        pagefile::Delete(*newFile);
      }
    }
    if (status != kStatusOk) {
      delete newFile;
      return status;
    }
  }
  gCStatus status = kStatusOk;
  auto copyTile = [&](int32_t i, const PaintCell* cells) {
    if (TileAllEmpty(cells)) return true;
    if (wasPaged) {
      status = pagefile::Write(outFd, nextOffset, cells, kPaintTileBytes);
      if (status != kStatusOk) return false;
      // Recorded only after the write succeeded. pageFile_ is still null here, so SlotInUse does
      // not consult these offsets until the finished file is attached.
      pageOffsets_[i] = nextOffset;
      nextOffset += kPaintTileBytes;
      return true;
    }
    CPaintCellTile* tile = new CPaintCellTile;
    if (!tile) {
      status = kStatusNoMemory;
      return false;
    }
    std::memcpy(tile->cells, cells, kPaintTileBytes);
    tiles_[i].store(tile, std::memory_order_release);
    return true;
  };
  const gCStatus read = source->VisitTiles(copyTile);
  // A write or allocation failure stops the visit without VisitTiles reporting it, so that status
  // wins over the read status.
  if (status == kStatusOk) status = read;
  if (wasPaged) {
    // Here a failed close counts, as the file was written. On failure the file and the offsets are
    // discarded and the map is left empty in memory mode; an unpaged copy instead keeps the tiles
    // it got.
    const gCStatus closed = pagefile::Close(outFd);
    if (status == kStatusOk) status = closed;
    if (status != kStatusOk) {
      pagefile::Delete(*newFile);
      delete newFile;
      for (int32_t i = 0; i < tileCount_; ++i) pageOffsets_[i] = 0;
      return status;
    }
    pageFile_ = newFile;
  }
  return status;
}

// Adds to whatever the region already holds. The rectangles are whole tiles, not clipped to the
// map, so border tiles can reach past its edge.
gCStatus CPaintCellMap::GetTileBounds(CRegion* region, bool merge) const {
  if (!region) return kStatusBadParameter;
  for (int32_t i = 0; i < tileCount_; ++i) {
    if (!SlotInUse(i)) continue;
    const gCStatus added = merge ? region->AddRect(TileRect(i)) : region->AppendRect(TileRect(i));
    if (added != kStatusOk) return added;
  }
  return kStatusOk;
}

void CPaintCellMap::GetTileExtent(IRect* rect) const {
  IRect extent{0, 0, 0, 0};
  bool any = false;
  for (int32_t i = 0; i < tileCount_; ++i) {
    if (!SlotInUse(i)) continue;
    const IRect r = TileRect(i);
    if (!any) {
      extent = r;
      any = true;
    } else {
      extent.left = std::min(extent.left, r.left);
      extent.top = std::min(extent.top, r.top);
      extent.right = std::max(extent.right, r.right);
      extent.bottom = std::max(extent.bottom, r.bottom);
    }
  }
  // Border tiles reach past the map: at width 300 the third column spans 256 to 384 and is cut to
  // 300. Without tiles the result stays all zero.
  if (any) {
    extent.left = std::max(extent.left, bounds_.left);
    extent.top = std::max(extent.top, bounds_.top);
    extent.right = std::min(extent.right, bounds_.right);
    extent.bottom = std::min(extent.bottom, bounds_.bottom);
  }
  *rect = extent;
}

// Finds the tight rectangle around the cells with content, leaving out those whose mask value has
// a high byte of 0xFF. A mask of another size than the map is ignored. The running bounds are
// inclusive and start inverted, so the first visible cell sets all four.
IRect CPaintCellMap::GetPaintBounds(CImage16* mask) {
  constexpr int32_t kFar = 4194303;
  int32_t left = kFar, top = kFar, right = -kFar, bottom = -kFar;
  CImNav16 maskNav(mask && mask->GetWidth() == bounds_.right && mask->GetHeight() == bounds_.bottom
                       ? mask
                       : nullptr);
  const bool masked = maskNav.IsLocked();
  auto visible = [&](const PaintCell* row, int32_t x, int32_t y, int32_t tileLeft) {
    if (IsEmptyPaintCell(row[x - tileLeft])) return false;
    return !masked || (maskNav.Row(y)[x] >> 8) != 0xFF;
  };
  // A tile that cannot be read is no paint here: the bounds only say where to look.
  (void)VisitTiles([&](int32_t i, const PaintCell* cells) {
    const IRect t = TileRect(i);
    const int32_t x0 = t.left, x1 = std::min(t.right, bounds_.right);
    const int32_t y0 = t.top, y1 = std::min(t.bottom, bounds_.bottom);
    if (x0 >= x1 || y0 >= y1) return true;
    // A tile wholly inside the bounds found so far cannot widen them, so its cells are not looked
    // at.
    if (x0 >= left && x1 - 1 <= right && y0 >= top && y1 - 1 <= bottom) return true;
    for (int32_t y = y0; y < y1; ++y) {
      const PaintCell* row = cells + (y - y0) * kPaintTileSide;
      // A row outside the known vertical range needs a full search, because one visible cell in it
      // moves top or bottom. The backward search needs no limit, as it stops at `first` at the
      // latest.
      if (y < top || y > bottom) {
        int32_t first = x0;
        while (first < x1 && !visible(row, first, y, x0)) ++first;
        if (first == x1) continue;
        int32_t last = x1 - 1;
        while (!visible(row, last, y, x0)) --last;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, first);
        right = std::max(right, last);
        continue;
      }
      // In a row already within the range only cells beyond the left and right bounds matter. With
      // left 150 and right 200, a tile from 128 to 255 has just 128 to 149 and 255 down to 201
      // tested.
      for (int32_t x = x0; x < std::min(left, x1); ++x) {
        if (visible(row, x, y, x0)) {
          left = x;
          break;
        }
      }
      for (int32_t x = x1 - 1; x > std::max(right, x0 - 1); --x) {
        if (visible(row, x, y, x0)) {
          right = x;
          break;
        }
      }
    }
    return true;
  });
  // Still inverted means that nothing visible was found, reported as all -1; otherwise the
  // inclusive right and bottom become exclusive.
  if (left > right) return {-1, -1, -1, -1};
  return {left, top, right + 1, bottom + 1};
}
