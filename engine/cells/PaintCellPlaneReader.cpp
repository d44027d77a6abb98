// A layer's planes read one by one or side by side, raw or run-length rows decoded into the
// cells; the banded reader of all five planes is in PaintCellPlaneBands.cpp.
#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/cells/CellPlanes.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/cells/detail/PlaneCoding.h"
#include "framework/core/gCStream.h"

namespace cellplanes {

gCStatus ReadPlaneHeader(gCStream* stream, uint32_t plane, uint64_t recordSize, PlaneHeader* out) {
  if (recordSize < kCellPlaneHeaderBytes) return kStatusReadWrite;
  uint32_t header[4];
  for (uint32_t& v : header) {
    const gCStatus read = stream->ReadUInt32(&v);
    if (read != kStatusOk) return read;
  }
  const uint32_t w = header[0], h = header[1], compressed = header[3];
  const uint64_t payload = recordSize - kCellPlaneHeaderBytes;
  const uint32_t e = CellPlaneValueBytes(plane);
  if (header[2] != plane || compressed > 1) return kStatusReadWrite;
  if (w == 0 || h == 0 || w > kMaxPaintMapSide || h > kMaxPaintMapSide) return kStatusReadWrite;
  // Planes under 8 cells a side are written raw, and only raw ones are read.
  if ((w < 8 || h < 8) && compressed) return kStatusReadWrite;
  const uint64_t least = compressed ? uint64_t{h} * (4 + e) : uint64_t{w} * h * e;
  if (least > payload) return kStatusReadWrite;
  *out = PlaneHeader{w, h, compressed};
  return kStatusOk;
}

}  // namespace cellplanes

using namespace cellplanes;

namespace {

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

// `n` values into row y from column x, which lie in one tile.
template <uint32_t kPlane>
void StoreSpan(CPaintCellNav* nav, int32_t x, int32_t y, int32_t n, const uint32_t* from) {
  int32_t ignored;
  PaintCell* run = nav->Span(x, y, &ignored, false);
  if (!run) {
    bool needed = false;
    for (int32_t i = 0; i < n; ++i) needed |= MakesTile(from[i], kPlane);
    if (!needed) return;
    run = nav->Span(x, y, &ignored, true);
    if (!run) return;
  }
  for (int32_t i = 0; i < n; ++i) SetField<kPlane>(&run[i], from[i]);
}

// Values into row y from column 0.
template <uint32_t kPlane>
void StoreRow(CPaintCellNav* nav, int32_t y, const uint32_t* values, int32_t count) {
  for (int32_t x = 0, n = 0; x < count; x += n) {
    (void)nav->Span(x, y, &n, false);  // only the span's length is wanted here
    n = std::min(n, count - x);
    StoreSpan<kPlane>(nav, x, y, n, values + x);
  }
}

}  // namespace

gCStatus CPaintCellMap::ReadRawPlaneRows(gCStream* stream, uint8_t* buffer, CPaintCellNav* nav,
                                         uint32_t plane, int32_t firstRow, int32_t rowCount,
                                         uint32_t* values) {
  const int32_t w = nav->GetWidth();
  const uint32_t e = CellPlaneValueBytes(plane);
  const uint64_t want = static_cast<uint64_t>(w) * static_cast<uint64_t>(rowCount) * e;
  uint64_t got = 0;
  const gCStatus read = stream->ReadCounted(buffer, want, &got);
  if (read != kStatusOk) return read;
  const uint64_t whole = got / e;
  WithPlane(plane, [&]<uint32_t kPlane>() {
    constexpr uint32_t size = CellPlaneValueBytes(kPlane);
    for (int32_t r = 0; r < rowCount; ++r) {
      const uint64_t first = static_cast<uint64_t>(r) * static_cast<uint64_t>(w);
      if (first >= whole) break;
      const auto count = static_cast<int32_t>(std::min<uint64_t>(whole - first, w));
      const uint8_t* from = buffer + first * size;
      for (int32_t x = 0; x < count; ++x) values[x] = GetLE(from + uint64_t{size} * x, size);
      StoreRow<kPlane>(nav, firstRow + r, values, count);
    }
  });
  return got == want ? kStatusOk : kStatusReadWrite;
}

namespace {

template <uint32_t kPlane>
gCStatus DecodeRows(const uint8_t* bytes, uint64_t size, CPaintCellNav* nav, int32_t* row,
                    uint64_t* consumed, uint32_t* values) {
  const int32_t w = nav->GetWidth(), h = nav->GetHeight();
  uint64_t at = 0;
  *consumed = 0;
  while (*row < h) {
    uint64_t used = 0;
    const RowEnd end = DecodeRow<kPlane>(bytes + at, size - at, w, values, &used);
    // The end of the bytes inside a row: the caller reads on from the row's start.
    if (end == RowEnd::kShort) return kStatusOk;
    if (end == RowEnd::kDamaged) return kStatusReadWrite;
    at += used;
    StoreRow<kPlane>(nav, *row, values, w);
    ++*row;
    *consumed = at;
  }
  return kStatusOk;
}

}  // namespace

