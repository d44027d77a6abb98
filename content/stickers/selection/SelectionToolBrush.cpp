/*
 * Paints a brush stroke as 16-bit coverage and turns it into protection only when the stroke ends.
 * StepSegmentStart resets the last point and, for a replace stroke, clears the mask's upper bytes;
 * it then runs StepSegment, which stamps at most one dab per call into the transit tiles and has
 * the view repainted. StepSegmentEnd stamps the last dab, scales the coverage by the opacity,
 * combines it with the mask and frees the tiles. The tiles are addressed in cells and the mask in
 * canvas pixels, with the map's bounds as the offset between them.
 */
#include <algorithm>
#include <cmath>

#include "content/stickers/selection/SelectionMask.h"
#include "content/stickers/selection/SelectionOutline.h"
#include "content/stickers/selection/SelectionState.h"
#include "content/stickers/selection/SelectionTool.h"
#include "engine/cells/GaussianFalloffTable.h"
#include "engine/cells/PaintCellMap.h"
#include "engine/cells/PaintCellNav.h"
#include "engine/layers/canvas/StrokeTarget.h"
#include "engine/tools/base/ToolCanvas.h"
#include "framework/image/CImNav.h"
#include "framework/widgets/CWidget.h"

// The brush paints protection: each dab raises the stroke's 16-bit coverage in the layer's
// transit tiles, and the stroke's end merges that coverage into the mask's upper bytes.

namespace {

// Null when the view is not a CanvasToolView or is itself null, so callers test the result before
// they use it.
CCanvas* StrokeCanvas(ToolCanvas* view) {
  auto* own = dynamic_cast<CanvasToolView*>(view);
  return own != nullptr ? own->Canvas() : nullptr;
}

// Dereferences the canvas, so the null test has to come first in each condition that uses it.
bool IsPreview(const CCanvas* canvas) { return canvas->GetCanvasKind() == kCanvasPreview; }

CPaintCellMap* MapOf(StrokeTarget* target) {
  return target != nullptr && target->cells != nullptr ? target->cells->GetMap() : nullptr;
}

float SelectionToolBrushClamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

IRect Unite(const IRect& a, const IRect& b) {
  return IRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
               std::max(a.bottom, b.bottom)};
}

}  // namespace

gCStatus CSelectionTool::StepSegmentStart(StrokeTarget* target, IRect* dirty) {
  if (dirty) *dirty = IRect{0, 0, 0, 0};
  const StrokeSample& head = currentState_.head;
  // With the last point set to the pen's position, the StepSegment call below measures no travel
  // and adds nothing to the stroke length.
  lastPoint_ = FPoint{head.pen.x, head.pen.y};
  headCentre_ = previousHeadCentre_ = lastPoint_;
  CCanvas* canvas = StrokeCanvas(canvas_);
  if (canvas == nullptr || IsSilentClone() || IsPreview(canvas) || combineMode_ != kCombineReplace)
    return StepSegment(target, dirty);
  // A replace stroke starts from a mask without protection.
  if (CWidget* view = canvas->GetViewWidget()) view->InvalidateContent(0);
  CImage16* maskImage = canvas->GetSelectionMask();
  if (maskImage == nullptr) return kStatusNoMemory;
  CImNav16 mask(maskImage);
  if (!mask.IsLocked()) return kStatusNoMemory;
  int64_t lastTile = -1;
  for (int32_t y = 0; y < mask.GetHeight(); ++y) {
    uint16_t* row = mask.Row(y);
    for (int32_t x = 0; x < mask.GetWidth(); ++x) {
      if ((row[x] >> 8) == 0) continue;
      // The key packs the row and column of a 16-pixel square: pixel (35, 20) gives column 2, row
      // 1. Only the latest key is remembered, so a run of pixels within one square asks for a
      // single save, and the next row asks again.
      const int64_t tile = (static_cast<int64_t>(y >> 4) << 32) | static_cast<uint32_t>(x >> 4);
      if (tile != lastTile) {
        lastTile = tile;
        (void)canvas->UndoSaveTilesInRect(nullptr, IRect{x, y, x + 1, y + 1});
      }
      // The save above has to come before this write, or undo would keep the cleared value. The
      // lower byte of the mask pixel stays as it was.
      row[x] &= 0xFFu;
    }
  }
  mask.Release();
  return StepSegment(target, dirty);
}

