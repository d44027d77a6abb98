#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImageBase;
class gCStream;

// An image file of any supported format stored as a record's payload of `size` bytes at the
// stream's position, decoded into `image`. kStatusOk, or the status of the copy or the decoder; an
// image that comes out without pixels gives kStatusNoMemory.
gCStatus LoadImagePayload(gCStream* stream, int64_t size, CImageBase* image);
