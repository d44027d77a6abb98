/*
 * Works out where a note's tail, its button row and the highlight editor's handles may go, as
 * plain arithmetic that stores nothing between calls. The side SnapTailHandle reports is what the
 * frame and position functions take; the frame then selects the branch in TailImagePlace and is
 * compared with the row's corner in NextRowCorner. RowCornerPlace turns a corner into pixels.
 */
#include "ui/panes/script/NoteBoxGeometry.h"

#include <algorithm>
#include <cmath>

namespace notebox {

// Left and right are tested before top and bottom, so a point in a corner square enters a side
// branch and is refused there by sideRoom. On refusal neither output is written; either pointer
// may be null.
bool SnapTailHandle(IPoint p, IPoint size, uint32_t* side, IPoint* snapped) {
  const int32_t w = size.x, h = size.y;
  const bool sideRoom = p.y >= kTailMargin + 1 && p.y < h - kTailMargin && h >= kMinSideTailHeight;
  const bool edgeRoom = p.x >= kTailMargin + 1 && p.x < w - kTailMargin;
  uint32_t s = 0;
  if (p.x < kTailMargin) {
    if (!sideRoom) return false;
    s = kLeft;
  } else if (p.x > w - kTailMargin) {
    if (!sideRoom) return false;
    s = kRight;
  } else if (p.y < kTailMargin) {
    if (!edgeRoom) return false;
    s = kTop;
  } else if (p.y > h - kTailMargin) {
    if (!edgeRoom) return false;
    s = kBottom;
  } else {
    return false;  // inside the bubble
  }
  // The clamps' upper ends may fall below 50 on a tiny frame: the lower end wins then.
  const auto along = [](int32_t v, int32_t end) { return std::max(kTailMargin, std::min(v, end)); };
  IPoint out = p;
  // On a 300 by 200 frame a handle wanted at (20, 140) is on the left with room, and its y is cut
  // to 200 - 80, giving (10, 120).
  switch (s) {
    case kTop:
      out = {along(p.x, w - 80), 10};
      break;
    case kLeft:
      out = {10, along(p.y, h - 80)};
      break;
    case kBottom:
      out = {along(p.x, w - 80), h - 40};
      break;
    default:
      out = {w - 40, along(p.y, h - 80)};
      break;
  }
  if (side != nullptr) *side = s;
  if (snapped != nullptr) *snapped = out;
  return true;
}

// On the left and right edges the first half takes the higher number, unlike top and bottom. Top
// and bottom frames share their numbers with RowCorner, which NextRowCorner depends on.
uint32_t TailFrameForHandle(uint32_t side, IPoint centre, IPoint size) {
  const bool firstHalfX = centre.x < size.x / 2;
  const bool firstHalfY = centre.y < size.y / 2;
  switch (side) {
    case kTop:
      return firstHalfX ? 2u : 3u;
    case kLeft:
      return firstHalfY ? 1u : 0u;
    case kBottom:
      return firstHalfX ? 6u : 7u;
    default:
      return firstHalfY ? 5u : 4u;
  }
}

uint32_t TailFrameForPosition(uint32_t side, float position) {
  const bool first = position < 0.5f;
  switch (side) {
    case kTop:
      return first ? 2u : 3u;
    case kLeft:
      return first ? 1u : 0u;
    case kBottom:
      return first ? 6u : 7u;
    default:
      return first ? 5u : 4u;
  }
}

IPoint TailImagePlace(uint32_t frame, const IRect& handle, IPoint size) {
  const int32_t cx = (handle.left + handle.right) / 2;
  const int32_t cy = (handle.top + handle.bottom) / 2;
  switch (frame) {
    case 0:
      return {25, handle.top};
    case 1:
      return {25, cy};
    case 2:
      return {cx, 25};
    case 3:
      return {handle.left, 25};
    case 4:
      return {size.x - 50, handle.top};
    case 5:
      return {size.x - 50, cy};
    case 6:
      return {cx, cy - 25};
    default:
      return {handle.left, cy - 25};
  }
}

// The 50 pixels at each end are left out: a centre at x 200 on a 300 wide frame gives 150 / 200 =
// 0.75. An edge of 100 or less has no span to divide by and gives 0.
float TailPosition(uint32_t side, IPoint centre, IPoint size) {
  const bool across = side == kTop || side == kBottom;
  const float span = static_cast<float>((across ? size.x : size.y) - 100);
  if (span <= 0.0f) return 0.0f;
  const float at = static_cast<float>((across ? centre.x : centre.y) - 50);
  return std::clamp(at / span, 0.0f, 1.0f);
}

int32_t ClampNoteWidth(int32_t width) { return std::clamp(width, kMinNoteWidth, kMaxNoteWidth); }

int32_t NoteTextHeight(int32_t lines, int32_t lineHeight) {
  // Taken in 64 bits so that a large line count cannot overflow before the cap. The clamp needs
  // lineHeight to be at most kMaxTextHeight.
  const int64_t h = static_cast<int64_t>(std::max(lines, 1)) * lineHeight;
  return static_cast<int32_t>(std::clamp<int64_t>(h, lineHeight, kMaxTextHeight));
}

int32_t EditorHeight(int32_t textHeight, bool waiting) {
  return textHeight + (waiting ? kWaitingRoom : kPlainRoom);
}

uint32_t NextRowCorner(uint32_t tailSide, uint32_t corner, uint32_t tailFrame, int32_t width) {
  const bool rowOnTop = corner == kTopLeft || corner == kTopRight;
  const bool rowOnBottom = corner == kBottomLeft || corner == kBottomRight;
  if (!((tailSide == kTop && rowOnTop) || (tailSide == kBottom && rowOnBottom))) return corner;
  // Adding or taking 4 swaps top and bottom and keeps left or right: 3 becomes 7.
  if (width < kNarrowFrame) return rowOnTop ? corner + 4 : corner - 4;
  if (tailFrame != corner) return corner;
  // Bit 0 marks the right-hand corners, so this swaps 2 with 3 and 6 with 7.
  return (corner & 1u) != 0 ? corner - 1 : corner + 1;
}

IPoint RowCornerPlace(uint32_t corner, IPoint frame, IPoint row) {
  const bool right = (corner & 1u) != 0;
  const bool bottom = corner >= kBottomLeft;
  return {right ? frame.x - 40 - row.x : 40, bottom ? frame.y - row.y : 0};
}

bool CentreHandleInside(IPoint topLeft, IPoint handle, IPoint overlay) {
  const auto inside = [](int32_t v, int32_t half, int32_t extent) {
    return v >= -half && v <= extent - half;
  };
  return inside(topLeft.x, handle.x / 2, overlay.x) && inside(topLeft.y, handle.y / 2, overlay.y);
}

float RadiusBetween(FPoint a, FPoint b, float zoom) {
  // Written as a negation so that a NaN zoom is caught along with zero and negative ones.
  if (!(zoom > 0.0f)) return 0.0f;
  return std::hypot(a.x - b.x, a.y - b.y) / zoom;
}

int32_t RowTopForSide(uint32_t side, int32_t centreY, int32_t radius, int32_t rowHeight) {
  return side == 0 ? centreY - radius - rowHeight / 2 : centreY + radius - rowHeight / 2;
}

uint32_t AdjustRowSide(uint32_t side, int32_t centreY, int32_t radius, int32_t rowHeight,
                       int32_t overlayHeight) {
  const int32_t top = RowTopForSide(side, centreY, radius, rowHeight);
  // With centre 100, radius 90 and a row of 40 the top is 100 - 90 - 20 = -10, so the row goes
  // below.
  if (side == 0 && top < 0) return 1;
  if (side == 1 && top + rowHeight > overlayHeight) return 0;
  return side;
}

}  // namespace notebox
