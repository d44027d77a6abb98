/*
 * Converts between the toolbox's block and the bare payload a painting stores. Writing builds the
 * block in memory and drops its leading header; reading passes the payload straight on.
 */
#include "toolbox/ToolboxPainting.h"

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "toolbox/CKV4Toolbox.h"

gCStatus WriteToolboxPayload(CKV4Toolbox& toolbox, gCStream* stream) {
  if (stream == nullptr) return kStatusBadParameter;
  gCMemFile block;
  // The painting form keeps every kind.
  if (const gCStatus status = toolbox.WriteObjects(&block, 0)) return status;
  const int64_t length = block.GetSize();
  // A 100-byte block yields 88 bytes; one shorter than a header writes nothing and succeeds.
  if (length < static_cast<int64_t>(kChunkHeaderSize)) return kStatusOk;
  return stream->WriteBytes(block.GetData() + kChunkHeaderSize,
                            static_cast<uint64_t>(length) - kChunkHeaderSize);
}

gCStatus ReadToolboxPayload(CKV4Toolbox& toolbox, gCStream* payload) {
  return toolbox.ReadObjects(payload);
}
