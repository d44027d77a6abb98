#pragma once
#include "framework/image/codecs/ImageCodec.h"

// JPEG through libjpeg-turbo. Grey files stay grey, CMYK files become RGB, and the JFIF
// density gives the resolution. Writing drops alpha; a save without a quality uses 75.
class JpegCodec final : public ImageCodec {
 public:
  static constexpr int kDefaultQuality = 75;

  bool MatchesSignature(const uint8_t* head, uint64_t size) const override;
  bool Probe(CodecStream& in) override;
  gCStatus Decode(CodecStream& in, DecodeSink& sink) override;
  bool CanEncode() const override { return true; }
  gCStatus Encode(CodecStream& out, const EncodeImage& image,
                  const EncodeOptions& options) override;
};
