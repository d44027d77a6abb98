#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCStatus.h"

class CGaussianPyramid;
class CImageBase;

// The shown image of a reference pane: the visible part of the picture at the pane's zoom and
// pan, the rest of the card's view in the card's inner grey.
inline constexpr uint32_t kReferenceBackdrop = 0xFFF0F0F8u;

struct ReferenceView {
  float zoom = 1.0f;
  FPoint pan{};
  // The picture's reduced copies, when the caller keeps them: a view that shrinks the picture
  // by more than half reads the smallest copy still larger than the view, so the cost follows
  // the view's size and not the picture's.
  const CGaussianPyramid* pyramid = nullptr;
};

// Called between the picture and the grey fill with the destination the picture covers; a
// nonzero answer is returned.
using ReferenceGridDraw = gCStatus (*)(void* context, CImageBase* target, IPoint sourceSize,
                                       const IRect& drawn);

// Draws the part of `update` (source pixels) that the view shows into `target`; only target
// pixels inside the update's mapping change. kStatusNoMemory when the target does not lock.
gCStatus DrawReferenceImage(CImageBase* target, CImageBase* source, const IRect& update,
                            const ReferenceView& view, ReferenceGridDraw grid = nullptr,
                            void* gridContext = nullptr);

// The thumbnail rectangle of a `shown`-sized image centred in a `target`-sized one.
IRect ThumbnailRect(IPoint shown, IPoint target);
