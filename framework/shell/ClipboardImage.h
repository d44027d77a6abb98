#pragma once
#include <cstdint>
#include <vector>

#include "framework/core/gCStatus.h"

class CImage;
class gCStream;

// The image codecs the clipboard uses for TIFF, PNG and the JPEG or PNG data inside bitmaps: by
// default the image-file library's. A missing load leaves TIFF and PNG unread (and such bitmaps
// undecoded); a missing save leaves that format unoffered.
struct ClipboardImageCodecs {
  // Reads an image file of any format the codecs detect into a 32-bit image.
  gCStatus (*load)(gCStream* stream, CImage* image) = nullptr;
  // Writes the image as a PNG or a TIFF file.
  gCStatus (*savePng)(CImage* image, gCStream* stream) = nullptr;
  gCStatus (*saveTiff)(CImage* image, gCStream* stream) = nullptr;
};
void SetClipboardImageCodecs(const ClipboardImageCodecs& codecs);
const ClipboardImageCodecs& GetClipboardImageCodecs();
// The image-file library's loader and its PNG and TIFF encoders.
ClipboardImageCodecs DefaultClipboardImageCodecs();
// The image as a file through one of the installed encoders; empty without the encoder, when it
// fails or when memory runs out.
std::vector<uint8_t> EncodeClipboardImage(gCStatus (*save)(CImage*, gCStream*), CImage* image);

// Size of the version-5 bitmap header.
inline constexpr uint32_t kBitmapV5HeaderSize = 124;

// A BMP file of the image: the file header, then the version-5 header (32 bits, BI_BITFIELDS
// with the masks 0x00FF0000, 0x0000FF00, 0x000000FF and 0xFF000000) and the rows bottom-up.
// kStatusHandled for no image, an image without pixels or one held run-length compressed;
// kStatusNoMemory without memory.
gCStatus WriteClipboardBitmap(CImage* image, std::vector<uint8_t>& out);

// Reads a bitmap block, with or without a BMP file header, into a 32-bit image. Every size,
// offset and mask in the headers is checked against the block before anything is read: a block
// of 124 bytes or less, a truncated or inconsistent one, or a layout that is not understood
// gives kStatusHandled (the image may then hold a partial result). Understood: 32 bits (BI_RGB or
// bit fields, alpha from the alpha mask, else opaque), 1, 4 and 8 bits with a colour table (RLE8
// and RLE4 included), 16 bits (5-5-5 or bit fields) and 24 bits, all opaque; JPEG and PNG data
// inside a bitmap go to the installed codecs.
gCStatus ReadClipboardBitmap(const uint8_t* bytes, uint64_t size, CImage* image);
