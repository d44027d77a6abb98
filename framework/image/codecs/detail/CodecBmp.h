#pragma once
#include "framework/image/codecs/ImageCodec.h"

// The device-independent bitmap inside BMP and ICO files: header, masks and palette.
struct DibHeader {
  uint32_t headerSize = 0;
  int32_t width = 0;
  int32_t height = 0;  // rows of the colour bitmap (an icon's stored height is twice this)
  bool topDown = false;
  uint16_t bits = 0;
  uint32_t compression = 0;
  uint32_t masks[4] = {};  // red, green, blue, alpha
  bool useAlpha = false;   // alpha comes from the pixels (or the alpha mask)
  uint32_t paletteCount = 0;
  uint32_t palette[256] = {};
  int32_t xPerMetre = 0;
  int32_t yPerMetre = 0;
  uint64_t pixelOffset = 0;  // window position of the pixels (after the palette)

  uint64_t Stride() const { return (static_cast<uint64_t>(width) * bits + 31) / 32 * 4; }
};

// Receives decoded rows, 0xAARRGGBB, row 0 at the top.
class DibRowSink {
 public:
  virtual ~DibRowSink() = default;
  virtual void Row(int32_t y, const uint32_t* pixels) = 0;
};

// Reads a header at the window's position. An icon's header counts the mask rows in its
// height, and its 32-bit pixels carry alpha. False when it does not parse.
bool ReadDibHeader(CodecStream& in, bool icon, DibHeader* header);
// Decodes the pixels at the header's pixel offset. kStatusOk when every row arrived, else
// kStatusInvalidFile.
gCStatus DecodeDibPixels(CodecStream& in, const DibHeader& header, DibRowSink& rows);

// BMP of our own: 1-, 4-, 8-, 16-, 24- and 32-bit, RLE and bit fields; 32-bit files without
// an alpha mask are opaque. Writing: 32-bit images as 24-bit (opaque), 8-bit and 16-bit
// images (their high byte) as 8-bit with a grey palette.
class BmpCodec final : public ImageCodec {
 public:
  bool MatchesSignature(const uint8_t* head, uint64_t size) const override;
  bool Probe(CodecStream& in) override;
  gCStatus Decode(CodecStream& in, DecodeSink& sink) override;
  bool CanEncode() const override { return true; }
  gCStatus Encode(CodecStream& out, const EncodeImage& image,
                  const EncodeOptions& options) override;
};

// ICO of our own, reading only: the first icon of the directory, a bitmap with its mask or a
// PNG inside.
class IcoCodec final : public ImageCodec {
 public:
  bool MatchesSignature(const uint8_t* head, uint64_t size) const override;
  bool Probe(CodecStream& in) override;
  gCStatus Decode(CodecStream& in, DecodeSink& sink) override;
};