gCStatus CSelectionTool::StepSegment(StrokeTarget* target, IRect* dirty) {
  if (dirty) *dirty = IRect{0, 0, 0, 0};
  segmentPhase_ = kPhaseMiddle;
  const StrokeSample& head = currentState_.head;
  const FPoint centre{head.pen.x, head.pen.y};
  headCentre_ = centre;
  const double travelled = std::hypot(static_cast<double>(centre.x) - lastPoint_.x,
                                      static_cast<double>(centre.y) - lastPoint_.y);
  CCanvas* canvas = StrokeCanvas(canvas_);
  CPaintCellMap* map = MapOf(target);
  // Every exit goes through here, even when nothing is painted, so that the next call measures its
  // travel from this point and the length stays continuous.
  const auto moveOn = [&] {
    strokeLength_ += static_cast<float>(travelled);
    lastPoint_ = centre;
    previousHeadCentre_ = centre;
    return kStatusOk;
  };
  if (canvas == nullptr || map == nullptr || IsPreview(canvas)) return moveOn();
  ApplyModifiers();
  // The mean of this sample's pressure and the previous one's softens jumps between dabs. It
  // drives both the dab's size and its strength.
  const float p =
      SelectionToolBrushClamp01((head.pen.pressure + previousState_.head.pen.pressure) * 0.5f);
  StrokeSample pressed = head;
  pressed.pen.pressure = p;
  const double r = GetSizeForSample(pressed) * 0.5;
  // At full pressure one dab covers about 61% of what is left: 0 rises to 39999, and a second dab
  // on the same pixel brings it to 55584. Brushes under 3 units are weakened in proportion, so
  // size 1.5 gives half the amount.
  double amountFull = p * 40000.0;
  if (brushSize_ < 3.0f) amountFull *= brushSize_ / 3.0;
  IRect rect{static_cast<int32_t>(std::lround(centre.x - r)),
             static_cast<int32_t>(std::lround(centre.y - r)),
             static_cast<int32_t>(std::lround(centre.x + r)),
             static_cast<int32_t>(std::lround(centre.y + r))};
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, canvas->GetWidth());
  rect.bottom = std::min(rect.bottom, canvas->GetHeight());
  // The radius test also turns away NaN, and keeps the divisions by r below valid. The undo save
  // that follows covers mask pixels this step does not write: StepSegmentEnd writes them later and
  // makes no save of its own.
  if (RectHasNoArea(rect) || !(r > 0.0)) return moveOn();
  (void)canvas->UndoSaveTilesInRect(nullptr, rect);
  const double h = brushHardness_;
  // Hardness widens the solid core. At 0.5, k is 1.2, so the index below is negative while q is
  // under 1.2 / 2.2, about 0.545, which is full strength out to about 74% of the radius. At
  // hardness 0, k is 0 and the whole dab follows the falloff table.
  const double k = h / ((1.0 - h) * 4.0 / 3.0 + 1.0) * 4.0;
  const float* falloff = GaussianFalloffTable();
  const IRect b = map->GetBounds();
  // An inverted box, so the first united pixel sets all four sides; a right side still at -1 means
  // no pixel changed.
  IRect changed{0x7FFFFFFF, 0x7FFFFFFF, -1, -1};
  for (int32_t y = rect.top; y < rect.bottom; ++y) {
    const int32_t cy = b.top + y;
    if (cy < b.top || cy >= b.bottom) continue;
    const double fy = (static_cast<double>(centre.y) - y) / r;
    for (int32_t x = rect.left; x < rect.right; ++x) {
      const int32_t cx = b.left + x;
      if (cx < b.left || cx >= b.right) continue;
      const double fx = (static_cast<double>(centre.x) - x) / r;
      const double q = fx * fx + fy * fy;
      // q is the squared distance in units of the radius. Whatever k is, q = 1 maps to index
      // 10000, so the skip below both cuts the dab at its rim and keeps the table index under
      // 10000.
      const int64_t i = std::llround((q * (k + 1.0) - k) * 10000.0);
      if (i >= 10000) continue;
      const double f = i < 0 ? 1.0 : falloff[i];
      const int64_t amount = std::llround(f * amountFull);
      CTransitTile* tile = map->GetTransitTile(map->TileIndexOf(cx, cy), 0);
      if (tile == nullptr || amount <= 0) continue;
      uint16_t& t =
          tile->coverage[((cy & kPaintTileMask) << kPaintTileShift) + (cx & kPaintTileMask)];
      // Raises the coverage by a share of the room left up to 65535, so overlapping dabs build up
      // towards full without wrapping round.
      const int64_t raised = std::min<int64_t>(t + (((65535 - t) * amount) >> 16), 65535);
      if (raised == t) continue;
      t = static_cast<uint16_t>(raised);
      changed = Unite(changed, IRect{x, y, x + 1, y + 1});
    }
  }
  if (changed.right >= 0) {
    SetSelectionActive(canvas, 1);
    // The four corners in view space: a turned view needs their box.
    const FPoint corners[4] = {
        {static_cast<float>(changed.left), static_cast<float>(changed.top)},
        {static_cast<float>(changed.right), static_cast<float>(changed.top)},
        {static_cast<float>(changed.left), static_cast<float>(changed.bottom)},
        {static_cast<float>(changed.right), static_cast<float>(changed.bottom)}};
    // Starts inverted like the box above, but with far negative maxima, because view coordinates
    // may be negative when the canvas is scrolled.
    IRect view{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
    for (FPoint c : corners) {
      canvas->CanvasToView(&c);
      view = Unite(
          view, IRect{static_cast<int32_t>(std::floor(c.x)), static_cast<int32_t>(std::floor(c.y)),
                      static_cast<int32_t>(std::ceil(c.x)) + 1,
                      static_cast<int32_t>(std::ceil(c.y)) + 1});
    }
    CWidget* widget = canvas->GetViewWidget();
    // The stored outline box grows by the dab's box, and the union is what gets repainted, so an
    // outline drawn earlier is refreshed together with the new paint.
    if (SelectionOutlineState* outline = SelectionOutlineOf(canvas)) {
      if (!RectHasNoArea(outline->outlineRect)) view = Unite(view, outline->outlineRect);
      outline->outlineRect = view;
      outline->outlineValid = 1;
    }
    if (widget) widget->InvalidateRect(view, 1);
  }
  return moveOn();
}

