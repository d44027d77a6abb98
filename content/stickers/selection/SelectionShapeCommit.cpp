/*
 * Turns a finished selection shape into a change of the canvas's 16-bit selection mask. A drag
 * released in view pixels is first converted to canvas units, while a replayed shape arrives in
 * those units; both then pass through the same commit template with a small lambda for their
 * rasteriser. The shape goes either straight into the mask or into a zeroed scratch image that is
 * blurred and merged afterwards. The combine mode travels through the tool itself, so it is
 * replaced during the commit and put back at the end.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "content/stickers/selection/MagicWand.h"
#include "content/stickers/selection/SelectionMask.h"
#include "content/stickers/selection/SelectionOutline.h"
#include "content/stickers/selection/SelectionShapes.h"
#include "content/stickers/selection/SelectionTool.h"
#include "content/stickers/selection/SelectionToolHosts.h"
#include "engine/layers/base/LayerRecordTags.h"
#include "engine/layers/journal/UndoJournal.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/Blur.h"

namespace {

// CommitShape and MergeSelectionScratch share this test, so an image that needs the blur is the
// scratch and not the mask itself.
bool Feathered(const CSelectionTool* tool) { return tool->GetFeather() > 0.01f; }

// One shape commit: the target chosen and locked, the undo record, the combine mode for the
// commit, the rasteriser, the merge of a scratch, the selection flag and outline, and the mode
// put back. `rasterise` answers its status and the result flag.
template <typename Rasterise>
gCStatus CommitShape(CSelectionTool* tool, CCanvas* canvas, uint32_t mode, bool wand,
                     Rasterise rasterise) {
  CImage16* mask = canvas->GetSelectionMask();
  if (mask == nullptr) return kStatusNoMemory;
  (void)canvas->ForwardToUI(kMsgLayersAboutToChange, 0, 0);  // a notice
  std::unique_ptr<CImage16> scratch;
  if (Feathered(tool) || wand) {
    scratch.reset(new CImage16(mask->GetWidth(), mask->GetHeight()));  // null when refused
    if (scratch && scratch->GetPixels() == nullptr) scratch.reset();
    // Without a scratch a shape goes straight into the mask, unfeathered; the wand needs one.
    if (!scratch && wand) return kStatusOk;
  }
  // Held in an optional so that the lock can be given up in the middle of the function, before the
  // scratch is blurred and merged.
  std::optional<CImNav16> target;
  target.emplace(scratch ? scratch.get() : mask);
  if (!target->IsLocked()) return kStatusNoMemory;
  // The merge reads the whole scratch, also where the rasteriser wrote nothing, as with an empty
  // polygon or a failed wand, so it must start at zero.
  if (scratch) {
    for (int32_t y = 0; y < target->GetHeight(); ++y)
      std::fill_n(target->Row(y), target->GetWidth(), uint16_t{0});
  }
  (void)canvas->UndoBeginTileRecord(kUndoSelectionMask);
  // The tool's own mode is kept apart from `mode`, which for a replay is the recorded one. With no
  // active selection the commit runs as a replace, so an intersect, for example, does not depend
  // on what the mask still holds.
  const uint32_t saved = tool->GetCombineMode();
  tool->SetCombineMode(canvas->GetSelectionOn() ? mode : kCombineReplace);
  uint32_t result = 0;
  // With a scratch the rasteriser gets direct = 1 and stores plain coverage; the combine mode is
  // then applied once, in the merge. Without one it combines into the mask itself.
  gCStatus status = rasterise(&*target, scratch ? 1u : 0u, &result);
  target.reset();  // unlocked before the merge locks the mask
  if (status == kStatusOk && scratch)
    status = MergeSelectionScratch(tool, canvas, scratch.get(), &result);
  // A failure leaves the selection flag and the drawn outline as they were, but the lines after
  // this block still restore the mode and close the undo record.
  if (status == kStatusOk) {
    SetSelectionActive(canvas, result);
    (void)RedrawSelectionOutline(canvas);
  }
  tool->SetCombineMode(saved);
  (void)canvas->UndoFlushRecord();
  return status;
}

gCStatus PolygonInto(CSelectionTool* tool, CCanvas* canvas, const gCArray<FPoint>& points,
                     CImNav16* nav, uint32_t direct, uint32_t* result) {
  return RasteriseSelectionPolygon(tool, canvas, points, nav, direct, result);
}

}  // namespace

// Expects the tool to hold the combine mode of the commit and an undo record to be open. The
// scratch must not be needed afterwards in its unblurred form.
gCStatus MergeSelectionScratch(CSelectionTool* tool, CCanvas* canvas, CImage16* scratch,
                               uint32_t* result) {
  // A feather of 0.05 gives 5 pixels. An unfeathered wand scratch comes through here unblurred.
  if (Feathered(tool)) (void)BlurImage16(scratch, tool->GetFeather() * 100.0f);
  CImage16* maskImage = canvas->GetSelectionMask();
  if (maskImage == nullptr) return kStatusNoMemory;
  CImNav16 mask(maskImage);
  CImNav16 from(scratch);
  if (!mask.IsLocked() || !from.IsLocked()) return kStatusNoMemory;
  const uint32_t mode = tool->GetCombineMode();
  uint32_t any = 0;
  // No real tile key is negative, so the first changed pixel saves its tile.
  int64_t lastTile = -1;
  // Only the area common to both images is merged, and only it counts towards the result.
  const int32_t w = std::min(mask.GetWidth(), from.GetWidth());
  const int32_t h = std::min(mask.GetHeight(), from.GetHeight());
  for (int32_t y = 0; y < h; ++y) {
    uint16_t* row = mask.Row(y);
    const uint16_t* src = from.Row(y);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t m = row[x] >> 8;
      // The combine works on the complement of the mask byte and its answer is complemented back:
      // m = 200 is passed as 55, and an answer of 55 gives 200 again. The cap at 255 keeps the
      // unsigned subtraction from wrapping.
      const uint32_t s = CombineSelectionAmount(mode, src[x] >> 8, 255 - m);
      const uint32_t m2 = 255 - std::min<uint32_t>(s, 255);
      if (m2 != m) {
        // The key holds the row of the 16 x 16 tile in the upper half and its column in the lower:
        // pixel (35, 20) lies in column 2, row 1. It spares repeated saves only for successive
        // changes in one tile; later rows may ask for the same tile again.
        const int64_t tile = (static_cast<int64_t>(y >> 4) << 32) | static_cast<uint32_t>(x >> 4);
        if (tile != lastTile) {
          lastTile = tile;
          (void)canvas->UndoSaveTilesInRect(nullptr, IRect{x, y, x + 1, y + 1});
        }
        // Written after the tile was saved, so that the undo record gets the old pixel.
        row[x] = static_cast<uint16_t>((row[x] & 0xFFu) | m2 << 8);
      }
      // Unchanged pixels count too, so a selection outside the new shape keeps the result at 1.
      any |= m2;
    }
  }
  *result = any != 0 ? 1u : 0u;
  return kStatusOk;
}

gCStatus CommitSelectionShape(CSelectionTool* tool, FPoint first, FPoint second) {
  CCanvas* canvas = tool != nullptr ? tool->FindCanvas() : nullptr;
  if (canvas == nullptr) return kStatusOk;
  const uint32_t mode = tool->GetCombineMode();
  switch (tool->GetMode()) {
    case kSelectRectangle: {
      FPoint corners[4] = {
          {first.x, first.y}, {second.x, first.y}, {first.x, second.y}, {second.x, second.y}};
      // Each corner is converted by itself, because in a turned view the dragged rectangle is a
      // slanted quad on the canvas.
      for (FPoint& c : corners) canvas->ViewToCanvas(&c);
      return CommitShape(tool, canvas, mode, false, [&](CImNav16* nav, uint32_t d, uint32_t* r) {
        *r = RasteriseSelectionQuad(tool, canvas, corners, nav, d);
        return kStatusOk;
      });
    }
    case kSelectEllipse: {
      FPoint centre{(first.x + second.x) * 0.5f, (first.y + second.y) * 0.5f};
      canvas->ViewToCanvas(&centre);
      const double z = canvas->GetZoom();
      // Half the drag's extent, taken from view to canvas scale: a drag 200 wide and 100 high at
      // zoom 2 gives h = 50 and v = 25.
      const double v = std::fabs(first.y - second.y) / (2.0 * z);
      const double h = std::fabs(first.x - second.x) / (2.0 * z);
      const float longRadius = static_cast<float>(std::max(v, h));
      const float shortRadius = static_cast<float>(std::min(v, h));
      // The view's rotation is in turns. The long axis starts a quarter turn back, for a tall
      // drag, and a wide one adds the quarter again: in an unturned view that gives -pi/2 and 0.
      double rotation = static_cast<double>(canvas->GetRotation()) * 2.0 * M_PI - M_PI / 2.0;
      if (h > v) rotation += M_PI / 2.0;
      // One step each way is enough while the view's rotation stays within one turn either way.
      if (rotation >= 2.0 * M_PI) rotation -= 2.0 * M_PI;
      if (rotation <= -2.0 * M_PI) rotation += 2.0 * M_PI;
      const float rot = static_cast<float>(rotation);
      return CommitShape(tool, canvas, mode, false, [&](CImNav16* nav, uint32_t d, uint32_t* r) {
        *r = RasteriseSelectionEllipse(tool, canvas, centre, longRadius, shortRadius, rot, nav, d);
        return kStatusOk;
      });
    }
    case kSelectPolygon:
    case kSelectLasso: {
      SelectionOutlineHost* outline = GetSelectionOutlineHost();
      gCArray<FPoint> points;
      for (int32_t i = 0; i < outline->OutlinePointCount(); ++i) {
        FPoint p = outline->GetOutlinePoint(i);
        canvas->ViewToCanvas(&p);
        // Drops only a point equal to the one just before it, compared after the conversion. The
        // closing point that repeats the first one stays: A, B, B, A becomes A, B, A.
        if (points.Count() > 0 && points[points.Count() - 1].x == p.x &&
            points[points.Count() - 1].y == p.y)
          continue;
        if (points.Add(p) != kStatusOk) return kStatusNoMemory;
      }
      return CommitShape(tool, canvas, mode, false, [&](CImNav16* nav, uint32_t d, uint32_t* r) {
        if (points.Count() == 0) return kStatusOk;
        return PolygonInto(tool, canvas, points, nav, d, r);
      });
    }
    case kSelectMagicWand: {
      FPoint at = first;
      canvas->ViewToCanvas(&at);
      // The wand uses the press point alone and leaves the result flag to the merge, which runs
      // for it even without a feather.
      return CommitShape(tool, canvas, mode, true, [&](CImNav16* nav, uint32_t, uint32_t*) {
        // The wand's failure reaches nobody: the still-empty scratch is merged.
        (void)SelectByMagicWand(tool, canvas, at, nav);
        return kStatusOk;
      });
    }
    default:
      return kStatusOk;
  }
}

namespace {

CCanvas* ReplayCanvas(CSelectionTool* tool) {
  return tool != nullptr ? tool->FindCanvas() : nullptr;
}

}  // namespace

// The recorded mode holds for this commit only, but the feather is the one the tool has at the
// time of the replay.
gCStatus ReplaySelectionQuad(CSelectionTool* tool, const FPoint corners[4], uint32_t mode) {
  CCanvas* canvas = ReplayCanvas(tool);
  if (canvas == nullptr) return kStatusBadParameter;
  return CommitShape(tool, canvas, mode, false, [&](CImNav16* nav, uint32_t d, uint32_t* r) {
    *r = RasteriseSelectionQuad(tool, canvas, corners, nav, d);
    return kStatusOk;
  });
}

// Takes the radii and the angle in the form CommitSelectionShape works them out, with the quarter
// turn for wide or tall shapes already included.
gCStatus ReplaySelectionEllipse(CSelectionTool* tool, FPoint centre, float longRadius,
                                float shortRadius, float rotation, uint32_t mode) {
  CCanvas* canvas = ReplayCanvas(tool);
  if (canvas == nullptr) return kStatusBadParameter;
  return CommitShape(tool, canvas, mode, false, [&](CImNav16* nav, uint32_t d, uint32_t* r) {
    *r = RasteriseSelectionEllipse(tool, canvas, centre, longRadius, shortRadius, rotation, nav, d);
    return kStatusOk;
  });
}

// The points are used as given; repeated neighbours are not dropped here.
gCStatus ReplaySelectionPolygon(CSelectionTool* tool, const gCArray<FPoint>& points,
                                uint32_t mode) {
  CCanvas* canvas = ReplayCanvas(tool);
  if (canvas == nullptr) return kStatusBadParameter;
  return CommitShape(tool, canvas, mode, false, [&](CImNav16* nav, uint32_t d, uint32_t* r) {
    if (points.Count() == 0) return kStatusOk;
    return PolygonInto(tool, canvas, points, nav, d, r);
  });
}

gCStatus ReplaySelectionMagicWand(CSelectionTool* tool, FPoint point, uint32_t mode) {
  CCanvas* canvas = ReplayCanvas(tool);
  if (canvas == nullptr) return kStatusBadParameter;
  return CommitShape(tool, canvas, mode, true, [&](CImNav16* nav, uint32_t, uint32_t*) {
    (void)SelectByMagicWand(tool, canvas, point, nav);
    return kStatusOk;
  });
}
