#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"

class CTextList;
class CWidget;

// An (id, value) pair that the owner of a menu reads back while it handles the choice, such as
// the layer (0xB2DFA1E8) a layer menu acts on.
class CKV3MenuCustomData {
 public:
  CKV3MenuCustomData() = default;
  CKV3MenuCustomData(uint32_t entryId, uint32_t entryValue) : id(entryId), value(entryValue) {}
  virtual ~CKV3MenuCustomData() = default;
  uint32_t id = 0;
  uint32_t value = 0;
};

// What an owner asks the menu manager to show.
class CKV3MenuInfo {
 public:
  virtual ~CKV3MenuInfo() = default;
  // Not owned; null: the text list resource of the menu id.
  CTextList* list = nullptr;
  uint32_t menuId = 0;
  // Not owned; null for none.
  gCArray<uint32_t>* checked = nullptr;
  gCArray<uint32_t>* disabled = nullptr;
  CWidget* anchor = nullptr;
  // 0 to 8: a point of the anchor's rectangle on a 3 by 3 grid.
  uint32_t placement = 0;
  int32_t xOffset = 0, yOffset = 0;
  // Screen position without an anchor; x = -1: at the pointer.
  int32_t x = -1, y = -1;
  // 0 left and top at the point, 1 right edge there, 2 bottom edge there, 3 both.
  uint32_t alignment = 0;
  gCArray<CKV3MenuCustomData> customData;
};
