#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCString.h"

// What a pane hands an XY measure's Attach: the reference size, the limits of both axes, the
// resolution and unit to start with, the row captions and which parts the control shows. The
// control keeps a copy; the record is the pane's (usually on its stack).
class CKV4XYMeasureSetup : public gCBaseObject {
 public:
  virtual ~CKV4XYMeasureSetup() = default;

  // The reference size: the first pixel values, and the base of percentages in size mode.
  int32_t width = 0;
  int32_t height = 0;
  // An axis whose minimum equals its maximum has no limits.
  int32_t maxWidth = 0;
  int32_t maxHeight = 0;
  int32_t minWidth = 0;
  int32_t minHeight = 0;
  // Pixels per inch; -1 takes the painting's from the engine.
  float resolution = -1.0f;
  // 0 pixels, 1 inches, 2 millimetres, 3 centimetres; -1 keeps the control's inches.
  int32_t unit = -1;
  // Empty: the default captions in range mode, the tree's own in size mode.
  gCString widthCaption;
  gCString heightCaption;
  uint32_t percentFields = 1;
  uint32_t proportionsToggle = 1;
  uint32_t proportionsOn = 1;
  // 1 size mode (percentages of the reference, presets and size buttons); 0 range mode.
  uint32_t sizeMode = 1;
  // The image-size button asks the owner (1) or the engine (0).
  uint32_t sizeFromOwner = 0;
  // 0 shows the resolution in the print-size text instead of in a field.
  uint32_t resolutionEditable = 0;

  // Field by field: the eight numbers, the two captions (copied), the six switches.
  static CKV4XYMeasureSetup& Assign(CKV4XYMeasureSetup& destination,
                                    const CKV4XYMeasureSetup& source) {
    destination.width = source.width;
    destination.height = source.height;
    destination.maxWidth = source.maxWidth;
    destination.maxHeight = source.maxHeight;
    destination.minWidth = source.minWidth;
    destination.minHeight = source.minHeight;
    destination.resolution = source.resolution;
    destination.unit = source.unit;
    destination.widthCaption = source.widthCaption;
    destination.heightCaption = source.heightCaption;
    destination.percentFields = source.percentFields;
    destination.proportionsToggle = source.proportionsToggle;
    destination.proportionsOn = source.proportionsOn;
    destination.sizeMode = source.sizeMode;
    destination.sizeFromOwner = source.sizeFromOwner;
    destination.resolutionEditable = source.resolutionEditable;
    return destination;
  }

  // Whether an axis has limits, and a value held inside them when it has.
  bool WidthLimited() const { return maxWidth != minWidth; }
  bool HeightLimited() const { return maxHeight != minHeight; }
};
