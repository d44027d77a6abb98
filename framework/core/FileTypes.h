#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// The id of a file type: 1 to 25 the built-in types, 0x10000 + i, 0x20000 + i and 0x30000 + i
// record i of the decoder, encoder and read-write tables. Remembered save types are stored as
// these values, so the built-in ids and the codec order never change.
using FileTypeId = int32_t;

inline constexpr FileTypeId kFileTypeNone = 0;
inline constexpr FileTypeId kFileTypeAllFiles = 1;
inline constexpr FileTypeId kFileTypeAllImagesRead = 3;
inline constexpr FileTypeId kFileTypeAllImagesWrite = 4;
inline constexpr FileTypeId kFileTypeAllImagesReadWrite = 5;
inline constexpr FileTypeId kFileTypeAllImagesProject = 6;
inline constexpr FileTypeId kFileTypeImageGroup = 8;
inline constexpr FileTypeId kFileTypePsd = 9;
inline constexpr FileTypeId kFileTypeReadOnlyImageGroup = 11;
inline constexpr FileTypeId kFileTypePainting = 12;
inline constexpr FileTypeId kFileTypeTextGroup = 14;
inline constexpr FileTypeId kFileTypeText = 15;
inline constexpr FileTypeId kFileTypeHeader = 16;
inline constexpr FileTypeId kFileTypeResourceGroup = 18;
inline constexpr FileTypeId kFileTypeResource = 19;
inline constexpr FileTypeId kFileTypeResourceScript = 20;
inline constexpr FileTypeId kFileTypeAudioGroup = 22;
inline constexpr FileTypeId kFileTypeWav = 23;
inline constexpr FileTypeId kFileTypeUnknown = 25;
// Ends a list handed to gCFTypeList::AddTypes; never a type.
inline constexpr FileTypeId kFileTypeListEnd = 26;
inline constexpr int32_t kBuiltInFileTypeCount = 26;  // ids 0 to 25

inline constexpr FileTypeId kDecoderTypeBase = 0x10000;
inline constexpr FileTypeId kEncoderTypeBase = 0x20000;
inline constexpr FileTypeId kReadWriteTypeBase = 0x30000;

// A four-character code as a u32 whose first character is the high byte.
constexpr uint32_t FourCharCode(const char (&text)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}
inline constexpr uint32_t kTypeCodeUnknown = FourCharCode("????");

// The 16-byte class id of an image codec; the image writer hands the encoder's to its codec.
struct CodecClassId {
  uint8_t bytes[16];
  bool operator==(const CodecClassId&) const = default;
};

// Describes one file type. Owns its three texts.
struct FileTypeRecord {
  uint32_t id = 0;
  gCString description;
  // Built-in: one extension with its dot; codec: "*." patterns joined by ";"; added by callers:
  // extensions with their dots joined by ",".
  gCString extensions;
  gCString mimeType;
  uint32_t typeCode = 0;
  CodecClassId decoderClassId{};
  CodecClassId encoderClassId{};

  // Copies every field. kStatusOk, or kStatusNoMemory with this record unchanged.
  gCStatus CopyFrom(const FileTypeRecord& source);
};

// Lets gCArray<FileTypeRecord>::Add copy records and answer kStatusNoMemory when a text cannot be
// copied.
gCStatus gCArrayCopyElement(FileTypeRecord& target, const FileTypeRecord& source);

// The built-in table, ids 0 to 25; other ids give empty texts and code 0.
const char16_t* BuiltInTypeDescription(FileTypeId id);
const char16_t* BuiltInTypeExtension(FileTypeId id);
uint32_t BuiltInTypeCode(FileTypeId id);

// True for ids whose high half names one of the three codec tables.
bool IsCodecTypeId(FileTypeId id);
// The codec record an id names, or null when the id is no codec id or lies past its table.
const FileTypeRecord* FindCodecRecord(FileTypeId id);

// The record of a codec id, or of a built-in id 1 to 24 (both class ids zero, the MIME text
// left as it was). kStatusBadParameter for any other id, kStatusNoMemory when a text cannot be
// copied.
gCStatus GetFileTypeRecord(FileTypeId id, FileTypeRecord* out);
// Fills id, description, extension and type code of a built-in id 0 to 25 and zeroes both class
// ids; the MIME text is left as it was. kStatusOk or kStatusNoMemory.
gCStatus FillBuiltInRecord(FileTypeId id, FileTypeRecord* out);

// Extension lookups: JPG, .jpg and *.jpg all match a codec's "*.JPG" pattern.
// The encoder record, else the built-in id, whose extension matches; 0 when none.
FileTypeId FileTypeFromExtension(const gCString& extension);
// The decoder record, else the built-in id, whose extension matches; 0 when none.
FileTypeId ReadableFileTypeFromExtension(const gCString& extension);
// The built-in default code of an extension ("psd" and ".PSD" give '8BPS'); '????' when none.
uint32_t TypeCodeFromExtension(gCString extension);
// True when one item of a codec pattern list ("*.JPG;*.JPEG") names the extension.
bool CodecListHasExtension(const gCString& list, const gCString& extension);

// Name lookups. FindDecoderType matches a whole description ("JPEG Image") or the format before
// "Image" ("jpeg"); FindEncoderType compares normalised names, then built-in ids 8 and 9.
// kStatusBadParameter when nothing matches.
gCStatus FindDecoderType(const gCString& formatName, FileTypeRecord* out);
gCStatus FindEncoderType(const gCString& typeName, FileTypeRecord* out);

// Reduces a description or extension to a short lower-case type name in place: "JPEG Image"
// and "JPG" give "jpeg", ".PNG" gives "png", "Photoshop PSD (*.psd)" gives "psd".
void NormaliseImageTypeName(gCString& text);
