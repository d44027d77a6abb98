/*
 * Moves one field of the map's cells at a time between the tiles and a stream, as raw rows or as
 * packets of runs and literals. For writing, EstimatePlaneSize measures both forms and reports the
 * smaller, and WritePlane takes the choice in its raw argument and has EncodePlaneRows fill a
 * chunk of rows at a time. For reading, ReadPlane checks the header, sizes the map and passes
 * chunks to ReadRawPlaneRows or DecodePlaneRows, which both store through StoreRow. Each direction
 * works on one row of 32-bit values in scratch memory owned by the outermost call. Packets end at
 * the row's end, and the colour plane has to set the map's size before the other planes are read.
 */
#include <algorithm>
#include <cstring>

#include "engine/cells/CellPlanes.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "framework/core/AllocHooks.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImNav.h"

namespace {

// Top bit of a packet's header; the other 31 bits are the cell count. 0x80000003 is followed by
// three values, 0x00000003 by one value that fills three cells.
constexpr uint32_t kLiteral = 0x80000000u;

// Scratch memory from the allocation hooks, freed on every way out.
class Scratch {
 public:
  // A failed allocation shows only as a null Get(), so callers test that before using the memory.
  explicit Scratch(uint64_t bytes) : block_(static_cast<uint8_t*>(gCAlloc(bytes))) {}
  ~Scratch() { gCFree(block_); }
  // A copy would free the same block a second time.
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  uint8_t* Get() const { return block_; }
  uint32_t* Words() const { return reinterpret_cast<uint32_t*>(block_); }

 private:
  uint8_t* block_;
};

// The chunk buffer of the coders: 8 rows, then 4, then 2 when memory is short; Rows() says
// how many rows of `perRow` bytes it holds.
class ChunkBuffer {
 public:
  // A height below the wanted count lowers it: for 3 rows the tries are 3, 3 and 2.
  ChunkBuffer(int32_t height, uint64_t perRow) {
    for (int32_t want : {8, 4, 2}) {
      rows_ = std::min(want, std::max(height, 1));
      bytes_ = perRow * static_cast<uint64_t>(rows_);
      block_ = static_cast<uint8_t*>(gCAlloc(bytes_));
      if (block_) return;
    }
    // With Rows() at 0 a loop that steps by it would not advance, so Get() has to be tested first.
    // Bytes() still gives the size of the last try.
    rows_ = 0;
  }
  ~ChunkBuffer() { gCFree(block_); }
  ChunkBuffer(const ChunkBuffer&) = delete;
  ChunkBuffer& operator=(const ChunkBuffer&) = delete;
  uint8_t* Get() const { return block_; }
  int32_t Rows() const { return rows_; }
  uint64_t Bytes() const { return bytes_; }

