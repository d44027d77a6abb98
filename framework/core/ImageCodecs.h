#pragma once
#include <cstdint>

#include "framework/core/FileTypes.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"

// One image codec as its provider describes it. The texts belong to the provider and live as
// long as it does.
struct ImageCodecInfo {
  CodecClassId classId;
  const char16_t* formatDescription;  // "JPEG"; the table adds " Image"
  const char16_t* extensions;         // "*.JPG;*.JPEG;*.JPE;*.JFIF"
  const char16_t* mimeType;           // "image/jpeg"
  uint32_t flags;
};

// The codec can decode into or encode from a bitmap; only such codecs enter the tables.
inline constexpr uint32_t kCodecSupportsBitmap = 0x4;

// Where the codec tables come from. The built-in provider offers a fixed list; the image
// library installs its own codecs in the same order, because codec ids are table positions and
// remembered save types are stored as ids.
class ImageCodecProvider {
 public:
  virtual ~ImageCodecProvider() = default;
  // False when the list cannot be had; that half of the tables is then skipped.
  virtual bool GetDecoderCount(uint32_t* count) = 0;
  // Fills `count` entries (a zeroed buffer); false when the list cannot be had.
  virtual bool GetDecoders(ImageCodecInfo* out, uint32_t count) = 0;
  virtual bool GetEncoderCount(uint32_t* count) = 0;
  virtual bool GetEncoders(ImageCodecInfo* out, uint32_t count) = 0;
};

// Decoders BMP, JPEG, GIF, TIFF, PNG, ICO; encoders BMP, JPEG, GIF, TIFF, PNG.
ImageCodecProvider& BuiltInImageCodecs();
// The provider EnumerateImageCodecs reads; null puts the built-in list back. The provider is the
// caller's and must outlive its use.
void SetImageCodecProvider(ImageCodecProvider* provider);
// The installed provider; null while the built-in list answers.
ImageCodecProvider* GetImageCodecProvider();

// Builds the decoder, encoder and read-write tables from the provider: once at start-up, after
// the codecs are ready. kStatusOk; kStatusNoMemory when a list has no entries or its buffer cannot
// be allocated, or the status of a failed append (the tables keep what was appended before).
gCStatus EnumerateImageCodecs();
// Destroys the decoder records (the application base does this before its codecs go).
void ClearDecoderTypes();
// Empties all three tables, as program exit does.
void ClearImageCodecTables();

// The tables, read-only once built. Record i of each has id base + i.
const gCArray<FileTypeRecord>& DecoderTypes();
const gCArray<FileTypeRecord>& EncoderTypes();
const gCArray<FileTypeRecord>& ReadWriteTypes();
