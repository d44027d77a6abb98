// The preset and picker objects: their thumbnails, clicks and fields.
#include "toolbox/ToolboxCollectionObjects.h"

#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "framework/image/ops/Resample.h"
#include "framework/widgets/CImWidget.h"
#include "toolbox/ToolboxHost.h"
#include "toolbox/ToolboxRecords.h"
#include "toolbox/ToolboxThumbnail.h"

namespace {

// Tags count within one kind of object: 1000 is the tool command in a preset but the category in a
// picker. Only the Read of the kind that wrote a field can interpret it, and a changed value would
// no longer match fields already saved.
constexpr uint32_t kTagToolCommand = 1000;
constexpr uint32_t kTagPresetCategory = 1001;
constexpr uint32_t kTagPresetPath = 1002;
constexpr uint32_t kTagPresetThumbnail = 1003;
constexpr uint32_t kTagPickerCategory = 1000;
constexpr uint32_t kTagPickerPath = 1001;

gCString CollectionConcat(std::initializer_list<gCString> parts) {
  gCString text;
  for (const gCString& part : parts) text = text.Concat(part);
  return text;
}

}  // namespace

gCStatus ReadToolboxText(gCStream* stream, int64_t size, gCString* text) {
  if (text == nullptr) return kStatusBadParameter;
  // Read into a local and moved out only at the end, so a failed read leaves the caller's text as
  // it was.
  gCString read;
  if (const gCStatus status = ReadChunkString(stream, size, &read)) return status;
  read.TrimSet(gCString(u"\t \n\r"));
  *text = std::move(read);
  return kStatusOk;
}

// ---- Collection objects ----

gCString CKV4ToolboxCollectionObject::GetDefaultName() {
  gCString name;
  if (!itemPath_.IsEmpty()) gCFPath(itemPath_).GetName(&name);
  return name;
}

uint32_t CKV4ToolboxCollectionObject::IsSameAs(CKV4ToolboxObject& other) {
  auto* collection = dynamic_cast<CKV4ToolboxCollectionObject*>(&other);
  if (collection == nullptr) return 0;
  // The other's name is its item path (GetName): compared in place, without a copy, since the
  // holder compares every object read with every one it holds.
  return ToolboxTextsEqual(category_, collection->category_) &&
                 ToolboxTextsEqual(itemPath_, collection->itemPath_)
             ? 1
             : 0;
}

// Chains the kind, the category and the path, each key going into the next call. A field that
// IsSameAs compares belongs here too, and whoever changes one must call ForgetSameKey.
uint64_t CKV4ToolboxCollectionObject::ComputeSameKey() {
  return ToolboxTextKey(ToolboxTextKey(kind_, category_), itemPath_);
}

void CKV4ToolboxCollectionObject::SetItem(const gCString&, const gCString&) {}

void CKV4ToolboxCollectionObject::SetNames(const gCString& category, const gCString& path) {
  category_ = category;
  itemPath_ = path;
  // The key was computed from the old category and path, so it goes as soon as they change.
  ForgetSameKey();
}

// ---- Preset ----

CKV4ToolboxPreset::CKV4ToolboxPreset() : CKV4ToolboxCollectionObject(tbx::kKindPreset) {}

CKV4ToolboxPreset::~CKV4ToolboxPreset() = default;

gCStatus CKV4ToolboxPreset::SetPreset(const gCString& category, const gCString& path, CImage* icon,
                                      uint32_t toolCommand) {
  category_ = category;
  itemPath_ = path;
  toolCommand_ = toolCommand;
  ForgetSameKey();
  // Dropped before the icon is checked: a null icon or one without width or height is a success
  // without a thumbnail, and the previous preset's picture must not stay.
  thumbnail_.reset();
  if (icon == nullptr || icon->GetWidth() <= 0 || icon->GetHeight() <= 0) return kStatusOk;
  thumbnail_ = FitToolboxThumbnail(*icon, icon->GetWidth(), icon->GetHeight());
  // The names and the tool command are already set here, so running out of memory costs only the
  // picture.
  return thumbnail_ ? kStatusOk : kStatusNoMemory;
}

