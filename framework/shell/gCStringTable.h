#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCStream;

// The text every lookup gives when there is no entry (or no such part); interface code takes
// any text starting with "%%" as missing.
inline constexpr const char16_t* kMissingStringText = u"%%String Table Error";

// One record at the stream's position: id, reserved word, name and text. kStatusOk, or the first
// read code (kStatusReadWrite when a field has no line break before the end).
gCStatus ReadStringRecord(gCStream* stream, uint32_t* id, gCString* name, gCString* text);

// Texts by 32-bit string id (and, when the table keeps them, by name), read from string-table
// files. A text may hold variants separated by '|', chosen by part index. Entries keep file
// order; lookups take the first match.
class gCStringTable : public gCBaseObject {
 public:
  explicit gCStringTable(uint32_t keepNames = 0) : keepNames_(keepNames) {}
  gCStringTable(const gCStringTable&) = delete;
  gCStringTable& operator=(const gCStringTable&) = delete;
  virtual ~gCStringTable() = default;

  // A new table loaded (replacing) from an open file; null when memory runs out or loading fails.
  static gCStringTable* Create(gCStream* file, uint32_t keepNames);

  // Opens a colon path under the program folder and loads it. The open or read code.
  gCStatus LoadFile(const gCString& colonPath, uint32_t replace);
  // Reads every record of the file from its start. An entry with the same id, or (when names
  // are kept) the same non-empty name, as one already here is skipped, or with `replace` takes
  // its place at the end. kStatusOk; kStatusBadParameter without an open file; the first read or
  // allocation code, with the entries read before it kept.
  gCStatus Load(gCStream* file, uint32_t replace);
  // Clear, then Load replacing.
  gCStatus Reload(gCStream* file);
  void Clear();

  // The part of the entry's text (part 0 before the first bar, part k after the k-th), or the
  // missing-entry text when there is no entry, the text is empty or the part lies past the end.
  void GetString(gCString* out, uint32_t id, uint32_t part) const;
  // The whole text, bars and all, or the missing-entry text.
  void GetWholeString(gCString* out, uint32_t id) const;
  // The same by exact name: the missing-entry text when names are not kept, the name is empty
  // or none matches.
  void GetStringByName(gCString* out, const gCString& name, uint32_t part) const;
  void GetWholeStringByName(gCString* out, const gCString& name) const;
  // Replaces the text of the first entry with the id. kStatusBadParameter when there is none;
  // kStatusOk otherwise (a text that cannot be copied leaves the old one).
  gCStatus SetString(uint32_t id, const gCString& text);

  // Reads an open string-table file from its start, record by record, and gives the part of the
  // first entry with exactly that (non-empty) name; the missing-entry text when the file is not
  // open, cannot be read or holds no such entry.
  static void FindInFile(gCString* out, gCStream* file, const gCString& name, uint32_t part);

  // The part of a text by the rule above; false (and `out` untouched) when there is none.
  static bool TextPart(gCString* out, const gCString& text, uint32_t part);

  int32_t Count() const { return ids_.Count(); }
  uint32_t KeepsNames() const { return keepNames_; }

 private:
  // The first entry with the id, or when names are kept with the same non-empty name; -1.
  int32_t FindExisting(uint32_t id, const gCString& name) const;
  int32_t FindId(uint32_t id) const;
  int32_t FindName(const gCString& name) const;
  gCStatus Append(uint32_t id, const gCString& name, const gCString& text);
  void RemoveEntry(int32_t index);

  gCArray<uint32_t> ids_;
  gCArray<gCString> texts_;
  gCArray<gCString> names_;
  uint32_t keepNames_;
};
