#pragma once
#include <cstdint>

#include "framework/core/CMemBlockT.h"
#include "framework/core/FileTypes.h"
#include "framework/core/gCStatus.h"

class CImageBase;
class gCFRef;
class gCStream;
class gCString;

// The encoder settings of a save: the JPEG quality (used only for the exact MIME type
// "image/jpeg" or "image/jp2") and the resolution written into the file, in dots per inch.
struct ImageSaveParams {
  uint32_t quality = 85;
  uint32_t xDpi = 72;
  uint32_t yDpi = 72;
};
inline constexpr ImageSaveParams DefaultImageSaveParams{85, 72, 72};

// A loaded file's resolution in dots per inch; 72 for an axis the file states outside 1 to 10000
// (or not at all).
struct ImageResolution {
  int32_t x = 0;
  int32_t y = 0;
};

// The painting file's first header line, 29 bytes ending in a blank.
inline constexpr char PaintingFileBanner[] = "Qelmar Studios Project file. ";

// The single front door between images and image files. Detection answers 9 for PSD, 12 for a
// painting file (its stored preview) and a decoder type id of the codec tables for any other
// format whose signature matches and whose header parses; 0 when unknown. The stream position
// is unchanged.
FileTypeId DetectImageFormat(gCStream* stream);
bool IsKnownImageFormat(gCStream* stream);
// The next four bytes are "8BPS"; position unchanged.
bool IsPsdStream(gCStream* stream);
// CheckPaintingFileHeader answers 1 or more; position unchanged.
bool IsPaintingFileStream(gCStream* stream);
// 2 or 1 (the creator's generation), or -1 or -2 when the stream holds no painting file; the
// position is left after the header.
int32_t CheckPaintingFileHeader(gCStream* stream);

// Loads the first image of a stream into a 32-, 16- or 8-bit image, which takes the file's size.
// kStatusBadParameter for an unknown format (or no stream or image); kStatusNoMemory when the
// image cannot be sized; kStatusInvalidFile when a recognised file yields no row at all (rows
// after a break in the data stay blank, and the load still answers kStatusOk). PSD and painting
// files answer their readers' status and leave the resolution alone.
gCStatus LoadImageFromStream(gCStream* stream, CImageBase* image,
                             ImageResolution* resolution = nullptr);
// A caller's memory block, read in place.
gCStatus LoadImageFromMemory(CMemBlock* block, CImageBase* image,
                             ImageResolution* resolution = nullptr);
// kStatusBadParameter for an empty path; the open's status when the file cannot be opened.
gCStatus LoadImageFromFile(const gCFRef& file, CImageBase* image,
                           ImageResolution* resolution = nullptr);

// Saves an 8-, 16- or 32-bit image as the record's type from the stream's position, which is
// left after the file. kStatusBadParameter for a painting file or another depth, kStatusNoMemory
// for an image without pixels, kStatusReadWrite when the encoder fails; PSD answers its writer's
// status.
gCStatus SaveImageToStream(gCStream* stream, CImageBase* image, const FileTypeRecord& type,
                           const ImageSaveParams& params);
// By type name ("PNG", "jpg", "psd"): the lookup's status when the name names no encoder;
// kStatusBadParameter for an image held only in its run-length copy. Nothing is written before
// these refusals.
gCStatus SaveImageAs(gCStream* stream, CImageBase* image, const gCString& type,
                     const ImageSaveParams& params);
// By type id: kStatusBadParameter for an id that names no type.
gCStatus SaveImageAsType(gCStream* stream, CImageBase* image, FileTypeId type,
                         const ImageSaveParams& params);
// Writes the file anew: kStatusBadParameter for an empty path; the open's status when it cannot be
// opened.
gCStatus SaveImageToFile(const gCFRef& file, CImageBase* image, const gCString& type,
                         const ImageSaveParams& params);
