#pragma once
#include <cstdint>

#include "framework/core/PointRect.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class CImageBase;
class gCStream;
struct PsdTextLayerData;

// PSD files ("8BPS", version 1, big-endian): the merged image read into a 32- or 8-bit image,
// flat 8-bit grey or RGB files written, and the pieces the layered import and export build on.

inline constexpr int32_t kPsdMaxSide = 30000;
inline constexpr uint32_t kPsdMaxChannels = 24;
inline constexpr uint32_t kPsdMaxLayerChannels = 1000;

// Resource 1005 in host order: resolutions as 16.16 dots per inch, each with its two units.
// A plain aggregate: the image-file front door declares the same record for its hook.
struct PsdResolutionInfo {
  uint32_t horizontalResolution;
  uint16_t horizontalUnit;
  uint16_t widthUnit;
  uint32_t verticalResolution;
  uint16_t verticalUnit;
  uint16_t heightUnit;
};

// The record the program writes for whole dots per inch: units 1 and 5 on both axes.
PsdResolutionInfo MakePsdResolutionInfo(uint32_t horizontalDpi, uint32_t verticalDpi);

// The last resolution read from a file (75 dpi until then); the layered import and export
// read and set it. Main thread only.
extern PsdResolutionInfo LastPsdResolutionInfo;

// The file header's fields as stored, for the readers that judge them their own way.
struct PsdFileHeader {
  uint16_t channels = 0;
  uint32_t height = 0;
  uint32_t width = 0;
  uint16_t depth = 0;
  uint16_t mode = 0;
};
// Reads the header from the stream's position: kStatusInvalidFile for another signature or a
// version other than 1; the fields are left unchecked.
gCStatus ReadPsdFileHeader(gCStream* stream, PsdFileHeader* header);

// One channel of a layer record. `position` is where the writer left the length field it
// patches later (the layered import keeps its own values there).
struct PsdChannelInfo {
  int16_t id = 0;  // -1 transparency, 0 red or grey, 1 green, 2 blue (grey reads as 3)
  uint32_t length = 0;
  uint64_t position = 0;
};

class gCPsdIO : public gCBaseObject {
 public:
  // One layer while reading or writing.
  class CLayerRecord : public gCBaseObject {
   public:
    CLayerRecord() = default;
    CLayerRecord(const CLayerRecord&) = delete;
    CLayerRecord& operator=(const CLayerRecord&) = delete;
    virtual ~CLayerRecord();

    IRect bounds;  // all zero when the file's rectangle is inverted
    gCArray<PsdChannelInfo> channels;
    uint32_t blendKey = 0x6E6F726Du;  // 'norm'
    uint32_t sectionType = 0;         // from an 'lsct' block
    uint8_t opacity = 255;
    uint8_t flags = 0;
    gCString name;
    PsdTextLayerData* textData = nullptr;  // owned
  };

  virtual ~gCPsdIO() = default;

  // Resizes a 32- or 8-bit image and fills it with the merged image. kStatusBadParameter without
  // an image, kStatusNotWritten for another target depth or a file this reader does not take
  // (mode, depth, size below 1), kStatusInvalidFile for a damaged file; stream failures as they
  // come. The image is resized only once the layers are read and the merged data is known to be
  // long enough (else kStatusReadWrite).
  virtual gCStatus Read(gCStream* stream, CImageBase* image);
  // A whole flat file: 8-bit RGB from a 32-bit image (with a "Background " layer when any
  // pixel is not opaque), grey from an 8-bit one. kStatusOk with nothing written for an image
  // without pixels; kStatusNotWritten before anything is written for other depths or sides over
  // 30000; kStatusBadParameter without a resolution; kStatusNoMemory when the pixels cannot be
  // locked.
  virtual gCStatus Write(gCStream* stream, CImageBase* image, const PsdResolutionInfo* resolution);

  // A u32 count of big-endian UTF-16 units, then the units; the text is kept up to the first
  // zero unit. A count of 0 leaves `text` alone; above `maxCount` is kStatusReadWrite.
  static gCStatus ReadUnicodeString(gCStream* stream, gCString* text, uint32_t maxCount);
};

// The entries behind the image-file front door (loading and saving by detected or named type):
// the merged image of the PSD file at the stream's position, and a whole flat file written with
// the record of whole dots per inch. InstallPsdImageIO hands them to the front door and makes
// the thumbnail a JPEG through it; start-up calls it once the codec tables are built.
gCStatus ReadPsdImage(gCStream* stream, CImageBase* image);
gCStatus WritePsdImage(gCStream* stream, CImageBase* image, uint32_t horizontalDpi,
                       uint32_t verticalDpi);
void InstallPsdImageIO();

// Reads `size` (not 0) bytes of an image resource; resource 1005 (at least 16 bytes, else
// kStatusInvalidFile) becomes LastPsdResolutionInfo. kStatusInvalidFile when the data is not all
// there.
gCStatus ReadPsdImageResource(gCStream* stream, uint16_t id, uint32_t size);
// Writes one resource block: "8BIM", the id, an empty name, the size and the data (odd data
// padded with a zero counted in the size). Ids 1005, 1011, 1034, 1036 (the thumbnail), 1037,
// 1044 and 10000 carry data; others none.
gCStatus WritePsdImageResources(gCStream* stream, uint16_t id, CImageBase* image,
                                const PsdResolutionInfo* resolution);

// Encodes the thumbnail of resource 1036 as JPEG (quality 85, 72 dpi) into the stream; the
// front door's encoder once InstallPsdImageIO has run. Until an encoder is installed flat files
// are written without the thumbnail resource, and the resource writer gives it an empty data
// part.
using PsdThumbnailEncoder = gCStatus (*)(gCStream* stream, CImageBase* thumbnail);
void SetPsdThumbnailEncoder(PsdThumbnailEncoder encoder);
PsdThumbnailEncoder GetPsdThumbnailEncoder();
// The thumbnail's size: 112 on the longer side, each side rounded and at least 1.
IPoint PsdThumbnailSize(int32_t width, int32_t height);
