#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCString.h"

// What a pane fills to make a slider: the range, how the value is shown and typed, the label
// and the units. The pane builds it on the stack and passes it to the slider's Attach, which
// keeps a copy of its own.
class CKV4SliderCreator : public gCBaseObject {
 public:
  static constexpr uint32_t kNoText = 0xFFFFFFFFu;

  CKV4SliderCreator(uint32_t unitsId, uint32_t asPercent, uint32_t wholeNumbers, float low,
                    float high)
      : unitsTextId(unitsId),
        percent(asPercent),
        integer(wholeNumbers),
        minimum(low),
        maximum(high) {}
  virtual ~CKV4SliderCreator() = default;
  CKV4SliderCreator(const CKV4SliderCreator&) = default;
  CKV4SliderCreator& operator=(const CKV4SliderCreator&) = default;

  // The string id of the units; kNoText for none.
  uint32_t unitsTextId = kNoText;
  // Shown and typed as the ranged value times 100, with the default units.
  uint32_t percent = 0;
  // Shown and typed as whole numbers.
  uint32_t integer = 0;
  float minimum = 0.0f;
  float maximum = 1.0f;
  // Empty: the text of the control id.
  gCString label;
  // Used when not empty; "_" means no units.
  gCString unitsText;
  // 1: every pointer step reports the value changed; 0: steps report it changing and the
  // release reports the change once.
  uint32_t liveReporting = 1;
  // The fill grows from the track's middle towards the thumb.
  uint32_t bipolar = 0;
};