// Draws the preset's own thumbnail when it has one, otherwise the icon of its tool command. With
// neither, the widget keeps what it shows and the call still succeeds.
gCStatus CKV4ToolboxPreset::DrawThumbnail(CImWidget* widget, uint32_t redraw) {
  if (widget == nullptr || widget->GetImage() == nullptr) return kStatusOk;
  CImage* source = thumbnail_.get();
  if (source == nullptr) {
    // The tool's command icon: a command without a row has no icon.
    const uint32_t icon = GetCommandValue(toolCommand_);
    if (icon != kNoCommand) source = CImage::Get(icon, nullptr, nullptr);
  }
  if (source == nullptr) return kStatusOk;
  (void)CopyImage(widget->GetImage(), source, false);  // a failed copy leaves the old picture
  return widget->Refresh(redraw);
}

// Selects the preset's tool if another is current, then has the host apply the preset. Each
// failure the host names is reported here with the category and path, and comes back as
// kStatusCreateFailed.
gCStatus CKV4ToolboxPreset::Activate() {
  ToolboxHost* host = GetToolboxHost();
  if (!host->HasPresetManager()) return kStatusOk;
  // The engine writes the current tool's id here through the pointer. It is turned into a command
  // before the comparison, since the preset stores a command and not a tool id. A second preset of
  // the tool in hand therefore sends no tool command.
  uint32_t tool = 0;
  (void)ForwardToEngineNoFlag(tbx::kMsgCurrentTool, ToolboxPtr(this), ToolboxPtr(&tool));
  if (ToolIdToCommand(tool) != toolCommand_)
    (void)GetUiHost()->HandleCommand(toolCommand_, nullptr, this);  // shows its own failure
  // Built ahead of the switch because three of its cases report it: a missing item shows it as it
  // is, while a missing collection or an unreadable file adds a further text after two line
  // breaks.
  const gCString failure =
      CollectionConcat({gCString(u"\r\r"), ToolboxWholeString(tbx::kTextItemFailed), category_,
                        gCString(u" / "), itemPath_});
  switch (host->ApplyPreset(toolCommand_, category_, itemPath_)) {
    case PresetApplyResult::kNoManager:
    case PresetApplyResult::kApplied:
      return kStatusOk;
    case PresetApplyResult::kNoCollection:
      ReportError(kStatusCreateFailed, CollectionConcat({failure, gCString(u"\r\r"),
                                                         ToolboxWholeString(tbx::kTextNoPresets)}));
      return kStatusCreateFailed;
    case PresetApplyResult::kNoItem:
      ReportError(kStatusCreateFailed, failure);
      return kStatusCreateFailed;
    case PresetApplyResult::kUnreadable:
      ReportError(kStatusCreateFailed,
                  CollectionConcat({failure, gCString(u"\r\r"),
                                    ToolboxWholeString(tbx::kTextPresetUnreadable)}));
      return kStatusCreateFailed;
  }
  // Reached only by a value outside the enum, as each named result returns above.
  return kStatusOk;
}

// Adds the tool command to the base key because IsSameAs compares it too: one category and path
// under two tools makes two different presets.
uint64_t CKV4ToolboxPreset::ComputeSameKey() {
  return ToolboxNumberKey(CKV4ToolboxCollectionObject::ComputeSameKey(), toolCommand_);
}

uint32_t CKV4ToolboxPreset::IsSameAs(CKV4ToolboxObject& other) {
  auto* preset = dynamic_cast<CKV4ToolboxPreset*>(&other);
  // The number is compared before the base class compares the two texts, which settles presets of
  // different tools cheaply.
  if (preset == nullptr || preset->toolCommand_ != toolCommand_) return 0;
  return CKV4ToolboxCollectionObject::IsSameAs(other);
}

gCStatus CKV4ToolboxPreset::Write(gCStream* stream) {
  if (const gCStatus status =
          WriteChunkInt32(stream, kTagToolCommand, static_cast<int32_t>(toolCommand_)))
    return status;
  if (const gCStatus status = WriteToolboxText(stream, kTagPresetCategory, category_))
    return status;
  if (const gCStatus status = WriteToolboxText(stream, kTagPresetPath, itemPath_)) return status;
  // Without a thumbnail no record is written at all. Reading such a preset back leaves the
  // thumbnail null, and DrawThumbnail then uses the tool's icon.
  if (!thumbnail_) return kStatusOk;
  return WriteToolboxThumbnail(stream, kTagPresetThumbnail, thumbnail_.get());
}

