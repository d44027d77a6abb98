/*
 * Saves and restores the paint symmetry settings in two forms: tagged binary records and one line
 * of script text. WriteState emits a record for each setting, and ReadState walks such records by
 * their declared sizes, handing each to ReadStateChunk. WriteScriptCommand passes the line built
 * by ScriptCommandFields to the recorder, and ReadScriptCommand looks up the same field names in
 * it at playback. Both readers fill the fields first and rebuild the clones afterwards, only if
 * symmetry ends up active, so the rebuild sees the finished settings.
 */
#include <cmath>
#include <string_view>

#include "engine/backbone/core/CDWXBackbone.h"
#include "engine/backbone/symmetry/CPaintSymmetryManager.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCStream.h"
#include "framework/widgets/CWidget.h"

namespace {

// File records hold fewer segments than the setters allow; 2 is the least that makes a copy.
constexpr int32_t kRecordMinSegments = 2;
constexpr int32_t kRecordMaxSegments = 20;
constexpr int32_t kScriptMinSegments = 2;
constexpr int32_t kScriptMaxSegments = 100;

// Indexed by the symmetry type, so the order must follow the type values; ScriptCommandFields
// checks the bound before it looks here.
const char16_t* const kTypeNames[] = {u"MirrorH", u"MirrorV", u"MirrorHV", u"Rotate", u"Mirror"};

gCString Text(const char16_t* text) { return gCString(text); }

gCString YesNo(uint32_t flag) { return gCString(flag != 0 ? u"YES" : u"NO"); }

// Where the field's value starts: just after the first occurrence of its name; -1 without one.
int64_t FieldValueAt(const gCString& text, const char16_t* name) {
  const std::u16string_view all(text.Text(), static_cast<size_t>(text.GetLength()));
  const std::u16string_view key(name);
  // A plain substring search: a new field name must not turn up earlier in the line as the tail of
  // another one. For "Seg:" in "\tSeg: 6" the match is at 1 and the answer is 5, the blank before
  // the number.
  const size_t at = all.find(key);
  return at == std::u16string_view::npos ? -1 : static_cast<int64_t>(at + key.size());
}

// fmax drops a NaN in favour of 0, so a NaN would quietly become 0 here; the callers test for
// finite values first.
float Held01(float v) { return std::fmin(std::fmax(v, 0.0f), 1.0f); }

uint32_t HeldType(uint32_t type) { return type > kSymmetryMirror ? kSymmetryMirror : type; }

}  // namespace

// With nested zero the records go into a container chunk of their own, which EndChunk completes
// once they are all written. With nested set they are written bare, for a caller that supplies the
// surrounding chunk.
gCStatus CPaintSymmetryManager::WriteState(gCStream* stream, uint32_t nested) {
  if (stream == nullptr) return kStatusBadParameter;
  ChunkSizePatch patch;
  gCStatus status = kStatusOk;
  if (nested == 0 && (status = BeginChunk(stream, kSymmetryContainerTag, &patch)) != kStatusOk)
    return status;
  const FPoint centre = centre_;
  // The chain stops at the first write that fails and leaves its code in status. Flags go out as 0
  // or 1, whatever nonzero value the field holds.
  if ((status = WriteChunkInt32(stream, kSymmetryActiveTag, active_ != 0 ? 1 : 0)) != 0 ||
      (status = WriteChunkInt32(stream, kSymmetryTypeTag, static_cast<int32_t>(type_))) != 0 ||
      (status = WriteChunkInt32(stream, kSymmetrySegmentsTag, segments_)) != 0 ||
      (status = WriteChunkFloat32(stream, kSymmetryRotationTag, rotation_)) != 0 ||
      (status = WriteChunkFPoint(stream, kSymmetryCentreTag, &centre)) != 0 ||
      (status = WriteChunkInt32(stream, kSymmetryEditTag, edit_ != 0 ? 1 : 0)) != 0 ||
      (status = WriteChunkInt32(stream, kSymmetryShowControlTag, showControl_ != 0 ? 1 : 0)) != 0)
    return status;
  return nested == 0 ? EndChunk(stream, patch) : kStatusOk;
}

