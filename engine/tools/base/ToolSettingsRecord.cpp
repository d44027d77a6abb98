// The tool settings record: tool id, the common block, the tool's own block and the modifier
// chunk. Every length is held to the bytes the caller says the record may use.
#include <cmath>
#include <utility>

#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolEngineHost.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"

namespace {

constexpr uint32_t kModifierChunk = 0xFF004500u;
constexpr uint64_t kModifierEntryBytes = 12;
constexpr float kMaxStoredSize = 50.0f;

// Writes the u32 length of what follows `lengthAt + 4` up to the position, and returns there.
gCStatus PatchLength32(gCStream* stream, uint64_t lengthAt) {
  const int64_t end = stream->Tell();
  if (end < 0 || static_cast<uint64_t>(end) < lengthAt + 4) return kStatusReadWrite;
  gCStatus status = stream->Seek(lengthAt);
  if (status == 0) status = stream->WriteUInt32(static_cast<uint32_t>(end - lengthAt - 4));
  if (status == 0) status = stream->Seek(static_cast<uint64_t>(end));
  return status;
}

// Bytes from the position to the end, or -1 when the position cannot be had or lies past it.
int64_t BytesLeft(gCStream* stream, int64_t end) {
  const int64_t at = stream->Tell();
  return at < 0 || at > end ? -1 : end - at;
}

}  // namespace

gCStatus CToolBase::WriteSettings(gCStream* stream) {
  if (!stream) return kStatusBadParameter;
  gCStatus status = stream->WriteUInt32(toolId_);
  const int64_t common = stream->Tell();
  if (status == 0 && common < 0) status = kStatusReadWrite;
  if (status == 0) status = stream->WriteUInt32(0);
  if (status == 0) status = stream->WriteInt32(strokeCount_);
  if (status == 0) status = stream->WriteFloat(size_);
  if (status == 0) status = stream->WriteUInt32(alternate_);
  if (status == 0) status = stream->WriteUInt32(travelDistance_);
  if (status == 0) status = stream->WriteFloat(weight_);
  if (status == 0) status = stream->WriteUInt32(autoClean_);
  if (status == 0) status = PatchLength32(stream, static_cast<uint64_t>(common));
  const int64_t own = stream->Tell();
  if (status == 0 && own < 0) status = kStatusReadWrite;
  if (status == 0) status = stream->WriteUInt32(0);
  if (status == 0) status = WriteOwnSettings(stream);
  if (status == 0) status = PatchLength32(stream, static_cast<uint64_t>(own));
  if (status != 0) return status;

  uint32_t entries = 0;
  for (const gCArray<ToolModifier>& list : modifiers_)
    entries += static_cast<uint32_t>(list.Count());
  if (entries == 0) return 0;
  status = WriteChunkHeader(stream, kModifierChunk,
                            static_cast<int64_t>(4 + kModifierEntryBytes * entries));
  if (status == 0) status = stream->WriteUInt32(entries);
  for (uint32_t list = 0; list < kModifierListCount && status == 0; ++list) {
    for (const ToolModifier& entry : modifiers_[list]) {
      if (status == 0) status = stream->WriteUInt32(list);
      if (status == 0) status = stream->WriteUInt32(entry.propertyId);
      if (status == 0) status = stream->WriteFloat(entry.amount);
    }
  }
  return status;
}