// Handles one field per call, so the fields may come in any order. An unknown tag is accepted and
// ignored, which lets a preset with additional fields still load.
gCStatus CKV4ToolboxPreset::Read(uint32_t tag, int64_t size, gCStream* stream) {
  ForgetSameKey();
  switch (tag) {
    case kTagToolCommand:
      // The size is checked first, so that a field shorter than four bytes is refused before
      // anything is taken from the stream.
      if (size < 4 || stream->ReadUInt32(&toolCommand_) != kStatusOk) return kStatusBadParameter;
      return kStatusOk;
    case kTagPresetCategory:
      return ReadToolboxText(stream, size, &category_);
    case kTagPresetPath:
      return ReadToolboxText(stream, size, &itemPath_);
    case kTagPresetThumbnail: {
      const gCStatus status = ReadToolboxThumbnail(stream, size, &thumbnail_);
      return status == kStatusReadWrite ? kStatusReadWrite : status;
    }
    default:
      return kStatusOk;
  }
}

// ---- Picker ----

CKV4ToolboxPicker::CKV4ToolboxPicker() : CKV4ToolboxCollectionObject(tbx::kKindPicker) {}

CKV4ToolboxPicker::CKV4ToolboxPicker(const gCString& category, const gCString& path)
    : CKV4ToolboxCollectionObject(tbx::kKindPicker) {
  category_ = category;
  itemPath_ = path;
}

// A picker keeps no picture of its own: each draw finds the library's file again and decodes it.
// If the library, the item or the file is missing, or the image does not load, the widget stays as
// it is and the result is kStatusOk.
gCStatus CKV4ToolboxPicker::DrawThumbnail(CImWidget* widget, uint32_t redraw) {
  ToolboxHost* host = GetToolboxHost();
  gCFRef file;
  // The order of these tests matters: the widget is checked before its image, and FindPickerFile
  // fills in the file that FileExists then looks at.
  if (widget == nullptr || widget->GetImage() == nullptr || !host->HasPickerLibrary() ||
      !host->FindPickerFile(category_, itemPath_, &file) || !FileExists(file))
    return kStatusOk;
  CImage picture;
  if (LoadImageFromFile(file, &picture) != kStatusOk || !picture.IsAllocated()) return kStatusOk;
  (void)CopyImage(widget->GetImage(), &picture, true);  // a failed copy leaves the old picture
  return widget->Refresh(redraw);
}

// Tells two failures apart by status: an item the library does not know gives kStatusCreateFailed,
// a known item whose file is gone gives kStatusReadWrite. Both show the same text.
gCStatus CKV4ToolboxPicker::Activate() {
  ToolboxHost* host = GetToolboxHost();
  if (!host->HasPickerLibrary()) return kStatusOk;
  const gCString failure = CollectionConcat(
      {ToolboxWholeString(tbx::kTextItemFailed), category_, gCString(u" - "), itemPath_});
  gCFRef file;
  if (!host->FindPickerFile(category_, itemPath_, &file)) {
    ReportError(kStatusCreateFailed, failure);
    return kStatusCreateFailed;
  }
  if (!FileExists(file)) {
    ReportError(kStatusReadWrite, failure);
    return kStatusReadWrite;
  }
  gCFile stream;
  if (const gCStatus status = stream.OpenExisting(&file, FileAccessMode::kRead)) return status;
  // The stream is a local of this method, so the command may use it only during this call and must
  // not keep the pointer.
  return GetUiHost()->HandleCommand(tbx::kCommandLoadPickerFromStream, &stream, this);
}

gCStatus CKV4ToolboxPicker::Write(gCStream* stream) {
  if (const gCStatus status = WriteToolboxText(stream, kTagPickerCategory, category_))
    return status;
  return WriteToolboxText(stream, kTagPickerPath, itemPath_);
}

// The two texts arrive in separate calls, so the key is dropped on each one; other tags are
// ignored.
gCStatus CKV4ToolboxPicker::Read(uint32_t tag, int64_t size, gCStream* stream) {
  ForgetSameKey();
  if (tag == kTagPickerCategory) return ReadToolboxText(stream, size, &category_);
  if (tag == kTagPickerPath) return ReadToolboxText(stream, size, &itemPath_);
  return kStatusOk;
}
