/*
 * Reads the layer records of a PSD layer section into CLayerRecord objects and writes the
 * one-layer counterpart. Reading descends from the layer count to each record, its extra data and
 * the tagged blocks inside, and the end of the extra data is passed down as the limit for what
 * lies within. After each block the stream is placed by the stored length, so a block's reader may
 * stop early. Writing takes two calls on the same stream with the same record: WritePsdLayerRecord
 * leaves zero channel lengths and notes their positions, then WritePsdLayerChannels writes the
 * pixel data and fills the lengths in.
 */
#include "framework/image/psd/PsdLayers.h"

#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImNav.h"
#include "framework/image/CImage.h"
#include "framework/image/psd/PsdTextLayer.h"
#include "framework/image/psd/detail/PsdBytes.h"

namespace {

constexpr uint32_t kKeySection = PsdKey("lsct");
constexpr uint32_t kKeyUnicodeName = PsdKey("luni");
constexpr uint32_t kKeyPassThrough = PsdKey("pass");
constexpr uint32_t kKeyNormal = PsdKey("norm");
// Listed in lane order (alpha, red, green, blue), so entry i of the written record's channels
// belongs to channel index i in WritePsdLayerChannels. Reordering one without the other would swap
// colours.
constexpr int16_t kLayerChannelIds[4] = {-1, 0, 1, 2};

// Deletes the records from `first` on, the ones this reading made.
void DeleteRecords(gCArray<gCPsdIO::CLayerRecord*>* layers, int32_t first) {
  for (int32_t i = first; i < layers->Count(); ++i) delete (*layers)[i];
  layers->RemoveAt(first, layers->Count() - first);
}

// Keeps the raw block in the layer's text data and reads it as a text layer.
gCStatus ReadTextBlock(gCStream* stream, gCPsdIO::CLayerRecord* layer, uint32_t key,
                       uint64_t dataStart, uint32_t length) {
  // Made by the first text block and reused by a later one; the record's destructor deletes it.
  if (!layer->textData && !(layer->textData = new PsdTextLayerData)) return kStatusNoMemory;
  gCMemFile* raw = new gCMemFile;
  if (!raw || !raw->GetData()) {
    delete raw;
    return kStatusNoMemory;
  }
  // The copy gets a rebuilt 12-byte header (signature, key, length) before the payload, so
  // Seek(12) below leaves it at the first payload byte for the parser.
  gCStatus status = PsdWriteU32(raw, kPsdBlockSignature);
  if (status == 0) status = PsdWriteU32(raw, key);
  if (status == 0) status = PsdWriteU32(raw, length);
  if (status == 0) status = raw->CopyFrom(stream, dataStart, length);
  if (status == 0) status = raw->Seek(12);
  if (status) {
    delete raw;
    return status;
  }
  // The earlier copy is deleted only once the new one is complete, so a failed copy leaves it in
  // place. From here the text data holds the new copy, and a failure of the parse must not delete
  // it.
  delete layer->textData->rawBlock;
  layer->textData->rawBlock = raw;
  return ReadPsdTextLayer(raw, layer, key);
}

// Expects the stream at the block's data and may leave it anywhere, since ReadExtraData seeks to
// the block's end afterwards. Unknown keys therefore succeed without reading anything.
gCStatus ReadAdditionalBlock(gCStream* stream, gCPsdIO::CLayerRecord* layer, uint32_t key,
                             uint64_t dataStart, uint32_t length) {
  gCStatus status = 0;
  switch (key) {
    case kPsdKeyTextLayer:
    case kPsdKeyOldTextLayer:
      return ReadTextBlock(stream, layer, key, dataStart, length);
    case kKeySection: {
      if (length < 4) return kStatusInvalidFile;
      if ((status = stream->ReadUInt32BE(&layer->sectionType)) != 0) return status;
      if (length != 12) {
        layer->blendKey = kKeyPassThrough;
        return 0;
      }
      // Twelve bytes are the section type, a signature and a blend key, 4 each. The key replaces
      // the one from the record's fixed fields; with another signature that earlier key stays.
      uint32_t signature = 0;
      if ((status = stream->ReadUInt32BE(&signature)) != 0) return status;
      if (signature != kPsdBlockSignature) return kStatusOk;
      return stream->ReadUInt32BE(&layer->blendKey);
    }
    case kKeyUnicodeName:
      if (length < 4) return kStatusInvalidFile;
      // The limit is the number of 2-byte units that fit after the 4-byte count: a 20-byte block
      // allows 8. The blocks follow the 8-bit name, so a name read here replaces it.
      return gCPsdIO::ReadUnicodeString(stream, &layer->name, (length - 4) / 2);
    default:
      return 0;
  }
}

// The extra data of one record: mask and blending ranges stepped over, the 8-bit name, then
// the additional blocks. Every length is held inside the extra data.
gCStatus ReadExtraData(gCStream* stream, gCPsdIO::CLayerRecord* layer, uint64_t extraEnd) {
  gCStatus status = 0;
  for (int part = 0; part < 2; ++part) {  // mask data, blending ranges
    uint32_t length = 0;
    if ((status = stream->ReadUInt32BE(&length)) != 0) return status;
    // The position is tested first because the length field itself may have run past the end, and
    // the unsigned subtraction would then wrap to a huge allowance.
    if (PsdPosition(stream) > extraEnd || length > extraEnd - PsdPosition(stream))
      return kStatusInvalidFile;
    if ((status = PsdSkip(stream, length)) != 0) return status;
  }
  const uint64_t nameAt = PsdPosition(stream);
  uint8_t nameLength = 0;
  if (nameAt >= extraEnd) return kStatusInvalidFile;
  if ((status = stream->ReadUInt8(&nameLength)) != 0) return status;
  // An empty name still takes 4 bytes: its length byte and three of padding.
  uint64_t next = nameAt + 4;
  if (nameLength > 0) {
    char name[256];
    if (nameLength > extraEnd - PsdPosition(stream)) return kStatusInvalidFile;
    if ((status = stream->ReadBytes(name, nameLength)) != 0) return status;
    if ((status = layer->name.AssignAnsiN(name, nameLength)) != 0) return status;
    // Length byte plus text, rounded up to a multiple of 4: 3 characters take 4 bytes, 4 take 8,
    // 11 take 12.
    next = nameAt + ((nameLength + 4u) & ~3u);
  }
  // The padding may be cut off by the end of the extra data, so the target is held to that end.
  if ((status = stream->Seek(next < extraEnd ? next : extraEnd)) != 0) return status;

  // Goes on only while a whole 12-byte block header fits. A foreign signature or an overlong block
  // ends the loop without an error: what was read so far is kept, and the final seek still lands
  // on the next record.
  while (PsdPosition(stream) + 12 <= extraEnd) {
    const uint64_t blockStart = PsdPosition(stream);
    uint32_t signature = 0, key = 0, length = 0;
    if ((status = stream->ReadUInt32BE(&signature)) != 0) return status;
    if (signature != kPsdBlockSignature) break;
    if ((status = stream->ReadUInt32BE(&key)) != 0 || (status = stream->ReadUInt32BE(&length)) != 0)
      return status;
    const uint64_t dataStart = blockStart + 12;
    if (length > extraEnd - dataStart) break;
    if ((status = ReadAdditionalBlock(stream, layer, key, dataStart, length)) != 0) return status;
    if ((status = stream->Seek(dataStart + length)) != 0) return status;
  }
  return stream->Seek(extraEnd);
}

// Sets `*ended` when the signature after the channel list is missing. The record then keeps its
// bounds and channels, with the remaining fields at their defaults.
gCStatus ReadLayerRecord(gCStream* stream, gCPsdIO::CLayerRecord* layer, uint32_t colourMode,
                         bool* ended) {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  uint16_t channelCount = 0;
  gCStatus status;
  if ((status = stream->ReadInt32BE(&top)) != 0 || (status = stream->ReadInt32BE(&left)) != 0 ||
      (status = stream->ReadInt32BE(&bottom)) != 0 || (status = stream->ReadInt32BE(&right)) != 0)
    return status;
  layer->bounds =
      (right < left || bottom < top) ? IRect{0, 0, 0, 0} : IRect{left, top, right, bottom};
  if ((status = stream->ReadUInt16BE(&channelCount)) != 0) return status;
  if (channelCount > kPsdMaxLayerChannels) return kStatusInvalidFile;
  // Each entry takes 6 bytes (id 2, length 4), so a count the stream cannot hold is refused before
  // the array grows.
  if (channelCount * 6u > PsdRemaining(stream)) return kStatusInvalidFile;
  const int64_t streamLength = stream->GetLength();
  for (uint32_t c = 0; c < channelCount; ++c) {
    PsdChannelInfo info;
    if ((status = stream->ReadInt16BE(&info.id)) != 0 ||
        (status = stream->ReadUInt32BE(&info.length)) != 0)
      return status;
    if (static_cast<int64_t>(info.length) > streamLength) return kStatusInvalidFile;
    if (colourMode == 1 && info.id == 0) info.id = 3;
    if ((status = layer->channels.Add(info)) != 0) return status;
  }
  uint32_t signature = 0;
  if ((status = stream->ReadUInt32BE(&signature)) != 0) return status;
  if (signature != kPsdBlockSignature) {
    *ended = true;
    return 0;
  }
  uint8_t skipped = 0;
  uint32_t extraLength = 0;
  if ((status = stream->ReadUInt32BE(&layer->blendKey)) != 0 ||
      (status = stream->ReadUInt8(&layer->opacity)) != 0 ||
      (status = stream->ReadUInt8(&skipped)) != 0 ||  // clipping
      (status = stream->ReadUInt8(&layer->flags)) != 0 ||
      (status = stream->ReadUInt8(&skipped)) != 0 ||  // filler
      (status = stream->ReadUInt32BE(&extraLength)) != 0)
    return status;
  if (extraLength == 0) return 0;
  // Keeps the end computed below inside the stream; the checks in ReadExtraData measure against
  // that end.
  if (extraLength > PsdRemaining(stream)) return kStatusInvalidFile;
  return ReadExtraData(stream, layer, PsdPosition(stream) + extraLength);
}

}  // namespace

