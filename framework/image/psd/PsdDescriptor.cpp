/*
 * Steps through PSD descriptors by consuming their fields in order, and keeps nothing of them but
 * the engine data handed to the layer's text. WalkDescriptor loops over the items and calls itself
 * for nested objects; identifiers, strings and references go through small skipping helpers built
 * on ReadPsdId and ReadUnicodeString, which the object header reader uses too. Items carry no
 * general length, so one whose type is unknown cannot be stepped over: the loop stops there with
 * success and the stream stays inside the structure. A caller that reads on must seek to an end it
 * knows itself.
 */
#include "framework/image/psd/PsdDescriptor.h"

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"
#include "framework/image/psd/PsdEngineData.h"
#include "framework/image/psd/PsdTextLayer.h"
#include "framework/image/psd/detail/PsdBytes.h"

namespace {

constexpr uint32_t kTypeObject = PsdKey("Objc");
constexpr uint32_t kClassText = PsdKey("TxLr");
constexpr uint32_t kMaxDescriptorDepth = 32;
constexpr uint32_t kMaxTextUnits = 32000;
constexpr uint32_t kMinEngineData = 10;

// Identifiers whose content nobody keeps.
gCStatus SkipIds(gCStream* stream, int count) {
  uint32_t key = 0;
  char text[kPsdIdTextSize];
  for (int i = 0; i < count; ++i) {
    const gCStatus status = ReadPsdId(stream, &key, text);
    if (status) return status;
  }
  return 0;
}

gCStatus SkipUnicode(gCStream* stream) {
  gCString unused;
  return gCPsdIO::ReadUnicodeString(stream, &unused, kMaxTextUnits);
}

// Raw data: engine data under the text class, stepped over under any other.
gCStatus ReadRawData(gCStream* stream, gCPsdIO::CLayerRecord* layer, uint32_t classTag) {
  uint32_t length = 0;
  gCStatus status = stream->ReadUInt32BE(&length);
  if (status) return status;
  // The tag comes from the caller of ReadPsdDescriptor, not from the class identifier in the
  // descriptor, which WalkDescriptor reads and drops.
  if (classTag != kClassText) return PsdSkip(stream, length);
  if (length < kMinEngineData) return kStatusReadWrite;
  if (length > PsdRemaining(stream)) return kStatusInvalidFile;
  // The parser reads ahead in blocks and may stop early, so the end is fixed beforehand and the
  // final seek lands just past the raw data in either case.
  const uint64_t end = PsdPosition(stream) + length;
  if (layer && layer->textData) {
    EngineDataParser parser;
    if ((status = ParseEngineData(&parser, stream, layer->textData, length)) != 0) return status;
  }
  return stream->Seek(end);
}

gCStatus ReadReferences(gCStream* stream, bool* ended) {
  uint32_t count = 0;
  gCStatus status = stream->ReadUInt32BE(&count);
  if (status) return status;
  // Too many references end the walk without an error, as an unknown form does below; `ended`
  // carries that out, since the status is 0 in both cases.
  if (count > kPsdMaxItems) {
    *ended = true;
    return 0;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t form = 0;
    if ((status = stream->ReadUInt32BE(&form)) != 0) return status;
    if (form == PsdKey("prop")) {
      if ((status = SkipUnicode(stream)) != 0 || (status = SkipIds(stream, 2)) != 0) return status;
    } else if (form == PsdKey("Enmr")) {
      if ((status = SkipUnicode(stream)) != 0 || (status = SkipIds(stream, 3)) != 0) return status;
    } else {
      *ended = true;
      return 0;
    }
  }
  return 0;
}

gCStatus WalkDescriptor(gCStream* stream, gCPsdIO::CLayerRecord* layer, uint32_t classTag,
                        uint32_t depth) {
  // Depth starts at 0, so 32 still passes and 33 is refused; this bounds the recursion on nested
  // objects.
  if (depth > kMaxDescriptorDepth) return kStatusInvalidFile;
  gCString name;
  gCStatus status = gCPsdIO::ReadUnicodeString(stream, &name, 255);
  if (status == 0) status = SkipIds(stream, 1);
  uint32_t count = 0;
  if (status == 0) status = stream->ReadUInt32BE(&count);
  if (status) return status;
  if (count == 0 || count > kPsdMaxItems) return 0;
  for (uint32_t item = 0; item < count; ++item) {
    uint32_t type = 0;
    uint8_t bytes[8];
    bool ended = false;
    if ((status = SkipIds(stream, 1)) != 0 || (status = stream->ReadUInt32BE(&type)) != 0)
      return status;
    switch (type) {
      case PsdKey("long"):
        status = stream->ReadBytes(bytes, 4);
        break;
      case PsdKey("doub"):
        status = stream->ReadBytes(bytes, 8);
        break;
      case PsdKey("bool"):
        status = stream->ReadBytes(bytes, 1);
        break;
      case PsdKey("enum"):
        status = SkipIds(stream, 2);
        break;
      case PsdKey("TEXT"):
        status = SkipUnicode(stream);
        break;
      case kTypeObject:
        status = WalkDescriptor(stream, layer, classTag, depth + 1);
        break;
      case PsdKey("obj "):
        status = ReadReferences(stream, &ended);
        break;
      case PsdKey("tdta"):
        status = ReadRawData(stream, layer, classTag);
        break;
      default:
        ended = true;
        break;
    }
    if (status || ended) return status;
  }
  return 0;
}

}  // namespace

