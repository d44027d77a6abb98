#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/cells/PaintCellMap.h"

// Random 32-bit values (the standard engine hands out longs on 64-bit builds).
class Rng {
 public:
  explicit Rng(uint32_t seed) : engine_(seed) {}
  uint32_t operator()() { return static_cast<uint32_t>(engine_()); }

 private:
  std::mt19937 engine_;
};

// A map with paint in a random scatter of tiles: every cell of a chosen tile gets random bytes
// (alpha never 0, so the tile holds paint), other tiles stay missing.
inline void PaintRandomTiles(CPaintCellMap* map, Rng* rng, int32_t everyNth) {
  for (int32_t i = 0; i < map->GetTileCount(); ++i) {
    if (static_cast<int32_t>((*rng)() % static_cast<uint32_t>(everyNth)) != 0) continue;
    CPaintCellMap::CPaintCellTile* tile = map->GetTile(i, 0);
    for (PaintCell& cell : tile->cells) {
      const uint32_t a = (*rng)(), b = (*rng)();
      cell = PaintCell{a | 0x01000000u, static_cast<uint16_t>(b), static_cast<uint8_t>(b >> 16),
                       static_cast<uint8_t>(b >> 24)};
    }
  }
}

// Which slots hold tiles, and every byte of them (a paged map shows none).
inline std::vector<uint8_t> TileContents(CPaintCellMap& map) {
  std::vector<uint8_t> bytes;
  for (int32_t i = 0; i < map.GetTileCount(); ++i) {
    const CPaintCellMap::CPaintCellTile* tile = map.GetTile(i, 1);
    bytes.push_back(tile ? 1 : 0);
    if (!tile) continue;
    const auto* b = reinterpret_cast<const uint8_t*>(tile->cells);
    bytes.insert(bytes.end(), b, b + kPaintTileBytes);
  }
  return bytes;
}

inline PaintCell Cell(uint32_t colour, uint16_t amount = 0, uint8_t surface = 0,
                      uint8_t metallic = 0) {
  return PaintCell{colour, amount, surface, metallic};
}

// A cell's content, or an empty cell where its tile is missing.
inline PaintCell Peek(CPaintCellMap* map, int32_t x, int32_t y) {
  const PaintCell* cell = map->PeekCell(x, y);
  return cell ? *cell : PaintCell{};
}

// One 8-bit channel of a packed colour.
inline uint32_t Ch(uint32_t c, int shift) { return (c >> shift) & 255u; }
