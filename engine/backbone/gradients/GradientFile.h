#pragma once
#include <cstdint>

#include "engine/backbone/gradients/CGradientDef.h"
#include "framework/core/gCStatus.h"

class gCStream;
class gCString;

// Gradient files: a header record (100), a version record (101), a PNG preview (102) and the
// gradient's data block (103), each a u32 tag, a u64 size and the payload.
inline constexpr uint32_t kGradientFileHeader = 100;
inline constexpr uint32_t kGradientFileVersion = 101;
inline constexpr uint32_t kGradientFilePreview = 102;
inline constexpr uint32_t kGradientFileData = 103;
inline constexpr int32_t kGradientPreviewWidth = 230;
inline constexpr int32_t kGradientPreviewHeight = 40;

// Writes the file from the stream's start; the preview shows the points that follow the
// engine's colours in `colours`. kStatusReadWrite when the header or version cannot be written;
// a preview that cannot be drawn or encoded is left out.
gCStatus WriteGradientFile(const CGradientDef& gradient, gCStream* stream,
                           const GradientColours& colours);
// Writes the file at `path` whole in memory first and then puts it in place at once: a failure
// leaves an older file of that name as it was, and a shorter gradient leaves no tail of it.
gCStatus SaveGradientFile(const CGradientDef& gradient, const gCString& path,
                          const GradientColours& colours);
// Reads a gradient file into `gradient`. kStatusOk also for a file without data (the gradient
// unchanged); kStatusBadParameter for a wrong or missing header, a version other than 1 or data
// before the header; kStatusReadWrite for an unreadable header or version; kStatusCreateFailed
// when the data cannot be read in; the data block's own failures.
gCStatus ReadGradientFile(CGradientDef* gradient, gCStream* stream);
// 1 when the stream holds a gradient file header among its records, else 0 (also for null).
// The stream is always left rewound.
uint32_t IsGradientFile(gCStream* stream);
// The library's file test.
bool IsGradientFileStream(gCStream* stream);
