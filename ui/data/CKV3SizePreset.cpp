/*
 * Reads and writes a painting size as one text header line followed by binary records of tag, size
 * and value. LoadFile checks the header and hands the stream to ReadValues, which starts where the
 * header line ends; SaveFile writes the header and then lets Write append the records. Both take
 * their path from the caller or, through Ask, from a file dialog.
 */
#include "ui/data/CKV3SizePreset.h"

#include <cmath>

#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/LibraryTexts.h"
#include "ui/data/PresetLines.h"
#include "ui/data/UiDataManagers.h"

namespace {

// Written straight after the header text; LoadFile compares only the text before it, so the number
// is not checked on reading.
constexpr int32_t kSizePresetVersion = 2;

// Without a location manager the result is kStatusHandled, which SaveFile treats as a cancelled
// dialog.
gCStatus Ask(FileLocationId location, uint32_t open, gCFPath* path) {
  CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
  if (locations == nullptr) return kStatusHandled;
  return locations->ShowFileDialog(location, open, path, gCString(), 0);
}

void ShowSaveFailure(gCStatus code) {
  GetUiHost()->ShowErrorMessage(code, LibraryTextOrEmpty(kSizePresetSaveFailed));
}

// A real value is taken only when finite: the preset otherwise stays incomplete.
void TakeReal(float value, float* field) {
  if (std::isfinite(value)) *field = value;
}

}  // namespace

// On a mismatch the stream stays wherever reading stopped, so a caller that goes on with it must
// rewind.
uint32_t CKV3SizePreset::IsSizePresetStream(gCStream* stream) {
  if (stream == nullptr || stream->Rewind() != kStatusOk || stream->IsEOF()) return 0;
  gCString line;
  if (ReadPresetLine(stream, &line) != kStatusOk) return 0;
  const gCString header = LibraryText(kSizePresetHeaderText);
  if (IsMissingLibraryText(header)) return 0;
  if (!BeginsWith(line, header)) return 0;
  return stream->Rewind() == kStatusOk ? 1 : 0;
}

gCStatus CKV3SizePreset::LoadFile(const gCFPath& path) {
  gCFRef file(path);
  if (!file.IsSet())
    if (const gCStatus status = Ask(kLocationSizePresets, 1, &file)) return status;
  gCFile stream;
  if (const gCStatus status = OpenExistingPath(&stream, file, 1)) return status;
  file.GetName(&name);
  gCString line;
  if (const gCStatus status = ReadPresetLine(&stream, &line)) return status;
  TrimPresetLine(&line);
  if (!BeginsWith(line, LibraryText(kSizePresetHeaderText))) return kStatusBadParameter;
  return ReadValues(&stream);
}

// Values are stored as they are met: a failure midway keeps the earlier ones, and a repeated tag
// overwrites the former value.
gCStatus CKV3SizePreset::ReadValues(gCStream* stream) {
  const int64_t length = stream->GetLength();
  while (!stream->IsEOF()) {
    const int64_t at = stream->Tell();
    if (at < 0) return kStatusReadWrite;
    uint32_t tag = 0;
    int64_t size = 0;
    if (const gCStatus status = stream->ReadUInt32(&tag)) return status;
    if (const gCStatus status = stream->ReadInt64(&size)) return status;
    // A size of at least 1 keeps the walk moving forward, and the limit keeps the seek sum below
    // from overflowing.
    if (size < 1 || size > length) return kStatusInvalidFile;
    const bool known = tag == kSizeWidthTag || tag == kSizeHeightTag || tag == kSizeResolutionTag ||
                       tag == kSizeUnitTag || tag == kSizePixelPageTag;
    // Every known value is 4 bytes: another size would read into the next record.
    if (known && size != 4) return kStatusInvalidFile;
    if (known) {
      uint32_t bits = 0;
      if (const gCStatus status = stream->ReadUInt32(&bits)) return status;
      float real = 0.0f;
      static_assert(sizeof real == sizeof bits);
      // Copying the bits gives the float without breaking the aliasing rules.
      __builtin_memcpy(&real, &bits, sizeof real);
      if (tag == kSizeWidthTag) TakeReal(real, &width);
      if (tag == kSizeHeightTag) TakeReal(real, &height);
      if (tag == kSizeResolutionTag) TakeReal(real, &resolution);
      if (tag == kSizeUnitTag) unit = static_cast<int32_t>(bits);
      if (tag == kSizePixelPageTag) pixelPage = bits;
    }
    // The tag takes 4 bytes and the size 8, so a record at 20 with size 4 leads to 20 + 12 + 4 =
    // 36. Unknown tags are skipped the same way.
    if (const gCStatus status =
            stream->Seek(static_cast<uint64_t>(at) + 12u + static_cast<uint64_t>(size)))
      return status;
  }
  return kStatusOk;
}

// ReadValues goes by tag, so the order here is free, but each value must stay 4 bytes long.
gCStatus CKV3SizePreset::Write(gCStream* stream) const {
  if (const gCStatus status = WriteChunkFloat32(stream, kSizeWidthTag, width)) return status;
  if (const gCStatus status = WriteChunkFloat32(stream, kSizeHeightTag, height)) return status;
  if (const gCStatus status = WriteChunkFloat32(stream, kSizeResolutionTag, resolution))
    return status;
  if (const gCStatus status = WriteChunkInt32(stream, kSizeUnitTag, unit)) return status;
  return WriteChunkUInt32(stream, kSizePixelPageTag, pixelPage);
}

gCStatus CKV3SizePreset::SaveFile(const gCFPath* path) {
  gCFRef target;
  if (path) {
    target = gCFRef(*path);
  } else {
    const gCStatus asked = Ask(kLocationSizePresetFiles, 0, &target);
    if (asked == kStatusHandled) return kStatusOk;
    if (asked != kStatusOk) {
      ShowSaveFailure(asked);
      return kStatusOk;
    }
  }
  const gCString header = LibraryText(kSizePresetHeaderText);
  gCString text;
  target.GetPath(&text);
  // Kept outside the lambda so that a header failure, returned unshown, can be told from a later
  // one, which is shown and gives 0.
  gCStatus headerStatus = kStatusOk;
  const gCStatus status = SaveFileAtomically(text, [&](gCStream& out) -> gCStatus {
    headerStatus = WritePresetLine(&out, header.Concat(gCString::FromInt(kSizePresetVersion)));
    if (headerStatus != kStatusOk) return headerStatus;
    return Write(&out);
  });
  if (headerStatus != kStatusOk) return headerStatus;
  if (status != kStatusOk) ShowSaveFailure(status);
  return kStatusOk;
}
