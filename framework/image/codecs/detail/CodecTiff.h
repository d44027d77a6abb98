#pragma once
#include "framework/image/codecs/ImageCodec.h"

// TIFF through libtiff, first directory only. Grey, RGB and palette samples, in strips or
// tiles, are read sample by sample, so unassociated alpha stays exact and associated alpha is
// divided out; every other layout goes through libtiff's RGBA reader, whose premultiplied
// result is divided out again. Writing is LZW: 32-bit images as RGB or RGBA with unassociated
// alpha, 8-bit images as a grey palette, 16-bit images as 16-bit grey.
class TiffCodec final : public ImageCodec {
 public:
  bool MatchesSignature(const uint8_t* head, uint64_t size) const override;
  bool Probe(CodecStream& in) override;
  gCStatus Decode(CodecStream& in, DecodeSink& sink) override;
  bool CanEncode() const override { return true; }
  gCStatus Encode(CodecStream& out, const EncodeImage& image,
                  const EncodeOptions& options) override;
};
