/*
 * Saves the stylus states through an atomic file write and restores them by walking a stream of
 * tagged records. The reader checks a record's size against the remaining length before using it,
 * and leaves the decoding of matching records to ImportStylusStates.
 */
#include "app/StylusSettingsFile.h"

#include "engine/backbone/core/StylusStates.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/gCStream.h"

namespace {

// A record's tag (u32) and payload size (u64), little-endian.
constexpr int64_t kRecordHeader = 12;

}  // namespace

gCStatus WriteStylusSettingsFile(CStylusStateManager& states, const gCString& path) {
  return SaveFileAtomically(path,
                            [&states](gCStream& out) { return ExportStylusStates(states, out); });
}

int32_t ReadStylusSettingsFile(CStylusStateManager& states, gCStream& file, gCStatus* refused) {
  *refused = kStatusOk;
  int32_t applied = 0;
  const int64_t length = file.GetLength();
  for (;;) {
    const int64_t start = file.Tell();
    if (start < 0 || length - start < kRecordHeader) return applied;
    uint32_t tag = 0;
    uint64_t size = 0;
    if (file.ReadUInt32(&tag) != kStatusOk || file.ReadUInt64(&size) != kStatusOk) return applied;
    // Bounded by what is left, so a damaged size neither reads nor seeks past the end.
    if (size > static_cast<uint64_t>(length - start - kRecordHeader)) return applied;
    // Absolute end of the record: one that starts at 100 with a size of 20 ends at 132.
    const auto end = static_cast<uint64_t>(start + kRecordHeader) + size;
    if (tag == kStylusStatesRecord) {
      // Back to the tag, because the import takes the record with its header.
      if (file.Seek(static_cast<uint64_t>(start)) != kStatusOk) return applied;
      const gCStatus status = ImportStylusStates(states, file);
      if (status != kStatusOk) {
        *refused = status;
        return applied;
      }
      ++applied;
    }
    // Absolute, so the next header is found however far the import read.
    if (file.Seek(end) != kStatusOk) return applied;
  }
}
