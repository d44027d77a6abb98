/*
 * Prints packed resource files and string tables as text, one line for each block, item or record.
 * For a resource file it loads the optional string table and the index, then visits the blocks in
 * index order, and text lists, texts and fonts are handed on to helpers that print their contents.
 * All of them share one open file and its position, so each seeks to the block before reading. A
 * payload that fails to read costs one "unreadable" line and the dump goes on, while a failure in
 * opening, in the index or in a block's head ends it.
 */
#include "tools/respack/Dump.h"

#include <cstdint>

#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCResourceObject.h"
#include "framework/fonts/CText.h"
#include "framework/shell/CTextList.h"
#include "framework/shell/ResourceBlock.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCStringTable.h"
#include "tools/respack/Manifest.h"
#include "tools/respack/StringSource.h"

namespace {

std::string Utf8(const gCString& text) { return text.ToUtf8().CStr(); }

// A nonzero status is a failure, here and throughout; `error` is written only then.
bool OpenForReading(const std::string& path, gCFile* file, std::string* error) {
  gCString text;
  (void)text.AssignUtf8(path.c_str(),
                        static_cast<int64_t>(path.size()));  // an empty name fails the open below
  const gCFRef ref(text);
  const gCStatus status = file->Open(&ref, FileAccessMode::kRead);
  if (status) *error = path + ": cannot be opened (status " + std::to_string(status) + ")";
  return status == 0;
}

// Returns false in every case, so that a caller can set the error and leave in one statement.
bool Failed(const std::string& path, const char* what, gCStatus status, std::string* error) {
  *error = path + ": " + what + " (status " + std::to_string(status) + ")";
  return false;
}

void DumpList(gCFile* file, const ResourceIndexEntry& entry, uint32_t version,
              gCStringTable* strings, std::string* out) {
  // Each step runs only if the one before it succeeded, so the status printed at the end is that
  // of the first failure.
  CTextList list;
  gCStatus status = file->Seek(entry.offset);
  if (!status) status = LoadResourceBlockById(&list, kResourceTextList, entry.id, file);
  if (!status) status = list.ReadPayload(file, version, strings);
  // Runs after a failure too: whatever entries the list holds by then are printed ahead of the
  // "unreadable" line.
  for (int32_t i = 0; i < list.Count(); ++i) {
    gCString text;
    list.GetEntryText(&text, i);
    *out += "  item " + QuoteField(Utf8(text));
    // Items of version 1 carry a text and no value.
    if (version != 1) *out += " " + std::to_string(list.GetValue(i));
    *out += "\n";
  }
  if (status) *out += "  unreadable (status " + std::to_string(status) + ")\n";
}

// A text block's text, and a font block's byte count, as their readers take them.
void DumpTextOrFont(gCFile* file, const ResourceIndexEntry& entry, uint32_t tag, std::string* out) {
  // The caller passes only the text or the font tag, so whatever is not a text is read as a font
  // here.
  gCStatus status = file->Seek(entry.offset);
  if (tag == kResourceText) {
    CText text;
    if (!status) status = LoadResourceBlockById(&text, kResourceText, entry.id, file);
    if (!status) status = text.ReadText(file);
    if (!status) *out += "  text " + QuoteField(Utf8(text.Text())) + "\n";
  } else {
    gCResourceObject block;
    uint32_t count = 0;
    if (!status) status = LoadResourceBlockById(&block, kResourceFont, entry.id, file);
    // A font payload starts with its byte count; the font's own bytes are left unread.
    if (!status) status = file->ReadUInt32(&count);
    if (!status) *out += "  font of " + std::to_string(count) + " bytes\n";
  }
  if (status) *out += "  unreadable (status " + std::to_string(status) + ")\n";
}

}  // namespace

// `out` is first assigned after the index has loaded, so earlier failures leave it as it was. A
// later failure leaves the lines made so far in it.
bool DumpResourceFile(const std::string& path, const std::string& stringsPath, std::string* out,
                      std::string* error) {
  gCFile file;
  if (!OpenForReading(path, &file, error)) return false;
  gCStringTable strings;
  if (!stringsPath.empty()) {
    gCFile stringFile;
    if (!OpenForReading(stringsPath, &stringFile, error)) return false;
    if (const gCStatus status = strings.Load(&stringFile, 1)) {
      return Failed(stringsPath, "string table unreadable", status, error);
    }
  }
  ResourceIndex index;
  if (const gCStatus status = LoadResourceIndex(&index, &file)) {
    return Failed(path, "resource file unreadable", status, error);
  }
  *out = "version " + std::to_string(index.GetVersion()) + "\n";
  for (int32_t i = 0; i < index.Count(); ++i) {
    const ResourceIndexEntry& entry = *index.GetEntry(i);
    uint32_t tag = 0;
    uint32_t size = 0;
    // Reads the 8-byte head, tag then size. This moves the file past the block's start, which is
    // why the helpers seek to the entry's offset again.
    gCStatus status = file.Seek(entry.offset);
    if (!status) status = file.ReadUInt32(&tag);
    if (!status) status = file.ReadUInt32(&size);
    if (status) return Failed(path, "block unreadable", status, error);
    *out += "block " + TagText(tag) + " " + std::to_string(entry.id) + " " +
            QuoteField(Utf8(entry.name)) + " at " + std::to_string(entry.offset) + " size " +
            std::to_string(size) + "\n";
    if (tag == kResourceTextList) {
      // Without a strings path the list gets no table at all, not the empty one.
      DumpList(&file, entry, index.GetVersion(), stringsPath.empty() ? nullptr : &strings, out);
    } else if (tag == kResourceText || tag == kResourceFont) {
      DumpTextOrFont(&file, entry, tag, out);
    }
  }
  return true;
}

bool DumpStringFile(const std::string& path, std::string* out, std::string* error) {
  gCFile file;
  if (!OpenForReading(path, &file, error)) return false;
  const int64_t length = file.GetLength();
  out->clear();
  gCString name;
  gCString text;
  for (;;) {
    // With a length of 100, a position of 91 still reads a record and 92 ends the loop.
    const int64_t at = file.Tell();
    // As the table's loader: a record needs more than its 8-byte head.
    if (at < 0 || at + 8 >= length) break;
    uint32_t id = 0;
    if (const gCStatus status = ReadStringRecord(&file, &id, &name, &text)) {
      return Failed(path, "record unreadable", status, error);
    }
    *out += std::to_string(id) + " " + QuoteField(Utf8(name)) + " " + QuoteField(Utf8(text)) + "\n";
  }
  return true;
}
