#pragma once
#include <cstdint>

#include "framework/core/gCBaseObject.h"
#include "framework/core/gCDictionary.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "framework/richtext/RichTextFontLookup.h"

// A face name with a value: -1 for the families of the installed list, 0 for other holders.
class CRichTextFont {
 public:
  gCString name;
  int64_t value = 0;

  gCStatus Set(const gCString& faceName, int64_t newValue);
};
// Copies into the list's array can run out of memory; the array then answers kStatusNoMemory.
gCStatus gCArrayCopyElement(CRichTextFont& target, const CRichTextFont& source);

// The installed TrueType and CFF font families, sorted by name, each once. It answers which
// family a face name from a document means, tolerating the spellings other programs write:
// blanks and hyphens, "MT", "LT" and "PS" endings, and style words inside the name.
class CRichTextFontList : public gCBaseObject, public IRichTextFontLookup {
 public:
  CRichTextFontList();
  ~CRichTextFontList() override = default;
  CRichTextFontList(const CRichTextFontList&) = delete;
  CRichTextFontList& operator=(const CRichTextFontList&) = delete;

  // Empties the list and fills it from the system font source. Names that are empty or begin
  // with ".", "#", "_" or "@" are left out, as is any entry that cannot be stored. Always
  // kStatusOk.
  gCStatus EnumerateSystemFonts();
  // Adds one family by the same rules (the enumeration's step). kStatusOk; kStatusDuplicateKey
  // when listed already; kStatusBadParameter when the name is left out; kStatusNoMemory.
  gCStatus AddFamily(const gCString& name);

  // The family's index, negative when none matches; bold and italic are 1 when a style word
  // was taken out of the name to find it.
  int32_t FindFamily(const gCString& face, uint32_t& bold, uint32_t& italic) const override;
  // Empty out of range.
  gCString GetFamilyName(int32_t index) const override;

  int32_t Count() const { return fonts_.Count(); }
  const CRichTextFont& operator[](int32_t index) const { return fonts_[index]; }

  // 0 when equal, 1 when the key sorts before the entry, -1 after: by UTF-16 units, case
  // counting; an empty name sorts first.
  static int32_t CompareNames(const CRichTextFont& key, const CRichTextFont& entry, uint64_t);
  // The key against the entry's name without tabs, blanks, CR, LF and "-".
  static int32_t CompareCompactNames(const CRichTextFont& key, const CRichTextFont& entry,
                                     uint64_t);

 private:
  int32_t FindExact(const gCString& name) const;
  // Compact lookups go through every entry: the list is sorted by full names, and a family
  // whose compact name sorts elsewhere would escape a bisection.
  int32_t FindCompact(const gCString& compact) const;

  gCDictionary<CRichTextFont> fonts_;
};
