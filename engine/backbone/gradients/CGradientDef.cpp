/*
 * Keeps a gradient as two lists ordered by position, one of colours and one of opacities, and
 * works out the colour at any position from them. A lookup finds the segment around the position
 * in each list by binary search, then blends the segment's ends, with the points just outside it
 * bending the curve. Alpha is settled first, since a fully transparent result needs no colour. The
 * searches rely on ascending order, so a point's position is changed by taking it out and
 * inserting it again. Copies and moves keep each list's ordering rule in place.
 */
#include "engine/backbone/gradients/CGradientDef.h"

#include <atomic>

namespace {

std::atomic<uint32_t> gPointIdCounter{0};

template <typename Point>
gCStatus CopyPoints(gCDictionary<Point>* target, const gCDictionary<Point>& source) {
  return target->Copy(source);
}

// Index of the last point whose position is not above p; -1 before the first. The lists are
// ascending, so among equal positions the last one starts the next segment (a hard edge).
template <typename Point>
int32_t FindSegment(const gCDictionary<Point>& points, float p) {
  // Binary search for the first point above p; the answer is the one before it. With positions 0,
  // 0.5, 0.5, 1 and p = 0.5, low ends at 3 and the result is 2, the second of the equal points. An
  // empty list gives -1.
  int32_t low = 0, high = points.Count();
  const Point* data = points.Data();
  while (low < high) {
    const int32_t mid = low + (high - low) / 2;
    if (data[mid].position <= p)
      low = mid + 1;
    else
      high = mid;
  }
  return low - 1;
}

template <typename Point>
int32_t FindById(const gCDictionary<Point>& points, uint32_t id) {
  // Ids follow no order within a list, so this is a plain scan.
  for (int32_t i = 0; i < points.Count(); ++i)
    if (points.Data()[i].id == id) return i;
  return -1;
}

// Out and in again at its new place; an insert that fails leaves the point removed.
template <typename Point>
gCStatus MovePoint(gCDictionary<Point>& points, uint32_t id, float position) {
  const int32_t index = FindById(points, id);
  if (index < 0) return kStatusHandled;
  // Copied by value, because RemoveAt takes the element out of the storage it would otherwise
  // refer to. Writing the new position in place would break the ascending order that FindSegment
  // needs. Pointers and indexes taken before the move no longer fit the list.
  Point moved = points.Data()[index];
  moved.position = ClampGradientUnit(position);
  points.RemoveAt(index);
  return points.AddKey(moved);
}

template <typename Point>
gCStatus RemovePoint(gCDictionary<Point>& points, uint32_t id) {
  const int32_t index = FindById(points, id);
  if (index < 0) return kStatusHandled;
  points.RemoveAt(index);
  return kStatusOk;
}

// Cubic through p1 at s = 0 and p2 at s = 1; p0 and p3 only shape the slope at those two ends. It
// can leave the range of its inputs, so SegmentValue clamps what it returns.
float CatmullRom(float p0, float p1, float p2, float p3, float s) {
  const float s2 = s * s;
  const float s3 = s2 * s;
  return 0.5f * (2.0f * p1 + (p2 - p0) * s + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * s2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * s3);
}

// One segment's ends and outer neighbours, channel by channel (1 for alpha, 3 for colour).
struct Segment {
  // Borrowed pointers to `channels` floats each; they need to stay valid only during the
  // SegmentValue call.
  const float* y0;
  const float* y1;
  const float* before;  // the value of the point before the start, or null
  const float* after;   // the value of the point after the end, or null
  float t;
  float midpoint;
};

// Splits the segment at its midpoint, where the value is the mean of the ends, and blends each
// half by its own fraction s. With ends 0 and 1, midpoint 0.25 and t = 0.625, s is 0.375 / 0.75 =
// 0.5 and the straight value 0.5 + 0.5 * 0.5 = 0.75. Smoothness then mixes the straight value with
// the curve: 0 keeps the line, 1 takes the curve alone.
void SegmentValue(const Segment& seg, int channels, float smoothness, float* out) {
  const float m = seg.midpoint;
  const float t = seg.t;
  const bool secondHalf = m == 0.5f ? t > 0.5f : t > m;
  float s;
  if (m == 0.5f) {
    s = secondHalf ? (t - 0.5f) * 2.0f : 2.0f * t;
  } else if (secondHalf) {
    // A midpoint of 1 never gets here, as t does not exceed 1, so the divisor stays above 0.
    s = (t - m) / (1.0f - m);
  } else {
    // A midpoint of 0 leaves no first half: t is 0 there and the value is the start value
    // (0 / 0 would carry a NaN into every channel).
    s = m > 0.0f ? t / m : 0.0f;
  }
  for (int c = 0; c < channels; ++c) {
    const float y0 = seg.y0[c];
    const float y1 = seg.y1[c];
    const float a = (y0 + y1) / 2.0f;
    float line;
    if (m == 0.5f)
      line = y0 + (y1 - y0) * t;
    else if (secondHalf)
      line = a + (y1 - a) * s;
    else
      line = y0 + (a - y0) * s;
    // Written as a negated test so that a NaN smoothness also takes the straight value.
    if (!(smoothness > 0.0f)) {
      out[c] = line;
      continue;
    }
    float curve;
    // The curve runs through the midpoint value a, so each half needs one value beyond its own
    // ends. That is the mean of the shared end and the outer neighbour, or the end itself without
    // a neighbour. In the example above, with no neighbour, the curve through 0, 0.5, 1, 1 at s =
    // 0.5 gives 0.78125 against the line's 0.75.
    if (secondHalf) {
      const float next = seg.after ? (y1 + seg.after[c]) / 2.0f : y1;
      curve = CatmullRom(y0, a, y1, next, s);
    } else {
      const float previous = seg.before ? (y0 + seg.before[c]) / 2.0f : y0;
      curve = CatmullRom(previous, y0, a, y1, s);
    }
    // The curve can overshoot: with both ends 1 and a previous neighbour of 0, the first half
    // reaches 1.03125 at s = 0.5.
    curve = ClampGradientUnit(curve);
    out[c] = line + (curve - line) * smoothness;
  }
}

void ClampedCopy(const float* in, float* out) {
  for (int c = 0; c < 3; ++c) out[c] = ClampGradientUnit(in[c]);
}

void OwnColour(const KVGradientPoint& point, float* out) {
  out[0] = point.red;
  out[1] = point.green;
  out[2] = point.blue;
}

}  // namespace

