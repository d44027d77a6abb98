#pragma once
#include <cstdint>

#include "content/stickers/stickers/PlacedSticker.h"
#include "content/stickers/stickers/StickerScriptRecorder.h"

struct XFormParams;

// The arithmetic of editing one placed sticker, kept apart from the loops and the overlay that
// drive it so that each rule can be checked on its own numbers.

// What a view-tool drag notes at its press: the sticker's centre, scale and turn, the press
// point and the angle from the press point to the centre.
struct StickerDragStart {
  FPoint start;
  FPoint position;
  float scale = 1.0f;
  float rotation = 0.0f;
  double angle = 0.0;
};

StickerDragStart BeginStickerDrag(const PlacedStickerState& state, FPoint start);
// The state after the pointer reached `point`: the move tool (4910) follows the pointer, the
// rotate tool (4911) turns by the angle swept about the centre (Shift snaps to 1/24 turn), the
// zoom tool (4912) adds 0.001 per pixel to the right, held to 0.001..1000.
void DragStickerTo(uint32_t toolId, const StickerDragStart& from, FPoint point, bool shift,
                   PlacedStickerState* state);

// Whether the overlay's record differs from the sticker: centre (where the overlay puts its box,
// its offset), turn (the overlay's is the negated turn), scale or a mirror flag.
bool StickerDiffersFromParams(const PlacedStickerState& state, const XFormParams& params);
// The sticker takes the overlay's record: centre, turn reduced to 0..1, scale held to
// 0.001..1000 and the mirror flags.
void TakeStickerParams(const XFormParams& params, PlacedStickerState* state);

// The fractional part of a turn, in 0 <= f < 1.
float StickerTurnFraction(float turns);

// The overlay's record as a script line keeps it (the overlay's turn, negated), and back.
StickerXFormValues StickerXFormOf(const XFormParams& params);
XFormParams StickerParamsOf(const StickerXFormValues& values);
