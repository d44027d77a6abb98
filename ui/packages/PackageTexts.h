#pragma once
#include <cstdint>

#include "framework/core/gCString.h"

// A part of an application string ("|" separates the parts); empty when the table has no such
// entry, so a missing text shows as nothing rather than as its "%%" mark.
gCString PackageText(uint32_t id, uint32_t part);
