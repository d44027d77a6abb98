#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"

class CImageBase;
class gCStream;

// Record tags of the painting file that its stored preview is read from.
inline constexpr uint32_t kPaintingBackgroundTag = 0xFF003007;
inline constexpr uint32_t kPaintingPictureTagGen1 = 0xFF00300B;
inline constexpr uint32_t kPaintingPictureTag = 0xFF003B00;
inline constexpr uint32_t kPaintingFlatPictureTag = 0xFF003081;

// Reads the stored picture of the program's painting file, the whole format being the
// painting document's. Holds no state: callers make one on the stack for each call.
class gCKVPtgIO : public gCBaseObject {
 public:
  gCKVPtgIO() = default;
  virtual ~gCKVPtgIO() = default;

  // Walks the records after the header to the stored picture and loads it into the image. A
  // first-generation picture or a lone second-generation one is flattened onto the background
  // colour (when that is not transparent); a 0xFF003081 picture, or the 0xFF003B00 picture
  // right after it, loads unchanged. kStatusBadParameter without an image, kStatusReadWrite for a
  // stream that is no painting file, kStatusOk with the image untouched when there is no picture
  // or a record's size does not fit what remains; the stream's read failures and the picture
  // loader's status as they come.
  virtual gCStatus Read(gCStream* stream, CImageBase* image);
  // Not offered here: kStatusNotWritten.
  virtual gCStatus Write(gCStream* stream, CImageBase* image);
};
