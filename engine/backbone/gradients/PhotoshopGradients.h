#pragma once
#include <cstdint>

#include "engine/backbone/gradients/CGradientDef.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"

class gCStream;

// "8BGR", the signature of Photoshop gradient files.
inline constexpr uint32_t kPhotoshopGradientSignature = 0x38424752u;
// Nesting of descriptor values passed over without being kept.
inline constexpr uint32_t kMaxSkippedNesting = 32;

// Reads the gradients of a Photoshop gradient file (version 3 records or version 5
// descriptors) from the stream placed after its big-endian `signature`, appending each custom
// gradient to `into`. kStatusOk (also when a list count above 32000 ends the reading early);
// kStatusNoMemory; kStatusInvalidFile for another signature or version or a structure out of
// place; kStatusReadWrite for a text over its limit; the stream's failures. Gradients read
// before a failure stay in the array.
gCStatus ReadPhotoshopGradients(gCStream* stream, gCArray<CGradientDef>* into, uint32_t signature);
