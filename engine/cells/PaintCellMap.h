#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "engine/cells/PaintBlendFunction.h"
#include "engine/cells/PaintCell.h"
#include "engine/cells/TransitTile.h"
#include "framework/core/PointRect.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

class CCloneSource;
class CImage16;
class CImNav16;
class CPaintCellNav;
class CRegion;
class gCFRef;
class gCStream;
struct ChannelRequest;
struct CellTransform;

// A change of a layer's size: keep the cells at an offset (mode 0) or scale them.
struct CellResizeRequest {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t mode = 0;  // 0: keep the cells, the old top-left cell landing at `offset`; else scale
  IPoint offset;
  uint32_t linear = 0;  // 1: linear weights when scaling, else smooth ones
};

// Largest side a map takes: cell positions are stepped in 16.16 fixed point, which overflows
// past 32767.
inline constexpr int32_t kMaxPaintMapSide = 32000;

// The cells of one paint layer, in 128 x 128 tiles made only where paint is put, with one
// optional stroke-coverage tile per tile, the settings of the stroke being painted, and an
// optional page file that holds every tile while the map is paged out.
//
// Threads: dab kernels on worker threads write cells of existing tiles without a lock and may
// ask for missing tiles at the same time; creation and paging run under the map's lock, and
// slots are published with release and read with acquire, so a tile is never seen half made.
// Everything else runs on one thread while no worker touches the map.
class CPaintCellMap : public gCBaseObject {
 public:
  // A plain block of cells, row-major: cell (x, y) at index y * 128 + x.
  class CPaintCellTile : public gCBaseObject {
   public:
    // Tiles come from the allocation hooks or, paged in, from the tile pool; both go back here.
    static void operator delete(void* p) noexcept;
    static void operator delete(void*, void*) noexcept {}
    PaintCell cells[kPaintTileCells];
  };

  // One tile's cells for reading and writing.
  class CPaintCellTileNav {
   public:
    explicit CPaintCellTileNav(CPaintCellTile* tile) : cells_(tile ? tile->cells : nullptr) {}
    explicit CPaintCellTileNav(PaintCell* cells) : cells_(cells) {}
    bool IsLocked() const { return cells_ != nullptr; }
    PaintCell* GetFirst() const { return cells_; }
    int32_t GetWidth() const { return kPaintTileSide; }
    int32_t GetHeight() const { return kPaintTileSide; }
    int32_t GetCellsPerRow() const { return kPaintTileSide; }
    int32_t GetStride() const { return kPaintTileSide * 8; }
    PaintCell* Row(int32_t y) const { return cells_ + y * kPaintTileSide; }

   private:
    PaintCell* cells_;
  };

  // What a tool sets at pen down for the stroke it paints.
  struct StrokeSettings {
    PaintBlendFunction strokeBlend;  // lays a finished stroke into the cells
    PaintBumpFunction bumpCombine;   // combines paint amounts
    float strokeOpacity = 1.0f;
    uint32_t curveOn = 0;  // coverage goes through the curve below
    float curveStart = 0.0f;
    float curveRise = 0.0f;
    float curveHold = 0.0f;
    float curveFall = 0.0f;
    float curveFloor = 0.0f;
  };

  CPaintCellMap();
  // Sized at once; IsSized tells whether that worked.
  CPaintCellMap(int32_t width, int32_t height);
  virtual ~CPaintCellMap();
  CPaintCellMap(const CPaintCellMap&) = delete;
  CPaintCellMap& operator=(const CPaintCellMap&) = delete;

  // Sides above kMaxPaintMapSide or below 0 give kStatusBadParameter. The same size again changes
  // nothing; any other drops every cell, stroke coverage and the page file. kStatusNoMemory when
  // the slots cannot be had, with the map as it was.
  gCStatus Resize(int32_t width, int32_t height);
  bool IsSized() const { return sizeValid_ != 0; }
  IRect GetBounds() const { return bounds_; }
  int32_t GetTilesAcross() const { return tilesAcross_; }
  int32_t GetTilesDown() const { return tilesDown_; }
  int32_t GetTileCount() const { return tileCount_; }
  // Tile index of a cell of the map; the cell must lie inside the tile grid.
  int32_t TileIndexOf(int32_t x, int32_t y) const {
    return tilesAcross_ * (y >> kPaintTileShift) + (x >> kPaintTileShift);
  }
  IRect TileRect(int32_t index) const;

