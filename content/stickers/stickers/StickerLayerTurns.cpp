// A painting turned by quarter or half turns, or resized: a sticker layer's cells change with
// the others, but its records are what it is kept and saved as, so they turn about the layer's
// centre, scale or move too, and the cells are painted again from them.
#include <cmath>

#include "content/stickers/stickers/CStickerLayer.h"

namespace {

float TurnFraction(float turns) {
  float f = turns - std::floor(turns);
  return f >= 1.0f ? 0.0f : f;
}

}  // namespace

gCStatus CStickerLayer::ResizeRecords(const CellResizeRequest& request, IPoint oldSize) {
  const FPoint co{float(oldSize.x) / 2.0f, float(oldSize.y) / 2.0f};
  const FPoint cn{float(GetWidth()) / 2.0f, float(GetHeight()) / 2.0f};
  const float sx = oldSize.x > 0 ? float(GetWidth()) / float(oldSize.x) : 1.0f;
  const float sy = oldSize.y > 0 ? float(GetHeight()) / float(oldSize.y) : 1.0f;
  gCStatus first = kStatusOk;
  for (int32_t i = stickers_.Count() - 1; i >= 0; --i) {
    PlacedSticker* record = stickers_[i];
    PlacedStickerState state = *record;
    if (request.mode != 0) {
      state.scale *= sx;
      state.position = {(state.position.x - co.x) * sx + cn.x,
                        (state.position.y - co.y) * sy + cn.y};
    } else {
      state.position = {state.position.x + float(request.offset.x),
                        state.position.y + float(request.offset.y)};
    }
    const gCStatus status = record->SetState(state, 0);
    if (status != kStatusOk && first == kStatusOk) first = status;
    // Moved off the layer altogether, a sticker goes with the part of the painting it was on.
    const IRect& b = record->bounds;
    if (request.mode == 0 &&
        (b.right <= 0 || b.bottom <= 0 || b.left >= GetWidth() || b.top >= GetHeight())) {
      delete record;
      stickers_.RemoveAt(i);
    }
  }
  return first;
}

gCStatus CStickerLayer::TakeReshape(const LayerReshape& reshape, CPaintCellMap* built) {
  const int32_t oldWidth = GetWidth(), oldHeight = GetHeight();
  gCStatus status = CLayer::TakeReshape(reshape, built);
  if (status != kStatusOk) return status;
  if (reshape.kind == LayerReshape::kReshapeResize) {
    const gCStatus resized = ResizeRecords(reshape.request, {oldWidth, oldHeight});
    Cells().FreeTiles();
    status = RenderAllStickers(nullptr);
    return resized != kStatusOk ? resized : status;
  }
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
