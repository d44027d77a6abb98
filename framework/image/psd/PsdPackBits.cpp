#include "framework/image/psd/detail/PsdPackBits.h"

#include <cstring>

#include "framework/core/gCStream.h"

namespace {

constexpr uint32_t kMaxPiece = 127;

struct ByteRow {
  const uint8_t* bytes;
  uint8_t operator[](uint32_t i) const { return bytes[i]; }
};

struct PixelLane {
  const uint32_t* pixels;
  uint32_t shift;
  uint8_t operator[](uint32_t i) const { return static_cast<uint8_t>(pixels[i] >> shift); }
};

// The one packing walk: runs of 2 to 127 equal elements, and literals that extend while their
// last element differs from the next (so a literal ends with the first element of the next
// run). `emit` gets each piece and answers false to stop.
template <typename Row, typename Emit>
void PackPieces(const Row& row, uint32_t count, Emit&& emit) {
  uint32_t i = 0;
  while (i < count) {
    if (i != count - 1) {
      uint32_t run = 1;
      while (run < kMaxPiece && i + run < count && row[i + run] == row[i]) ++run;
      if (run >= 2) {
        if (!emit(true, i, run)) return;
        i += run;
        continue;
      }
    }
    uint32_t length = 1;
    while (length < kMaxPiece && i + length - 1 < count - 1 &&
           row[i + length - 1] != row[i + length])
      ++length;
    if (!emit(false, i, length)) return;
    i += length;
  }
}

template <typename Row>
uint16_t PackedSize(const Row& row, uint32_t count) {
  uint32_t size = 0;
  PackPieces(row, count, [&](bool run, uint32_t, uint32_t length) {
    size += run ? 2 : 1 + length;
    return true;
  });
  return static_cast<uint16_t>(size);
}

template <typename Row>
uint32_t Encode(const Row& row, uint32_t count, uint8_t* out, uint32_t capacity) {
  uint32_t used = 0;
  PackPieces(row, count, [&](bool run, uint32_t first, uint32_t length) {
    const uint32_t piece = run ? 2 : 1 + length;
    if (piece > capacity - used) return false;
    if (run) {
      out[used++] = static_cast<uint8_t>(1 - static_cast<int32_t>(length));
      out[used++] = row[first];
    } else {
      out[used++] = static_cast<uint8_t>(length - 1);
      for (uint32_t k = 0; k < length; ++k) out[used++] = row[first + k];
    }
    return true;
  });
  return used;
}

}  // namespace

gCStatus UnpackBits(const uint8_t* packed, uint32_t packedCount, uint8_t* row, uint32_t rowCount,
                    uint32_t* written) {
  uint32_t in = 0;
  uint32_t out = 0;
  gCStatus status = 0;
  while (in < packedCount) {
    const int8_t header = static_cast<int8_t>(packed[in++]);
    if (header == -128) continue;
    if (header >= 0) {
      const uint32_t length = static_cast<uint32_t>(header) + 1;
      if (length > packedCount - in || length > rowCount - out) {
        status = kStatusReadWrite;
        break;
      }
      std::memcpy(row + out, packed + in, length);
      in += length;
      out += length;
    } else {
      const uint32_t length = 1 - static_cast<int32_t>(header);
      if (in >= packedCount || length > rowCount - out) {
        status = kStatusReadWrite;
        break;
      }
      std::memset(row + out, packed[in++], length);
      out += length;
    }
  }
  if (written) *written = out;
  return status;
}

gCStatus ReadPackBitsRow(gCStream* stream, CMemBlock* row, uint32_t, uint32_t packedCount,
                         CMemBlock* scratch) {
  if (packedCount == 0) return kStatusNoMemory;
  CMemBlock own;
  CMemBlock* buffer = scratch ? scratch : &own;
  if (buffer->GetSize() < packedCount && !buffer->SetSize(packedCount, 0)) return kStatusNoMemory;
  const gCStatus status = stream->ReadBytes(buffer->GetData(), packedCount);
  if (status != 0) return status;
  const uint64_t rowSize = row->GetSize();
  return UnpackBits(buffer->GetData(), packedCount, row->GetData(),
                    rowSize > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(rowSize), nullptr);
}

uint16_t PackBitsRowSize(const uint8_t* bytes, uint32_t count) {
  return PackedSize(ByteRow{bytes}, count);
}

uint16_t PackBitsLaneSize(const uint32_t* pixels, uint32_t count, uint32_t shift) {
  return PackedSize(PixelLane{pixels, shift}, count);
}

uint32_t PackBitsEncodeRow(const uint8_t* bytes, uint32_t count, uint8_t* out, uint32_t capacity) {
  return Encode(ByteRow{bytes}, count, out, capacity);
}

uint32_t PackBitsEncodeLane(const uint32_t* pixels, uint32_t count, uint32_t shift, uint8_t* out,
                            uint32_t capacity) {
  return Encode(PixelLane{pixels, shift}, count, out, capacity);
}
