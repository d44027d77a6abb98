/*
 * Reads brushes, derives preset file names and updates row selection, with no state kept between
 * calls. ReadBrushFile opens the path and hands the stream to ReadBrushStream, which picks the
 * reader by version. CleanPresetName can return an empty name, which PickPresetFile refuses, so a
 * caller chaining them must handle that case.
 */
#include "ui/floating/stickers/BrushImportParts.h"

#include <algorithm>
#include <string>

#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCStream.h"

namespace brush_import {

gCStatus ReadBrushStream(gCStream* stream, PSBrushList* brushes, const gCString& baseName) {
  if (stream == nullptr || brushes == nullptr) return kStatusBadParameter;
  // Cleared before the version is read, so an unsupported or unreadable version leaves an empty
  // list, not the previous file's brushes.
  brushes->clear();
  uint16_t version = 0;
  gCStatus status = stream->ReadUInt16BE(&version);
  if (status != kStatusOk) return status;
  if (version == 1 || version == 2)
    status = ReadPSBrushesV1(stream, brushes, version);
  else if (version == 6)
    status = ReadPSBrushesV6(stream, brushes);
  else
    return kStatusInvalidFile;
  // Brushes kept from a failed read skip this step and may still lack names.
  if (status == kStatusOk && !brushes->empty()) NamePSBrushes(brushes, baseName);
  return status;
}

gCStatus ReadBrushFile(const gCFRef& path, PSBrushList* brushes) {
  if (brushes == nullptr) return kStatusBadParameter;
  brushes->clear();
  if (!path.Exists()) return kStatusOk;
  gCFile file;
  const gCStatus opened = file.OpenExisting(&path, FileAccessMode::kRead);
  if (opened != kStatusOk) return opened;
  gCString name;
  path.GetName(&name);
  const gCStatus read = ReadBrushStream(&file, brushes, name);
  (void)file.Close();  // read only
  return read;
}

gCString CleanPresetName(const gCString& brushName) {
  std::u16string kept;
  for (int64_t i = 0; i < brushName.GetLength(); ++i) {
    const char16_t c = brushName.CharAt(i);
    if (c != u'\\' && c != u'/' && c != u':') kept.push_back(c);
  }
  // Only the ends are trimmed: "?a/b:c." becomes "?abc." in the loop and "abc" here, while "a?b"
  // keeps its question mark.
  const std::u16string trimmed = u"/?.%|<>:\"";
  const size_t first = kept.find_first_not_of(trimmed);
  if (first == std::u16string::npos) return gCString();
  const size_t last = kept.find_last_not_of(trimmed);
  return gCString(kept.substr(first, last - first + 1).c_str());
}

gCStatus PickPresetFile(const gCFolderRef& folder, const gCString& name, const gCString& extension,
                        gCFPath* out) {
  if (name.IsEmpty() || out == nullptr) return kStatusBadParameter;
  // Nothing is created here, so a second call before the file is written returns the same path.
  // `out` is written only on success.
  for (uint32_t n = 0; n < 500; ++n) {
    gCString file = n == 0 ? name : name.Concat(gCString(u" ")).ConcatUInt(n);
    file = file.Concat(extension);
    gCFPath path;
    if (folder.Append(file, &path) != kStatusOk) return kStatusBadParameter;
    gCString text;
    path.GetPath(&text);
    if (!gCFRef(text).Exists()) {
      *out = path;
      return kStatusOk;
    }
  }
  return kStatusTargetExists;
}

void ClickRow(std::vector<bool>* selected, int32_t clicked, bool ctrl, bool shift) {
  if (selected == nullptr || clicked < 0 || clicked >= static_cast<int32_t>(selected->size()))
    return;
  std::vector<bool>& rows = *selected;
  const auto at = static_cast<size_t>(clicked);
  // Ctrl is tested first, so it wins when Shift is held too.
  if (ctrl) {
    rows[at] = !rows[at];
    return;
  }
  int32_t anchor = -1;
  if (shift) {
    // Any selected row above wins over a nearer one below: with rows 1 and 5 selected, Shift on 4
    // anchors at 1 and selects 1 to 4, dropping 5.
    for (int32_t i = clicked - 1; i >= 0 && anchor < 0; --i)
      if (rows[static_cast<size_t>(i)]) anchor = i;
    for (int32_t i = clicked + 1; i < static_cast<int32_t>(rows.size()) && anchor < 0; ++i)
      if (rows[static_cast<size_t>(i)]) anchor = i;
  }
  if (anchor < 0) anchor = clicked;
  const int32_t low = std::min(anchor, clicked), high = std::max(anchor, clicked);
  // No anchor is remembered: after 1 to 4, Shift on 6 anchors at 4 and leaves 4 to 6.
  for (int32_t i = 0; i < static_cast<int32_t>(rows.size()); ++i)
    rows[static_cast<size_t>(i)] = i >= low && i <= high;
}

}  // namespace brush_import
