#include "ui/pods/PodHiddenRecord.h"

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"
#include "ui/pods/PodIds.h"

namespace {
constexpr uint32_t kPodTag = 0;
constexpr int64_t kIdSize = 4;
// A tag, then more than 8 bytes for the size: a header followed by some payload.
constexpr int64_t kSmallestRecord = 4 + 9;
}  // namespace

gCStatus WriteHiddenPods(gCStream* stream, const gCArray<uint32_t>& ids) {
  if (stream == nullptr) return kStatusBadParameter;
  if (ids.Count() == 0) return kStatusOk;
  ChunkSizePatch patch;
  if (const gCStatus begun = BeginChunk(stream, pod_id::kHiddenPodsRecord, &patch)) return begun;
  for (int32_t i = 0; i < ids.Count(); ++i)
    if (const gCStatus written = WriteChunkInt32(stream, kPodTag, static_cast<int32_t>(ids[i])))
      return written;
  return EndChunk(stream, patch);
}

gCStatus ReadHiddenPods(gCStream* payload, gCArray<uint32_t>* ids) {
  if (payload == nullptr || ids == nullptr) return kStatusBadParameter;
  const int64_t length = payload->GetLength();
  if (length <= 0 || payload->Rewind() != kStatusOk) return kStatusOk;
  int64_t at = 0;
  while (length - at >= kSmallestRecord) {
    ChunkHeader header;
    const gCStatus read = ReadChunkHeader(payload, &header);
    if (read == kStatusPastEnd) return kStatusOk;
    if (read != kStatusOk) return read;
    at += static_cast<int64_t>(kChunkHeaderSize);
    const int64_t left = length - at;
    // A size past what is left (negative ones are sizes that wrap) would seek outside the
    // record, backwards for ever in the worst case: the record ends there instead.
    if (header.size < 0 || header.size > left) return kStatusOk;
    if (header.tag == kPodTag && header.size >= kIdSize) {
      int32_t id = 0;
      if (payload->ReadInt32(&id) != kStatusOk) return kStatusCreateFailed;
      if (ids->Add(static_cast<uint32_t>(id)) != kStatusOk) return kStatusNoMemory;
    }
    at += header.size;
    if (payload->Seek(static_cast<uint64_t>(at)) != kStatusOk) return kStatusOk;
  }
  return kStatusOk;
}