// Applies one record whose header has already been read. The stream stays wherever the read ended,
// so the caller has to seek to the next record. An unknown tag is no error, and a refused value
// leaves its field as it was.
gCStatus CPaintSymmetryManager::ReadStateChunk(gCStream* stream, uint32_t tag, int64_t size) {
  if (stream == nullptr) return kStatusBadParameter;
  // The centre is two 4-byte floats; the other records carry a single 4-byte value.
  const int64_t need = tag == kSymmetryCentreTag ? 8 : 4;
  switch (tag) {
    case kSymmetryActiveTag:
    case kSymmetryTypeTag:
    case kSymmetrySegmentsTag:
    case kSymmetryRotationTag:
    case kSymmetryCentreTag:
    case kSymmetryEditTag:
    case kSymmetryShowControlTag:
      // A payload too short for its value would read the next record's bytes.
      if (size < need) return kStatusReadWrite;
      break;
    default:
      return kStatusOk;
  }
  gCStatus status = kStatusOk;
  if (tag == kSymmetryRotationTag) {
    float turns = 0.0f;
    if ((status = stream->ReadFloat(&turns)) != kStatusOk) return status;
    // A rotation that is no number is refused: it would reach the integer pixel tests.
    if (!std::isfinite(turns)) return kStatusReadWrite;
    // fmod keeps the sign, so negative turns are lifted by one to land in 0 up to but not
    // including 1: 2.25 gives 0.25, and -0.25 gives 0.75.
    float r = std::fmod(turns, 1.0f);
    if (r < 0.0f) r += 1.0f;
    // A tiny negative turn rounds up to a whole one, which is none.
    rotation_ = r < 1.0f ? r : 0.0f;
    return kStatusOk;
  }
  if (tag == kSymmetryCentreTag) {
    FPoint c;
    if ((status = stream->ReadFPoint(&c)) != kStatusOk) return status;
    if (!std::isfinite(c.x) || !std::isfinite(c.y)) return kStatusReadWrite;
    centre_ = {Held01(c.x), Held01(c.y)};
    return kStatusOk;
  }
  int32_t value = 0;
  if ((status = stream->ReadInt32(&value)) != kStatusOk) return status;
  switch (tag) {
    case kSymmetryActiveTag:
      active_ = value != 0 ? 1 : 0;
      break;
    case kSymmetryTypeTag:
      // The sign is tested before the cast: -3 gives type 0, whereas cast first it would be a huge
      // number and be held to the last type.
      type_ = value < 0 ? 0 : HeldType(static_cast<uint32_t>(value));
      break;
    case kSymmetrySegmentsTag:
      // Out of range counts are held, not refused: 1 becomes 2 and 50 becomes 20.
      segments_ = value < kRecordMinSegments
                      ? kRecordMinSegments
                      : (value > kRecordMaxSegments ? kRecordMaxSegments : value);
      break;
    case kSymmetryEditTag:
      SetEdit(value != 0 ? 1 : 0);
      break;
    default:  // kSymmetryShowControlTag
      showControl_ = value != 0 ? 1 : 0;
      break;
  }
  return kStatusOk;
}

gCStatus CPaintSymmetryManager::ReadState(gCStream* stream, int64_t size) {
  if (stream == nullptr) return kStatusBadParameter;
  // Symmetry is switched off before the walk, so whether it is on afterwards is up to the active
  // record.
  SetActive(0, 0);
  const int64_t start = stream->Tell();
  const int64_t length = stream->GetLength();
  // A negative size would walk backwards for ever; a size past the stream reads nothing true.
  if (start < 0 || length < start || size < 0 || size > length - start) return kStatusReadWrite;
  // Positions are worked out from start and end, not from where a record's read happened to stop.
  const int64_t end = start + size;
  int64_t consumed = 0;
  while (consumed < size) {
    ChunkHeader header;
    const int64_t left = size - consumed;
    // The header must fit into what is left before it is read, and the payload into what is left
    // after it. Subtracting the header size from left, rather than adding it to header.size,
    // cannot overflow on a huge declared size.
    if (left < static_cast<int64_t>(kChunkHeaderSize) ||
        ReadChunkHeader(stream, &header) != kStatusOk || header.size < 0 ||
        header.size > left - static_cast<int64_t>(kChunkHeaderSize)) {
      // The rest of the block cannot be walked, but the stream is still put at its end so the
      // caller can carry on behind it. Records applied up to here keep their effect.
      const gCStatus seek = stream->Seek(static_cast<uint64_t>(end));
      return seek != kStatusOk ? seek : kStatusReadWrite;
    }
    // A record that cannot be applied keeps its field; the walk goes on.
    (void)ReadStateChunk(stream, header.tag, header.size);
    // Advancing by the declared size realigns the walk after a short, failed or skipped read.
    // Since header.size is not negative, each pass moves on by at least a header and the loop
    // ends.
    consumed += header.size + static_cast<int64_t>(kChunkHeaderSize);
    const gCStatus seek = stream->Seek(static_cast<uint64_t>(start + consumed));
    if (seek != kStatusOk) return seek;
  }
  const gCStatus seek = stream->Seek(static_cast<uint64_t>(end));
  if (seek != kStatusOk) return seek;
  if (active_ == 0) return kStatusOk;
  // Fewer copies on failure; the state itself was read.
  (void)RebuildClones(0);
  if (canvas_ != nullptr && GetGuideWidget() != nullptr) InvalidateGuides();
  if (showControl_ == 1) RunControlCommand(showControl_);
  return kStatusOk;
}

