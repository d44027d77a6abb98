#pragma once
#include <cstdint>

#include "content/stickers/stickers/PlacedSticker.h"
#include "engine/backbone/undo/UndoRecordPeers.h"

// The journal's form of a placed sticker: the 72 placement bytes, field by field, little-endian,
// the sheet pointer as a u64 in both builds. The journal copies them from behind a 24-byte head
// (where the record's image and bounds stood), so an element buffer carries that head too.
struct StickerUndoElement {
  uint8_t bytes[kStickerPlacementOffset + kStickerPlacementSize] = {};
  uint8_t* Placement() { return bytes + kStickerPlacementOffset; }
};

void PackPlacement(const PlacedStickerState& state, uint8_t* placement);
PlacedStickerState UnpackPlacement(const uint8_t* placement);

// The generator that places a sticker at random: two 32-bit words stepped together, each step
// giving a fraction in [0, 1). Seeded from the clock for the canvas, by hand in tests.
class StickerRandom {
 public:
  StickerRandom(uint32_t s1, uint32_t s2) : s1_(s1), s2_(s2) {}
  // From the calendar time's pair of 16-bit words.
  static StickerRandom FromClock();
  float Next();

 private:
  uint32_t s1_;
  uint32_t s2_;
};

// A random centre on a canvas of `size`: a sheet's sticker lands at x in [0.7, 0.95) and y in
// [0.2, 0.45) of the canvas; an image placed as a sticker at x in [0.2, 0.4), y in [0.4, 0.6).
// The first fraction places y, the second x.
FPoint RandomStickerPlace(IPoint size, StickerRandom& random, bool fromImage);