float ClampGradientUnit(float value) {
  // The negated comparison sends a NaN to 0 as well, since every comparison with a NaN is false.
  if (!(value > 0.0f)) return 0.0f;
  return value >= 1.0f ? 1.0f : value;
}

// The atomic add hands back the value from before the increment, so concurrent callers get
// different ids.
uint32_t NextGradientPointId() { return gPointIdCounter.fetch_add(1); }
uint32_t PeekGradientPointId() { return gPointIdCounter.load(); }

// The sign runs from the element's side: a key at 0.7 against an element at 0.3 gives -1 and
// belongs after it. Both comparisons must keep this direction, or the lists would no longer
// ascend.
int32_t CompareGradientPoints(const KVGradientPoint& key, const KVGradientPoint& element,
                              uint64_t) {
  if (key.position > element.position) return -1;
  return key.position < element.position ? 1 : 0;
}

int32_t CompareAlphaPoints(const KVAlphaPoint& key, const KVAlphaPoint& element, uint64_t) {
  if (key.position > element.position) return -1;
  return key.position < element.position ? 1 : 0;
}

CGradientDef::CGradientDef() { SetUpLists(); }

// The lists get their ordering rule first. The casts then move only the array part, the elements,
// so the rule just set is not replaced by the other gradient's.
CGradientDef::CGradientDef(CGradientDef&& other) noexcept
    : name_(std::move(other.name_)), smoothness_(other.smoothness_) {
  SetUpLists();
  static_cast<gCArray<KVGradientPoint>&>(colourPoints_) =
      std::move(static_cast<gCArray<KVGradientPoint>&>(other.colourPoints_));
  static_cast<gCArray<KVAlphaPoint>&>(alphaPoints_) =
      std::move(static_cast<gCArray<KVAlphaPoint>&>(other.alphaPoints_));
}

CGradientDef& CGradientDef::operator=(CGradientDef&& other) noexcept {
  if (this == &other) return *this;
  name_ = std::move(other.name_);
  smoothness_ = other.smoothness_;
  static_cast<gCArray<KVGradientPoint>&>(colourPoints_) =
      std::move(static_cast<gCArray<KVGradientPoint>&>(other.colourPoints_));
  static_cast<gCArray<KVAlphaPoint>&>(alphaPoints_) =
      std::move(static_cast<gCArray<KVAlphaPoint>&>(other.alphaPoints_));
  return *this;
}

