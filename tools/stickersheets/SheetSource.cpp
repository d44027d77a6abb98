// The sample sheets' source: one line a field, written by tools/make_sticker_sheets.py.
#include "tools/stickersheets/SheetSource.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include "content/stickers/stickers/CSticker.h"
#include "content/stickers/stickers/CStickerSheet.h"
#include "framework/core/gCFPath.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"

namespace {

// Reads a sheet description line by line and applies each field to the caller's sheet as soon as
// it is parsed. A sticker line only remembers an index and a position; the slot lines after it
// load images under that index and give the sticker its place, so their order matters. The first
// line that cannot be read ends the work with its file and line number in the error. Once all
// lines are in, the required fields are checked and the preview is drawn from the finished sheet.
bool ParseId(const std::string& hex, uint8_t* id) {
  if (hex.size() != 32) return false;
  for (size_t i = 0; i < 16; ++i) {
    int value = 0;
    for (size_t k = 0; k < 2; ++k) {
      const char c = hex[2 * i + k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      // The high digit comes first: "a7" gives 10, then 10 * 16 + 7 = 167.
      value = value * 16 + digit;
    }
    id[i] = static_cast<uint8_t>(value);
  }
  return true;
}

// A colour slot is read as 32-bit, a plane as 8-bit, so the file holds each at its depth.
bool LoadSlot(CStickerSheet* sheet, int32_t index, int32_t slot, const std::string& path,
              std::string* error) {
  // Slots 0 and 4 are the colour slots. The image's type has to be chosen before loading, since
  // the loader fills the object it is given.
  CImageBase* image = slot == 0 || slot == 4 ? static_cast<CImageBase*>(new CImage())
                                             : static_cast<CImageBase*>(new CImage8());
  gCString text;
  gCStatus status = text.AssignUtf8(path.c_str(), static_cast<int64_t>(path.size()));
  if (status == kStatusOk) status = LoadImageFromFile(gCFRef(text), image);
  // Each step runs only if the one before succeeded. From here a successful call leaves the image
  // with the sheet, while any failure deletes it below, so the sheet must not keep an image it
  // refused.
  if (status == kStatusOk) status = sheet->SetStickerImage(index, slot, image);
  if (status != kStatusOk) {
    delete image;
    *error = path + ": cannot be loaded into slot " + std::to_string(slot) + " (status " +
             std::to_string(status) + ")";
    return false;
  }
  return true;
}

}  // namespace

bool ReadSheetSource(const std::string& file, CStickerSheet* sheet, std::string* error) {
  std::ifstream in(file);
  if (!in) {
    *error = file + ": cannot be opened";
    return false;
  }
  const size_t slash = file.find_last_of('/');
  // The slash is kept so that slot paths can be appended directly: art/a.sheet gives art/. A bare
  // file name gives an empty folder, and the paths are then used as written.
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  std::string line;
  int lineNumber = 0;
  // Stays -1 until a sticker line is read, which makes a slot line before the first sticker an
  // error.
  int32_t current = -1;
  FPoint position;
  bool haveId = false, haveSize = false;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    const std::string where = file + ":" + std::to_string(lineNumber) + ": ";
    bool ok = true;
    if (key == "name") {
      std::string name;
      // Takes the rest of the line, so a name may contain blanks. A slot's path is read with >>
      // and ends at the first blank.
      std::getline(fields >> std::ws, name);
      gCString text;
      ok = !name.empty() &&
           text.AssignUtf8(name.c_str(), static_cast<int64_t>(name.size())) == kStatusOk;
      if (ok) sheet->SetName(&text);
    } else if (key == "id") {
      std::string hex;
      uint8_t id[16];
      ok = static_cast<bool>(fields >> hex) && ParseId(hex, id);
      if (ok) sheet->SetId(id);
      haveId = ok;
    } else if (key == "shadow") {
      int on = 0;
      ok = static_cast<bool>(fields >> on) && (on == 0 || on == 1);
      sheet->SetDropShadow(static_cast<uint32_t>(on));
    } else if (key == "grid" || key == "size") {
      IPoint value;
      // Both numbers must lie from 1 to this limit, 50 for a grid and 50000 for a size.
      const int32_t most = key == "grid" ? 50 : 50000;
      ok = static_cast<bool>(fields >> value.x >> value.y) && value.x >= 1 && value.y >= 1 &&
           value.x <= most && value.y <= most;
      if (ok && key == "grid") sheet->SetGrid(value);
      if (ok && key == "size") sheet->SetSheetSize(value);
      // Keeps an earlier size noted when a grid line follows it.
      haveSize = haveSize || (ok && key == "size");
    } else if (key == "sticker") {
      // The position is a fraction from 0 to 1 on both axes, ends included. Nothing reaches the
      // sheet yet, so a sticker line without slot lines adds no sticker.
      ok = static_cast<bool>(fields >> current >> position.x >> position.y) && current >= 0 &&
           current <= 50000 && position.x >= 0.0f && position.x <= 1.0f && position.y >= 0.0f &&
           position.y <= 1.0f;
      if (!ok) current = -1;
    } else if (key == "slot") {
      int32_t slot = -1;
      std::string path;
      ok = current >= 0 && static_cast<bool>(fields >> slot >> path);
      // Returns at once because LoadSlot has already set the error, which the general message
      // below would replace.
      if (ok && !LoadSlot(sheet, current, slot, folder + path, error)) return false;
      // The first slot makes the sticker, which then takes its place.
      if (ok) sheet->GetSticker(current)->SetSheetPosition(position);
    } else {
      ok = false;
    }
    if (!ok) {
      *error = where + "cannot read \"" + line + "\"";
      return false;
    }
  }
  // The name, shadow and grid lines may be left out.
  if (!haveId || !haveSize || sheet->GetStickerCount() == 0) {
    *error = file + ": a sheet needs an id, a size and stickers";
    return false;
  }
  // Has to follow the last line, as the preview needs the size and all the stickers. A good status
  // without an image also counts as a failure.
  const gCStatus status = sheet->BuildSheetImage();
  if (status != kStatusOk || !sheet->GetSheetImage()) {
    *error = file + ": the preview cannot be drawn (status " + std::to_string(status) + ")";
    return false;
  }
  return true;
}