// Copying is deleted in the class, so two records cannot end up deleting the same text data
// through a copy.
gCPsdIO::CLayerRecord::~CLayerRecord() { delete textData; }

gCStatus ReadPsdLayerInfo(gCStream* stream, gCArray<gCPsdIO::CLayerRecord*>* layers,
                          uint32_t colourMode, uint32_t* mergedAlpha) {
  int16_t stored = 0;
  gCStatus status = stream->ReadInt16BE(&stored);
  if (status) return status;
  // Widened before negating: -32768 is a count of 32768.
  int32_t count = stored;
  // Only a negative count touches `*mergedAlpha`; otherwise the caller's value stands, so it has
  // to be set beforehand.
  if (count < 0) {
    *mergedAlpha = 1;
    count = -count;
  }
  // Records already in the array stay untouched; new ones are appended from this index.
  const int32_t first = layers->Count();
  for (int32_t i = 0; i < count; ++i) {
    gCPsdIO::CLayerRecord* layer = new gCPsdIO::CLayerRecord;
    // A record that could not be added is not in the array, so it is deleted here and the earlier
    // new ones by DeleteRecords.
    if (!layer || layers->Add(layer) != 0) {
      delete layer;
      DeleteRecords(layers, first);
      return kStatusNoMemory;
    }
  }
  // All records exist before the first is parsed. After a failure or an early end the array still
  // holds the full count, the unread ones with default values, so a caller cannot take the array's
  // size as the number of layers read.
  for (int32_t i = 0; i < count; ++i) {
    bool ended = false;
    if ((status = ReadLayerRecord(stream, (*layers)[first + i], colourMode, &ended)) != 0)
      return status;
    if (ended) break;
  }
  return 0;
}