gCStatus CPaintCellMap::DecodePlaneRows(const uint8_t* bytes, uint64_t size, CPaintCellNav* nav,
                                        uint32_t plane, int32_t* row, uint64_t* consumed,
                                        uint32_t* values) {
  gCStatus status = kStatusBadParameter;
  *consumed = 0;
  WithPlane(plane, [&]<uint32_t kPlane>() {
    status = DecodeRows<kPlane>(bytes, size, nav, row, consumed, values);
  });
  return status;
}

gCStatus CPaintCellMap::ReadPlane(gCStream* stream, uint32_t plane, uint64_t recordSize) {
  if (!stream || plane >= kCellPlaneCount) return kStatusBadParameter;
  PlaneHeader head;
  // Everything the header claims is checked before the map is touched.
  const gCStatus checked = ReadPlaneHeader(stream, plane, recordSize, &head);
  if (checked != kStatusOk) return checked;
  const uint32_t w = head.w, h = head.h, compressed = head.compressed;
  const uint64_t payload = recordSize - kCellPlaneHeaderBytes;
  const uint32_t e = CellPlaneValueBytes(plane);
  // The planes after the first fill the cells the first sized; another size would drop them.
  if (plane != kCellPlaneColour && (!sizeValid_ || static_cast<int32_t>(w) != bounds_.right ||
                                    static_cast<int32_t>(h) != bounds_.bottom))
    return kStatusReadWrite;
  const gCStatus sized = Resize(static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (sized != kStatusOk) return sized;
  CPaintCellNav nav(this, nullptr);
  if (nav.GetStatus() != kStatusOk) return nav.GetStatus();
  const auto height = static_cast<int32_t>(h);
  ChunkBuffer chunk(height, uint64_t{w} * 6);
  Scratch values(uint64_t{w} * 4);
  if (!chunk.Get() || !values.Get()) return kStatusNoMemory;

  if (!compressed) {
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
    status = stream->Seek(start + consumed);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

namespace {

// One plane's rows pulled from its record a row at a time, through a buffer as large as the
// one-plane reader's chunk, so that a row fits here exactly when it fits there.
class PlaneRows {
 public:
  PlaneRows(gCStream* stream, uint32_t plane, const PlaneHeader& head, uint64_t start,
            uint64_t payload, uint8_t* buffer)
      : stream_(stream),
        plane_(plane),
        head_(head),
        pos_(start),
        remaining_(payload),
        buffer_(buffer),
        capacity_(PlaneChunkBytes(head.w, head.h)) {}

  // The next row's values; without `values` the row is only checked. kStatusReadWrite for a
  // damaged row or a plane that ends before it.
  gCStatus Next(uint32_t* values) {
    for (bool refilled = false;; refilled = true) {
      uint64_t used = 0;
      RowEnd end = RowEnd::kShort;
      WithPlane(plane_, [&]<uint32_t kPlane>() { end = Row<kPlane>(values, &used); });
      if (end == RowEnd::kDone) {
        at_ += used;
        return kStatusOk;
      }
      if (end == RowEnd::kDamaged || refilled) return kStatusReadWrite;
      const gCStatus read = Refill();
      if (read != kStatusOk) return read;
    }
  }
  // Where the one-plane reader would have left the stream.
  uint64_t End() const { return pos_ - (held_ - at_); }

 private:
  template <uint32_t kPlane>
  RowEnd Row(uint32_t* values, uint64_t* used) {
    const uint8_t* bytes = buffer_ + at_;
    const uint64_t size = held_ - at_;
    if (head_.compressed)
      return DecodeRow<kPlane>(bytes, size, static_cast<int32_t>(head_.w), values, used);
    constexpr uint32_t e = CellPlaneValueBytes(kPlane);
    *used = uint64_t{head_.w} * e;
    if (size < *used) return RowEnd::kShort;
    if (values)
      for (uint32_t x = 0; x < head_.w; ++x) values[x] = GetLE(bytes + uint64_t{e} * x, e);
    return RowEnd::kDone;
  }
  gCStatus Refill() {
    std::memmove(buffer_, buffer_ + at_, static_cast<size_t>(held_ - at_));
    held_ -= at_;
    at_ = 0;
    const uint64_t want = std::min(capacity_ - held_, remaining_);
    uint64_t got = 0;
    gCStatus status = stream_->Seek(pos_);
    if (status == kStatusOk && want > 0) status = stream_->ReadCounted(buffer_ + held_, want, &got);
    pos_ += got;
    remaining_ -= got;
    held_ += got;
    return status;
  }

  gCStream* stream_;
  uint32_t plane_;
  PlaneHeader head_;
  uint64_t pos_, remaining_;
  uint8_t* buffer_;
  uint64_t capacity_;
  uint64_t held_ = 0, at_ = 0;
};

}  // namespace

gCStatus CPaintCellMap::ReadPlanes(gCStream* stream, const PlaneRecord* records, uint32_t count) {
  auto oneByOne = [&]() -> gCStatus {
    for (uint32_t i = 0; i < count; ++i) {
      gCStatus status = stream->Seek(records[i].start);
      if (status == kStatusOk) status = ReadPlane(stream, i, records[i].size);
      if (status != kStatusOk) return status;
    }
    return kStatusOk;
  };
  if (!stream || count == 0 || count > kCellPlaneCount)
    return stream ? oneByOne() : kStatusBadParameter;
  // Any damage is left to the one-plane reader, which decides what of it stays; so are planes
  // that memory cannot be had for together.
  PlaneHeader heads[kCellPlaneCount];
  for (uint32_t i = 0; i < count; ++i) {
    if (stream->Seek(records[i].start) != kStatusOk ||
        ReadPlaneHeader(stream, i, records[i].size, &heads[i]) != kStatusOk)
      return oneByOne();
    if (heads[i].w != heads[0].w || heads[i].h != heads[0].h) return oneByOne();
  }
  const uint32_t w = heads[0].w, h = heads[0].h;
  if (count == kCellPlaneCount) {
    const uint32_t compressed[kCellPlaneCount] = {heads[0].compressed, heads[1].compressed,
                                                  heads[2].compressed, heads[3].compressed,
                                                  heads[4].compressed};
    gCStatus status = kStatusOk;
    if (ReadPlanesInBands(stream, records, w, h, compressed, &status)) return status;
  }
  std::optional<Scratch> chunks[kCellPlaneCount], values[kCellPlaneCount];
  for (uint32_t i = 0; i < count; ++i) {
    chunks[i].emplace(PlaneChunkBytes(w, h));
    values[i].emplace(uint64_t{w} * 4);
    if (!chunks[i]->Get() || !values[i]->Get()) return oneByOne();
  }
  auto rowsOf = [&](uint32_t i) {
    return PlaneRows(stream, i, heads[i], records[i].start + kCellPlaneHeaderBytes,
                     records[i].size - kCellPlaneHeaderBytes, chunks[i]->Get());
  };
  for (uint32_t i = 0; i < count; ++i) {
    PlaneRows rows = rowsOf(i);
    for (uint32_t y = 0; y < h; ++y)
      if (rows.Next(nullptr) != kStatusOk) return oneByOne();
  }

  const gCStatus sized = Resize(static_cast<int32_t>(w), static_cast<int32_t>(h));
  if (sized != kStatusOk) return sized;
  CPaintCellNav nav(this, nullptr);
  if (nav.GetStatus() != kStatusOk) return nav.GetStatus();
  std::optional<PlaneRows> planes[kCellPlaneCount];
  for (uint32_t i = 0; i < count; ++i) planes[i].emplace(rowsOf(i));
  // Read alone, the colour plane keeps a colour without alpha only in tiles that were there
  // before or that it made itself; read together, it must not use the tiles the other planes
  // made in rows above, so it remembers which tiles are its own.
  Scratch own(static_cast<uint64_t>(tileCount_));
  if (!own.Get()) return oneByOne();
  for (int32_t t = 0; t < tileCount_; ++t) own.Get()[t] = GetTile(t, 1) != nullptr;
  const auto width = static_cast<int32_t>(w);
  auto storeColours = [&](int32_t x, int32_t y, int32_t n, const uint32_t* from) {
    PaintCell* run = nav.Span(x, y, &n, false);
    uint8_t& mine = own.Get()[TileIndexOf(x, y)];
    if (!run || !mine) {
      bool needed = false;
      for (int32_t k = 0; k < n; ++k) needed |= MakesTile(from[k], kCellPlaneColour);
      if (!needed) return;
      mine = 1;
      int32_t ignored;
      if (!run) run = nav.Span(x, y, &ignored, true);
      if (!run) return;
    }
    for (int32_t k = 0; k < n; ++k) run[k].colour = from[k];
  };
  auto storeSpan = [&](uint32_t i, int32_t x, int32_t y, int32_t n, const uint32_t* from) {
    if (i == kCellPlaneColour)
      storeColours(x, y, n, from);
    else
      WithPlane(i, [&]<uint32_t kPlane>() { StoreSpan<kPlane>(&nav, x, y, n, from); });
  };
  // A row of cells stays in the cache while every plane's values go into it; with all five
  // planes, a tile the colour plane may use takes each cell whole.
  const uint32_t* rows[kCellPlaneCount];
  for (int32_t y = 0; y < static_cast<int32_t>(h); ++y) {
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t* row = values[i]->Words();
      const gCStatus read = planes[i]->Next(row);
      if (read != kStatusOk) return read;
      rows[i] = row;
    }
    for (int32_t x = 0, n = 0; x < width; x += n) {
      PaintCell* run = nav.Span(x, y, &n, false);
      if (run && count == kCellPlaneCount && own.Get()[TileIndexOf(x, y)]) {
        const uint32_t* at[kCellPlaneCount];
        for (uint32_t i = 0; i < kCellPlaneCount; ++i) at[i] = rows[i] + x;
        PutCells(run, at, n);
        continue;
      }
      for (uint32_t i = 0; i < count; ++i) storeSpan(i, x, y, n, rows[i] + x);
    }
  }
  return stream->Seek(planes[count - 1]->End());
}