  // The slot's tile; when there is none and `noCreate` is 0 a cleared tile is made under the
  // lock (null when memory runs out). Writers of empty values pass a non-zero `noCreate`, so
  // empty writes never make tiles. A paged map has no tiles and never makes one.
  CPaintCellTile* GetTile(int32_t index, uint32_t noCreate);
  // The same without the lock, for callers that hold their own around check and copy.
  CPaintCellTile* GetTileUnlocked(int32_t index, uint32_t noCreate);
  CTransitTile* GetTransitTile(int32_t index, uint32_t noCreate);
  bool HasTransitTiles() const { return transitValid_.load(std::memory_order_acquire) != 0; }

  // True when a present tile (or, paged, a tile in the page file) fills the slot.
  bool HasTile(int32_t index) const;

  // Scans; a paged map's tiles are read from the page file. A tile that cannot be read counts
  // as paint for IsEmpty, IsFlat and the freeing scans (so nothing is dropped that might hold
  // paint), and as no paint for GetPaintBounds.
  bool IsEmpty();
  bool IsFlat();
  // Drops every all-empty tile; true when no tile with paint remains.
  bool FreeEmptyTiles();
  // True when the index is outside the grid, the slot is free, or its tile was all empty and
  // has been dropped.
  bool FreeTileIfEmpty(int32_t index);
  // Drops every tile (and a page file).
  void FreeTiles();
  void FreeTransitTiles();
  // Hands every tile (and a page file) to the target, resized to this map's size or cleared
  // first; this map is left without tiles. kStatusBadParameter for a null or unsized target.
  gCStatus MoveTilesTo(CPaintCellMap* target);
  // Copies the source's painted tiles into this map, sized like the source; a paged map gets a
  // new page file with them.
  gCStatus CopyFrom(CPaintCellMap* source);
  // Adds the 128 x 128 rectangle of every tile slot that holds a tile to the region: merged
  // with what it holds when `merge` is set, else appended as they are (tiles never overlap
  // each other). kStatusNoMemory when the region cannot grow; the rectangles added before stay.
  gCStatus GetTileBounds(CRegion* region, bool merge) const;
  // The union of the rectangles of every tile slot that holds a tile, clipped to the bounds;
  // {0, 0, 0, 0} without tiles.
  void GetTileExtent(IRect* rect) const;
  // The tight rectangle of the non-empty cells, or {-1, -1, -1, -1}. A mask of the map's size
  // hides the cells whose mask value has the high byte 0xFF; a mask of another size is ignored.
  IRect GetPaintBounds(CImage16* mask);

  // Bilinear colour at a 16.16 position of the map; outside cells and missing tiles are empty.
  uint32_t SampleColour(int32_t x, int32_t y) const;
  // The cell at (x, y) of the map when its tile exists; the position must lie in the bounds.
  const PaintCell* PeekCell(int32_t x, int32_t y) const {
    const CPaintCellTile* tile = tiles_[TileIndexOf(x, y)].load(std::memory_order_acquire);
    return tile ? &tile->cells[((y & kPaintTileMask) << kPaintTileShift) + (x & kPaintTileMask)]
                : nullptr;
  }

  // Paging. Out: every tile moves to a new page file (kStatusOk at once when already paged). In:
  // every tile comes back and the file is deleted (kStatusOk at once when resident). A failure of
  // either leaves the map as it was, whole. Out is refused with kStatusInvalidObject while
  // navigators hold the map.
  gCStatus PageOut();
  gCStatus PageIn();
  bool IsResident() const { return pageFile_ == nullptr; }
  // A copy of a tile into a slot, in memory or in the page file (appended when the slot was
  // free). kStatusBadParameter for an index outside the grid; kStatusOk and nothing done for a null
  // tile.
  gCStatus StoreTile(int32_t index, const CPaintCellTile* tile);
  // Where a paged slot's tile lies in the page file; 0 for a free slot or a resident map.
  uint64_t GetPageOffset(int32_t index) const;

  // Navigators hold the map resident for their lifetime: the first holder of a paged map pages
  // it in and the last one pages it out again. Hold answers the page-in status (the map then
  // stays paged and shows no tiles); every Hold is paired with a Release.
  gCStatus HoldResident();
  void ReleaseResident();

