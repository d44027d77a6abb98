/*
 * Paints the visible part of a picture into a pane's shown image and greys what the picture leaves
 * free. DrawReferenceImage keeps two rectangles in step, v in source pixels and d in target
 * pixels: it cuts both at the picture's edges, then at the update, scales v into d, lets the grid
 * callback draw and fills the rest. The first status other than kStatusOk ends the call and leaves
 * the later steps undone. ThumbnailRect stands apart and only centres one size in another.
 */
#include "ui/floating/references/ReferenceDrawing.h"

#include <algorithm>

#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/ops/CGaussianPyramid.h"
#include "framework/image/ops/Resample.h"
#include "ui/floating/references/ReferenceGeometry.h"

namespace {

bool RectEmpty(const IRect& r) { return r.right <= r.left || r.bottom <= r.top; }

IRect Intersect(const IRect& a, const IRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// The overlap comes out inverted when the two rectangles do not meet; it is dropped here, before a
// navigator is opened on it.
gCStatus FillBackdrop(CImageBase* target, const IRect& piece, const IRect& update) {
  const IRect r = Intersect(piece, update);
  if (RectEmpty(r)) return kStatusOk;
  CImNav nav(target, &r);
  if (!nav.IsLocked()) return kStatusNoMemory;
  const uint32_t grey = kReferenceBackdrop;
  nav.Fill(&grey);
  return kStatusOk;
}

}  // namespace

gCStatus DrawReferenceImage(CImageBase* target, CImageBase* source, const IRect& update,
                            const ReferenceView& view, ReferenceGridDraw grid, void* gridContext) {
  if (target == nullptr || source == nullptr) return kStatusBadParameter;
  const IPoint t{target->GetWidth(), target->GetHeight()};
  const IPoint sz{source->GetWidth(), source->GetHeight()};
  // A size of zero ends here without an error, since the scale and offset below divide by these
  // sizes.
  if (t.x <= 0 || t.y <= 0 || sz.x <= 0 || sz.y <= 0) return kStatusOk;
  const IPoint origin = target->GetOrigin();
  const FPoint s = refgeom::DrawScale(t, sz, view.zoom);
  const FPoint o = refgeom::ClampedOffset(t, sz, view.zoom, view.pan);

  FRect v{o.x, o.y, static_cast<float>(sz.x) / view.zoom + o.x,
          static_cast<float>(sz.y) / view.zoom + o.y};
  IRect d{origin.x, origin.y, origin.x + t.x, origin.y + t.y};
  const IRect whole = d;
  // With target and source both 300 wide, zoom 1 and pan -100, v runs from -100 to 200: d.left
  // moves in by 100 and v.left becomes 0, so source 0 lands on target 100.
  if (v.top < 0.0f) {
    d.top += refgeom::RoundHalfAway(-v.top * s.y);
    v.top = 0.0f;
  }
  if (v.left < 0.0f) {
    d.left += refgeom::RoundHalfAway(-v.left * s.x);
    v.left = 0.0f;
  }
  if (v.bottom > static_cast<float>(sz.y)) {
    d.bottom -= refgeom::RoundHalfAway((v.bottom - static_cast<float>(sz.y)) * s.y);
    v.bottom = static_cast<float>(sz.y);
  }
  if (v.right > static_cast<float>(sz.x)) {
    d.right -= refgeom::RoundHalfAway((v.right - static_cast<float>(sz.x)) * s.x);
    v.right = static_cast<float>(sz.x);
  }

  const IRect u{refgeom::RoundHalfAway(static_cast<float>(update.left) * s.x) + origin.x,
                refgeom::RoundHalfAway(static_cast<float>(update.top) * s.y) + origin.y,
                refgeom::RoundHalfAway(static_cast<float>(update.right) * s.x) + origin.x,
                refgeom::RoundHalfAway(static_cast<float>(update.bottom) * s.y) + origin.y};
  // Moving an edge of d by n target pixels moves the same edge of v by n / s, so the cut leaves
  // the scale unchanged.
  if (d.left < u.left) {
    v.left += static_cast<float>(u.left - d.left) / s.x;
    d.left = u.left;
  }
  if (d.top < u.top) {
    v.top += static_cast<float>(u.top - d.top) / s.y;
    d.top = u.top;
  }
  if (d.right > u.right) {
    v.right -= static_cast<float>(d.right - u.right) / s.x;
    d.right = u.right;
  }
  if (d.bottom > u.bottom) {
    v.bottom -= static_cast<float>(d.bottom - u.bottom) / s.y;
    d.bottom = u.bottom;
  }

  if (!RectEmpty(d)) {
    CImNav nav(target, &d);
    if (!nav.IsLocked()) return kStatusNoMemory;
    CImageBase* from = source;
    FRect region = v;
    if (view.pyramid != nullptr && (s.x < 0.5f || s.y < 0.5f)) {
      CImageBase* level = view.pyramid->GetLevelForScale(std::min(s.x, s.y));
      if (level != nullptr && level->GetWidth() > 0 && level->GetHeight() > 0) {
        // The region must be restated in the level's own pixels: with a 4000 wide source and a
        // 1000 wide level, 400 becomes 100.
        const float fx = static_cast<float>(level->GetWidth()) / static_cast<float>(sz.x);
        const float fy = static_cast<float>(level->GetHeight()) / static_cast<float>(sz.y);
        region = {v.left * fx, v.top * fy, v.right * fx, v.bottom * fy};
        from = level;
      }
    }
    const gCStatus status = ScaleImageRegion(&nav, from, region);
    if (status != kStatusOk) return status;
  }
  // The callback runs even when d is empty and has to cope with that.
  if (grid != nullptr) {
    const gCStatus status = grid(gridContext, target, sz, d);
    if (status != kStatusOk) return status;
  }
  // The picture's rectangle may be empty (a view wholly beside the picture): then all of the
  // view is grey.
  const IRect pic = RectEmpty(d) ? IRect{whole.left, whole.top, whole.left, whole.top} : d;
  // Above, below, left and right of the picture. Where the update has cut d, a piece also reaches
  // over picture pixels; FillBackdrop limits it to u, so those pixels stay.
  const IRect pieces[4] = {{whole.left, whole.top, whole.right, pic.top},
                           {whole.left, pic.bottom, whole.right, whole.bottom},
                           {whole.left, pic.top, pic.left, pic.bottom},
                           {pic.right, pic.top, whole.right, pic.bottom}};
  for (const IRect& piece : pieces) {
    const gCStatus status = FillBackdrop(target, piece, u);
    if (status != kStatusOk) return status;
  }
  return kStatusOk;
}

// A 200 x 100 image in a 64 x 64 target is the relatively wider one and takes the full width: 64 x
// 32, placed at (0, 16).
IRect ThumbnailRect(IPoint shown, IPoint target) {
  if (shown.x <= 0 || shown.y <= 0 || target.x <= 0 || target.y <= 0) return {};
  IPoint size;
  if (static_cast<float>(shown.x) / static_cast<float>(target.x) <
      static_cast<float>(shown.y) / static_cast<float>(target.y)) {
    size = {shown.x * target.y / shown.y, target.y};
  } else {
    size = {target.x, shown.y * target.x / shown.x};
  }
  const IPoint c{target.x / 2, target.y / 2};
  const IPoint at{c.x - size.x / 2, c.y - size.y / 2};
  return {at.x, at.y, at.x + size.x, at.y + size.y};
}
