#pragma once
#include <cstdint>

#include "framework/core/ImageCodecs.h"

class ImageCodec;
class gCStream;

// One registered format with the texts the codec tables are built from.
struct RegisteredCodec {
  ImageCodec* codec;
  const char16_t* formatDescription;  // the table adds " Image"
  const char16_t* extensions;
  const char16_t* mimeType;
  CodecClassId decoderClassId;
  CodecClassId encoderClassId;
  bool encodes;
};

// The program's image codecs in their fixed order, the order of the codec tables: BMP, JPEG,
// GIF, TIFF, PNG, ICO (decoders), the same without ICO (encoders). Codec ids are positions in
// those tables and remembered save types are stored as ids, so formats are only ever appended.
class ImageCodecRegistry final : public ImageCodecProvider {
 public:
  static ImageCodecRegistry& Get();

  bool GetDecoderCount(uint32_t* count) override;
  bool GetDecoders(ImageCodecInfo* out, uint32_t count) override;
  bool GetEncoderCount(uint32_t* count) override;
  bool GetEncoders(ImageCodecInfo* out, uint32_t count) override;

  uint32_t Count() const;
  const RegisteredCodec& At(uint32_t index) const;
  // The codec with that decoder or encoder class id, or null.
  const RegisteredCodec* FindDecoder(const CodecClassId& id) const;
  const RegisteredCodec* FindEncoder(const CodecClassId& id) const;
  // The first codec, in order, whose signature matches at the stream's position and whose
  // header parses; null when none. The position is restored.
  const RegisteredCodec* Detect(gCStream* stream) const;

 private:
  ImageCodecRegistry() = default;
};

// Makes the registry the provider of the codec tables; call before EnumerateImageCodecs.
void InstallImageCodecs();