  // Stroke coverage laid into the cells at the end of a stroke, with the stroke's blend
  // function, opacity and coverage curve; the transit tiles are freed afterwards. keepAlpha
  // replaces red, green and blue only. A paging-in failure is returned with nothing done.
  gCStatus MergeTransitTiles(uint32_t colour, uint32_t surface, uint32_t metallic,
                             uint32_t keepAlpha);
  // The same with the paint read from the clone source. kStatusNoMemory (transit tiles kept) when a
  // row buffer cannot be had, the source's status when a row cannot be read.
  gCStatus MergeTransitTilesFromSource(CCloneSource* tool, uint32_t keepAlpha);
  // {left, top, right + 1, bottom + 1} of the covered cells, or {-1, -1, -1, -1}. Leaves a
  // paged map resident.
  IRect GetTransitBounds();

  // Copies between a rectangle of the cells and a plug-in's channel buffer: write 0 reads the
  // cells into the buffer, 1 writes the buffer into the cells. The transferred part of the
  // buffer goes to its area. kStatusBadParameter for a description that cannot be walked safely and
  // for a scaled write (cells unchanged); a request that misses the map does nothing.
  gCStatus TransferChannels(ChannelRequest* request, uint32_t write);

  // Whole-map geometry. Each builds the result in a map of its own, then takes that map's
  // tiles, so a failure (kStatusNoMemory when memory runs out) leaves every cell as it was; a paged
  // map is paged out again afterwards. Sides below 0 or above kMaxPaintMapSide give
  // kStatusBadParameter; resizing to the current size changes nothing.
  gCStatus ResizeCells(const CellResizeRequest& request);
  // Counter-clockwise when `clockwise` is 0; a W x H map becomes H x W.
  gCStatus RotateQuarter(uint32_t clockwise);
  gCStatus RotateHalf();
  // The cells resampled through a transform into a map of `size`; the mask keeps cells out.
  gCStatus Distort(const CellTransform& transform, IPoint size, CImage16* mask);

  // The two halves apart, for callers that build every layer's new cells before handing any
  // over. A build leaves this map as it was and sets *built (null when nothing would change).
  gCStatus BuildResizedCells(const CellResizeRequest& request, CPaintCellMap** built);
  gCStatus BuildQuarterTurn(uint32_t clockwise, CPaintCellMap** built);
  gCStatus BuildHalfTurn(CPaintCellMap** built);
  gCStatus BuildDistortedCells(const CellTransform& transform, IPoint size, CImage16* mask,
                               CPaintCellMap** built);
  // Takes a built map's cells and size in place of this map's (the stroke settings stay) and
  // deletes the built map. kStatusInvalidObject while navigators hold this map, which then stays as
  // it was. A paged map is paged out again: its status.
  gCStatus HandOverCells(CPaintCellMap* built);

  // The stored planes (CellPlanes.h). The written rectangle is the map, or the mask's
  // rectangle clipped to the map; with a mask the colours' alpha is scaled by 256 - its high
  // byte. The estimate is the exact payload size WritePlane writes, and whether it compresses.
  // A run-length estimate keeps the rows it encoded (up to 256 MB) until the next estimate or
  // write: a write of the same plane and mask right after it writes those rows, the cells as
  // the estimate saw them, so the size given holds even if they change in between.
  int64_t EstimatePlaneSize(CImNav16* mask, uint32_t plane, uint32_t* compressed);
  gCStatus WritePlane(gCStream* stream, CImNav16* mask, uint32_t plane, uint32_t raw);
  // Reads one payload of `recordSize` bytes (never past it). kStatusReadWrite for a damaged plane:
  // a header that does not fit (sides 0 or above 32000, sides below 8 run-length encoded, more rows
  // than the bytes hold, another plane number, a size unlike the first plane's), packets that
  // overrun their row, or a plane that ends early (the rows read before stay).
  gCStatus ReadPlane(gCStream* stream, uint32_t plane, uint64_t recordSize);
  // Where a plane's payload starts in the stream, and its record's size.
  struct PlaneRecord {
    uint64_t start;
    uint64_t size;
  };
  // Planes 0 .. count - 1 from their records: the status and cells of seeking to each record
  // and reading it with ReadPlane in turn, up to the first failure. Intact planes are checked
  // first and then applied a row at a time together, so each row of cells is visited once.
  gCStatus ReadPlanes(gCStream* stream, const PlaneRecord* records, uint32_t count);