// Has to run before a point is inserted, as AddKey places points by this comparison. Duplicates
// are allowed because two points at the same position make a hard edge.
void CGradientDef::SetUpLists() {
  colourPoints_.SetKeyFunction(CompareGradientPoints, 0);
  colourPoints_.SetAllowDuplicates(1);
  alphaPoints_.SetKeyFunction(CompareAlphaPoints, 0);
  alphaPoints_.SetAllowDuplicates(1);
}

gCStatus CGradientDef::CopyFrom(const CGradientDef& source) {
  if (&source == this) return kStatusOk;
  // Staged, so a failure half way leaves this gradient as it was.
  gCString name;
  gCDictionary<KVGradientPoint> colours;
  gCDictionary<KVAlphaPoint> alphas;
  if (name.Assign(source.name_) != kStatusOk || CopyPoints(&colours, source.colourPoints_) != 0 ||
      CopyPoints(&alphas, source.alphaPoints_) != 0)
    return kStatusNoMemory;
  // Everything that can fail is done by now; what remains only moves the staged parts in.
  name_ = std::move(name);
  smoothness_ = source.smoothness_;
  static_cast<gCArray<KVGradientPoint>&>(colourPoints_) =
      std::move(static_cast<gCArray<KVGradientPoint>&>(colours));
  static_cast<gCArray<KVAlphaPoint>&>(alphaPoints_) =
      std::move(static_cast<gCArray<KVAlphaPoint>&>(alphas));
  return kStatusOk;
}

gCStatus gCArrayCopyElement(CGradientDef& target, const CGradientDef& source) {
  return target.CopyFrom(source);
}

void CGradientDef::Clear() {
  (void)colourPoints_.RemoveAll();  // always kStatusOk
  (void)alphaPoints_.RemoveAll();
  smoothness_ = 1.0f;
  name_.Free();
}

// The pointer reaches into a list's storage, so it holds only until points are added, removed or
// moved. Changing the position through it would bypass the reordering; use the position setters
// for that.
KVPointHead* CGradientDef::FindPoint(uint32_t id) {
  const int32_t index = FindColourPointIndex(id);
  if (index >= 0) return colourPoints_.Data() + index;
  return FindAlphaPoint(id);
}

KVAlphaPoint* CGradientDef::FindAlphaPoint(uint32_t id) {
  const int32_t index = FindAlphaPointIndex(id);
  return index >= 0 ? alphaPoints_.Data() + index : nullptr;
}

int32_t CGradientDef::FindColourPointIndex(uint32_t id) const {
  return FindById(colourPoints_, id);
}

int32_t CGradientDef::FindAlphaPointIndex(uint32_t id) const { return FindById(alphaPoints_, id); }

gCStatus CGradientDef::SetColourPointPosition(uint32_t id, float position) {
  return MovePoint(colourPoints_, id, position);
}

gCStatus CGradientDef::SetAlphaPointPosition(uint32_t id, float position) {
  return MovePoint(alphaPoints_, id, position);
}

gCStatus CGradientDef::RemoveColourPoint(uint32_t id) { return RemovePoint(colourPoints_, id); }

gCStatus CGradientDef::RemoveAlphaPoint(uint32_t id) { return RemovePoint(alphaPoints_, id); }

// One sequence runs through both lists, so FindPoint cannot confuse a colour point with an alpha
// point. Two colour points and three alpha points get 0, 1 and 2, 3, 4, and the counter goes on
// from 5.
void CGradientDef::RenumberPointIds() {
  uint32_t next = 0;
  for (KVGradientPoint& point : colourPoints_) point.id = next++;
  for (KVAlphaPoint& point : alphaPoints_) point.id = next++;
  gPointIdCounter.store(next);
}

void CGradientDef::GetPointColour(const KVGradientPoint& point, const GradientColours& colours,
                                  float rgb[3]) const {
  // A source other than the two engine colours falls back to the point's own colour.
  const float* from = point.colourSource == kGradientFirstColour    ? colours.first
                      : point.colourSource == kGradientSecondColour ? colours.second
                                                                    : nullptr;
  if (from) {
    for (int c = 0; c < 3; ++c) rgb[c] = from[c];
  } else {
    OwnColour(point, rgb);
  }
}

