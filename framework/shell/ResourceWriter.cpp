/*
 * Writes version blocks, named blocks, string records and text list payloads as fields in a fixed
 * order. Each writer checks its arguments, and the texts it will store, before the first byte goes
 * out, then chains the writes so that the first failing one ends the sequence and gives the
 * result. A stream error can therefore leave a partly written record behind.
 */
#include "framework/shell/ResourceWriter.h"

#include "framework/core/gCStream.h"
#include "framework/shell/LineField.h"
#include "framework/shell/ResourceIndex.h"

namespace {
constexpr uint64_t kLargestOffset = 0xFFFFFFFFull;
}

gCStatus WriteResourceVersion(gCStream* out, uint32_t version) {
  if (!out) return kStatusBadParameter;
  gCStatus status = out->WriteUInt32(kResourceVersion);
  if (!status) status = out->WriteUInt32(4);
  if (!status) status = out->WriteUInt32(version);
  return status;
}

gCStatus WriteResourceBlock(gCStream* out, uint32_t tag, uint32_t id, const gCString& name,
                            const void* payload, uint64_t size) {
  if (!out || tag == kResourceVersion || (!payload && size)) return kStatusBadParameter;
  if (!IsStorableFieldText(name)) return kStatusBadParameter;
  const int64_t at = out->Tell();
  if (at < 0) return kStatusReadWrite;
  // The size covers what follows the header: id, name field and payload. A name of 2 units with 10
  // payload bytes gives 4 + 8 + 10 = 22, and the file grows by 30.
  const uint64_t blockSize = 4 + LineFieldSize(name) + size;
  // The payload size is tested by itself because one near the 64-bit maximum would wrap the sum to
  // a small number.
  if (size > kLargestOffset || blockSize > kLargestOffset ||
      static_cast<uint64_t>(at) + kResourceBlockHeaderSize + blockSize > kLargestOffset) {
    return kStatusResourceWrite;
  }
  gCStatus status = out->WriteUInt32(tag);
  if (!status) status = out->WriteUInt32(static_cast<uint32_t>(blockSize));
  if (!status) status = out->WriteUInt32(id);
  if (!status) status = WriteLineField(out, name);
  if (!status) status = out->WriteBytes(payload, size);
  return status;
}

gCStatus WriteStringRecord(gCStream* out, uint32_t id, const gCString& name, const gCString& text) {
  if (!out) return kStatusBadParameter;
  if (!IsStorableFieldText(name) || !IsStorableFieldText(text)) return kStatusBadParameter;
  gCStatus status = out->WriteUInt32(id);
  if (!status) status = out->WriteUInt32(0);
  if (!status) status = WriteLineField(out, name);
  if (!status) status = WriteLineField(out, text);
  return status;
}

gCStatus WriteTextListPayload(gCStream* out, uint32_t version, uint32_t exclusivity,
                              const TextListItem* items, uint32_t count) {
  if (!out || version < 1 || version > 3 || (!items && count)) return kStatusBadParameter;
  // Layout 3 stores no text, so its items' texts are not checked.
  if (version != 3) {
    for (uint32_t i = 0; i < count; ++i) {
      if (!IsStorableFieldText(items[i].text)) return kStatusBadParameter;
    }
  }
  gCStatus status = out->WriteUInt32(exclusivity);
  if (!status) status = out->WriteUInt32(count);
  for (uint32_t i = 0; i < count && !status; ++i) {
    const TextListItem& item = items[i];
    if (version == 3) {
      status = out->WriteUInt32(item.stringId);
      if (!status) status = out->WriteUInt32(item.part);
    } else {
      status = WriteLineField(out, item.text);
      // A 2-unit text takes 8 bytes in layout 1 and 12 in layout 2.
      if (!status && version == 2) status = out->WriteUInt32(item.value);
    }
  }
  return status;
}
