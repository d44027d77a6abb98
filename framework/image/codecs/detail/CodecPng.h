#pragma once
#include "framework/image/codecs/ImageCodec.h"

// The zlib level of every PNG the program writes. PNG is the storage format inside its own
// files, so saving a painting of many layers pays it per layer: on a 2048 x 2048 painting level
// 3 takes 1.7 times as long as level 1 for 5% less, while level 6 takes 3 times as long again
// for 12% less and level 9 12 times (bench_png). Decoding costs the same at every level.
inline constexpr int kPngCompressionLevel = 3;

// PNG through libpng. Fully transparent pixels keep their colour, 16-bit samples keep their
// high byte (or all 16 bits in a 16-bit image), palette transparency becomes alpha.
class PngCodec final : public ImageCodec {
 public:
  bool MatchesSignature(const uint8_t* head, uint64_t size) const override;
  bool Probe(CodecStream& in) override;
  gCStatus Decode(CodecStream& in, DecodeSink& sink) override;
  bool CanEncode() const override { return true; }
  gCStatus Encode(CodecStream& out, const EncodeImage& image,
                  const EncodeOptions& options) override {
    return EncodePng(out, image, options, kPngCompressionLevel);
  }

  // 32-bit images as RGB when opaque, else RGBA; 8-bit images as a 256-entry grey palette;
  // 16-bit images as 16-bit grey. The resolution goes into pHYs.
  static gCStatus EncodePng(CodecStream& out, const EncodeImage& image,
                            const EncodeOptions& options, int level);
};
