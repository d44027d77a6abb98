/*
 * Forwards package string lookups to LocationText, one part per call.
 */
#include "ui/packages/PackageTexts.h"

#include "ui/data/CKV3FileLocationManager.h"

gCString PackageText(uint32_t id, uint32_t part) { return LocationText(id, part); }
