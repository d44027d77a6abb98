/*
 * Keeps an area as a list of rectangles plus a bounding box. AddRect cuts the newcomer around what
 * is stored, while SubtractOne cuts the stored rectangles around the one removed; both make room
 * before they change the list, so running out of memory leaves it whole. The two Append methods
 * skip the cutting and can leave overlaps. Bounds grow by union when area is added and are
 * recomputed by UpdateBounds when area is removed.
 */
#include "framework/widgets/CRegion.h"

#include "framework/core/Geometry.h"

gCArray<IRect> gRegionScratch;

namespace {

IRect Union(const IRect& a, const IRect& b) {
  return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
          a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

bool BoundsEmpty(const IRect& r) { return r.left == r.right || r.top == r.bottom; }

// Empties a list but keeps its storage.
void Empty(gCArray<IRect>& list) { list.RemoveAt(0, list.Count()); }

}  // namespace

gCStatus CRegion::AddRect(const IRect& r) {
  if (RectIsEmpty(r)) return 0;
  const int32_t n = rects_.Count();
  if (n == 0) {
    if (rects_.Add(r) != 0) return kStatusNoMemory;
    // Empty bounds are replaced, not merged, or the origin would be drawn in: {0, 0, 0, 0} joined
    // with {10, 10, 20, 20} would give {0, 0, 20, 20}.
    bounds_ = BoundsEmpty(bounds_) ? r : Union(bounds_, r);
    return 0;
  }
  for (const IRect& e : rects_) {
    if (RectInside(r, e)) return 0;
  }
  // The new area is cut around the stored rectangles it overlaps, never the other way round;
  // those it covers go. Everything that can fail happens before the region is touched, so a
  // failure cannot drop old rectangles without adding the new area.
  gCArray<IRect>& pieces = gRegionScratch;
  Empty(pieces);
  if (pieces.Add(r) != 0) return kStatusNoMemory;
  int32_t covered = 0;
  for (const IRect& e : rects_) {
    if (RectInside(e, r)) {
      ++covered;
      continue;
    }
    // Only pieces present before this cut are tested against e. Those the cut appends already lie
    // outside e, and removing a piece shifts the rest down, so the limit drops with it.
    int32_t atStart = pieces.Count();
    for (int32_t i = 0; i < atStart;) {
      const IRect piece = pieces[i];
      if (RectInside(piece, e)) {
        pieces.RemoveAt(i);
        --atStart;
        continue;
      }
      if (RectsOverlap(piece, e)) {
        IRect out[4];
        const uint32_t k = SubtractRect(piece, e, out);
        // The first remainder takes the piece's slot and the others go to the end. Adding {5, 0,
        // 15, 10} to a region holding {0, 0, 10, 10} leaves the single piece {10, 0, 15, 10}.
        pieces[i] = out[0];
        for (uint32_t j = 1; j < k; ++j) {
          if (pieces.Add(out[j]) != 0) return kStatusNoMemory;
        }
      }
      ++i;
    }
  }
  if (rects_.Reserve(n - covered + pieces.Count()) != 0) return kStatusNoMemory;
  if (covered > 0) {
    // Closes the gaps in place and keeps the order; kept never runs ahead of i, so no unread entry
    // is overwritten.
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (!RectInside(rects_[i], r)) rects_[kept++] = rects_[i];
    }
    rects_.RemoveAt(kept, n - kept);
  }
  for (const IRect& piece : pieces) (void)rects_.Add(piece);  // room reserved above
  bounds_ = BoundsEmpty(bounds_) ? r : Union(bounds_, r);
  return 0;
}

gCStatus CRegion::AddRegion(const CRegion& other) {
  if (&other == this) return 0;
  for (const IRect& r : other.rects_) {
    const gCStatus status = AddRect(r);
    if (status != 0) return status;
  }
  return 0;
}

gCStatus CRegion::AppendRect(const IRect& r) {
  if (RectIsEmpty(r)) return 0;
  if (rects_.Add(r) != 0) return kStatusNoMemory;
  bounds_ = BoundsEmpty(bounds_) ? r : Union(bounds_, r);
  return 0;
}

gCStatus CRegion::AppendRects(const gCArray<IRect>& rects) {
  if (&rects == &rects_) return 0;
  if (rects_.Reserve(rects_.Count() + rects.Count()) != 0) return kStatusNoMemory;
  for (const IRect& r : rects) {
    if (!RectIsEmpty(r)) (void)rects_.Add(r);  // room reserved above
  }
  return 0;
}

