#pragma once
#include <cstdint>
#include <memory>

#include "framework/core/gCStatus.h"

class CImage;
class gCStream;

// The largest thumbnail a record may declare: the writer stores tool icons and tracing
// thumbnails of at most 50 x 50, and a few hundred bytes of PNG can declare 30000 x 30000.
inline constexpr uint32_t kMaxToolboxThumbnailSide = 256;

// A container record holding the image as a PNG file.
gCStatus WriteToolboxThumbnail(gCStream* stream, uint32_t tag, CImage* image);
// A thumbnail's PNG bytes, `size` of them at the stream's position: kStatusReadWrite when they
// do not fit, kStatusCreateFailed when they are no PNG, declare more than the largest side or
// do not decode. `out` is emptied in every failure.
gCStatus ReadToolboxThumbnail(gCStream* stream, int64_t size, std::unique_ptr<CImage>* out);
// A new image of the size fitted into the box (kept when it fits), the source copied into it;
// null when it cannot be made.
std::unique_ptr<CImage> FitToolboxThumbnail(CImage& source, int32_t boxWidth, int32_t boxHeight);
