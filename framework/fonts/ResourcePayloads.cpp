/*
 * Serialises font bytes behind a 32-bit length and text as 16-bit units ended by a zero, handing
 * back the first stream error.
 */
#include "framework/fonts/ResourcePayloads.h"

#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"

gCStatus WriteFontPayload(gCStream* out, const void* bytes, uint64_t size) {
  // Null bytes are accepted with size 0: the count is then zero.
  if (!out || (!bytes && size > 0)) return kStatusBadParameter;
  if (size > UINT32_MAX) return kStatusResourceWrite;
  const gCStatus status = out->WriteUInt32(static_cast<uint32_t>(size));
  return status ? status : out->WriteBytes(bytes, size);
}

gCStatus WriteTextPayload(gCStream* out, const gCString& text) {
  if (!out || text.HasNul()) return kStatusBadParameter;
  for (int64_t i = 0; i < text.GetLength(); ++i) {
    if (const gCStatus status = out->WriteUInt16(text.CharAt(i))) return status;
  }
  return out->WriteUInt16(0);
}
