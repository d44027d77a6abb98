#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

// Fills 16 bytes with a random (version 4) identifier in GUID byte order: a little-endian u32,
// two little-endian u16s and eight bytes. kStatusOk on success, kStatusBadParameter for a null
// pointer, kStatusFailure when the system's random source fails (the bytes are then left
// unchanged).
gCStatus CreateUuid(uint8_t* uuid);
