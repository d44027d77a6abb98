#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCString.h"

// A saved colour with an optional name. "%%" stands for no name; an empty name is none too.
class CKV3SwatchInfo : public gCBaseObject {
 public:
  // A new id from the process's counter.
  explicit CKV3SwatchInfo(uint32_t listNumber);
  // A copy keeps the source's id.
  CKV3SwatchInfo(const CKV3SwatchInfo& other) = default;
  CKV3SwatchInfo& operator=(const CKV3SwatchInfo&) = delete;
  virtual ~CKV3SwatchInfo() = default;

  // 0x00RRGGBB; the top byte is not examined.
  uint32_t colour = 0xFFFFFFu;
  gCString name{u"%%"};
  uint32_t id;
  // 0 global, 1 local; other numbers for swatches that panes keep in lists of their own.
  uint32_t list;
};

// A list of swatches; the list owns them.
using SwatchList = std::vector<std::unique_ptr<CKV3SwatchInfo>>;

struct SwatchSortKey {
  uint32_t criterion = 1;  // 1 name, 2 red, 3 green, 4 blue, 5 hue, 6 lightness, 7 saturation
  uint32_t ascending = 1;
  uint32_t unused = 0;
};

// What 0xFF00114C carries: {id, all ones} after one removal, {all ones, list} after a clearing.
struct SwatchRemoval {
  uint32_t id;
  uint32_t list;
};

// What 0xFF00114B fills in: the swatch of the id, or null.
struct SwatchLookup {
  uint32_t id = 0;
  CKV3SwatchInfo* swatch = nullptr;
};