  // The row coders. Encode appends rows [firstRow, firstRow + rowCount) of the rectangle to
  // `out` and returns the bytes written; `values` holds one row.
  uint64_t EncodePlaneRows(uint8_t* out, CPaintCellNav* nav, CImNav16* mask, uint32_t plane,
                           int32_t firstRow, int32_t rowCount, uint32_t raw, uint32_t* values);
  // Raw rows from the stream through `buffer` (room for `rowCount` rows); kStatusReadWrite when the
  // stream ends first, after storing the whole values that came.
  gCStatus ReadRawPlaneRows(gCStream* stream, uint8_t* buffer, CPaintCellNav* nav, uint32_t plane,
                            int32_t firstRow, int32_t rowCount, uint32_t* values);
  // Whole run-length rows from `bytes`, from *row on; *consumed is where the first unfinished
  // row starts. kStatusReadWrite for packets that overrun a row.
  gCStatus DecodePlaneRows(const uint8_t* bytes, uint64_t size, CPaintCellNav* nav, uint32_t plane,
                           int32_t* row, uint64_t* consumed, uint32_t* values);

  // The weight 0..256 with which the stroke lays a coverage value (0..65535) down: its
  // opacity, through the coverage curve when that is on. The renderer previews with it.
  uint32_t CoverageWeightOf(uint32_t coverage) const;

  StrokeSettings& Stroke() { return stroke_; }
  const StrokeSettings& Stroke() const { return stroke_; }

 private:
  using TileSlot = std::atomic<CPaintCellTile*>;
  using TransitSlot = std::atomic<CTransitTile*>;

  // A tile of empty cells from the tile pool; null when memory runs out.
  static CPaintCellTile* NewEmptyTile();
  bool SlotInUse(int32_t index) const;
  void DeleteTiles();
  void DeletePageFile();
  gCStatus PageOutLocked();
  gCStatus PageInLocked();
  // A slot's tile read from the page file into `cells`: kStatusOk or the read's status.
  gCStatus ReadPagedTile(int fd, int32_t index, PaintCell* cells) const;
  // Runs `visit(index, cells)` over every tile slot in use; a paged map's tiles are read into a
  // scratch tile and a tile that cannot be read is passed over. `visit` returns false to stop.
  // The first failure's status: the page file not opened, a tile not read, no scratch memory.
  template <typename Visit>
  gCStatus VisitTiles(Visit&& visit);
  // A turn into a new map: 1 clockwise, 0 counter-clockwise, 2 half. With `freeSource` every
  // band of this map's tiles is deleted once read (the map must be resident, and is then only
  // fit for a hand-over).
  gCStatus BuildTurn(int32_t turn, bool freeSource, CPaintCellMap** built);
  void AdoptTiles(CPaintCellMap* built);
  // Page in, build, hand over, page out again.
  template <typename Build>
  gCStatus Reshape(Build&& build);
  struct PreparedPlane;
  void DropPreparedPlane();
  // All five planes of a fresh map at once, a band of tile rows a job. False, with nothing of
  // the map changed but its size, where the plane-by-plane reader must decide: damage, planes
  // too large to hold, cells already there.
  struct PlaneBands;
  bool ReadPlanesInBands(gCStream* stream, const PlaneRecord* records, uint32_t width,
                         uint32_t height, const uint32_t* compressed, gCStatus* status);
  static uint32_t RunPlaneBandLane(void* bands, uint64_t lane);
  void DecodePlaneBand(const PlaneBands& bands, int32_t band, uint32_t lane);

  TileSlot* tiles_ = nullptr;
  TransitSlot* transitTiles_ = nullptr;
  // While paged: where each tile lies in the page file (0 for none). Kept apart from the tile
  // slots so that offsets past 4 GB fit in the 32-bit build too.
  uint64_t* pageOffsets_ = nullptr;
  std::atomic<uint32_t> transitValid_{0};
  StrokeSettings stroke_;
  uint32_t sizeValid_ = 0;
  IRect bounds_;
  int32_t tilesAcross_ = 0;
  int32_t tilesDown_ = 0;
  int32_t tileCount_ = 0;
  std::mutex lock_;
  gCFRef* pageFile_ = nullptr;
  uint32_t holders_ = 0;
  // The holders paged the map in, so the last one pages it out again.
  bool holdersPagedIn_ = false;
  // The rows the last estimate encoded.
  PreparedPlane* prepared_ = nullptr;
};
