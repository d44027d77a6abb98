// Pixel and mask tiles: staged during a stroke, copied into the journal at its end, and swapped
// with the canvas in place by undo and redo.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <thread>

#include "engine/backbone/undo/CDWXUndoManager.h"
#include "engine/cells/PaintCellArithmetic.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/CCanvas.h"
#include "engine/layers/hosts/CanvasCommandHosts.h"
#include "engine/layers/paint/CLayer.h"
#include "framework/image/CImage.h"
#include "framework/shell/gCProgress.h"
#include "framework/widgets/CWidget.h"

namespace {

constexpr int32_t kTileSide = 16;
constexpr uint32_t kCellBytes = 8;
constexpr uint32_t kPixelBytes = kUndoPixelElement - 8;
constexpr uint32_t kMaskBytes = kUndoMaskElement - 8;
constexpr uint64_t kUndoTileStagingCopyPiece = 16384;
// Mask pixels ahead of a tile that its copy asks the processor to fetch: eight tiles.
constexpr int32_t kPrefetchAhead = 8 * kTileSide;
// A tile's byte in the tile map: not saved (0), being staged, saved.
constexpr uint8_t kTileStaging = 2;
constexpr uint8_t kTileSaved = 1;
constexpr uint32_t kSwapBatch = 64;
constexpr uint32_t kProgressTiles = 5000;
constexpr uint32_t kMsgLayerPixelsChanged = 0xFF001082;

uint64_t UndoTileStagingAsParam(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

void PutI32(uint8_t* at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
  at[2] = static_cast<uint8_t>(v >> 16);
  at[3] = static_cast<uint8_t>(v >> 24);
}

int32_t GetI32(const uint8_t* at) {
  return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                              static_cast<uint32_t>(at[2]) << 16 |
                              static_cast<uint32_t>(at[3]) << 24);
}

// The part of tile (column, row) inside `bounds`; empty when none.
IRect ClippedTile(int32_t column, int32_t row, const IRect& bounds) {
  return {std::max(column * kTileSide, bounds.left), std::max(row * kTileSide, bounds.top),
          std::min(column * kTileSide + kTileSide, bounds.right),
          std::min(row * kTileSide + kTileSide, bounds.bottom)};
}

// Nudges (26) keep the selection's flag as whole-mask records (25) do.
bool IsMaskRecord(uint32_t type) {
  return type == kUndoSelectionMask || type == kUndoSelectionMaskAlt;
}

bool IsEmptyRect(const IRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// The rows and columns of `r` (clipped to the canvas) join the canvas's dirty state.
void WidenDirty(CCanvas* canvas, const IRect& tile) {
  CanvasDirtyRows& dirty = canvas->GetDirtyRows();
  const IRect r{std::max(tile.left, 0), std::max(tile.top, 0),
                std::min(tile.right, canvas->GetWidth()),
                std::min(tile.bottom, canvas->GetHeight())};
  const auto rows =
      static_cast<int32_t>(std::min(dirty.rowMinimum.GetSize(), dirty.rowMaximum.GetSize()));
  if (r.left >= r.right || r.top >= r.bottom || r.bottom > rows) return;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    dirty.rowMinimum.GetData()[y] = std::min(dirty.rowMinimum.GetData()[y], r.left);
    dirty.rowMaximum.GetData()[y] = std::max(dirty.rowMaximum.GetData()[y], r.right - 1);
  }
  dirty.firstRow = std::min(dirty.firstRow, r.top);
  dirty.lastRow = std::max(dirty.lastRow, r.bottom - 1);
  canvas->ExtendDirtyColumnRange(r.left, r.right - 1);
}

void Unite(IRect* into, const IRect& r) {
  if (IsEmptyRect(r)) return;
  if (IsEmptyRect(*into)) {
    *into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

// Upper bytes of one whole row of a tile. Through locals, which nothing else can reach, so that
// the copy is a few vector instructions rather than sixteen byte moves.
void CopyTileRow(const uint16_t* from, uint8_t* to) {
  uint16_t in[kTileSide];
  std::memcpy(in, from, sizeof in);
  uint8_t out[kTileSide];
  for (int32_t x = 0; x < kTileSide; ++x) out[x] = static_cast<uint8_t>(in[x] >> 8);
  std::memcpy(to, out, sizeof out);
}

// Upper bytes of the 16-bit mask over the tile. The save runs over whole rows with nothing but
// the shift in its loop, so that it vectorises: a whole-mask record saves every tile of the mask.
void CopyMaskBytes(const CImage16* mask, const IRect& r, uint8_t* bytes) {
  // Locals, so that the stores into `bytes` cannot be taken to change them.
  const int32_t left = r.left, top = r.top, bottom = r.bottom, width = r.right - r.left;
  const int64_t stride = mask->GetStride();
  const uint8_t* pixels = mask->GetPixels();
  // Tiles are saved along a row of tiles: each of the tile's rows is fetched eight tiles ahead,
  // which the processor's own prefetching does not do for sixteen rows side by side.
  const bool ahead = left + kPrefetchAhead < mask->GetWidth();
  if (width == kTileSide) {
    // A whole tile's row is one fixed-length run, copied without a loop's bookkeeping.
    for (int32_t y = top; y < bottom; ++y, bytes += kTileSide) {
      const auto* row = reinterpret_cast<const uint16_t*>(pixels + y * stride) + left;
      if (ahead) __builtin_prefetch(row + kPrefetchAhead);
      CopyTileRow(row, bytes);
    }
    return;
  }
  for (int32_t y = top; y < bottom; ++y, bytes += width) {
    const auto* row = reinterpret_cast<const uint16_t*>(pixels + y * stride) + left;
    if (ahead) __builtin_prefetch(row + kPrefetchAhead);
    for (int32_t x = 0; x < width; ++x) bytes[x] = static_cast<uint8_t>(row[x] >> 8);
  }
}

// Upper bytes of the mask over the tile swapped with `bytes`; the lower bytes stay.
void ExchangeMaskBytes(CImage16* mask, const IRect& r, uint8_t* bytes) {
  const int32_t left = r.left, top = r.top, bottom = r.bottom, width = r.right - r.left;
  const int64_t stride = mask->GetStride();
  uint8_t* pixels = mask->GetPixels();
  for (int32_t y = top; y < bottom; ++y, bytes += width) {
    auto* row = reinterpret_cast<uint16_t*>(pixels + y * stride) + left;
    for (int32_t x = 0; x < width; ++x) {
      const uint16_t value = row[x];
      row[x] = static_cast<uint16_t>((value & 0xFFu) | static_cast<uint32_t>(bytes[x]) << 8);
      bytes[x] = static_cast<uint8_t>(value >> 8);
    }
  }
}

}  // namespace

gCStatus CDWXUndoManager::BeginTileRecord(uint32_t type, int32_t layerIndex, int32_t p2) {
  if (!staging_.IsOpen()) return kStatusInvalidFile;
  // Elements a caller left unflushed become a record of their own.
  if (recordOpen_ && ring_.GetStaged() > 0 && UndoElementSize(header_.type) > 1)
    (void)FlushRecord();
  (void)WritePendingLayerState();  // a failed capture has set the floor itself
  uint32_t p1 = static_cast<uint32_t>(layerIndex);
  if (IsMaskRecord(type)) p1 = canvas_ ? canvas_->GetSelectionOn() : 0;
  header_ = {type, p1, static_cast<uint32_t>(p2), 0};
  lastType_ = static_cast<int32_t>(type);
  ClearStaging();
  stagingFailed_.store(false);
  recordOpen_ = 1;
  return kStatusOk;
}

gCStatus CDWXUndoManager::StageBytes(const void* bytes, uint32_t count) {
  CUndoStageRing::Caller stage(ring_);
  const gCStatus status = stage.Put(bytes, count);
  if (status != 0) stagingFailed_.store(true);
  return status;
}

uint32_t CDWXUndoManager::FillTileElement(int32_t column, int32_t row, const UndoTileSource& source,
                                          uint8_t* out) {
  PutI32(out, column);
  PutI32(out + 4, row);
  uint32_t used = 0;
  if (header_.type == kUndoTiles) {
    CPaintCellMap& map = source.layer->Cells();
    const IRect r = ClippedTile(column, row, map.GetBounds());
    CImage16* mask = source.second ? source.mask : nullptr;
    const bool mixes = mask && mask->GetPixels() && source.second->GetBounds() == map.GetBounds() &&
                       mask->GetWidth() >= map.GetBounds().right &&
                       mask->GetHeight() >= map.GetBounds().bottom;
    uint8_t* cells = out + 8;
    if (!IsEmptyRect(r) && !mixes) {
      // A 16 x 16 square lies inside one cell tile: its rows are copied whole. Cells are
      // little-endian by layout.
      const CPaintCellMap::CPaintCellTile* tile = map.GetTile(map.TileIndexOf(r.left, r.top), 1);
      const auto rowBytes = static_cast<size_t>(r.right - r.left) * kCellBytes;
      for (int32_t y = r.top; y < r.bottom; ++y, cells += rowBytes) {
        if (tile) {
          std::memcpy(
              cells,
              &tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (r.left & kPaintTileMask)],
              rowBytes);
        } else {
          std::memset(cells, 0, rowBytes);
        }
      }
    } else if (!IsEmptyRect(r)) {
      for (int32_t y = r.top; y < r.bottom; ++y) {
        for (int32_t x = r.left; x < r.right; ++x, cells += kCellBytes) {
          const PaintCell* stored = map.PeekCell(x, y);
          PaintCell cell = stored ? *stored : PaintCell{};
          uint16_t m;
          std::memcpy(&m, mask->GetPixels() + y * mask->GetStride() + x * 2, 2);
          if (m != 0) {
            const uint32_t w = 255 - (255 - (m >> 8u)) * (255 - (m & 255u)) / 255;
            const PaintCell* other = source.second->PeekCell(x, y);
            if (w != 0) MixPaintCellsByte(&cell, other ? *other : PaintCell{}, w);
          }
          std::memcpy(cells, &cell, kCellBytes);
        }
      }
    }
    if (!IsEmptyRect(r))
      used = static_cast<uint32_t>((r.right - r.left) * (r.bottom - r.top)) * kCellBytes;
    // A clipped edge tile's tail is zeroed, not left as the last tile's bytes.
    std::memset(out + 8 + used, 0, kPixelBytes - used);
    return kUndoPixelElement;
  }
  CImage16* mask = canvas_ ? canvas_->GetSelectionMask() : nullptr;
  if (mask && mask->GetPixels()) {
    const IRect r = ClippedTile(column, row, {0, 0, mask->GetWidth(), mask->GetHeight()});
    if (!IsEmptyRect(r)) {
      CopyMaskBytes(mask, r, out + 8);
      used = static_cast<uint32_t>((r.right - r.left) * (r.bottom - r.top));
    }
  }
  std::memset(out + 8 + used, 0, kMaskBytes - used);
  return kUndoMaskElement;
}

gCStatus CDWXUndoManager::SaveTilesInRect(CLayer* source, const IRect& rect) {
  UndoTileSource from;
  from.layer = source;
  return SaveTilesFrom(from, rect, 0);
}

gCStatus CDWXUndoManager::SaveTiles(CLayer* source, const IRect& rect) {
  UndoTileSource from;
  from.layer = source;
  return SaveTilesFrom(from, rect, 1);
}

gCStatus CDWXUndoManager::SaveTilesFrom(const UndoTileSource& source, const IRect& rect,
                                        uint32_t locked) {
  if (!staging_.IsOpen() || !tileMap_ || !recordOpen_) return kStatusOk;
  if (header_.type == kUndoTiles && !source.layer) return kStatusBadParameter;
  if (locked) return StageTiles(source, rect);
  // Keeps a paged map resident while its tiles are read; workers' strokes hold it already.
  CPaintCellNav hold(source.layer ? &source.layer->Cells() : nullptr, nullptr);
  CPaintCellNav holdSecond(source.second, nullptr);
  return StageTiles(source, rect);
}

// A tile is claimed by moving its byte from free to being staged, into room this caller holds
// in a chunk: no lock and no counter shared per tile, and one caller's elements lie in the
// order it staged them. The room is taken first, so that a caller waiting for a chunk buffer
// holds no tile another waits for. A worker finding a tile being staged waits for it, since its
// caller paints there once this returns; the byte is stored with release once the tile is
// copied.
gCStatus CDWXUndoManager::StageTiles(const UndoTileSource& source, const IRect& rect) {
  const int32_t c0 = std::max(0, rect.left >> 4);
  const int32_t c1 = std::min(mapColumns_, (rect.right + 15) >> 4);
  const int32_t r0 = std::max(0, rect.top >> 4);
  const int32_t r1 = std::min(mapRows_, (rect.bottom + 15) >> 4);
  const uint32_t size = UndoElementSize(header_.type);
  CUndoStageRing::Caller stage(ring_);
  for (int32_t row = r0; row < r1; ++row) {
    for (int32_t column = c0; column < c1; ++column) {
      std::atomic<uint8_t>& saved = TileByte(column, row);
      uint8_t state = saved.load(std::memory_order_acquire);
      while (state != kTileSaved) {
        if (state == kTileStaging) {
          std::this_thread::yield();
          state = saved.load(std::memory_order_acquire);
          continue;
        }
        uint8_t* room = stage.Room(size);
        if (!saved.compare_exchange_strong(state, kTileStaging, std::memory_order_acquire)) {
          if (room) stage.Unroom(size);
          continue;
        }
        if (room) {
          (void)FillTileElement(column, row, source, room);  // the size of the type
        } else {
          // Without the buffers: filled here, then written to its place.
          uint8_t element[kUndoPixelElement];
          (void)FillTileElement(column, row, source, element);  // the size of the type
          (void)stage.Put(element, size);  // a failure is the caller's status, below
        }
        saved.store(kTileSaved, std::memory_order_release);
        break;
      }
    }
  }
  const gCStatus status = stage.GetStatus();
  if (status != 0) stagingFailed_.store(true);
  return status;
}

gCStatus CDWXUndoManager::FlushRecord() {
  const bool wasOpen = recordOpen_ != 0;
  recordOpen_ = 0;
  if (!staging_.IsOpen() || !wasOpen) return kStatusOk;
  // Every staged element on the staging files; a failed write fails the record below.
  if (ring_.Flush() != 0) stagingFailed_.store(true);
  const uint64_t staged = ring_.GetStaged();
  const uint32_t elementSize = UndoElementSize(header_.type);
  if (stagingFailed_.load() || staged / elementSize > UINT32_MAX) {
    // Tiles are missing: the stroke cannot be undone, nor anything before it.
    ClearStaging();
    ClearTileMap();
    stagingFailed_.store(false);
    RecordFailed();
    return kStatusReadWrite;
  }
  header_.size = static_cast<uint32_t>(staged / elementSize);
  if (header_.type == kUndoTiles && header_.size == 0) {
    ClearStaging();
    ClearTileMap();
    return kStatusOk;
  }
  gCStatus status = PrepareJournal();
  if (status == 0) {
    if (IsMaskRecord(header_.type) && canvas_) header_.p2 = canvas_->GetSelectionOn();
    lastType_ = static_cast<int32_t>(header_.type);
    status = journal_.Seek(static_cast<uint64_t>(endOffset_));
    if (status == 0) status = WriteHeaderAt(&journal_, header_);
    // Chunks kept in memory go to the journal as they are; those on the staging files are
    // read back, through the small piece on the stack when no larger one can be had.
    uint8_t small[kUndoTileStagingCopyPiece];
    if (status == 0) status = ring_.WriteTo(&journal_, small, sizeof small);
    if (status == 0) status = WriteHeaderAt(&journal_, header_);
    if (status == 0) status = journal_.Flush();
  }
  ClearStaging();
  ClearTileMap();
  if (status != 0) {
    RecordFailed();
    return status;
  }
  endOffset_ += static_cast<int64_t>(staged + 2 * kUndoHeaderSize);
  segments_[segmentIndex_].end = endOffset_;
  NotifyUndoState();
  return kStatusOk;
}

gCStatus CDWXUndoManager::SwapPixelTiles(gCStream* stream, uint32_t undo) {
  (void)undo;  // the same exchange both ways
  CLayerManager* layers = Layers();
  const int32_t count = layers->GetLayerCount();
  const int32_t index = std::clamp(static_cast<int32_t>(header_.p1), 0, count - 1);
  auto* layer = dynamic_cast<CLayer*>(layers->GetLayer(index));
  if (!layer || layer->GetType() != kLayerPaint) return kStatusBadParameter;
  CPaintCellMap& map = layer->Cells();
  const IRect bounds = map.GetBounds();
  if (map.GetTileCount() <= 0 || bounds.right - bounds.left != canvas_->GetWidth() ||
      bounds.bottom - bounds.top != canvas_->GetHeight())
    return kStatusBadParameter;
  layer->SetFresh(0);
  CPaintCellNav hold(&map, nullptr);
  const auto tiles = static_cast<size_t>(map.GetTileCount());
  std::unique_ptr<uint8_t[]> touched(new (std::nothrow) uint8_t[tiles]());
  if (!touched) return kStatusNoMemory;
  std::unique_ptr<uint8_t[]> batch(new (std::nothrow) uint8_t[kSwapBatch * kUndoPixelElement]);
  if (!batch) return kStatusNoMemory;
  gCStatus status = kStatusOk;
  IRect changed;
  canvas_->ResetDirtyRows();
  // Only large records show progress, advanced every thousand tiles.
  std::optional<gCProgress> progress;
  if (header_.size > kProgressTiles) progress.emplace(header_.size / 500 + 1, gCString(), 0);
  // Elements are read, exchanged and written back a batch at a time.
  for (uint32_t first = 0; first < header_.size && status == 0;) {
    if (progress && first / 1000 != (first + kSwapBatch) / 1000) (void)progress->SetStep(2);
    const uint32_t n = std::min(kSwapBatch, header_.size - first);
    const int64_t at = stream->Tell();
    status = stream->ReadBytes(batch.get(), static_cast<uint64_t>(n) * kUndoPixelElement);
    if (status != 0) break;
    for (uint32_t e = 0; e < n; ++e) {
      uint8_t* element = batch.get() + static_cast<uint64_t>(e) * kUndoPixelElement;
      const int32_t column = GetI32(element);
      const int32_t row = GetI32(element + 4);
      // Damaged positions name no tile of this map: skipped.
      if (column < 0 || row < 0 || column >= mapColumns_ || row >= mapRows_) continue;
      const IRect r = ClippedTile(column, row, bounds);
      if (IsEmptyRect(r)) continue;
      const auto cells = static_cast<uint32_t>((r.right - r.left) * (r.bottom - r.top));
      bool anyPaint = false;
      for (uint32_t c = 0; c < cells && !anyPaint; ++c) {
        PaintCell cell;
        std::memcpy(&cell, element + 8 + c * kCellBytes, kCellBytes);
        anyPaint = !IsEmptyPaintCell(cell);
      }
      // A 16 x 16 square lies inside one cell tile; it is made only for paint to put there.
      const int32_t tileIndex = map.TileIndexOf(r.left, r.top);
      CPaintCellMap::CPaintCellTile* tile = map.GetTile(tileIndex, anyPaint ? 0 : 1);
      if (!tile) {
        if (anyPaint) {
          status = kStatusNoMemory;
          continue;
        }
        std::memset(element + 8, 0, cells * kCellBytes);  // the canvas held empty cells
      } else {
        uint8_t* stored = element + 8;
        for (int32_t y = r.top; y < r.bottom; ++y) {
          PaintCell* current =
              &tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (r.left & kPaintTileMask)];
          for (int32_t x = r.left; x < r.right; ++x, ++current, stored += kCellBytes) {
            PaintCell cell;
            std::memcpy(&cell, stored, kCellBytes);
            std::memcpy(stored, current, kCellBytes);
            *current = cell;
          }
        }
      }
      touched[static_cast<size_t>(tileIndex)] = 1;
      Unite(&changed, r);
      WidenDirty(canvas_, r);
    }
    gCStatus written = stream->Seek(static_cast<uint64_t>(at));
    if (written == 0)
      written = stream->WriteBytes(batch.get(), static_cast<uint64_t>(n) * kUndoPixelElement);
    if (status == 0) status = written;
    first += n;
  }
  ClearStaging();
  for (size_t t = 0; t < tiles; ++t) {
    if (touched[t]) (void)map.FreeTileIfEmpty(static_cast<int32_t>(t));
  }
  if (!IsEmptyRect(changed)) {
    IRect refresh{std::max(changed.left - 1, bounds.left), std::max(changed.top - 1, bounds.top),
                  std::min(changed.right + 1, bounds.right) - 1,
                  std::min(changed.bottom + 1, bounds.bottom) - 1};
    const int32_t saved = layers->GetCurrentIndex();
    layers->SetCurrentIndex(index);
    (void)canvas_->RefreshRect(&refresh, 1);  // the display follows on the next full render
    layers->SetCurrentIndex(saved);
    if (canvas_->GetCanvasKind() == 0)
      (void)ForwardToEngine(kMsgLayerPixelsChanged, UndoTileStagingAsParam(canvas_),
                            static_cast<uint64_t>(index));
  }
  return status;
}

