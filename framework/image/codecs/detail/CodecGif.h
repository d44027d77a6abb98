#pragma once
#include "framework/image/codecs/ImageCodec.h"

// GIF through giflib, first frame only, placed on the logical screen (outside the frame is
// transparent); the transparent index becomes alpha 0 over its palette colour. Writing keeps
// every colour exactly when there are at most 256 (a pixel with alpha below 128 takes the
// transparent index, black); more colours map onto a fixed 6 x 7 x 6 cube.
class GifCodec final : public ImageCodec {
 public:
  bool MatchesSignature(const uint8_t* head, uint64_t size) const override;
  bool Probe(CodecStream& in) override;
  gCStatus Decode(CodecStream& in, DecodeSink& sink) override;
  bool CanEncode() const override { return true; }
  gCStatus Encode(CodecStream& out, const EncodeImage& image,
                  const EncodeOptions& options) override;
};