gCStatus WritePsdLayerRecord(gCStream* stream, CImageBase* image, gCPsdIO::CLayerRecord* layer) {
  if (!stream || !image || !layer) return kStatusBadParameter;
  gCStatus status = 0;
  // The rectangle is stored as top, left, bottom, right, hence height before width.
  for (const int32_t value : {0, 0, image->GetHeight(), image->GetWidth()})
    if ((status = PsdWriteU32(stream, static_cast<uint32_t>(value))) != 0) return status;
  if ((status = PsdWriteU16(stream, 4)) != 0) return status;
  (void)layer->channels.RemoveAll();  // always kStatusOk
  for (const int16_t id : kLayerChannelIds) {
    PsdChannelInfo info;
    info.id = id;
    if ((status = PsdWriteU16(stream, static_cast<uint16_t>(id))) != 0) return status;
    // Taken before the zero placeholder is written, so it points at the length field itself.
    info.position = PsdPosition(stream);
    if ((status = PsdWriteU32(stream, 0)) != 0) return status;
    if ((status = layer->channels.Add(info)) != 0) return status;
  }
  // Eleven characters and the length byte make 12 bytes, already a multiple of 4. With the two
  // empty 4-byte parts that gives the extra-data length of 20 below, which has to change along
  // with the name.
  static const char kName[] = "Background ";
  if ((status = PsdWriteU32(stream, kPsdBlockSignature)) != 0 ||
      (status = PsdWriteU32(stream, kKeyNormal)) != 0 ||
      (status = PsdWriteU8(stream, 255)) != 0 ||  // opacity
      (status = PsdWriteU8(stream, 0)) != 0 ||    // clipping
      (status = PsdWriteU8(stream, 8)) != 0 ||    // flags
      (status = PsdWriteU8(stream, 0)) != 0 ||    // filler
      (status = PsdWriteU32(stream, 20)) != 0 ||  // extra data
      (status = PsdWriteU32(stream, 0)) != 0 ||   // mask data
      (status = PsdWriteU32(stream, 0)) != 0)     // blending ranges
    return status;
  return PsdWritePascal(stream, kName, sizeof(kName) - 1);
}