 private:
  uint8_t* block_ = nullptr;
  int32_t rows_ = 0;
  uint64_t bytes_ = 0;
};

// Values are stored little-endian, which the cells' own layout already requires of the host.
inline void PutLE(uint8_t* at, uint32_t v, uint32_t bytes) {
  // Copied with memcpy because packets leave addresses unaligned: a run of one-byte values takes 5
  // bytes, so the next header starts at an odd offset. Any width other than 4 or 2 is stored as
  // one byte.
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

// The wet flag and the surface value share the byte c.surface, so each is masked out of it as a
// plane of its own.
template <uint32_t kPlane>
inline uint32_t FieldOf(const PaintCell& c) {
  if constexpr (kPlane == kCellPlaneColour) return c.colour;
  if constexpr (kPlane == kCellPlaneAmount) return c.amount;
  if constexpr (kPlane == kCellPlaneWet) return c.surface & kPaintCellWet;
  if constexpr (kPlane == kCellPlaneSurface) return c.surface & kPaintSurfaceMask;
  if constexpr (kPlane == kCellPlaneMetallic) return c.metallic;
  return 0;
}

// Calls f.template operator()<plane>() for the plane number; other numbers do nothing.
template <typename F>
void WithPlane(uint32_t plane, F&& f) {
  // Turning the number into a template argument here lets the callers' cell loops pick their field
  // at compile time, without a test for each cell.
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

// The bytes a value is stored as: the wet flag has a form of its own in each kind of row.
uint32_t Stored(uint32_t value, uint32_t plane, bool raw) {
  if (plane != kCellPlaneWet) return value;
  // A set flag becomes 0x0FFF in a raw row and 0xFFFF in a packet. Both have bit 0 set, the one
  // bit SetField keeps when a wet value is read back.
  return value ? (raw ? 0x0FFFu : 0xFFFFu) : 0u;
}

// Whether a value read needs a cell to hold it; empty values never make tiles.
bool MakesTile(uint32_t value, uint32_t plane) {
  // A colour counts as empty by its alpha alone: 0x00FFFFFF needs no tile, 0x01000000 does.
  return plane == kCellPlaneColour ? (value >> 24) != 0 : value != 0;
}

// Wet and surface each rewrite only their own part of c->surface and keep the other, so reading
// one of these planes does not undo the other.
template <uint32_t kPlane>
inline void SetField(PaintCell* c, uint32_t value) {
  if constexpr (kPlane == kCellPlaneColour) c->colour = value;
  if constexpr (kPlane == kCellPlaneAmount) c->amount = static_cast<uint16_t>(value);
  if constexpr (kPlane == kCellPlaneWet)
    c->surface = static_cast<uint8_t>((c->surface & kPaintSurfaceMask) | (value & 1u));
  if constexpr (kPlane == kCellPlaneSurface)
    c->surface = static_cast<uint8_t>((value & kPaintSurfaceMask) | (c->surface & 1u));
  if constexpr (kPlane == kCellPlaneMetallic) c->metallic = static_cast<uint8_t>(value);
}

// Row y of the navigator's rectangle as plane values; with a mask the colours' alpha is scaled
// by 256 - the mask's high byte.
void GatherRow(CPaintCellNav* nav, const CImNav16* mask, int32_t y, uint32_t plane,
               uint32_t* values) {
  const int32_t w = nav->GetWidth();
  WithPlane(plane, [&]<uint32_t kPlane>() {
    for (int32_t x = 0, n = 0; x < w; x += n) {
      // Passing false asks for no new tile; a stretch without one comes back null with its length
      // still in n, and reads as zeros.
      const PaintCell* run = nav->Span(x, y, &n, false);
      uint32_t* out = values + x;
      if (!run) {
        std::fill_n(out, n, 0u);
        continue;
      }
      for (int32_t i = 0; i < n; ++i) out[i] = FieldOf<kPlane>(run[i]);
    }
  });
  if (!mask || plane != kCellPlaneColour) return;
  const IRect r = nav->GetRect(), m = mask->GetRect();
  // Both rectangles are in map coordinates, so the row and column are shifted by the mask's
  // origin. The index stays inside the mask because WrittenRect clipped the rectangle to it.
  const uint16_t* row = mask->Row(r.top + y - m.top) + (r.left - m.left);
  for (int32_t x = 0; x < w; ++x) {
    // keep runs from 256 (mask high byte 0, alpha unchanged) down to 1 (high byte 255, alpha
    // becomes 0). With mask 0x8000 and alpha 255, keep is 128 and the alpha comes out as 127.
    const uint64_t keep = 256u - (row[x] >> 8);
    const auto alpha = static_cast<uint32_t>((keep * (values[x] >> 8)) >> 24) & 255u;
    values[x] = (values[x] & 0x00FFFFFFu) | alpha << 24;
  }
}

// Values into row y from column 0.
void StoreRow(CPaintCellNav* nav, int32_t y, const uint32_t* values, int32_t count,
              uint32_t plane) {
  for (int32_t x = 0, n = 0; x < count; x += n) {
    PaintCell* run = nav->Span(x, y, &n, false);
    // The span may reach past the values given, as when a short read ends inside a row; the cells
    // after count keep what they hold.
    n = std::min(n, count - x);
    if (!run) {
      // Where no tile exists, one is made only if some value in the stretch needs it. Where a tile
      // exists, empty values are written too, so they clear the old ones.
      bool needed = false;
      for (int32_t i = 0; i < n && !needed; ++i) needed = MakesTile(values[x + i], plane);
      if (!needed) continue;
      int32_t ignored;
      // The length of the second call is dropped so that n stays clipped to count.
      run = nav->Span(x, y, &ignored, true);
      if (!run) continue;
    }
    const uint32_t* from = values + x;
    WithPlane(plane, [&]<uint32_t kPlane>() {
      for (int32_t i = 0; i < n; ++i) SetField<kPlane>(&run[i], from[i]);
    });
  }
}

}  // namespace

// Length of the run that starts at x, at least 1. Transparent colours count as equal whatever
// their lower 24 bits, so a run may replace them all with its first value. The last cell of a row
// gives 1 and is therefore written as a literal.
int32_t CountPlaneRun(const uint32_t* values, int32_t x, int32_t width, uint32_t plane) {
  if (x >= width - 1) return 1;
  const uint32_t first = values[x];
  int32_t end = x + 1;
  if (plane == kCellPlaneColour && (first >> 24) == 0) {
    while (end < width && (values[end] >> 24) == 0) ++end;
  } else {
    while (end < width && values[end] == first) ++end;
  }
  return end - x;
}

// Counts values up to the first that equals its left neighbour, so the literals take the first
// cell of a following run: for 1 2 3 3 3 the result is 3, and a run of two 3s is left. Callers ask
// only after CountPlaneRun gave less than 2.
int32_t CountPlaneLiterals(const uint32_t* values, int32_t x, int32_t width, uint32_t plane) {
  if (x >= width - 1) return 1;
  for (int32_t i = x + 1; i < width; ++i)
    if (CellPlaneValuesEqual(values[i], values[i - 1], plane)) return i - x;
  return width - x;
}

namespace {

// The written rectangle: the map, or the mask's rectangle clipped to it.
IRect WrittenRect(const IRect& bounds, const CImNav16* mask) {
  if (!mask) return bounds;
  const IRect m = mask->GetRect();
  IRect r{std::max(m.left, bounds.left), std::max(m.top, bounds.top),
          std::min(m.right, bounds.right), std::min(m.bottom, bounds.bottom)};
  // A mask that lies wholly outside the map would give negative sides; they become zero, and
  // WritePlane then writes a header and no rows.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

// A mask that is not locked is treated as no mask at all, so the whole map is written with its
// alpha unscaled.
const CImNav16* UsableMask(CImNav16* mask) { return mask && mask->IsLocked() ? mask : nullptr; }

}  // namespace

// Returns the bytes the plane takes with its header, and sets *compressed to 1 only when packets
// win. It stops early with the raw size as soon as packets can no longer win.
int64_t CPaintCellMap::EstimatePlaneSize(CImNav16* maskNav, uint32_t plane, uint32_t* compressed) {
  const CImNav16* mask = UsableMask(maskNav);
  const IRect rect = WrittenRect(bounds_, mask);
  const int64_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  const int64_t e = CellPlaneValueBytes(plane);
  const int64_t raw = w * h * e;
  *compressed = 0;
  if (w < 9 || h < 9 || raw < 17) return raw + kCellPlaneHeaderBytes;
  CPaintCellNav nav(this, &rect);
  Scratch values(static_cast<uint64_t>(w) * 4);
  // Without memory for a row the writer falls back on raw rows too.
  if (nav.GetStatus() != kStatusOk || !values.Get()) return raw + kCellPlaneHeaderBytes;
  int64_t sum = kCellPlaneHeaderBytes;
  for (int32_t y = 0; y < h; ++y) {
    GatherRow(&nav, mask, y, plane, values.Words());
    // The row has to be split exactly as EncodePlaneRows splits it, or the size returned would
    // differ from the bytes written.
    for (int32_t x = 0; x < w;) {
      const int32_t r = CountPlaneRun(values.Words(), x, static_cast<int32_t>(w), plane);
      if (r < 2) {
        const int32_t n = CountPlaneLiterals(values.Words(), x, static_cast<int32_t>(w), plane);
        // Raw rows win once the packets cannot come in under them.
        if (sum >= raw - n * e - 2) return raw + kCellPlaneHeaderBytes;
        sum += 4 + n * e;
        x += n;
      } else {
        if (sum >= raw - 2) return raw + kCellPlaneHeaderBytes;
        sum += 4 + e;
        x += r;
      }
    }
  }
  // sum includes the header and raw does not, so packets must save the header and more than 10
  // bytes besides. A 16 by 16 plane of one colour has 1024 raw bytes, but its packets take 16
  // times 8, or 128, plus the header.
  if (sum >= raw - 10) return raw + kCellPlaneHeaderBytes;
  *compressed = 1;
  return sum;
}

// Returns the bytes put at out, which needs room for rowCount rows: w * e each when raw, up to w *
// (4 + e) as packets. values must hold one row and is overwritten by each.
uint64_t CPaintCellMap::EncodePlaneRows(uint8_t* out, CPaintCellNav* nav, CImNav16* maskNav,
                                        uint32_t plane, int32_t firstRow, int32_t rowCount,
                                        uint32_t raw, uint32_t* values) {
  const CImNav16* mask = UsableMask(maskNav);
  const int32_t w = nav->GetWidth();
  const uint32_t e = CellPlaneValueBytes(plane);
  uint8_t* at = out;
  for (int32_t y = firstRow; y < firstRow + rowCount; ++y) {
    GatherRow(nav, mask, y, plane, values);
    if (raw) {
      // Four-byte values are stored just as they are held, so the row is copied whole; narrower
      // ones are cut down one by one.
      if (e == 4) {
        std::memcpy(at, values, static_cast<size_t>(w) * 4);
        at += static_cast<size_t>(w) * 4;
      } else {
        for (int32_t x = 0; x < w; ++x, at += e) PutLE(at, Stored(values[x], plane, true), e);
      }
      continue;
    }
    for (int32_t x = 0; x < w;) {
      // With two-byte values, the row 7 7 7 3 4 becomes a run (count 3, value 7) of 6 bytes and
      // two literals (header, 3, 4) of 8 bytes.
      const int32_t r = CountPlaneRun(values, x, w, plane);
      if (r < 2) {
        const int32_t n = CountPlaneLiterals(values, x, w, plane);
        PutLE(at, static_cast<uint32_t>(n) | kLiteral, 4);
        at += 4;
        for (int32_t i = 0; i < n; ++i, at += e) PutLE(at, Stored(values[x + i], plane, false), e);
        x += n;
      } else {
        PutLE(at, static_cast<uint32_t>(r), 4);
        PutLE(at + 4, Stored(values[x], plane, false), e);
        at += 4 + e;
        x += r;
      }
    }
  }
  return static_cast<uint64_t>(at - out);
}

gCStatus CPaintCellMap::WritePlane(gCStream* stream, CImNav16* maskNav, uint32_t plane,
                                   uint32_t raw) {
  if (!stream) return kStatusBadParameter;
  CImNav16* mask = UsableMask(maskNav) ? maskNav : nullptr;
  const IRect rect = WrittenRect(bounds_, mask);
  CPaintCellNav nav(this, &rect);
  // Tested before the header goes out, so a navigator that fails leaves the stream untouched.
  if (nav.GetStatus() != kStatusOk) return nav.GetStatus();
  const int32_t w = rect.right - rect.left, h = rect.bottom - rect.top;
  // The order is width, height, plane, then 1 for packets or 0 for raw; ReadPlane reads the four
  // back in this order.
  for (uint32_t v : {static_cast<uint32_t>(w), static_cast<uint32_t>(h), plane, raw ? 0u : 1u}) {
    const gCStatus put = stream->WriteUInt32(v);
    if (put != kStatusOk) return put;
  }
  if (w <= 0 || h <= 0) return kStatusOk;
  // A row of packets takes at most a header and a value for every cell.
  const uint64_t perRow = static_cast<uint64_t>(w) * (4 + CellPlaneValueBytes(plane));
  ChunkBuffer chunk(h, perRow);
  Scratch values(static_cast<uint64_t>(w) * 4);
  if (!chunk.Get() || !values.Get()) return kStatusNoMemory;
  for (int32_t y = 0; y < h; y += chunk.Rows()) {
    const int32_t rows = std::min(chunk.Rows(), h - y);
    const uint64_t used =
        EncodePlaneRows(chunk.Get(), &nav, mask, plane, y, rows, raw, values.Words());
    const gCStatus put = stream->WriteBytes(chunk.Get(), used);
    if (put != kStatusOk) return put;
  }
  return kStatusOk;
}

// buffer must hold rowCount rows of w * e bytes, and values one row.
gCStatus CPaintCellMap::ReadRawPlaneRows(gCStream* stream, uint8_t* buffer, CPaintCellNav* nav,
                                         uint32_t plane, int32_t firstRow, int32_t rowCount,
                                         uint32_t* values) {
  const int32_t w = nav->GetWidth();
  const uint32_t e = CellPlaneValueBytes(plane);
  const uint64_t want = static_cast<uint64_t>(w) * static_cast<uint64_t>(rowCount) * e;
  uint64_t got = 0;
  const gCStatus read = stream->ReadCounted(buffer, want, &got);
  if (read != kStatusOk) return read;
  // A short read still stores its whole values before the error is returned. With w 10, e 2 and 3
  // rows, 45 of 60 bytes give 22 values: two full rows and 2 cells of the third.
  const uint64_t whole = got / e;
  for (int32_t r = 0; r < rowCount; ++r) {
    const uint64_t first = static_cast<uint64_t>(r) * static_cast<uint64_t>(w);
    if (first >= whole) break;
    const auto count = static_cast<int32_t>(std::min<uint64_t>(whole - first, w));
    for (int32_t x = 0; x < count; ++x) values[x] = GetLE(buffer + (first + x) * e, e);
    StoreRow(nav, firstRow + r, values, count, plane);
  }
  return got == want ? kStatusOk : kStatusReadWrite;
}

// Decodes as many whole rows as the bytes hold. *row and *consumed move on only when a row is
// complete, so running out of bytes is a success and the caller can go on from the last row
// boundary.
gCStatus CPaintCellMap::DecodePlaneRows(const uint8_t* bytes, uint64_t size, CPaintCellNav* nav,
                                        uint32_t plane, int32_t* row, uint64_t* consumed,
                                        uint32_t* values) {
  const int32_t w = nav->GetWidth(), h = nav->GetHeight();
  const uint32_t e = CellPlaneValueBytes(plane);
  uint64_t at = 0;
  *consumed = 0;
  while (*row < h) {
    int32_t x = 0;
    while (x < w) {
      // The end of the bytes inside a row: the caller reads on from the row's start.
      if (size - at < 4) return kStatusOk;
      const uint32_t header = GetLE(bytes + at, 4);
      // A count of 0 passes the check below and adds no cells, but its bytes are still used up, so
      // the loop ends with the data at the latest.
      const uint32_t n = header & ~kLiteral;
      // Counts are checked before any value of the packet is stored.
      if (n > static_cast<uint32_t>(w - x)) return kStatusReadWrite;
      if (header & kLiteral) {
        if (size - at - 4 < uint64_t{n} * e) return kStatusOk;
        for (uint32_t i = 0; i < n; ++i) values[x + i] = GetLE(bytes + at + 4 + i * e, e);
        at += 4 + uint64_t{n} * e;
      } else {
        if (size - at - 4 < e) return kStatusOk;
        std::fill_n(values + x, n, GetLE(bytes + at + 4, e));
        at += 4 + e;
      }
      x += static_cast<int32_t>(n);
    }
    // Stored only once the row is full; the values of a row cut short stay in the scratch row and
    // are decoded again by the next call.
    StoreRow(nav, *row, values, w, plane);
    ++*row;
    *consumed = at;
  }
  return kStatusOk;
}

// The stream must stand at the plane's header, and recordSize counts that header along with the
// rows.
gCStatus CPaintCellMap::ReadPlane(gCStream* stream, uint32_t plane, uint64_t recordSize) {
  if (!stream || plane >= kCellPlaneCount) return kStatusBadParameter;
  if (recordSize < kCellPlaneHeaderBytes) return kStatusReadWrite;
  uint32_t header[4];
  for (uint32_t& v : header) {
    const gCStatus read = stream->ReadUInt32(&v);
    if (read != kStatusOk) return read;
  }
  const uint32_t w = header[0], h = header[1], compressed = header[3];
  const uint64_t payload = recordSize - kCellPlaneHeaderBytes;
  const uint32_t e = CellPlaneValueBytes(plane);
  // Everything the header claims is checked before the map is touched.
  if (header[2] != plane || compressed > 1) return kStatusReadWrite;
  if (w == 0 || h == 0 || w > kMaxPaintMapSide || h > kMaxPaintMapSide) return kStatusReadWrite;
  // Planes under 8 cells a side are written raw, and only raw ones are read.
  if ((w < 8 || h < 8) && compressed) return kStatusReadWrite;
  // The fewest bytes the claimed size can need: one run packet a row when compressed, every value
  // when raw. The sides were limited above, before they are multiplied here.
  const uint64_t least = compressed ? uint64_t{h} * (4 + e) : uint64_t{w} * h * e;
  if (least > payload) return kStatusReadWrite;
  // The planes after the first fill the cells the first sized; another size would drop them.
  if (plane != kCellPlaneColour && (!sizeValid_ || static_cast<int32_t>(w) != bounds_.right ||
                                    static_cast<int32_t>(h) != bounds_.bottom))
    return kStatusReadWrite;
  // From here on the map changes: a later failure returns with the rows stored so far left in
  // place.
  const gCStatus sized = Resize(static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (sized != kStatusOk) return sized;
  CPaintCellNav nav(this, nullptr);
  if (nav.GetStatus() != kStatusOk) return nav.GetStatus();
  const auto height = static_cast<int32_t>(h);
  // A colour row can need 8 bytes a cell, more than the 6 given here. Compressed planes have at
  // least 8 rows, though, so even the smallest buffer holds two rows' worth, 12 bytes a cell, and
  // one whole row fits.
  ChunkBuffer chunk(height, uint64_t{w} * 6);
  Scratch values(uint64_t{w} * 4);
  if (!chunk.Get() || !values.Get()) return kStatusNoMemory;

  if (!compressed) {
    // The buffer is sized at 6 bytes a cell, so raw rows pack tighter: a buffer for 8 rows takes
    // 12 rows of four-byte colours.
    const int32_t perChunk =
        std::max<int32_t>(1, static_cast<int32_t>(chunk.Bytes() / (uint64_t{w} * e)));
    for (int32_t y = 0; y < height; y += perChunk) {
      const int32_t rows = std::min(perChunk, height - y);
      const gCStatus read =
          ReadRawPlaneRows(stream, chunk.Get(), &nav, plane, y, rows, values.Words());
      if (read != kStatusOk) return read;
    }
    return kStatusOk;
  }
  uint64_t remaining = payload;
  int32_t row = 0;
  while (row < height) {
    // Limited to what is left of the record, so that bytes after it are not decoded as packets.
    // With nothing left, no bytes are read, no row is decoded and the loop ends in an error below.
    const uint64_t want = std::min(chunk.Bytes(), remaining);
    uint64_t start = 0, got = 0;
    gCStatus status = stream->GetPosition(&start);
    if (status == kStatusOk && want > 0) status = stream->ReadCounted(chunk.Get(), want, &got);
    if (status != kStatusOk) return status;
    uint64_t consumed = 0;
    status = DecodePlaneRows(chunk.Get(), got, &nav, plane, &row, &consumed, values.Words());
    if (status != kStatusOk) return status;
    // Not one row in a chunk: the plane ends early, or a row is damaged past its room.
    if (consumed == 0 && row < height) return kStatusReadWrite;
    remaining -= consumed;
    // A chunk usually ends inside a row, so the stream goes back to the end of the last whole one.
    // If 960 bytes were read and the whole rows took 900, the last 60 are read again at the start
    // of the next chunk.
    status = stream->Seek(start + consumed);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}
