#pragma once
#include <cstdint>

// What sort of control an object is; each concrete class sets its kind. 2, 3 and 5 are not
// used; the pods keep the push button's 6.
enum class ControlKind : uint32_t {
  kNone = 0,
  kButton = 1,
  kToggle = 4,
  kPushButton = 6,
  kTypeControl = 7,
  kPopupList = 8,
  kScrollBar = 9,
  kTextEdit = 10,
  kSlider = 11,
  kFontSize = 12,
  kStickerSheetList = 13,
  kGradientControl = 14,
  kXYMeasure = 15,
  kTab = 16,
  kPatternPicker = 17,
  kFontButton = 18,
};
