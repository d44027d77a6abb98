/*
 * Copies a record's payload whole into a memory file and decodes it from there, so the decoder
 * works on the payload alone and cannot run on into what follows it in the stream.
 */
#include "engine/layers/canvasimage/ImagePayload.h"

#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"

gCStatus LoadImagePayload(gCStream* stream, int64_t size, CImageBase* image) {
  if (!stream || !image || size < 0) return kStatusBadParameter;
  gCMemFile bytes;
  gCStatus status = bytes.Grow(static_cast<uint64_t>(size));
  if (status == 0) status = stream->ReadBytes(bytes.GetData(), static_cast<uint64_t>(size));
  if (status == 0) status = bytes.Seek(0);
  if (status == 0) status = LoadImageFromStream(&bytes, image);
  if (status == 0 && !image->IsAllocated()) status = kStatusNoMemory;
  return status;
}
