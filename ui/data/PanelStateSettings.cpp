// The panel states in the settings file: the block 0xFF003E99 of 0xFF003E81 records and six
// single values.
#include <algorithm>
#include <cmath>
#include <new>

#include "framework/core/ChunkHeader.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "ui/data/CKV3PanelStateManager.h"
#include "ui/data/CKV3PersistencyManager.h"
#include "ui/data/UiDataManagers.h"
#include "ui/data/detail/SettingsChunks.h"

namespace {

// These numbers are the chunk tags inside a stored panel record, written by BuildPanelRecord and
// matched by ReadPanelRecord. Giving a field another number would make records already on disk
// load into the wrong member.
enum PanelField : uint32_t {
  kFieldTag = 0,
  kFieldScale = 1,
  kFieldRotation = 2,
  kFieldVisible = 3,
  kFieldX = 4,
  kFieldY = 5,
  kFieldLocal = 6,
  kFieldHeight = 7,
  kFieldDefaultPlacement = 8,
};

// Stored scales and rotations go through the same bounds as the commands; a value that is no
// number leaves the one already there.
void TakeScale(float stored, float* target) {
  // The finite test has to come first because std::clamp does not filter out a NaN. An infinity is
  // dropped too, rather than being pulled to the nearest bound.
  if (std::isfinite(stored)) *target = std::clamp(stored, kMinPanelScale, kMaxPanelScale);
}
// The range is 0 to 1, so a stored 1.7 becomes 1.0 and a stored -0.2 becomes 0.0.
void TakeRotation(float stored, float* target) {
  if (std::isfinite(stored)) *target = std::clamp(stored, 0.0f, 1.0f);
}

// One record's fields, from a stream holding only its payload. 0, or the failing field's status.
gCStatus ReadPanelRecord(gCStream* stream, CKV3PanelState* state) {
  // The whole stream length serves as the end limit for each field, so the stream must hold this
  // one record and stand at its start.
  const int64_t length = stream->GetLength();
  if (length < 0) return kStatusReadWrite;
  for (;;) {
    SettingsChunk chunk;
    const gCStatus next = NextSettingsChunk(stream, static_cast<uint64_t>(length), &chunk);
    // kStatusHandled is the normal end of the record: fewer bytes are left than a chunk header
    // needs. A record without some fields is therefore valid, and those members keep the values
    // the caller set.
    if (next == kStatusHandled) return kStatusOk;
    if (next != kStatusOk) return kStatusReadWrite;
    const int64_t size = chunk.header.size;
    gCStatus read = kStatusOk;
    int32_t value = 0;
    float real = 0.0f;
    switch (chunk.header.tag) {
      case kFieldScale:
        read = ReadPayloadFloat(stream, size, &real);
        if (read == kStatusOk) {
          TakeScale(real, &state->savedScale);
          // Only savedScale is stored, so the scale in use is taken from it. If the stored number
          // was rejected, both end up with the earlier savedScale.
          state->scale = state->savedScale;
        }
        break;
      case kFieldRotation:
        read = ReadPayloadFloat(stream, size, &real);
        if (read == kStatusOk) TakeRotation(real, &state->rotation);
        break;
      case kFieldTag:
      case kFieldVisible:
      case kFieldX:
      case kFieldY:
      case kFieldLocal:
      case kFieldHeight:
      case kFieldDefaultPlacement:
        read = ReadPayloadInt32(stream, size, &value);
        // This break leaves the outer switch, so the failed status reaches the check below it and
        // no member is touched.
        if (read != kStatusOk) break;
        switch (chunk.header.tag) {
          case kFieldTag:
            state->tag = static_cast<uint32_t>(value);
            break;
          case kFieldVisible:
            state->visible = static_cast<uint32_t>(value);
            break;
          case kFieldX:
            state->x = value;
            break;
          case kFieldY:
            state->y = value;
            break;
          case kFieldLocal:
            state->localPosition = value != 0 ? 1u : 0u;
            break;
          case kFieldHeight:
            state->height = value;
            break;
          // Only kFieldDefaultPlacement can arrive here, since the outer case labels admit no
          // other tag. A tag added to those labels needs its own case above this one.
          default:
            state->useDefaultPlacement = value != 0 ? 1u : 0u;
            break;
        }
        break;
      // An unknown tag leaves read at kStatusOk, so the field is skipped by the seek below and the
      // rest of the record still loads.
      default:
        break;
    }
    if (read != kStatusOk) return read;
    // The next field starts at payloadEnd however much was read. A 12-byte integer field gives up
    // its first four bytes and the other eight are passed over.
    if (stream->Seek(chunk.payloadEnd) != kStatusOk) return kStatusReadWrite;
  }
}

// Writes the nine fields that ReadPanelRecord understands. Each write runs only if the ones before
// it succeeded, so the first failure is the status returned. The scale written is savedScale, not
// the current scale.
gCStatus BuildPanelRecord(const CKV3PanelState& state, gCMemFile* out) {
  gCStatus s = WriteChunkInt32(out, kFieldTag, static_cast<int32_t>(state.tag));
  if (s == kStatusOk) s = WriteChunkFloat32(out, kFieldScale, state.savedScale);
  if (s == kStatusOk) s = WriteChunkFloat32(out, kFieldRotation, state.rotation);
  if (s == kStatusOk) s = WriteChunkUInt32(out, kFieldVisible, state.visible);
  if (s == kStatusOk) s = WriteChunkInt32(out, kFieldX, state.x);
  if (s == kStatusOk) s = WriteChunkInt32(out, kFieldY, state.y);
  if (s == kStatusOk) s = WriteChunkInt32(out, kFieldLocal, state.localPosition != 0 ? 1 : 0);
  if (s == kStatusOk) s = WriteChunkInt32(out, kFieldHeight, state.height);
  if (s == kStatusOk)
    s = WriteChunkInt32(out, kFieldDefaultPlacement,
                        static_cast<int32_t>(state.useDefaultPlacement));
  return s;
}

}  // namespace