gCStatus CDWXUndoManager::SwapMaskTiles(gCStream* stream, uint32_t undo) {
  CImage16* mask = canvas_->GetSelectionMask();
  if (!mask || !mask->GetPixels()) return kStatusNoMemory;
  const IRect bounds{0, 0, mask->GetWidth(), mask->GetHeight()};
  gCStatus status = kStatusOk;
  uint8_t element[kUndoMaskElement];
  for (uint32_t i = 0; i < header_.size && status == 0; ++i) {
    const int64_t at = stream->Tell();
    status = stream->ReadBytes(element, sizeof element);
    if (status != 0) break;
    const int32_t column = GetI32(element);
    const int32_t row = GetI32(element + 4);
    if (column < 0 || row < 0 || column >= mapColumns_ || row >= mapRows_) continue;
    const IRect r = ClippedTile(column, row, bounds);
    if (IsEmptyRect(r)) continue;
    ExchangeMaskBytes(mask, r, element + 8);
    status = stream->Seek(static_cast<uint64_t>(at + 8));
    if (status == 0) status = stream->WriteBytes(element + 8, kMaskBytes);
    if (status == 0) status = stream->Seek(static_cast<uint64_t>(at + kUndoMaskElement));
  }
  ClearStaging();
  const uint32_t flag = (undo ? header_.p1 : header_.p2) ? 1 : 0;
  const uint32_t was = canvas_->GetSelectionOn();
  canvas_->SetSelectionOn(flag);
  if (was != flag)
    (void)ForwardToEngine(kMsgSelectionChanged, UndoTileStagingAsParam(canvas_), flag);
  if (CWidget* view = canvas_->GetViewWidget()) view->InvalidateContent(0);
  GetCanvasSelectionHost()->DrawOutline(canvas_);
  return status;
}

