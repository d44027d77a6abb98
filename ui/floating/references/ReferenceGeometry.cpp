/*
 * Converts between card, shown image and picture coordinates and keeps sizes, pan and zoom within
 * their limits. The functions hold no state of their own; only RandomTilt draws on a shared one,
 * the C library's rand sequence. DrawScale feeds ClampedOffset, and the two point mappings expect
 * an offset that has already been clamped, so that they agree with what was drawn.
 */
#include "ui/floating/references/ReferenceGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace refgeom {

// The cast truncates after half is added: 2.5 gives 3 and -2.5 gives -3. The value must fit
// int32_t, because the cast is undefined beyond it.
int32_t RoundHalfAway(float value) {
  return static_cast<int32_t>(value >= 0.0f ? value + 0.5f : value - 0.5f);
}

// A 1600 x 800 picture with limit 320 gets f = 0.2 and becomes 320 x 160; a smaller picture is not
// enlarged.
IPoint FitDisplaySize(IPoint picture, int32_t limit) {
  if (picture.x <= limit && picture.y <= limit) return picture;
  const float f = std::min(static_cast<float>(limit) / static_cast<float>(picture.x),
                           static_cast<float>(limit) / static_cast<float>(picture.y));
  return {RoundHalfAway(static_cast<float>(picture.x) * f),
          RoundHalfAway(static_cast<float>(picture.y) * f)};
}

float TiltFromRandom(uint32_t r0, uint32_t r1, uint32_t r2) {
  const uint32_t z = r2 ^ (((r0 << 11) ^ r1) << 11);
  const uint32_t h = (((z & 0xFFFFu) * 36969u + (z >> 16) + 214013u) ^ 0x9E3779B9u);
  const uint32_t bits = ((h << 16) ^ h) & 0x0FFFFFFFu;
  // 28 bits over 2^28 give a fraction in [0, 1), scaled to 0.2 and shifted by -0.1: bits of
  // 134217728 give 0.5 and so a tilt of 0.
  const double value = static_cast<double>(bits) / 268435456.0 * 0.2 - 0.1;
  // The largest draws round up to 0.1f itself in single precision; the range stays half open.
  const auto tilt = static_cast<float>(value);
  return tilt >= 0.1f ? std::nextafter(0.1f, 0.0f) : tilt;
}

// The draws are separate statements because the evaluation order of arguments is unspecified; this
// way one rand state yields one tilt.
float RandomTilt() {
  const auto r0 = static_cast<uint32_t>(std::rand());
  const auto r1 = static_cast<uint32_t>(std::rand());
  const auto r2 = static_cast<uint32_t>(std::rand());
  return TiltFromRandom(r0, r1, r2);
}

// The height step may raise the width again: 60 x 30 at aspect 2:1 becomes 120 x 60, then 240 x
// 120.
IPoint LimitCardSize(IPoint wanted, IPoint aspect) {
  IPoint s = wanted;
  if (aspect.x <= 0 || aspect.y <= 0)
    return {std::max(s.x, kCardMinimum), std::max(s.y, kCardMinimum)};
  if (s.x < kCardMinimum) {
    s.x = kCardMinimum;
    s.y = kCardMinimum * aspect.y / aspect.x;
  }
  if (s.y < kCardMinimum) {
    s.y = kCardMinimum;
    s.x = kCardMinimum * aspect.x / aspect.y;
  }
  return s;
}

IPoint LimitCardSizeReal(FPoint wanted, FPoint aspect) {
  IPoint s{RoundHalfAway(wanted.x), RoundHalfAway(wanted.y)};
  // The negated comparisons send a NaN aspect down this branch too.
  if (!(aspect.x > 0.0f) || !(aspect.y > 0.0f))
    return {std::max(s.x, kCardMinimum), std::max(s.y, kCardMinimum)};
  const auto min = static_cast<float>(kCardMinimum);
  if (s.x < kCardMinimum) {
    s.x = kCardMinimum;
    s.y = RoundHalfAway(min * aspect.y / aspect.x);
  }
  if (s.y < kCardMinimum) {
    s.y = kCardMinimum;
    s.x = RoundHalfAway(min * aspect.x / aspect.y);
  }
  return s;
}

// The maximum comes last and wins over the minimum: 100 x 10 at aspect 10:1 grows to 1200 x 120,
// then shrinks to 1000 x 100. Without a usable aspect no maximum applies.
IPoint LimitGestureCardSize(FPoint wanted, FPoint aspect) {
  IPoint s = LimitCardSizeReal(wanted, aspect);
  if (!(aspect.x > 0.0f) || !(aspect.y > 0.0f)) return s;
  const auto max = static_cast<float>(kGestureCardMaximum);
  if (s.x > kGestureCardMaximum) {
    s.x = kGestureCardMaximum;
    s.y = RoundHalfAway(aspect.y * max / aspect.x);
  }
  if (s.y > kGestureCardMaximum) {
    s.y = kGestureCardMaximum;
    s.x = RoundHalfAway(aspect.x * max / aspect.y);
  }
  return s;
}

FPoint DrawScale(IPoint target, IPoint source, float zoom) {
  return {static_cast<float>(target.x) / static_cast<float>(source.x) * zoom,
          static_cast<float>(target.y) / static_cast<float>(source.y) * zoom};
}

