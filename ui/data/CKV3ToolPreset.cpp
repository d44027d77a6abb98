/*
 * Reads, writes and applies a file of tagged records that holds one tool's settings, name, icon
 * and paint values. A load passes the header and version checks in ReadFromStream, then
 * ReadRecords walks the remaining records and fills the preset's members. Apply loads the file on
 * demand, compares the preset's tool with the engine's current one and feeds the stored block to
 * that tool. Write goes the other way: it takes the settings from a live tool, and the name and
 * paint values from the engine rather than from the members a load filled.
 */
#include "ui/data/CKV3ToolPreset.h"

#include <cmath>
#include <new>

#include "engine/backbone/core/EngineMessages.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "engine/tools/base/CToolBase.h"
#include "engine/tools/base/ToolIds.h"
#include "engine/tools/utility/TextTool.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "ui/data/ToolPresetHost.h"

namespace {

// Engine messages carry plain 64-bit parameters, so pointers travel through them as integers.
// Where the engine answers through one, the variable it points to must outlive the call.
uint64_t ToolPresetPtr(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

const gCString& PresetTrimSet() {
  static const gCString set(u"\t \n\r");
  return set;
}

// Older tool names and the command names that replaced them.
struct ToolAlias {
  const char16_t* stored;
  const char16_t* current;
};
// These are tried only after the command table has failed to match the stored name, so a name the
// table still knows is never redirected.
constexpr ToolAlias kToolAliases[] = {{u"watercolour", u"Watercolor"},
                                      {u"fill tool", u"Fill"},
                                      {u"sticker gun", u"Sticker Spray"},
                                      {u"crayon", u"Pastel"}};

// Folds only the letters A to Z; other characters must match exactly. The final length test
// rejects a longer text: "crayons" matches all six letters of "crayon" but leaves i at 6 against a
// length of 7.
bool EqualsFolded(const gCString& text, const char16_t* other) {
  int64_t i = 0;
  for (; other[i] != 0; ++i) {
    if (i >= text.GetLength()) return false;
    char16_t a = text.CharAt(i), b = other[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a - u'A' + u'a');
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b - u'A' + u'a');
    if (a != b) return false;
  }
  return i == text.GetLength();
}

uint32_t CurrentToolId(gCCmdTarget* self) {
  // Stays at this value when the engine writes no answer, so callers get a defined id.
  uint32_t id = 0xFFFFFFFFu;
  (void)self->ForwardToEngineNoFlag(engine_msg::kCurrentToolId, ToolPresetPtr(self),
                                    ToolPresetPtr(&id));
  return id;
}

CToolBase* CurrentTool(gCCmdTarget* self) {
  CToolBase* tool = nullptr;
  (void)self->ForwardToEngineNoFlag(engine_msg::kCurrentTool, ToolPresetPtr(self),
                                    ToolPresetPtr(&tool));
  return tool;
}

// Reads one value of a record: a payload that holds less than it is a damaged file.
template <typename T, typename Reader>
gCStatus ReadValue(gCStream* stream, uint64_t size, uint64_t need, T* out, Reader read) {
  if (size < need) return kStatusReadWrite;
  T value{};
  const gCStatus status = read(stream, &value);
  // A handled status ends the record without a value: the default is not copied and the target
  // keeps what it had.
  if (status == kStatusHandled) return kStatusOk;
  if (status != kStatusOk) return kStatusReadWrite;
  *out = value;
  return kStatusOk;
}

// Three reals, taken only when every one is a number: a damaged file never reaches the paint.
gCStatus ReadReals(gCStream* stream, uint64_t size, uint32_t count, float* out) {
  // Three reals need 12 bytes and one needs 4. A longer payload is accepted, because ReadRecords
  // seeks to the record's end afterwards.
  if (size < 4u * count) return kStatusReadWrite;
  // There is room for three values, so count must not exceed 3.
  float values[3] = {};
  for (uint32_t i = 0; i < count; ++i) {
    const gCStatus status = stream->ReadFloat(&values[i]);
    if (status == kStatusHandled) return kStatusOk;
    if (status != kStatusOk) return kStatusReadWrite;
  }
  // One infinity or NaN drops the whole group but still returns success: 0.5, NaN, 0.2 leaves out
  // unchanged, and the rest of the file is still read.
  for (uint32_t i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return kStatusOk;
  for (uint32_t i = 0; i < count; ++i) out[i] = values[i];
  return kStatusOk;
}

}  // namespace

uint32_t FindPresetToolCommand(const gCString& name) {
  const uint32_t command = FindCommandByName(name);
  if (command != kNoCommand) return command;
  for (const ToolAlias& alias : kToolAliases)
    if (EqualsFolded(name, alias.stored)) return FindCommandByName(gCString(alias.current));
  return kNoPresetTool;
}

// Defined here, where CImage is a complete type; the header only forward-declares it, and
// destroying icon_ needs the full definition.
CKV3ToolPreset::~CKV3ToolPreset() = default;

std::unique_ptr<CKV3ToolPreset> CKV3ToolPreset::CreateFromFile(const gCFPath* path) {
  if (path == nullptr || !path->IsSet() || !FileExists(*path)) return nullptr;
  // Nothing is read yet: loaded_ stays 0, which makes Apply read the file on first use.
  std::unique_ptr<CKV3ToolPreset> preset(new CKV3ToolPreset());
  if (!preset || preset->SetFilePath(path) != kStatusOk) return nullptr;
  return preset;
}

// Tests only the header record, so a file with an unsupported version passes here and is refused
// later by ReadFromStream.
bool CKV3ToolPreset::IsPresetFile(gCStream* stream) {
  if (stream == nullptr) return false;
  bool match = false;
  uint32_t tag = 0;
  uint64_t size = 0;
  gCString text;
  // The order of the chain matters: the size is checked against INT64_MAX before the cast, because
  // ReadChunkString takes a signed length.
  if (stream->Rewind() == kStatusOk && stream->ReadUInt32(&tag) == kStatusOk &&
      tag == kPresetTagHeader && !stream->IsEOF() && stream->ReadUInt64(&size) == kStatusOk &&
      !stream->IsEOF() && size <= static_cast<uint64_t>(INT64_MAX) &&
      ReadChunkString(stream, static_cast<int64_t>(size), &text) == kStatusOk) {
    text.TrimSet(PresetTrimSet());
    match = !text.IsEmpty() && text == kToolPresetHeader;
  }
  (void)stream->Rewind();  // a stream that cannot rewind failed the test already
  return match;
}

gCStatus CKV3ToolPreset::Read(const gCFPath* path, uint32_t headerOnly) {
  if (path == nullptr || !path->IsSet()) return kStatusBadParameter;
  // Apply passes path_ itself, and comparing the pointers spares a copy in that case. Any other
  // pointer replaces the stored path, even when the file then fails to open.
  if (path != path_.get()) {
    if (const gCStatus status = SetFilePath(path)) return status;
  }
  gCFile file;
  if (const gCStatus status = file.OpenExisting(path_.get(), FileAccessMode::kRead)) return status;
  return ReadFromStream(&file, headerOnly);
}

gCStatus CKV3ToolPreset::ReadFromStream(gCStream* stream, uint32_t headerOnly) {
  if (stream == nullptr) return kStatusBadParameter;
  if (stream->Rewind() != kStatusOk) return kStatusReadWrite;
  const int64_t length = stream->GetLength();
  if (length < 0) return kStatusReadWrite;
  const uint64_t end = static_cast<uint64_t>(length);

  uint32_t tag = 0;
  uint64_t size = 0;
  if (stream->ReadUInt32(&tag) != kStatusOk) return kStatusReadWrite;
  if (tag != kPresetTagHeader) return kStatusBadParameter;
  if (stream->IsEOF() || stream->ReadUInt64(&size) != kStatusOk || stream->IsEOF())
    return kStatusReadWrite;
  const uint64_t headerAt = static_cast<uint64_t>(stream->Tell());
  // Subtracting instead of adding keeps a huge size from wrapping around. In a 100-byte file with
  // the payload at 12, after a 4-byte tag and an 8-byte size, at most 88 is accepted.
  if (size > end - headerAt) return kStatusReadWrite;
  gCString header;
  if (ReadChunkString(stream, static_cast<int64_t>(size), &header) != kStatusOk)
    return kStatusReadWrite;
  header.TrimSet(PresetTrimSet());
  if (header.IsEmpty() || !(header == kToolPresetHeader)) return kStatusBadParameter;
  // The next record is located from the declared size, not from wherever the string read stopped.
  if (stream->Seek(headerAt + size) != kStatusOk) return kStatusReadWrite;

  uint32_t version = 0;
  if (stream->ReadUInt32(&tag) != kStatusOk) return kStatusReadWrite;
  if (tag != kPresetTagVersion) return kStatusBadParameter;
  if (stream->ReadUInt64(&size) != kStatusOk) return kStatusReadWrite;
  const uint64_t versionAt = static_cast<uint64_t>(stream->Tell());
  if (size < 4 || size > end - versionAt || stream->ReadUInt32(&version) != kStatusOk)
    return kStatusReadWrite;
  if (version != kToolPresetVersion) return kStatusBadParameter;
  if (stream->Seek(versionAt + size) != kStatusOk) return kStatusReadWrite;

  if (const gCStatus status = ReadRecords(stream, headerOnly)) return status;
  // A header-only read leaves loaded_ alone, so a preset whose settings were skipped still reads
  // them when it is applied.
  if (!headerOnly) loaded_ = 1;
  return kStatusOk;
}

gCStatus CKV3ToolPreset::ReadRecords(gCStream* stream, uint32_t headerOnly) {
  const uint64_t end = static_cast<uint64_t>(stream->GetLength());
  // A file without a size flag record yields 1, not the member's initial 0. The other members get
  // no such reset and keep their values when their record is absent.
  sizeFlag = 1;
  while (!stream->IsEOF()) {
    uint32_t tag = 0;
    uint64_t size = 0;
    // A short tail after the last record ends the file.
    if (stream->ReadUInt32(&tag) != kStatusOk || stream->IsEOF()) break;
    if (stream->ReadUInt64(&size) != kStatusOk) break;
    const uint64_t at = static_cast<uint64_t>(stream->Tell());
    // Every record lies within the file, so the walk only ever moves on.
    if (at > end || size > end - at) return kStatusReadWrite;
    // A record with an empty payload may be the last thing in the file, so the end of the stream
    // stops the walk only when payload bytes are still due.
    if (stream->IsEOF() && size > 0) break;
    gCStatus status = kStatusOk;
    switch (tag) {
      case kPresetTagIcon: {
        gCMemFile block;
        if (block.Grow(size) != kStatusOk) return kStatusCreateFailed;
        if (size > 0 && block.CopyFrom(stream, at, size) != kStatusOk) return kStatusCreateFailed;
        (void)block.Rewind();  // a memory stream always rewinds
        CImage image;
        // An icon that does not decode is no error: icon_ keeps its value and the walk continues.
        if (LoadImageFromStream(&block, &image) == kStatusOk) status = SetIcon(&image);
        break;
      }
      case kPresetTagToolName: {
        gCString name;
        if (ReadChunkString(stream, static_cast<int64_t>(size), &name) != kStatusOk)
          return kStatusReadWrite;
        name.TrimSet(PresetTrimSet());
        // An unknown name does not fail the read, so the other records of such a preset are still
        // taken.
        tool_ = FindPresetToolCommand(name);
        break;
      }
      case kPresetTagSettings: {
        // Leaves the switch, not the loop; the seek below steps over the block.
        if (headerOnly) break;
        std::unique_ptr<gCMemFile> block(new gCMemFile());
        if (!block || block->Grow(size) != kStatusOk) return kStatusCreateFailed;
        if (size > 0 && block->CopyFrom(stream, at, size) != kStatusOk) return kStatusReadWrite;
        (void)block->Rewind();  // a memory stream always rewinds
        // Handed over only once the copy is complete, so a failed copy keeps the earlier settings.
        settings_ = std::move(block);
        break;
      }
      case kPresetTagSizeFlag:
        status = ReadValue(stream, size, 4, &sizeFlag,
                           [](gCStream* s, uint32_t* v) { return s->ReadUInt32(v); });
        break;
      case kPresetTagColourFlag:
        status = ReadValue(stream, size, 4, &colourFlag,
                           [](gCStream* s, uint32_t* v) { return s->ReadUInt32(v); });
        break;
      case kPresetTagColourA:
        status = ReadReals(stream, size, 3, colourA);
        break;
      case kPresetTagColourB:
        status = ReadReals(stream, size, 3, colourB);
        break;
      case kPresetTagMetallic:
        status = ReadReals(stream, size, 1, &metallic);
        break;
      // Unknown tags are skipped by their size, so extra records do not stop a file from loading.
      default:
        break;
    }
    // Members set by earlier records stay changed when a later one fails; ReadFromStream then
    // returns before it sets loaded_.
    if (status != kStatusOk) return status;
    if (stream->Seek(at + size) != kStatusOk) return kStatusReadWrite;
  }
  return kStatusOk;
}

gCStatus CKV3ToolPreset::Write(gCStream* stream, CToolBase* tool) {
  if (stream == nullptr) return kStatusBadParameter;
  // Header and version must come first and in this order, because ReadFromStream expects them
  // there; the later records are found by their tags.
  if (const gCStatus s = WriteChunkString(stream, kPresetTagHeader, gCString(kToolPresetHeader)))
    return s;
  if (const gCStatus s = WriteChunkUInt32(stream, kPresetTagVersion, kToolPresetVersion)) return s;
  if (icon_) {
    gCMemFile png;
    // An icon that cannot be encoded is left out; the preset stays usable without it.
    if (SaveImageAs(&png, icon_.get(), gCString(u"PNG"), DefaultImageSaveParams) == kStatusOk &&
        png.GetSize() <= INT32_MAX) {
      if (const gCStatus s = WriteChunk(stream, kPresetTagIcon, png.GetData(),
                                        static_cast<int32_t>(png.GetSize())))
        return s;
    }
  }
  // The name is the current tool's even for a tool object passed in: the callers pass the
  // current tool's object or a copy of it.
  const gCString name = GetCommandName(ToolIdToCommand(CurrentToolId(this)));
  if (const gCStatus s = WriteChunkString(stream, kPresetTagToolName, name)) return s;
  // Several records are already in the stream, so a failure from here on leaves an incomplete file
  // behind.
  if (tool == nullptr) tool = CurrentTool(this);
  if (tool == nullptr) return kStatusCreateFailed;
  gCMemFile settings;
  if (const gCStatus s = tool->WriteSettings(&settings)) return s;
  // The record length is passed as a signed 32-bit value, so a larger block is refused rather than
  // cut short.
  if (settings.GetSize() > INT32_MAX) return kStatusReadWrite;
  if (const gCStatus s = WriteChunk(stream, kPresetTagSettings, settings.GetData(),
                                    static_cast<int32_t>(settings.GetSize())))
    return s;
  if (const gCStatus s = WriteChunkUInt32(stream, kPresetTagSizeFlag, sizeFlag)) return s;
  if (const gCStatus s = WriteChunkUInt32(stream, kPresetTagColourFlag, colourFlag)) return s;
  // The engine fills these through the pointers, and zeros are written where it gives no answer.
  // The members colourA, colourB and metallic play no part here, while the two flags above do come
  // from the members.
  float a[3] = {}, b[3] = {};
  float metal = 0.0f;
  (void)ForwardToEngineNoFlag(engine_msg::kFirstHls, ToolPresetPtr(this), ToolPresetPtr(a));
  (void)ForwardToEngineNoFlag(engine_msg::kSecondHls, ToolPresetPtr(this), ToolPresetPtr(b));
  (void)ForwardToEngineNoFlag(engine_msg::kMetallic, ToolPresetPtr(this), ToolPresetPtr(&metal));
  if (const gCStatus s = WriteChunkFloat3(stream, kPresetTagColourA, a)) return s;
  if (const gCStatus s = WriteChunkFloat3(stream, kPresetTagColourB, b)) return s;
  return WriteChunkFloat32(stream, kPresetTagMetallic, metal);
}

gCStatus CKV3ToolPreset::Apply() {
  // A preset without a path skips the read and can go on only if settings_ is already filled.
  if (!loaded_ && path_ && Read(path_.get(), 0) != kStatusOk) return kStatusCreateFailed;
  if (!settings_) return kStatusBadParameter;
  const uint32_t toolId = CurrentToolId(this);
  const uint32_t currentCommand = ToolIdToCommand(toolId);
  const gCString currentName = GetCommandName(currentCommand);
  const gCString presetName = GetCommandName(tool_);
  // Tools are matched by lower-cased command name, not by number. A file that stored "crayon"
  // holds the command found for "Pastel", so it fits when the current tool's command has that
  // name.
  gCString a = currentName, b = presetName;
  a.MakeLower();
  b.MakeLower();
  if (!(a == b)) {
    // Another tool's preset: the settings would land in the wrong tool. The current tool is
    // selected again so its panes show it as it stands.
    if (currentCommand != kNoCommand)
      (void)GetUiHost()->HandleCommand(currentCommand, nullptr, nullptr);
    return kStatusOk;
  }
  CToolBase* tool = CurrentTool(this);
  if (tool == nullptr) return kStatusCreateFailed;
  (void)settings_->Rewind();  // a memory stream always rewinds
  gCStatus read = kStatusOk;
  // The text tool resets and reads in one call. Other tools are reset first, so the block is read
  // over the defaults rather than over the tool's current values.
  if (tool->GetToolId() == kToolText) {
    auto* text = dynamic_cast<CTextTool*>(tool);
    read = text ? text->ResetAndReadSettings(settings_.get(), sizeFlag) : kStatusCreateFailed;
  } else {
    read = tool->ResetToDefaults();
    if (read == kStatusOk) read = tool->ReadSettings(settings_.get(), sizeFlag);
  }
  if (read != kStatusOk) return read;
  // Reached only after the settings were accepted, so a failed read sends no paint values. With
  // colourFlag at 0 none are sent either.
  if (colourFlag) {
    (void)ForwardToEngine(engine_msg::kFirstHls, ToolPresetPtr(this), ToolPresetPtr(colourA));
    (void)ForwardToEngine(engine_msg::kSecondHls, ToolPresetPtr(this), ToolPresetPtr(colourB));
    (void)ForwardToEngine(engine_msg::kMetallic, ToolPresetPtr(this), ToolPresetPtr(&metallic));
  }
  (void)ForwardToEngine(kMsgPresetSettingsRestored, ToolPresetPtr(this), 0);
  (void)ForwardToUI(kMsgPresetApplied, ToolPresetPtr(this), 0);
  ToolPresetHost* host = GetToolPresetHost();
  // The tool's read has moved the position in settings_, hence the second rewind. The preset is
  // already applied here, so a recording failure is returned without undoing it.
  if (host->GetScriptState() == 1) {
    (void)settings_->Rewind();  // a memory stream always rewinds
    return host->RecordToolPreset(toolId, currentName, *settings_);
  }
  return kStatusOk;
}

gCStatus CKV3ToolPreset::SetIcon(const CImage* image) {
  if (image == nullptr) {
    icon_.reset();
    return kStatusOk;
  }
  // The copy is made before the old icon is released, so a failure keeps the old one and passing
  // the preset's own GetIcon() works.
  std::unique_ptr<CImage> copy(new CImage(*image));
  if (!copy || !copy->IsAllocated()) return kStatusCreateFailed;
  icon_ = std::move(copy);
  return kStatusOk;
}

gCStatus CKV3ToolPreset::SetFilePath(const gCFPath* path) {
  if (path == nullptr) return kStatusCreateFailed;
  std::unique_ptr<gCFRef> copy(new gCFRef(*path));
  // A copy that is not set although its source is counts as failed, and path_ then keeps its old
  // value.
  if (!copy || copy->IsSet() != path->IsSet()) return kStatusCreateFailed;
  path_ = std::move(copy);
  return kStatusOk;
}

gCString CKV3ToolPreset::GetPresetName() const {
  gCString name;
  if (path_) path_->GetName(&name);
  return name;
}

gCString CKV3ToolPreset::GetFullPath() const {
  gCString full;
  if (path_) path_->GetFullPath(&full);
  return full;
}
