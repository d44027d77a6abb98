#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImageBase;
class gCStream;
class gCString;

// A tagged record holding an encoded image file in the named format (the program's own records
// use "PNG"), saved with the default settings. The size is patched once the image is written
// and the stream is left after the record. kStatusBadParameter for a null stream; a failed
// encoding returns its status and leaves a record of size 0 followed by whatever was written.
gCStatus WriteChunkImage(gCStream* stream, uint32_t tag, CImageBase* image, const gCString& type);
