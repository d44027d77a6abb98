#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

// One cell of wet paint, one for every canvas pixel of a paint layer. Page files hold cells
// exactly as they lie in memory, so the layout and byte order are fixed here. No member
// initialisers: a tile read back from its page file is not cleared first (`PaintCell{}` is
// the empty cell).
struct PaintCell {
  uint32_t colour;   // 0xAARRGGBB; alpha 0 means no paint colour
  uint16_t amount;   // paint thickness, which the canvas lighting turns into relief
  uint8_t surface;   // bits 1 to 7 the surface value (read as surface & 254), bit 0 wet
  uint8_t metallic;  // 0 to 255
  bool operator==(const PaintCell&) const = default;
};
static_assert(sizeof(PaintCell) == 8, "page files and tiles hold cells of 8 bytes");
static_assert(std::endian::native == std::endian::little,
              "page files store cells raw, little-endian");

// Paint that the oil brush and the watercolour can still pick up.
inline constexpr uint8_t kPaintCellWet = 1;
inline constexpr uint8_t kPaintSurfaceMask = 254;

// The cell as one 64-bit word: colour in the low half, amount, surface and metallic above.
inline uint64_t PaintCellBits(const PaintCell& cell) {
  uint64_t bits;
  std::memcpy(&bits, &cell, sizeof bits);
  return bits;
}

// Empty: no alpha and no amount, surface or metallic (red, green and blue do not count).
inline constexpr uint64_t kPaintCellContentMask = 0xFFFFFFFFFF000000ull;
inline bool IsEmptyPaintCell(const PaintCell& cell) {
  return (PaintCellBits(cell) & kPaintCellContentMask) == 0;
}
// Flat: no amount, surface or metallic, whatever the colour.
inline bool IsFlatPaintCell(const PaintCell& cell) { return (PaintCellBits(cell) >> 32) == 0; }

// Tiles are square blocks of this many cells a side.
inline constexpr int32_t kPaintTileShift = 7;
inline constexpr int32_t kPaintTileSide = 1 << kPaintTileShift;
inline constexpr int32_t kPaintTileMask = kPaintTileSide - 1;
inline constexpr int32_t kPaintTileCells = kPaintTileSide * kPaintTileSide;
inline constexpr uint64_t kPaintTileBytes = static_cast<uint64_t>(kPaintTileCells) * 8;