gCStatus CRegion::SubtractOne(const IRect& r, bool& changed) {
  const int32_t n = rects_.Count();
  int32_t inside = 0, overlapping = 0, extra = 0;
  for (const IRect& e : rects_) {
    if (RectInside(e, r)) {
      ++inside;
    } else if (RectsOverlap(e, r)) {
      IRect out[4];
      ++overlapping;
      // The first remainder reuses the old slot, so a cut needs one slot fewer than it has pieces.
      // Taking {4, 4, 6, 6} out of {0, 0, 10, 10} leaves 4 pieces and needs 3 more slots.
      extra += static_cast<int32_t>(SubtractRect(e, r, out)) - 1;
    }
  }
  if (inside == 0 && overlapping == 0) return 0;
  if (rects_.Reserve(n - inside + extra) != 0) return kStatusNoMemory;
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (!RectInside(rects_[i], r)) rects_[kept++] = rects_[i];
  }
  rects_.RemoveAt(kept, n - kept);
  // Stops at kept because the pieces appended during the loop are already clear of r.
  for (int32_t i = 0; i < kept; ++i) {
    if (!RectsOverlap(rects_[i], r)) continue;
    IRect out[4];
    const uint32_t k = SubtractRect(rects_[i], r, out);
    rects_[i] = out[0];
    for (uint32_t j = 1; j < k; ++j) (void)rects_.Add(out[j]);  // room reserved above
  }
  changed = true;
  return 0;
}

gCStatus CRegion::Subtract(const IRect& r) {
  if (RectIsEmpty(r) || BoundsEmpty(bounds_) || rects_.Count() == 0) return 0;
  bool changed = false;
  const gCStatus status = SubtractOne(r, changed);
  if (changed) UpdateBounds();
  return status;
}

gCStatus CRegion::SubtractRegion(const CRegion& other) {
  // Handled apart because the loop below would otherwise walk the very list it is cutting.
  if (&other == this) {
    Clear();
    return 0;
  }
  bool changed = false;
  gCStatus status = 0;
  for (const IRect& r : other.rects_) {
    if (rects_.Count() == 0) break;
    if (RectIsEmpty(r)) continue;
    status = SubtractOne(r, changed);
    if (status != 0) break;
  }
  // Runs after a failure too, since earlier rectangles may already have been subtracted.
  UpdateBounds();
  return status;
}

uint32_t CRegion::Intersect(const IRect& r) {
  if (RectIsEmpty(r) || BoundsEmpty(bounds_)) return 0;
  if (rects_.Count() == 0) {
    UpdateBounds();
    return 0;
  }
  int32_t kept = 0;
  for (int32_t i = 0; i < rects_.Count(); ++i) {
    const IRect e = rects_[i];
    if (RectInside(e, r)) {
      rects_[kept++] = e;
      continue;
    }
    // For rectangles that do not meet, the intersection comes out empty or inverted, and the test
    // below drops both kinds.
    const IRect cut = RectIntersection(e, r);
    if (!RectIsEmpty(cut)) rects_[kept++] = cut;
  }
  rects_.RemoveAt(kept, rects_.Count() - kept);
  UpdateBounds();
  return kept > 0 ? 1 : 0;
}

void CRegion::Offset(const IPoint& delta) {
  if (rects_.Count() == 0) return;
  bounds_ = RectOffset(bounds_, delta);
  for (IRect& e : rects_) e = RectOffset(e, delta);
}

void CRegion::UpdateBounds() {
  if (rects_.Count() == 0) {
    bounds_ = {};
    return;
  }
  // Starts from a stored rectangle, not from zero bounds, so the origin is not included by
  // accident.
  bounds_ = rects_[0];
  for (const IRect& e : rects_) bounds_ = Union(bounds_, e);
}

void CRegion::Clear() {
  (void)rects_.RemoveAll();  // emptying never fails
  bounds_ = {};
}

gCStatus CRegion::CopyRects(gCArray<IRect>& out) const { return out.Copy(rects_); }

gCStatus CRegion::CopyFrom(const CRegion& other) {
  if (&other == this) return 0;
  const gCStatus status = rects_.Copy(other.rects_);
  if (status != 0) return status;
  // Taken over only once the list is copied, so bounds and rectangles stay in step on failure.
  bounds_ = other.bounds_;
  return 0;
}
