/*
 * Writes and reads a pair of layer indexes, stopping at the first stream error. The reader fetches
 * the whole block into a local buffer before it touches the caller's record.
 */
#include "engine/layers/manager/LayerPairRecord.h"

#include "framework/core/gCStream.h"

gCStatus WriteLayerPairRecord(gCStream* stream, const LayerPairRecord& pair) {
  if (!stream) return kStatusBadParameter;
  gCStatus status = stream->WriteUInt32(pair.first);
  if (status == 0) status = stream->WriteUInt32(pair.reserved1);
  if (status == 0) status = stream->WriteUInt32(pair.second);
  if (status == 0) status = stream->WriteUInt32(pair.reserved2);
  return status;
}

gCStatus ReadLayerPairRecord(gCStream* stream, LayerPairRecord* pair) {
  if (!stream || !pair) return kStatusBadParameter;
  uint8_t bytes[kLayerPairRecordSize];
  const gCStatus status = stream->ReadBytes(bytes, sizeof bytes);
  if (status != 0) return status;
  auto at = [&bytes](int i) {
    // Each byte is widened before its shift, so a high top byte cannot reach a sign bit; bytes 2,
    // 1, 0, 0 give 258.
    return static_cast<uint32_t>(bytes[i]) | static_cast<uint32_t>(bytes[i + 1]) << 8 |
           static_cast<uint32_t>(bytes[i + 2]) << 16 | static_cast<uint32_t>(bytes[i + 3]) << 24;
  };
  pair->first = at(0);
  pair->reserved1 = at(4);
  pair->second = at(8);
  pair->reserved2 = at(12);
  return kStatusOk;
}
