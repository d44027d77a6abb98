#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

// An area held as integer rectangles with their bounding box: the invalid area of a window,
// the opaque and see-through areas of a widget, what a scroll may copy. The add, subtract and
// intersect operations keep the rectangles disjoint, so a redraw of the region touches every
// pixel once. A rectangle whose right does not exceed its left (or bottom its top) covers
// nothing and is never stored by them.
class CRegion : public gCBaseObject {
 public:
  CRegion() = default;
  virtual ~CRegion() = default;
  CRegion(const CRegion&) = delete;
  CRegion& operator=(const CRegion&) = delete;

  const IRect& Bounds() const { return bounds_; }
  int32_t Count() const { return rects_.Count(); }
  const IRect& Rect(int32_t index) const { return rects_[index]; }
  const IRect* begin() const { return rects_.begin(); }
  const IRect* end() const { return rects_.end(); }
  bool IsEmpty() const { return rects_.Count() == 0; }

  // Adds the rectangle's area. kStatusOk, or kStatusNoMemory with the region unchanged.
  gCStatus AddRect(const IRect& r);
  // Each of the other's rectangles through AddRect; the first failure is returned.
  gCStatus AddRegion(const CRegion& other);
  // Stores the rectangle as it is (it may overlap others) and widens the bounds.
  gCStatus AppendRect(const IRect& r);
  // Stores the rectangles as they are; the bounds are left alone.
  gCStatus AppendRects(const gCArray<IRect>& rects);
  // kStatusOk, or kStatusNoMemory with the region unchanged.
  gCStatus Subtract(const IRect& r);
  // kStatusOk, or kStatusNoMemory when room ran out part way: the rectangles subtracted so far stay
  // subtracted and the region is still disjoint with exact bounds.
  gCStatus SubtractRegion(const CRegion& other);
  // Keeps only the part inside r; 1 when some area remains, else 0. An empty r changes nothing.
  uint32_t Intersect(const IRect& r);
  void Offset(const IPoint& delta);
  void UpdateBounds();
  void Clear();
  // The out list becomes a copy of the rectangles.
  gCStatus CopyRects(gCArray<IRect>& out) const;
  // This region becomes a copy of the other. kStatusOk, or kStatusNoMemory with this region
  // unchanged.
  gCStatus CopyFrom(const CRegion& other);

 private:
  // Removes the stored rectangles lying inside r; whether one overlapping r remains.
  bool RemoveInsideAndFindOverlap(const IRect& r);
  // Steps shared by Subtract and SubtractRegion: cut every rectangle around r. Nothing is
  // changed when room for the pieces cannot be made.
  gCStatus SubtractOne(const IRect& r, bool& changed);

  IRect bounds_;
  gCArray<IRect> rects_;
};

// The work list of CRegion::AddRect, shared by every region and keeping its storage between
// calls, so that adding allocates nothing once it has grown. Main thread only.
extern gCArray<IRect> gRegionScratch;

// Area helpers shared by the region and the widgets.
inline bool RectIsEmpty(const IRect& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool RectsOverlap(const IRect& a, const IRect& b) {
  return (a.left > b.left ? a.left : b.left) < (a.right < b.right ? a.right : b.right) &&
         (a.top > b.top ? a.top : b.top) < (a.bottom < b.bottom ? a.bottom : b.bottom);
}
inline bool RectInside(const IRect& a, const IRect& b) {
  return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}
// The common part of two rectangles; it may come out empty (or inverted).
inline IRect RectIntersection(const IRect& a, const IRect& b) {
  return {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
}
