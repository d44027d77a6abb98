// A painting turned by quarter or half turns: a sticker layer's cells are turned with the
// others, but its records are what it is kept and saved as, so they turn about the layer's
// centre too and the cells are painted again from them.
#include <cmath>

#include "content/stickers/stickers/CStickerLayer.h"

namespace {

float TurnFraction(float turns) {
  float f = turns - std::floor(turns);
  return f >= 1.0f ? 0.0f : f;
}

}  // namespace

gCStatus CStickerLayer::TakeReshape(const LayerReshape& reshape, CPaintCellMap* built) {
  // A resize keeps the records as they are until the layer resize comes.
  if (reshape.kind == LayerReshape::kReshapeResize) return CLayer::TakeReshape(reshape, built);
  const int32_t oldWidth = GetWidth(), oldHeight = GetHeight();
  gCStatus status = CLayer::TakeReshape(reshape, built);
  if (status != kStatusOk) return status;
  // A quarter turn the other way (clockwise) is three quarters, and moves the centre back.
  const bool quarter = reshape.kind == LayerReshape::kReshapeQuarterTurn;
  const float turn = quarter ? (reshape.clockwise ? 0.75f : 0.25f) : 0.5f;
  float shift = quarter ? float(oldWidth - oldHeight) / 2.0f : 0.0f;
  if (quarter && reshape.clockwise) shift = -shift;
  const float cx = float(GetWidth()) / 2.0f, cy = float(GetHeight()) / 2.0f;
  const double angle = -2.0 * M_PI * double(turn);
  const float sn = float(std::sin(angle)), cs = float(std::cos(angle));
  gCStatus first = kStatusOk;
  for (PlacedSticker* record : stickers_) {
    PlacedStickerState state = *record;
    const float dx = state.position.x - cx, dy = state.position.y - cy;
    state.position = {dx * cs - dy * sn + cx + shift, dy * cs + dx * sn + cy + shift};
    state.rotation = TurnFraction(turn + state.rotation);
    status = record->SetState(state, 0);
    if (status != kStatusOk && first == kStatusOk) first = status;
  }
  // The turned cells are dropped for cells painted from the turned records; a sticker whose
  // image could not be rebuilt is still painted as it stands, so the cells match the records.
  Cells().FreeTiles();
  status = RenderAllStickers(nullptr);
  return first != kStatusOk ? first : status;
}