gCString CPaintSymmetryManager::ScriptCommandFields(EngineScriptManager& script) const {
  const uint32_t type = type_;
  gCString line = Text(u"\tCommandID: SymmetryChange\tType: ");
  line = line.Concat(gCString::FromUInt(type)).Concat(Text(u" ("));
  // The reader takes only the number after "Type:"; the name in brackets, as in "3 (Rotate)", is
  // for people reading the script.
  line = line.Concat(Text(type <= kSymmetryMirror ? kTypeNames[type] : u"Unknown"));
  line = line.Concat(Text(u")\tActive: ")).Concat(YesNo(active_));
  line = line.Concat(Text(u"\tShowControl: ")).Concat(YesNo(showControl_));
  line = line.Concat(Text(u"\tSeg: ")).Concat(gCString::FromInt(segments_));
  // The recorder's form: "%g" would lose digits and write exponents its reader cannot take.
  line = line.Concat(Text(u"\tLoc: (")).Concat(script.FormatRecordedReal(centre_.x));
  line = line.Concat(Text(u", ")).Concat(script.FormatRecordedReal(centre_.y));
  line = line.Concat(Text(u")\tRot: ")).Concat(script.FormatRecordedReal(rotation_));
  return line.Concat(Text(u"\tEdit: ")).Concat(YesNo(edit_));
}

void CPaintSymmetryManager::WriteScriptCommand() {
  EngineScriptManager& script = engine_->GetScriptManager();
  if (script.GetState() != 1) return;
  const gCString line = script.CommandEventPrefix().Concat(ScriptCommandFields(script));
  // The stroke block is closed before the line is written, so the command does not land inside it.
  script.WriteCloseStrokeBlock();
  if (gCStream* out = script.GetOutputStream()) {
    // The recorder reports its own stream's failure when it closes the script.
    (void)out->WriteString(line, 1);
  }
}

gCStatus CPaintSymmetryManager::ReadScriptCommand(const gCString& text) {
  // Asked before Reset, while the old settings still tell whether guides are on screen and need
  // repainting.
  if (GuidesShowing()) InvalidateGuides();
  Reset();
  EngineScriptManager& script = engine_->GetScriptManager();
  gCStatus status = kStatusOk;
  // Each field is searched from the start of the line, so their order does not matter, and a
  // missing one keeps what Reset left. A field that is present but unreadable ends the command at
  // once, with the earlier fields already changed.
  int64_t at = FieldValueAt(text, u"Type:");
  if (at >= 0) {
    uint32_t type = 0;
    if ((status = script.ReadUIntField(text, at, &type)) != kStatusOk) return status;
    type_ = HeldType(type);
  }
  if ((at = FieldValueAt(text, u"Active:")) >= 0) {
    uint32_t flag = 0;
    if ((status = script.ReadFlagField(text, at, &flag)) != kStatusOk) return status;
    active_ = flag != 0 ? 1 : 0;
  }
  if ((at = FieldValueAt(text, u"ShowControl:")) >= 0) {
    uint32_t flag = 0;
    if ((status = script.ReadFlagField(text, at, &flag)) != kStatusOk) return status;
    showControl_ = flag != 0 ? 1 : 0;
  }
  if ((at = FieldValueAt(text, u"Seg:")) >= 0) {
    uint32_t count = 0;
    // The count is read unsigned and cast only after the cap, so a value above the int32_t range
    // cannot turn negative: 0 gives 2 and 500 gives 100.
    if ((status = script.ReadUIntField(text, at, &count)) != kStatusOk) return status;
    // A huge count would build that many tool clones at the next stroke.
    segments_ =
        count < kScriptMinSegments
            ? kScriptMinSegments
            : (count > kScriptMaxSegments ? kScriptMaxSegments : static_cast<int32_t>(count));
  }
  if ((at = FieldValueAt(text, u"Loc:")) >= 0) {
    float x = 0.0f, y = 0.0f;
    if ((status = script.ReadRealPoint2D(text, at, &x, &y)) != kStatusOk) return status;
    if (std::isfinite(x) && std::isfinite(y)) centre_ = {Held01(x), Held01(y)};
  }
  if ((at = FieldValueAt(text, u"Rot:")) >= 0) {
    float turns = 0.0f;
    if ((status = script.ReadRealField(text, at, &turns)) != kStatusOk) return status;
    if (std::isfinite(turns)) rotation_ = turns;
  }
  if ((at = FieldValueAt(text, u"Edit:")) >= 0) {
    uint32_t flag = 0;
    if ((status = script.ReadFlagField(text, at, &flag)) != kStatusOk) return status;
    edit_ = flag != 0 ? 1 : 0;
  }
  if (active_ == 0) return kStatusOk;
  (void)RebuildClones(0);  // fewer copies on failure; the command itself was performed
  // Run with either value here, so a command can also hide the control; ReadState runs it only to
  // show one.
  RunControlCommand(showControl_);
  if (CWidget* guide = GetGuideWidget(); guide != nullptr && canvas_ != nullptr) {
    InvalidateGuides();
    guide->Update();
  }
  return kStatusOk;
}