gCStatus CSelectionTool::StepSegmentEnd(StrokeTarget* target, IRect* dirty) {
  // The closing sample gets its dab before the transit bounds are read, so the merge includes it.
  const gCStatus last = StepSegment(target, dirty);
  CCanvas* canvas = StrokeCanvas(canvas_);
  CPaintCellMap* map = MapOf(target);
  // A silent clone leaves here: its dabs are stamped by StepSegment, but it does not merge them.
  if (IsSilentClone() || canvas == nullptr || IsPreview(canvas) || map == nullptr) return kStatusOk;
  IRect area = map->GetTransitBounds();
  const IRect selected = ::SelectionMaskBounds(canvas);
  // Either box may be empty. The stroke's box is moved to canvas pixels before it is united with
  // the selection's, which is already in them.
  const bool noStroke = area.right <= area.left || area.right < 0;
  const bool noSelection = RectHasNoArea(selected) || selected.left < 0;
  const IRect b = map->GetBounds();
  // Transit bounds are in cells; the mask is in canvas pixels.
  if (!noStroke)
    area = IRect{area.left - b.left, area.top - b.top, area.right - b.left, area.bottom - b.top};
  if (noStroke && noSelection)
    area = IRect{0, 0, canvas->GetWidth(), canvas->GetHeight()};
  else if (noStroke)
    area = selected;
  else if (!noSelection)
    area = Unite(area, selected);
  area.left = std::max(area.left, 0);
  area.top = std::max(area.top, 0);
  area.right = std::min(area.right, canvas->GetWidth());
  area.bottom = std::min(area.bottom, canvas->GetHeight());
  CImage16* maskImage = canvas->GetSelectionMask();
  CImNav16 mask(maskImage);
  if (maskImage != nullptr && mask.IsLocked()) {
    // Opacity becomes 0 to 256, so that the shift by 16 below brings coverage down to 0 to 255.
    // Coverage 39999 gives 156 at full opacity and 78 at half; 65535 gives 255.
    const int64_t o = std::lround(SelectionToolBrushClamp01(strokeOpacity_) * 256.0);
    for (int32_t y = area.top; y < area.bottom; ++y) {
      uint16_t* row = mask.Row(y);
      const int32_t cy = b.top + y;
      for (int32_t x = area.left; x < area.right; ++x) {
        const int32_t cx = b.left + x;
        if (cx < b.left || cx >= b.right || cy < b.top || cy >= b.bottom) continue;
        const CTransitTile* tile = map->GetTransitTile(map->TileIndexOf(cx, cy), 1);
        const int64_t t =
            tile
                ? tile->coverage[((cy & kPaintTileMask) << kPaintTileShift) + (cx & kPaintTileMask)]
                : 0;
        const uint32_t c = static_cast<uint32_t>((t * o) >> 16);
        // Pixels without enough coverage keep their protection in every combine mode, even inside
        // the scanned area.
        if (c == 0) continue;
        const uint32_t m = row[x] >> 8;
        uint32_t m2 = combineMode_ == kCombineIntersect
                          ? m + (255 - m) * m * c / 65025
                          : CombineSelectionAmount(combineMode_, c > 255 ? 255 : c, m);
        m2 = std::min<uint32_t>(m2, 255);
        // Only the upper byte, the protection, is replaced; the lower byte is carried over.
        if (m2 != m) row[x] = static_cast<uint16_t>((row[x] & 0xFFu) | m2 << 8);
      }
    }
    mask.Release();
  }
  // Freed even if the mask could not be locked, so this stroke's coverage cannot be merged again
  // with the next one's.
  map->FreeTransitTiles();
  if (canvas->GetCanvasKind() == kCanvasDocument) (void)RedrawSelectionOutline(canvas);
  return last;
}
