#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImageBase;
class gCStream;

// The PSD reader and writer behind the image file front door. The PSD code installs them; until
// it does, loading and saving a PSD answer kStatusNotWritten.
//
// The reader resizes a CImage or CImage8 and fills it with the merged image. The writer writes
// a whole PSD file whose resolution record is built from the two dots-per-inch values: each as
// 16.16 fixed point (the dpi shifted left by 16) with the unit words 1 and 5.
using PsdReadHook = gCStatus (*)(gCStream* stream, CImageBase* image);
using PsdWriteHook = gCStatus (*)(gCStream* stream, CImageBase* image, uint32_t xDpi,
                                  uint32_t yDpi);

// Main thread only. Null uninstalls either.
void SetPsdImageHooks(PsdReadHook read, PsdWriteHook write);
PsdReadHook GetPsdReadHook();
PsdWriteHook GetPsdWriteHook();