// Fills the list from the block of records first, then takes the single values. With no
// persistency manager or no usable block it returns kStatusOk before the single values, which
// matches WriteSettings: that writes them only after a block.
gCStatus CKV3PanelStateManager::ReadSettings() {
  CKV3PersistencyManager* persistency = GetUiDataManagers().GetPersistency();
  if (persistency == nullptr) return kStatusOk;
  gCMemFile block;
  if (persistency->ReadBlob(kPanelStatesRecord, &block) != kStatusOk) return kStatusOk;
  const int64_t length = block.GetLength();
  if (length <= 0 || block.Rewind() != kStatusOk) return kStatusOk;
  for (;;) {
    SettingsChunk chunk;
    const gCStatus next = NextSettingsChunk(&block, static_cast<uint64_t>(length), &chunk);
    if (next == kStatusHandled) break;
    // A damaged block keeps the records read so far and the single values' defaults.
    if (next != kStatusOk) return kStatusReadWrite;
    if (chunk.header.tag == kPanelStateEntry) {
      gCMemFile payload;
      // The payload's start is worked back from its end: with payloadEnd 112 and size 100 the copy
      // begins at byte 12.
      const uint64_t start = chunk.payloadEnd - static_cast<uint64_t>(chunk.header.size);
      auto* state = new CKV3PanelState();
      if (state != nullptr) {
        // A read record starts from these, not from a new panel's.
        state->useDefaultPlacement = 0;
        // Each record reads a copy of its own payload, so a short field cannot reach the next
        // record.
        const bool read = payload.CopyFrom(&block, start,
                                           static_cast<uint64_t>(chunk.header.size)) == kStatusOk &&
                          payload.Rewind() == kStatusOk &&
                          ReadPanelRecord(&payload, state) == kStatusOk;
        // At most one record per panel: the first stands.
        bool known = state->tag == 0;
        // A record whose tag is 0 counts as known from the outset and is dropped like a duplicate.
        for (const CKV3PanelState* other : states_)
          if (other->tag == state->tag) known = true;
        // Once Add succeeds the list holds the record, and clearing the pointer turns the delete
        // below into a no-op. A record that was unreadable, a duplicate or refused by the list is
        // freed there instead.
        if (read && !known && states_.Add(state) == kStatusOk) state = nullptr;
        delete state;
      }
    }
    // Reading the record may have moved the block's position, so it is set explicitly to the next
    // chunk, also for tags that were not handled.
    if (block.Seek(chunk.payloadEnd) != kStatusOk) return kStatusReadWrite;
  }

  // The two locals are shared by the reads below. A member is assigned only after its own read
  // succeeded, so a missing record leaves that member as it was.
  int32_t value = 0;
  if (persistency->ReadBlob(kSlateScalingRecord, static_cast<void*>(&value)) == kStatusOk)
    slateScaling = static_cast<uint32_t>(value);
  float real = 0.0f;
  if (persistency->ReadBlob(kPanelScaleRecord, static_cast<void*>(&real)) == kStatusOk)
    TakeScale(real, &panelScale_);
  if (persistency->ReadBlob(kPanelRotationRecord, static_cast<void*>(&real)) == kStatusOk)
    TakeRotation(real, &panelRotation_);
  if (persistency->ReadBlob(kWorkbenchFlagRecord, static_cast<void*>(&value)) == kStatusOk)
    workbenchFlag = static_cast<uint32_t>(value);
  if (persistency->ReadBlob(kWorkbenchValueRecord, static_cast<void*>(&value)) == kStatusOk)
    workbenchValue = static_cast<uint32_t>(value);
  if (persistency->ReadBlob(kWorkbenchSizeRecord, static_cast<void*>(&value)) == kStatusOk)
    workbenchSize = static_cast<uint32_t>(value);
  // Runs whether or not a scale was stored, and after the clamping, so both scales start out
  // equal. WriteSettings stores userScale_ under the same record that was read into panelScale_.
  userScale_ = panelScale_;
  return kStatusOk;
}

