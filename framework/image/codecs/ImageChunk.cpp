/*
 * Writes an encoded image as one tagged chunk: the header first, then the image, then EndChunk
 * with the patch that BeginChunk was given.
 */
#include "framework/image/codecs/ImageChunk.h"

#include "framework/core/ChunkHeader.h"
#include "framework/image/codecs/ImageFiles.h"

gCStatus WriteChunkImage(gCStream* stream, uint32_t tag, CImageBase* image, const gCString& type) {
  if (!stream) return kStatusBadParameter;
  ChunkSizePatch patch;
  gCStatus status = BeginChunk(stream, tag, &patch);
  if (status == 0) status = SaveImageAs(stream, image, type, DefaultImageSaveParams);
  if (status != 0) return status;
  return EndChunk(stream, patch);
}