float* CGradientDef::GetColourAt(float out[4], float position, uint32_t reverse,
                                 const GradientColours& colours) const {
  // Reversing mirrors the position before the lookup, so 0.25 reads the gradient at 0.75.
  float p = reverse != 0 ? 1.0f - position : position;
  p = ClampGradientUnit(p);

  float alpha = 1.0f;
  const int32_t n = alphaPoints_.Count();
  const KVAlphaPoint* a = alphaPoints_.Data();
  if (n == 1) {
    alpha = a[0].alpha;
  } else if (n >= 2) {
    // Positions before the first point or from the last one on hold that point's alpha.
    const int32_t i = FindSegment(alphaPoints_, p);
    if (i < 0) {
      alpha = a[0].alpha;
    } else if (i == n - 1) {
      alpha = a[i].alpha;
    } else {
      const KVAlphaPoint& start = a[i];
      const KVAlphaPoint& end = a[i + 1];
      // Keeps the division for t from dividing by zero.
      if (start.position == end.position) {
        alpha = start.alpha;
      } else {
        // A neighbour at the same position as the segment's end lies across a hard edge and must
        // not bend the curve. With points at 0, 0.5, 0.5 and 1 and p = 0.75, the segment starts at
        // index 2 and has no neighbour before it.
        const bool hasBefore = i > 0 && a[i - 1].position != start.position;
        const bool hasAfter = i + 2 < n && a[i + 2].position != end.position;
        // The midpoint is read from the end point, which owns the segment leading up to it. With
        // ends at 0.2 and 0.6, p = 0.3 gives t = 0.25.
        const Segment seg{&start.alpha,
                          &end.alpha,
                          hasBefore ? &a[i - 1].alpha : nullptr,
                          hasAfter ? &a[i + 2].alpha : nullptr,
                          (p - start.position) / (end.position - start.position),
                          end.midpoint};
        SegmentValue(seg, 1, smoothness_, &alpha);
      }
    }
  }
  // Nothing would show, so the colour is zeroed too and its lookup skipped.
  if (alpha == 0.0f) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    return out;
  }

  float colour[3] = {0.0f, 0.0f, 0.0f};
  const int32_t m = colourPoints_.Count();
  const KVGradientPoint* pts = colourPoints_.Data();
  // Without colour points the gradient is one plain segment from the engine's first colour to its
  // second.
  if (m == 0) {
    float y0[3], y1[3];
    ClampedCopy(colours.first, y0);
    ClampedCopy(colours.second, y1);
    SegmentValue(Segment{y0, y1, nullptr, nullptr, p, 0.5f}, 3, smoothness_, colour);
  } else if (m == 1) {
    GetPointColour(pts[0], colours, colour);
  } else {
    const int32_t j = FindSegment(colourPoints_, p);
    if (j < 0) {
      GetPointColour(pts[0], colours, colour);
    } else if (j == m - 1) {
      GetPointColour(pts[j], colours, colour);
    } else {
      const KVGradientPoint& start = pts[j];
      const KVGradientPoint& end = pts[j + 1];
      float y0[3], y1[3], before[3], after[3];
      // Engine colours come from outside the gradient and are clamped here; a point's own colour
      // is used as stored.
      auto ends = [&](const KVGradientPoint& point, float* rgb) {
        if (point.colourSource == kGradientFirstColour)
          ClampedCopy(colours.first, rgb);
        else if (point.colourSource == kGradientSecondColour)
          ClampedCopy(colours.second, rgb);
        else
          OwnColour(point, rgb);
      };
      ends(start, y0);
      ends(end, y1);
      if (start.position == end.position) {
        for (int c = 0; c < 3; ++c) colour[c] = y0[c];
      } else {
        // Neighbours lend their own colour whatever their source.
        const bool hasBefore = j > 0 && pts[j - 1].position != start.position;
        // The same hard edge rule as for alpha, applied after the last end.
        const bool hasAfter = j + 2 < m && pts[j + 2].position != end.position;
        if (hasBefore) OwnColour(pts[j - 1], before);
        if (hasAfter) OwnColour(pts[j + 2], after);
        const Segment seg{y0,
                          y1,
                          hasBefore ? before : nullptr,
                          hasAfter ? after : nullptr,
                          (p - start.position) / (end.position - start.position),
                          end.midpoint};
        SegmentValue(seg, 3, smoothness_, colour);
      }
    }
  }
  out[0] = colour[0];
  out[1] = colour[1];
  out[2] = colour[2];
  out[3] = alpha;
  return out;
}
