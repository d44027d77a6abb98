#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"

// The transform of an object on the canvas as the transform overlay edits it and hands it to the
// object's owner. Canvas units; rotation in turns.
struct CXFormParams {
  // What the user may do.
  uint32_t flags = 7;
  // The object's untransformed rectangle.
  FRect bounds{0.0f, 0.0f, 0.0f, 0.0f};
  // The pivot, from the centre of bounds.
  FPoint pivotOffset{0.0f, 0.0f};
  // Scales and rotation act about the centre of bounds.
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float rotation = 0.0f;
  FPoint offset{0.0f, 0.0f};
  // Top-left, top-right, bottom-right, bottom-left as transformed; with kXFormFreeCorners they
  // are the transform.
  FPoint corners[4] = {};
  // Toggled by the overlay, applied by the owner.
  uint32_t flipH = 0;
  uint32_t flipV = 0;

  void Assign(const CXFormParams& other) { *this = other; }
};

bool SameRecord(const CXFormParams& a, const CXFormParams& b);

enum XFormFlag : uint32_t {
  kXFormMove = 1,
  kXFormRotate = 2,
  kXFormScale = 4,
  // Edge handles, each scaling one axis.
  kXFormEdges = 8,
  kXFormFlip = 32,
  // The four corners are edited one by one: the object is distorted.
  kXFormFreeCorners = 64,
  // The engine is not told the transform began.
  kXFormQuiet = 128,
};

// Why the owner's callback is called.
enum XFormPhase : int32_t {
  kXFormPhaseBegin = 0,
  kXFormPhaseEnd = 1,
  kXFormPhaseDragBegin = 2,
  kXFormPhaseChanged = 3,
  kXFormPhaseDragEnd = 4,
  kXFormPhaseRefresh = 6,
  kXFormPhaseShown = 7,
  kXFormPhaseNext = 8,
  kXFormPhasePrevious = 9,
  kXFormPhaseCancel = 10,
  kXFormPhaseApply = 11,
};

// The part of the outline under a point: handles 0 to 7 (corner k is 2k, the handle of edge k
// 2k + 1), inside, near the outline, or nothing.
enum XFormPart : int32_t {
  kXFormPartNone = -1,
  kXFormPartInside = 9,
  kXFormPartNear = 10,
};

// The four transformed corners in canvas units.
void XFormCanvasCorners(const CXFormParams& record, FPoint out[4]);
// p turned by `turns` about the origin.
FPoint RotateTurns(FPoint p, float turns);
