#include "ui/packages/PackageTexts.h"

#include "ui/data/CKV3FileLocationManager.h"

gCString PackageText(uint32_t id, uint32_t part) { return LocationText(id, part); }

gCString PackageTextWith(uint32_t id, const gCString& rest) {
  return PackageText(id, 0).Concat(rest);
}
