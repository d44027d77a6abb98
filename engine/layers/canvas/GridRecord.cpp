/*
 * Saves and loads the grid settings as one tagged record: a tag, a 64-bit size, then fields that
 * each carry their own tag and size. The writer cannot know the size in advance, so it writes 0
 * and comes back to fill it in. The reader walks the fields by their sizes, so their order is free
 * and unknown tags are passed over, and it sends values through the clamps or normalises them
 * before storing them.
 */
#include <cstring>

#include "engine/layers/canvas/CanvasGridSettings.h"
#include "engine/layers/detail/GridValues.h"
#include "framework/core/gCStream.h"

namespace {

// These values are part of the stored format: changing one would make the field in existing
// records unknown, and its setting would silently keep the value it had before loading.
constexpr uint32_t kTagVisible = 0xFF004681;
constexpr uint32_t kTagCellSize = 0xFF004682;
constexpr uint32_t kTagOpacity = 0xFF004683;
constexpr uint32_t kTagColour = 0xFF004684;
constexpr uint32_t kTagSnap = 0xFF004685;
constexpr uint32_t kTagCentred = 0xFF004686;
constexpr uint32_t kTagMode = 0xFF004687;
constexpr uint32_t kTagDivisions = 0xFF004688;
constexpr uint32_t kTagSizes = 0xFF004689;
// A field header: u32 tag, i64 payload size.
constexpr int64_t kFieldHeader = 12;
// A record that declares fewer bytes than this, an empty one included, is refused as damaged.
constexpr int64_t kSmallestContainer = 20;

gCStatus WriteWordField(gCStream* s, uint32_t tag, uint32_t value) {
  gCStatus st = s->WriteUInt32(tag);
  if (st == kStatusOk) st = s->WriteInt64(4);
  if (st == kStatusOk) st = s->WriteUInt32(value);
  return st;
}

uint32_t Bits(int32_t v) { return static_cast<uint32_t>(v); }
// Copies the bit pattern, not the numeric value, so that ReadFloat can restore exactly what was
// stored.
uint32_t Bits(float v) {
  uint32_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

}  // namespace

// The first failure skips every later step. The stream then stays where it stopped, with a partial
// record whose size may still be 0.
gCStatus WriteGridSettings(const CanvasGridSettings& grid, gCStream* stream) {
  gCStatus st = stream->WriteUInt32(kGridRecordTag);
  uint64_t sizeAt = 0;
  if (st == kStatusOk) st = stream->GetPosition(&sizeAt);
  if (st == kStatusOk) st = stream->WriteInt64(0);
  const uint32_t words[][2] = {{kTagVisible, grid.visible},
                               {kTagCellSize, Bits(grid.cellSize)},
                               {kTagOpacity, Bits(grid.opacity)},
                               {kTagColour, grid.colour},
                               {kTagSnap, grid.snap},
                               {kTagCentred, grid.centred},
                               {kTagMode, grid.mode}};
  for (const auto& w : words)
    if (st == kStatusOk) st = WriteWordField(stream, w[0], w[1]);
  if (st == kStatusOk) st = stream->WriteUInt32(kTagDivisions);
  if (st == kStatusOk) st = stream->WriteInt64(8);
  if (st == kStatusOk) st = stream->WriteInt32(grid.divisions.x);
  if (st == kStatusOk) st = stream->WriteInt32(grid.divisions.y);
  if (st == kStatusOk) st = stream->WriteUInt32(kTagSizes);
  if (st == kStatusOk) st = stream->WriteInt64(8);
  if (st == kStatusOk) st = stream->WriteFloat(grid.sizes.x);
  if (st == kStatusOk) st = stream->WriteFloat(grid.sizes.y);
  uint64_t end = 0;
  if (st == kStatusOk) st = stream->GetPosition(&end);
  if (st == kStatusOk) st = stream->Seek(sizeAt);
  // The size leaves out the tag and its own 8 bytes. Seven word fields of 16 bytes and two pairs
  // of 20 make 152. The seek that follows returns to the end, so whatever is written next does not
  // land inside the record.
  if (st == kStatusOk) st = stream->WriteInt64(static_cast<int64_t>(end - sizeAt - 8));
  if (st == kStatusOk) st = stream->Seek(end);
  return st;
}

// Expects the stream just past the field's header and changes a setting only after its whole
// payload has been read, so a pair is never half updated. An unknown tag reads nothing and reports
// success; moving on to the next field is the caller's job.
gCStatus ReadGridSettingsField(CanvasGridSettings* grid, gCStream* stream, uint32_t tag) {
  gCStatus st = kStatusOk;
  uint32_t word = 0;
  int32_t pair[2] = {};
  float floats[2] = {};
  switch (tag) {
    case kTagVisible:
    case kTagSnap:
    case kTagCentred:
      st = stream->ReadUInt32(&word);
      if (st != kStatusOk) return st;
      (tag == kTagVisible ? grid->visible
       : tag == kTagSnap  ? grid->snap
                          : grid->centred) = word ? 1u : 0u;
      return kStatusOk;
    case kTagCellSize:
      st = stream->ReadInt32(&pair[0]);
      if (st == kStatusOk) grid->cellSize = ClampGridCount(pair[0]);
      return st;
    case kTagOpacity:
      st = stream->ReadFloat(&floats[0]);
      if (st == kStatusOk) grid->opacity = ClampGridOpacity(floats[0]);
      return st;
    case kTagColour:
      st = stream->ReadUInt32(&word);
      // The grid colour is kept opaque whatever the record holds: 0x00123456 becomes 0xFF123456.
      if (st == kStatusOk) grid->colour = word | 0xFF000000u;
      return st;
    case kTagMode:
      st = stream->ReadInt32(&pair[0]);
      if (st == kStatusOk) grid->mode = ClampGridMode(pair[0]);
      return st;
    case kTagDivisions:
      st = stream->ReadInt32(&pair[0]);
      if (st == kStatusOk) st = stream->ReadInt32(&pair[1]);
      // (1, 1) is the unset pair a new grid starts with: it stays unset, so that a painting
      // saved and opened again keeps its grid as it was.
      if (st == kStatusOk && pair[0] == 1 && pair[1] == 1)
        grid->divisions = {1, 1};
      else if (st == kStatusOk)
        grid->divisions = {ClampGridCount(pair[0]), ClampGridCount(pair[1])};
      return st;
    case kTagSizes:
      st = stream->ReadFloat(&floats[0]);
      if (st == kStatusOk) st = stream->ReadFloat(&floats[1]);
      if (st == kStatusOk) grid->sizes = {ClampGridSize(floats[0]), ClampGridSize(floats[1])};
      return st;
    default:
      return kStatusOk;
  }
}

// The stream must stand at the record's tag, which is consumed here. Fields absent from the record
// leave their settings untouched, so the caller's initial values serve as defaults.
gCStatus ReadGridSettings(CanvasGridSettings* grid, gCStream* stream) {
  uint32_t tag = 0;
  int64_t size = 0;
  gCStatus st = stream->ReadUInt32(&tag);
  if (st == kStatusOk) st = stream->ReadInt64(&size);
  if (st != kStatusOk) return st;
  uint64_t start = 0;
  st = stream->GetPosition(&start);
  if (st != kStatusOk) return st;
  // Bytes left after the size; a record that claims more is refused before any field is read.
  const int64_t rest = stream->GetLength() - static_cast<int64_t>(start);
  if (size < kSmallestContainer || size > rest) return kStatusReadWrite;
  const auto endOfRecord = static_cast<uint64_t>(start) + static_cast<uint64_t>(size);
  int64_t consumed = 0;
  while (consumed < size) {
    uint32_t fieldTag = 0;
    int64_t n = 0;
    st = stream->ReadUInt32(&fieldTag);
    if (st == kStatusOk) st = stream->ReadInt64(&n);
    // A negative size would walk back or stand still: damaged, as one past the end.
    if (st != kStatusOk || n < 0 || n > rest - consumed - kFieldHeader) {
      // Leaves the stream after the damaged record, so that a caller can carry on with what
      // follows. Settings read before the damage stay applied.
      gCStatus seek = stream->Seek(endOfRecord);
      return seek != kStatusOk ? seek : kStatusReadWrite;
    }
    // A field that does not read leaves its value as it was; the walk goes on by its size.
    (void)ReadGridSettingsField(grid, stream, fieldTag);
    // Advances by at least 12 even for an empty field, so the walk ends. A word field moves it by
    // 16. The seek then ignores how much the field reader really took.
    consumed += n + kFieldHeader;
    st = stream->Seek(static_cast<uint64_t>(start) + static_cast<uint64_t>(consumed));
    if (st != kStatusOk) return st;
  }
  // The field check is against the end of the stream, so a last field may carry the walk past the
  // record; this puts the position back on the record's end.
  return stream->Seek(endOfRecord);
}
