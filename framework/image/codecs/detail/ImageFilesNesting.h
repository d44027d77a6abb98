#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

class CImageBase;
class gCStream;
struct ImageResolution;

// A painting file's preview may itself be a painting file; each level loads the next through
// the front door again. Deeper nesting than this is refused as damaged data (kStatusInvalidFile).
inline constexpr uint32_t kMaxPreviewNesting = 4;

// The loaders with the nesting level they run at (0 for a caller's load).
gCStatus LoadImageNested(gCStream* stream, CImageBase* image, ImageResolution* resolution,
                         uint32_t depth);
gCStatus ReadPaintingPreviewNested(gCStream* stream, CImageBase* image, uint32_t depth);
