#pragma once
#include <cstdint>

// Plain value types for every position, size and area. Integer arithmetic wraps like 32-bit
// two's complement; rectangles are never normalised (left may exceed right), and an empty
// rectangle gets no special treatment from these operations.

struct IPoint {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const IPoint&) const = default;
};

struct FPoint {
  float x = 0.0f;
  float y = 0.0f;
  bool operator==(const FPoint&) const = default;
};

// Covers columns left..right-1 and rows top..bottom-1.
struct IRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool operator==(const IRect&) const = default;
};

struct FRect {
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  bool operator==(const FRect&) const = default;
};

// Wrapping 32-bit arithmetic without signed overflow.
inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapNeg(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

// Truncation toward zero of a real into 32 bits. Values that do not fit (and NaN) give
// INT32_MIN, as the processor's own conversion does, so both builds agree and nothing is
// undefined.
int32_t TruncToInt32(float v);
// Half away from zero: 0.5 added to a positive value and subtracted from any other, then
// truncated.
int32_t RoundHalfAway(float v);
// Truncation of a real into 32 bits that saturates instead (NaN gives 0), for edges that
// must stay ordered whatever the input.
int32_t SaturateToInt32(double v);

// Integer points.
inline IPoint PointCopy(const IPoint& p) { return p; }
inline IPoint PointAdd(const IPoint& a, const IPoint& b) {
  return {WrapAdd(a.x, b.x), WrapAdd(a.y, b.y)};
}
inline IPoint PointSubtract(const IPoint& a, const IPoint& b) {
  return {WrapSub(a.x, b.x), WrapSub(a.y, b.y)};
}
inline IPoint PointNegate(const IPoint& p) { return {WrapNeg(p.x), WrapNeg(p.y)}; }
// Truncates toward zero. A divisor of 0 gives (0, 0) rather than a fault.
IPoint PointDivide(const IPoint& p, int32_t d);
IPoint PointScaleRound(const IPoint& p, const FPoint& s);

// Real points.
inline FPoint FPointAdd(const FPoint& a, const FPoint& b) { return {a.x + b.x, a.y + b.y}; }
inline FPoint FPointSubtract(const FPoint& a, const FPoint& b) { return {a.x - b.x, a.y - b.y}; }
inline FPoint FPointMultiply(const FPoint& a, const FPoint& b) { return {a.x * b.x, a.y * b.y}; }
inline FPoint FPointDivide(const FPoint& a, const FPoint& b) { return {a.x / b.x, a.y / b.y}; }
inline FPoint FPointScale(const FPoint& p, float s) { return {s * p.x, s * p.y}; }
inline FPoint FPointScaleBy(float s, const FPoint& p) { return {s * p.x, s * p.y}; }
inline FPoint FPointDivideScalar(const FPoint& p, float s) { return {p.x / s, p.y / s}; }
inline FPoint FPointNegate(const FPoint& p) { return {-p.x, -p.y}; }

// Integer rectangles.
inline IPoint RectSize(const IRect& r) {
  return {WrapSub(r.right, r.left), WrapSub(r.bottom, r.top)};
}
// Halved by an arithmetic shift: odd negative sums round toward minus infinity.
inline IPoint RectCenter(const IRect& r) {
  return {WrapAdd(r.left, r.right) >> 1, WrapAdd(r.top, r.bottom) >> 1};
}
inline IPoint RectTopLeft(const IRect& r) { return {r.left, r.top}; }
inline IPoint RectTopRight(const IRect& r) { return {r.right, r.top}; }
inline IPoint RectBottomRight(const IRect& r) { return {r.right, r.bottom}; }
inline IPoint RectBottomLeft(const IRect& r) { return {r.left, r.bottom}; }
inline IRect RectOffset(const IRect& r, const IPoint& p) {
  return {WrapAdd(r.left, p.x), WrapAdd(r.top, p.y), WrapAdd(r.right, p.x), WrapAdd(r.bottom, p.y)};
}
inline FRect FRectOffset(const FRect& r, const FPoint& p) {
  return FRect{r.left + p.x, r.top + p.y, r.right + p.x, r.bottom + p.y};
}
inline IRect RectOffsetBack(const IRect& r, const IPoint& p) {
  return {WrapSub(r.left, p.x), WrapSub(r.top, p.y), WrapSub(r.right, p.x), WrapSub(r.bottom, p.y)};
}
// An empty operand still counts: seed a running union with the first real rectangle.
IRect RectUnion(const IRect& a, const IRect& b);

// Real rectangles.
inline FPoint FRectCenter(const FRect& r) {
  return {(r.left + r.right) * 0.5f, (r.top + r.bottom) * 0.5f};
}
inline FRect FRectScale(const FRect& r, float s) {
  return {r.left * s, r.top * s, r.right * s, r.bottom * s};
}

// The canvas's view record may be read only when it is enabled, has a positive extent both ways
// and a non-zero scale. Takes the record's values so that this layer needs no canvas.
bool IsViewRecordValid(uint32_t enable, float extentX, float extentY, float scale);
