/*
 * Scales artwork by cutting the source and the target into matching slices and filling each target
 * slice from its source slice. Both entry points work out the size of the outer slices and hand
 * pairs of rectangles to FillSlice, which locks a navigator on each and copies, stretches or
 * tiles. The slices of one call do not overlap in the target, and the first status that is not 0
 * ends the call with the slices already filled left in place.
 */
#include "framework/image/ops/NineSlice.h"

#include <algorithm>

#include "framework/core/PointRect.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/PixelCopy.h"
#include "framework/image/ops/Resample.h"

namespace {

// kStretch and kStretchBox differ only in the last argument passed to ResampleImage.
enum class Fill { kCopy, kStretch, kStretchBox, kTile };

// Slices are given in image pixels; navigators take drawing coordinates, so the image's origin
// is taken back out first.
IRect InImage(const CImageBase* image, const IRect& r) {
  return RectOffsetBack(r, image->GetOrigin());
}

// Fills one target slice from one source slice. `unlocked` is the status for a navigator that
// does not lock.
gCStatus FillSlice(CImageBase* target, const IRect& to, CImageBase* source, const IRect& from,
                   Fill fill, gCStatus unlocked) {
  const IRect t = InImage(target, to), s = InImage(source, from);
  CImNavBase targetNav(target, &t), sourceNav(source, &s);
  if (!targetNav.IsLocked() || !sourceNav.IsLocked()) return unlocked;
  switch (fill) {
    case Fill::kCopy:
      return CopyNavPixels(&targetNav, &sourceNav);
    case Fill::kStretch:
      return ResampleImage(&targetNav, &sourceNav, false);
    case Fill::kStretchBox:
      return ResampleImage(&targetNav, &sourceNav, true);
    case Fill::kTile:
      // Nothing to tile from: an empty pattern cannot fill a slice that has pixels.
      if (targetNav.GetWidth() == 0 || targetNav.GetHeight() == 0) return kStatusOk;
      // Returns the caller's status, so an empty source slice is reported like one that does not
      // lock.
      if (sourceNav.GetWidth() == 0 || sourceNav.GetHeight() == 0) return unlocked;
      return TileNav(&targetNav, &sourceNav, 0);
  }
  return kStatusOk;
}

bool AnyNegative(const IRect& r) { return r.left < 0 || r.top < 0 || r.right < 0 || r.bottom < 0; }

}  // namespace

gCStatus ResampleImageNineSlice(CImageBase* target, CImageBase* source, bool tile) {
  if (!target || !source) return kStatusBadParameter;
  const int32_t W = target->GetWidth(), H = target->GetHeight();
  const int32_t w = source->GetWidth(), h = source->GetHeight();
  // A source 30 pixels wide has 10 pixel corners on a target of 100, but 6 pixel corners on one of
  // 12. The limit of half the target keeps opposite corners from overlapping and keeps the left of
  // the middle slices at or before their right.
  const int32_t cw = std::min(w / 3, W / 2), ch = std::min(h / 3, H / 2);
  struct Slice {
    IRect to, from;
  };
  const Slice corners[] = {
      {{0, 0, cw, ch}, {0, 0, cw, ch}},
      {{W - cw, 0, W, ch}, {w - cw, 0, w, ch}},
      {{0, H - ch, cw, H}, {0, h - ch, cw, h}},
      {{W - cw, H - ch, W, H}, {w - cw, h - ch, w, h}},
  };
  for (const Slice& c : corners) {
    const gCStatus status =
        FillSlice(target, c.to, source, c.from, Fill::kCopy, kStatusBadParameter);
    if (status != 0) return status;
  }
  // Edges begin in the source at cw and ch, where the copied corners stopped, so the artwork still
  // joins up when a small target cuts the corners.
  const Slice stretched[] = {
      {{cw, 0, W - cw, ch}, {cw, 0, w - cw, ch}},
      {{cw, H - ch, W - cw, H}, {cw, h - ch, w - cw, h}},
      {{W - cw, ch, W, H - ch}, {w - cw, ch, w, h - ch}},
      {{0, ch, cw, H - ch}, {0, ch, cw, h - ch}},
      // The centre always comes from the middle third, whatever limited the corners.
      {{cw, ch, W - cw, H - ch}, {w / 3, h / 3, w - w / 3, h - h / 3}},
  };
  for (const Slice& s : stretched) {
    if (AnyNegative(s.to)) continue;
    const gCStatus status = FillSlice(target, s.to, source, s.from,
                                      tile ? Fill::kTile : Fill::kStretch, kStatusBadParameter);
    if (status != 0) return status;
  }
  return kStatusOk;
}

gCStatus ResampleImageThreeSlice(CImageBase* target, CImageBase* source, bool horizontal,
                                 bool tile) {
  if (!target || !source) return kStatusBadParameter;
  const int32_t W = target->GetWidth(), H = target->GetHeight();
  const int32_t w = source->GetWidth(), h = source->GetHeight();
  // Only the size along the stacking direction is used: cw when horizontal, else ch.
  const int32_t cw = std::min(w / 3, W / 2), ch = std::min(h / 3, H / 2);
  // Source slices take their cross extent from the target; the navigator clips it.
  const IRect outer[2][2] = {
      {horizontal ? IRect{0, 0, cw, H} : IRect{0, 0, W, ch},
       horizontal ? IRect{0, 0, cw, H} : IRect{0, 0, W, ch}},
      {horizontal ? IRect{W - cw, 0, W, H} : IRect{0, H - ch, W, H},
       horizontal ? IRect{w - cw, 0, w, H} : IRect{0, h - ch, W, h}},
  };
  // Each pair holds the target slice, then the source slice. When horizontal on a target 20 rows
  // high, a source of 32 rows gives only its top 20, while one of 10 rows is stretched to fill.
  for (const auto& slice : outer) {
    const gCStatus status =
        FillSlice(target, slice[0], source, slice[1], Fill::kStretchBox, kStatusCreateFailed);
    if (status != 0) return status;
  }
  const IRect to = horizontal ? IRect{cw, 0, W - cw, H} : IRect{0, ch, W, H - ch};
  const IRect from = horizontal ? IRect{cw, 0, w - cw, H} : IRect{0, ch, W, h - ch};
  if (AnyNegative(to)) return kStatusOk;
  return FillSlice(target, to, source, from, tile ? Fill::kTile : Fill::kStretchBox,
                   kStatusCreateFailed);
}