gCStatus CDWXUndoManager::WriteMaskTiles(gCStream* stream) {
  CImage16* mask = canvas_ ? canvas_->GetSelectionMask() : nullptr;
  int32_t count = 0;
  if (canvas_ && canvas_->GetSelectionOn() && mask && mask->GetPixels())
    count = std::min((canvas_->GetWidth() + 15) >> 4, mapColumns_) *
            std::min((canvas_->GetHeight() + 15) >> 4, mapRows_);
  gCStatus status = stream->WriteInt32(count);
  if (count == 0) return status;
  const int32_t columns = std::min((canvas_->GetWidth() + 15) >> 4, mapColumns_);
  const IRect bounds{0, 0, mask->GetWidth(), mask->GetHeight()};
  uint8_t element[kUndoMaskElement];
  for (int32_t t = 0; t < count && status == 0; ++t) {
    const int32_t column = t % columns;
    const int32_t row = t / columns;
    std::memset(element, 0, sizeof element);
    PutI32(element, column);
    PutI32(element + 4, row);
    const IRect r = ClippedTile(column, row, bounds);
    if (!IsEmptyRect(r)) CopyMaskBytes(mask, r, element + 8);
    status = stream->WriteBytes(element, sizeof element);
  }
  return status;
}

gCStatus CDWXUndoManager::ReadMaskTilesInto(gCStream* stream, int32_t count) {
  CImage16* mask = canvas_->GetSelectionMask();
  if (count <= 0) return kStatusOk;
  if (!mask || !mask->GetPixels()) return kStatusNoMemory;
  const IRect bounds{0, 0, mask->GetWidth(), mask->GetHeight()};
  uint8_t element[kUndoMaskElement];
  int32_t read = 0;
  for (; read < count; ++read) {
    if (stream->ReadBytes(element, sizeof element) != 0) break;
    const int32_t column = GetI32(element);
    const int32_t row = GetI32(element + 4);
    const IRect r = ClippedTile(column, row, bounds);
    if (column < 0 || row < 0 || IsEmptyRect(r)) continue;
    // Written over, not exchanged: the snapshot keeps what it holds.
    uint8_t bytes[kMaskBytes];
    std::memcpy(bytes, element + 8, sizeof bytes);
    ExchangeMaskBytes(mask, r, bytes);
  }
  if (read > 0) {
    const uint32_t was = canvas_->GetSelectionOn();
    canvas_->SetSelectionOn(1);
    if (was != 1) (void)ForwardToEngine(kMsgSelectionChanged, UndoTileStagingAsParam(canvas_), 1);
    if (CWidget* view = canvas_->GetViewWidget()) view->InvalidateContent(0);
  }
  return read == count ? kStatusOk : kStatusReadWrite;
}