gCStatus WritePsdLayerChannels(gCStream* stream, CImageBase* image, gCPsdIO::CLayerRecord* layer) {
  // Fewer than four channels means WritePsdLayerRecord has not filled the record, so there would
  // be no positions to patch.
  if (!stream || !image || !layer || layer->channels.Count() < 4) return kStatusBadParameter;
  CImNav nav(image);
  if (!nav.IsLocked()) return kStatusNoMemory;
  // One byte per pixel, multiplied in 64 bits so that large sides cannot overflow the product.
  const uint64_t raw =
      static_cast<uint64_t>(nav.GetWidth()) * static_cast<uint64_t>(nav.GetHeight());
  for (uint32_t channel = 0; channel < 4; ++channel) {
    const uint32_t packed = PsdChannelPackedSize(&nav, channel);
    const uint32_t compress = packed < raw ? 1 : 0;
    // The 2 is the compression word, which counts towards the channel's length. For 100 by 50
    // pixels raw is 5000: packed 1200 gives compression 1 and length 1202, packed 5100 gives 0 and
    // 5002. A tie is written raw.
    const uint32_t length = (compress ? packed : static_cast<uint32_t>(raw)) + 2;
    PsdChannelInfo& info = layer->channels[static_cast<int32_t>(channel)];
    info.length = length;
    gCStatus status = PsdPatchU32(stream, info.position, length);
    if (status == 0) status = PsdWriteU16(stream, static_cast<uint16_t>(compress));
    if (status == 0) status = WritePsdChannel(stream, &nav, channel, compress);
    if (status) return status;
  }
  return 0;
}