FPoint ClampedOffset(IPoint target, IPoint source, float zoom, FPoint pan) {
  if (source.x <= 0 || source.y <= 0 || target.x <= 0 || target.y <= 0) return pan;
  const FPoint s = DrawScale(target, source, zoom);
  // A third of the target, in source pixels. Target 300, source 600 and zoom 1 give s = 0.5 and a
  // third of 200, so the offset stays within -200 and 200.
  const FPoint third{static_cast<float>(target.x / 3) / s.x,
                     static_cast<float>(target.y / 3) / s.y};
  FPoint o = pan;
  o.x = std::max(o.x, -third.x);
  o.x = std::min(o.x, static_cast<float>(source.x) - 2.0f * third.x);
  o.y = std::max(o.y, -third.y);
  o.y = std::min(o.y, static_cast<float>(source.y) - 2.0f * third.y);
  return o;
}

FPoint FrameToImage(FPoint point, IPoint picture, IPoint shown, float zoom, FPoint offset) {
  if (shown.x <= 0 || shown.y <= 0) return {-1.0f, 0.0f};
  const float rx = static_cast<float>(picture.x) / static_cast<float>(shown.x);
  const float ry = static_cast<float>(picture.y) / static_cast<float>(shown.y);
  const auto m = static_cast<float>(kCardMargin);
  // With picture 640, shown 320, zoom 2 and offset 50, card x 170 gives 160 * 2 / 2 + 50 = 210. A
  // point in the margin can map outside the picture, as nothing is clamped here.
  return {(point.x - m) * rx / zoom + offset.x, (point.y - m) * ry / zoom + offset.y};
}

FPoint ImageToFrame(FPoint point, IPoint picture, IPoint shown, float zoom, FPoint offset) {
  if (picture.x <= 0 || picture.y <= 0) return {-1.0f, 0.0f};
  const float rx = static_cast<float>(picture.x) / static_cast<float>(shown.x);
  const float ry = static_cast<float>(picture.y) / static_cast<float>(shown.y);
  const auto m = static_cast<float>(kCardMargin);
  FPoint q{(point.x - offset.x) * zoom / rx + m, (point.y - offset.y) * zoom / ry + m};
  q.x = std::clamp(q.x, 0.0f, static_cast<float>(shown.x));
  q.y = std::clamp(q.y, 0.0f, static_cast<float>(shown.y));
  return q;
}

// Zones run clockwise from the top left corner, 0 to 7, with 8 inside the card and 9 on the strip
// below. The outside test uses the rounded point, so x = -0.4 still counts as inside an area
// starting at 0.
int32_t HitZone(FPoint point, const IRect& area, int32_t cardHeight) {
  const int32_t ix = RoundHalfAway(point.x);
  const int32_t iy = RoundHalfAway(point.y);
  if (ix < area.left || iy < area.top || ix >= area.right || iy >= area.bottom) return -1;
  const float x = point.x - static_cast<float>(area.left);
  const float y = point.y - static_cast<float>(area.top);
  const auto m = static_cast<float>(kCardMargin);
  const auto w = static_cast<float>(area.right - area.left);
  const auto h = static_cast<float>(area.bottom - area.top);
  if (y < m) return x < m ? 0 : (x > w - m ? 2 : 1);
  if (y > h - m) return x > w - m ? 4 : (x < m ? 6 : 5);
  if (x > w - m) return 3;
  if (x < m) return 7;
  return y <= static_cast<float>(cardHeight) - m ? 8 : 9;
}

int32_t ZoneCursor(int32_t zone) {
  switch (zone) {
    case 0:
    case 4:
      return 3;
    case 2:
    case 6:
      return 4;
    case 1:
    case 3:
    case 5:
    case 7:
      return 6;
    case 8:
    case 9:
      return 7;
    default:
      return -1;
  }
}

void ZoomBy(float* zoom, FPoint* pan, FPoint delta, IPoint picture) {
  const FPoint c{static_cast<float>(picture.x) / 2.0f, static_cast<float>(picture.y) / 2.0f};
  const FPoint p{pan->x + c.x / *zoom, pan->y + c.y / *zoom};
  const float z = *zoom - delta.x * 0.02f;
  // The floor of 1.0 applies only when not zooming in, so a zoom already below 1 grows step by
  // step instead of jumping.
  const float next = -delta.x <= 0.0f ? std::max(1.0f, z) : z;
  *zoom = next;
  *pan = {p.x - c.x / next, p.y - c.y / next};
}

// At a rotation of a quarter turn, a delta of (10, 0) changes the pan by (0, -10).
FPoint PanBy(FPoint pan, FPoint delta, float rotation) {
  const float a = -rotation;
  const float ca = std::cos(a);
  const float sa = std::sin(a);
  return {pan.x + (ca * delta.x - sa * delta.y), pan.y + (sa * delta.x + ca * delta.y)};
}

// The size is rounded first, so 10.5 counts as 11 and gives 14.
int32_t TitleTop(float fontSize) {
  switch (RoundHalfAway(fontSize)) {
    case 9:
    case 10:
      return 15;
    case 11:
      return 14;
    case 12:
      return 13;
    default:
      return 12;
  }
}

// A 320 x 240 display with side -1 in a 1600 x 1200 root gives x = 346 / 2 / 1600 = 0.108 and y =
// 344 / 2 / 1200 = 0.143.
FPoint InitialLocation(IPoint display, int32_t side, IPoint rootSize) {
  FPoint offset{26.0f, 32.0f};
  if (side < 0) offset.y = 104.0f;
  if (side == 1) offset.y = 152.0f;
  if (side == 3) offset.x = 146.0f;
  if (rootSize.x <= 0 || rootSize.y <= 0) return {0.25f, 0.25f};
  return {(static_cast<float>(display.x) + offset.x) / 2.0f / static_cast<float>(rootSize.x),
          (static_cast<float>(display.y) + offset.y) / 2.0f / static_cast<float>(rootSize.y)};
}

}  // namespace refgeom