gCStatus CToolBase::ReadSettings(gCStream* stream, uint32_t applySize, int64_t end) {
  if (!stream) return kStatusBadParameter;
  const int64_t length = stream->GetLength();
  if (end < 0 || end > length) end = length;

  uint32_t toolId = 0;
  gCStatus status = stream->ReadUInt32(&toolId);
  if (status != 0) return status;
  if (toolId != toolId_) return kStatusReadWrite;

  // The common block: each field only while the block has bytes for it, so older, shorter
  // blocks read and longer ones are skipped.
  uint32_t commonLength = 0;
  status = stream->ReadUInt32(&commonLength);
  if (status != 0) return status;
  const int64_t commonAt = stream->Tell();
  const int64_t commonLeft = BytesLeft(stream, end);
  if (commonLeft < 0 || commonLength > static_cast<uint64_t>(commonLeft)) return kStatusReadWrite;
  const int64_t commonEnd = commonAt + commonLength;
  auto fits = [&](int64_t bytes) { return stream->Tell() + bytes <= commonEnd; };

  if (fits(4)) status = stream->ReadInt32(&strokeCount_);
  float size = 0.5f;
  if (status == 0 && fits(4)) {
    status = stream->ReadFloat(&size);
    if (std::isnan(size)) size = 0.5f;  // a damaged size counts as absent
  }
  if (status == 0 && applySize) {
    size_ = ClampSetting(size, 0.0f, kMaxStoredSize) * GetToolEngineHost()->PaintingLoadScale();
  }
  if (status == 0 && fits(4)) status = stream->ReadUInt32(&alternate_);
  if (status == 0 && fits(4)) status = stream->ReadUInt32(&travelDistance_);
  if (status == 0 && fits(4)) status = stream->ReadFloat(&weight_);
  weight_ = ClampSetting(weight_, 0.0f, 1.0f);
  if (status == 0 && fits(4)) {
    uint32_t autoClean = 0;
    status = stream->ReadUInt32(&autoClean);
    if (status == 0) autoClean_ = autoClean != 0 ? 1u : 0u;
  }
  if (status == 0) status = stream->Seek(static_cast<uint64_t>(commonEnd));
  if (status != 0) return status;

  uint32_t ownLength = 0;
  status = stream->ReadUInt32(&ownLength);
  if (status != 0) return status;
  const int64_t ownAt = stream->Tell();
  const int64_t ownLeft = BytesLeft(stream, end);
  if (ownLeft < 0 || ownLength > static_cast<uint64_t>(ownLeft)) return kStatusReadWrite;
  if (ownLength != 0) {
    status = ReadOwnSettings(stream, ownLength);
    if (status != 0) return status;
  }
  status = stream->Seek(static_cast<uint64_t>(ownAt) + ownLength);
  if (status != 0) return status;

  // The modifier chunk, or the tool's default lists when the record has none.
  if (stream->Tell() >= end) return RestoreDefaultModifiers();
  uint32_t tag = 0;
  status = stream->ReadUInt32(&tag);
  if (status != 0) {
    (void)RestoreDefaultModifiers();  // a damaged record never leaves the tool without its response
    return status;
  }
  if (tag != kModifierChunk) {
    status = stream->Seek(static_cast<uint64_t>(stream->Tell() - 4));
    const gCStatus installed = RestoreDefaultModifiers();
    return status != 0 ? status : installed;
  }

  // Read whole into a staged set; the tool's lists change only when the chunk is sound.
  gCArray<ToolModifier> staged[kModifierListCount];
  uint64_t payload = 0;
  uint32_t count = 0;
  status = stream->ReadUInt64(&payload);
  const int64_t payloadAt = stream->Tell();
  const int64_t payloadLeft = BytesLeft(stream, end);
  if (status == 0 &&
      (payload < 4 || payloadLeft < 0 || payload > static_cast<uint64_t>(payloadLeft)))
    status = kStatusReadWrite;
  if (status == 0) status = stream->ReadUInt32(&count);
  if (status == 0 && uint64_t{count} * kModifierEntryBytes != payload - 4)
    status = kStatusReadWrite;
  for (uint32_t i = 0; i < count && status == 0; ++i) {
    uint32_t list = 0, id = 0;
    float amount = 0.0f;
    status = stream->ReadUInt32(&list);
    if (status == 0) status = stream->ReadUInt32(&id);
    if (status == 0) status = stream->ReadFloat(&amount);
    if (status == 0 && (list >= kModifierListCount || !(amount >= -1.0f && amount <= 1.0f)))
      status = kStatusReadWrite;
    if (status != 0) break;
    bool replaced = false;
    for (ToolModifier& entry : staged[list]) {
      if (entry.propertyId == id) {
        entry.amount = amount;
        replaced = true;
        break;
      }
    }
    if (!replaced) status = staged[list].Add(ToolModifier{id, amount});
  }
  if (status == kStatusNoMemory) return status;  // the lists stay as they were
  if (status != 0) {
    (void)RestoreDefaultModifiers();  // the defaults, not a half-read set
    return status;
  }
  for (uint32_t list = 0; list < kModifierListCount; ++list) {
    staged[list].SetGrowStep(modifiers_[list].GrowStepField());
    modifiers_[list] = std::move(staged[list]);
  }
  return stream->Seek(static_cast<uint64_t>(payloadAt) + payload);
}