// With no panel states nothing is written at all, the single values included. The records are
// gathered in memory first because a chunk header carries its payload's size, and so a record that
// fails to build leaves the stream untouched.
gCStatus CKV3PanelStateManager::WriteSettings(gCStream* stream) const {
  if (stream == nullptr || states_.Count() == 0) return kStatusOk;
  gCMemFile block;
  for (const CKV3PanelState* state : states_) {
    gCMemFile record;
    gCStatus status = BuildPanelRecord(*state, &record);
    if (status == kStatusOk) status = WriteSettingsChunk(&block, kPanelStateEntry, record);
    if (status != kStatusOk) return status;
  }
  const gCStatus written = WriteSettingsChunk(stream, kPanelStatesRecord, block);
  if (written != kStatusOk) return written;
  // The single values' own failures are not the settings writer's.
  (void)WriteChunkUInt32(stream, kSlateScalingRecord, slateScaling);
  (void)WriteChunkFloat32(stream, kPanelScaleRecord, userScale_);
  (void)WriteChunkFloat32(stream, kPanelRotationRecord, panelRotation_);
  (void)WriteChunkUInt32(stream, kWorkbenchFlagRecord, workbenchFlag);
  (void)WriteChunkUInt32(stream, kWorkbenchValueRecord, workbenchValue);
  (void)WriteChunkUInt32(stream, kWorkbenchSizeRecord, workbenchSize);
  return kStatusOk;
}

// Answers only kMsgWriteSettings, where b carries the gCStream pointer and the result is the
// status of WriteSettings. A zero b becomes a null stream, which WriteSettings accepts and answers
// with kStatusOk.
int64_t CKV3PanelStateManager::HandleMessage(uint32_t id, uint64_t a, uint64_t b, int32_t flag) {
  (void)a;
  (void)flag;
  if (id != kMsgWriteSettings) return 0;
  return WriteSettings(reinterpret_cast<gCStream*>(static_cast<uintptr_t>(b)));
}