gCStatus gCPsdIO::ReadUnicodeString(gCStream* stream, gCString* text, uint32_t maxCount) {
  uint32_t count = 0;
  gCStatus status = stream->ReadUInt32BE(&count);
  if (status) return status;
  if (count > maxCount) return kStatusReadWrite;
  // An empty string returns before the assignment, so `text` keeps what it held.
  if (count == 0) return 0;
  const uint64_t bytes = static_cast<uint64_t>(count) * 2;
  if (bytes > PsdRemaining(stream)) return kStatusReadWrite;
  CMemBlock block;
  if (!block.SetSize(bytes, 0)) return kStatusNoMemory;
  if ((status = stream->ReadBytes(block.GetData(), bytes)) != 0) return status;
  CMemBlockT<char16_t> units;
  if (!units.SetSize(count, 0)) return kStatusNoMemory;
  const uint8_t* in = block.GetData();
  uint32_t length = 0;
  while (length < count) {
    // High byte first: 0x20 0xAC gives 0x20AC.
    const char16_t unit = static_cast<char16_t>(in[2 * length] << 8 | in[2 * length + 1]);
    // The first zero unit ends the text, but all `count` units have been read, so the stream
    // stands after the whole string.
    if (unit == 0) break;
    units.GetData()[length++] = unit;
  }
  return text->AssignN(units.GetData(), length);
}

gCStatus ReadPsdId(gCStream* stream, uint32_t* key, char* text) {
  *key = 0;
  text[0] = 0;
  uint32_t length = 0;
  gCStatus status = stream->ReadUInt32BE(&length);
  if (status) return status;
  if (length == 0) return stream->ReadUInt32BE(key);
  // 255 bytes and their terminator just fill the buffer; from 256 on, key and text both stay empty
  // and the call still succeeds if the skip does.
  if (length >= kPsdIdTextSize) return PsdSkip(stream, length);
  if ((status = stream->ReadBytes(text, length)) != 0) return status;
  text[length] = 0;
  return 0;
}

gCStatus ReadPsdObjectHeader(gCStream* stream, gCString* name, uint32_t expectedKey,
                             char* classText, uint32_t* itemCount) {
  uint32_t type = 0;
  gCStatus status = stream->ReadUInt32BE(&type);
  if (status) return status;
  if (type != kTypeObject) return kStatusInvalidFile;
  if ((status = gCPsdIO::ReadUnicodeString(stream, name, 255)) != 0) return status;
  uint32_t key = 0;
  if ((status = ReadPsdId(stream, &key, classText)) != 0) return status;
  // An identifier stored as text leaves the key 0, so it fails against a non-zero `expectedKey`
  // even when the text spells the same four characters.
  if (expectedKey != 0 && key != expectedKey) return kStatusInvalidFile;
  if ((status = stream->ReadUInt32BE(itemCount)) != 0) return status;
  return *itemCount > kPsdMaxItems ? kStatusInvalidFile : kStatusOk;
}

gCStatus ReadPsdDescriptor(gCStream* stream, gCPsdIO::CLayerRecord* layer, uint32_t classTag) {
  return WalkDescriptor(stream, layer, classTag, 0);
}
