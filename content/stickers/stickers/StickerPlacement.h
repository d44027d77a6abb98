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
