#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

// How the settings panel shows a property and what its value means.
enum ToolPropertyType : uint32_t {
  kPropertyReal = 0,  // 0 to 1
  kPropertyFlag = 2,
  kPropertyAction = 3,
  kPropertyChoice = 4,
  kPropertySlider = 5,  // 0 to 1; what every tool uses
  kPropertySize = 6,    // the panel's own size control, never a list row
  kPropertyFontSize = 8,
  kPropertyStickerSheet = 9,
  kPropertyGradient = 10,
  kPropertyPattern = 11,
  kPropertyImageChoice = 12,
  kPropertyFont = 13,
};

// One row of a tool's property list. The id is a string id naming the property.
class CToolProperty : public gCBaseObject {
 public:
  CToolProperty() = default;
  CToolProperty(uint32_t id, uint32_t type, uint32_t choices = 0, uint32_t firstList = 0,
                uint32_t secondList = 0)
      : propertyId(id),
        valueType(type),
        choiceCount(choices),
        firstListId(firstList),
        secondListId(secondList) {}
  virtual ~CToolProperty() = default;

  uint32_t propertyId = 0;
  uint32_t valueType = 0;
  uint32_t choiceCount = 0;  // choice types 4 and 12 only
  uint32_t firstListId = 0;
  uint32_t secondListId = 0;
};

// How strongly one pen input drives a property: value = amount x input for a positive amount,
// 1 + amount x input for a negative one; 0 leaves it alone.
struct ToolModifier {
  uint32_t propertyId = 0;
  float amount = 0.0f;
};

// The pen input each modifier list follows.
enum ToolModifierList : uint32_t {
  kModifiersPressure = 0,
  kModifiersWheel = 1,
  kModifiersTwist = 2,
  kModifiersTilt = 3,
};
inline constexpr uint32_t kModifierListCount = 4;
// What a lookup answers for a property the list does not hold.
inline constexpr float kNoModifier = -2.0f;

// Data of the property messages.
struct ToolPropertyValue {
  uint32_t propertyId = 0;
  float value = 0.0f;
};
// Data of the modifier message.
struct ToolModifierValue {
  uint32_t toolId = 0;
  uint32_t list = 0;
  uint32_t propertyId = 0;
  float amount = 0.0f;
};

// Appends a copy of each row to a tool's property list, which owns them; kStatusNoMemory when a
// record or the list cannot grow (the rows appended so far stay with the list).
gCStatus AppendToolProperties(gCArray<CToolProperty*>* list, const CToolProperty* rows,
                              int32_t count);
