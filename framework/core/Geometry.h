#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

// Shared geometry on the point and rectangle types. Reals are 32-bit; kNoPoint stands for a
// point or coordinate that could not be found.
constexpr float kNoPoint = -1e7f;

// Signed distance of p from the infinite line through a and b (plain distance when a = b).
float PointLineDistance(const FPoint& a, const FPoint& b, const FPoint& p);
// Signed distance of p from the segment a-b; beyond the ends, the distance to the nearer end
// with the sign of the cross product (positive when it is 0). Note the sign convention is the
// opposite of PointLineDistance's.
float PointSegmentDistance(const FPoint& a, const FPoint& b, const FPoint& p);
// Where segments p1-p2 and p3-p4 cross, or (kNoPoint, kNoPoint). Parallel and collinear
// segments never cross; segments touching at an end point cross there.
FPoint SegmentIntersection(const FPoint& p1, const FPoint& p2, const FPoint& p3, const FPoint& p4);
// x of the segment at height y (end points' own heights included); kNoPoint when y is outside
// the segment's height range or the segment is horizontal.
float SegmentXAtY(const FPoint& p0, const FPoint& p1, float y);
// The same for the infinite line: kNoPoint only when it is horizontal.
float LineXAtY(const FPoint& p0, const FPoint& p1, float y);

// a minus b as at most four non-overlapping rectangles written to out; returns how many.
uint32_t SubtractRect(const IRect& a, const IRect& b, IRect out[4]);
// r's size fitted into box and centred, keeping its proportions, never enlarged.
IRect FitRectCentred(const IRect& r, const IRect& box);

// Bounding rectangles of rectangles turned by an angle in radians (positive turns x towards
// y), about their own centre or a given one. Sine and cosine come from SinCosTable.
IRect RotateRectAboutCentre(const IRect& r, float angle);
IRect RotateRectAboutPoint(const IRect& r, float angle, const IPoint& centre);
FRect RotateFRectAboutCentre(const FRect& r, float angle);
FRect RotateFRectAboutPoint(const FRect& r, float angle, const FPoint& centre);
// The four corners of r turned about centre, as x, y pairs in the order top-left, top-right,
// bottom-right, bottom-left.
void RotateRectCorners(const IRect& r, float angle, const FPoint& centre, float out[8]);
