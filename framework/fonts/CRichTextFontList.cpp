/*
 * Keeps a sorted list of installed font families and maps the face name a document gives to one of
 * them. EnumerateSystemFonts fills the list through AddFamily, and the lookups read that list
 * alone, so they find nothing until it is filled. FindFamily tries the exact name first, then
 * looser forms of it, and stops at the first form that matches an entry.
 */
#include "framework/fonts/CRichTextFontList.h"

#include "framework/fonts/SystemFontSource.h"

namespace {

// Compact names the same five characters in its own literal, so the two sets must change together,
// or a compacted key could stop matching a compacted entry.
bool IsCompactedOut(char16_t c) {
  return c == u'\t' || c == u' ' || c == u'\r' || c == u'\n' || c == u'-';
}

// Units of a name without the compacted-out characters, written to `out` (the same length as
// the name at most); the count.
int64_t CompactUnits(const gCString& name, char16_t* out) {
  int64_t n = 0;
  for (int64_t i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name.CharAt(i);
    if (!IsCompactedOut(c)) out[n++] = c;
  }
  return n;
}

// The sign is the reverse of gCString::Compare: 1 means a sorts before b. If one text begins the
// other, the shorter sorts first, so "Arial" against "Arial Black" gives 1.
int32_t CompareUnits(const char16_t* a, int64_t aLength, const char16_t* b, int64_t bLength) {
  const int64_t n = aLength < bLength ? aLength : bLength;
  for (int64_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? 1 : -1;
  }
  if (aLength == bLength) return 0;
  return aLength < bLength ? 1 : -1;
}

gCString Compact(const gCString& name) {
  gCString out = name;
  out.RemoveChars(gCString(u"\t \r\n-"));
  return out;
}

bool EndsWith(const gCString& text, const char16_t* end) {
  const gCString tail(end);
  return text.GetLength() >= tail.GetLength() && text.Right(tail.GetLength()) == tail;
}

// Takes the first occurrence of a word out; false when there is none.
bool TakeOut(gCString& text, const char16_t* word) {
  const gCString w(word);
  for (int64_t i = 0; i + w.GetLength() <= text.GetLength(); ++i) {
    if (text.Mid(i, w.GetLength()) == w) {
      text.Delete(i, w.GetLength());
      return true;
    }
  }
  return false;
}

}  // namespace

gCStatus CRichTextFont::Set(const gCString& faceName, int64_t newValue) {
  const gCStatus status = name.Assign(faceName);
  // The value changes only after the name is stored, so a failed copy never pairs the old name
  // with the new value.
  if (status == 0) value = newValue;
  return status;
}

gCStatus gCArrayCopyElement(CRichTextFont& target, const CRichTextFont& source) {
  return target.Set(source.name, source.value);
}

CRichTextFontList::CRichTextFontList() { fonts_.SetKeyFunction(CompareNames, 0); }

int32_t CRichTextFontList::CompareNames(const CRichTextFont& key, const CRichTextFont& entry,
                                        uint64_t) {
  return CompareUnits(key.name.Text(), key.name.GetLength(), entry.name.Text(),
                      entry.name.GetLength());
}

// Only the entry is compacted here. The key must arrive compacted already, because a blank left in
// it could match nothing.
int32_t CRichTextFontList::CompareCompactNames(const CRichTextFont& key, const CRichTextFont& entry,
                                               uint64_t) {
  char16_t stack[128];
  const int64_t length = entry.name.GetLength();
  char16_t* units =
      length <= 128 ? stack : static_cast<char16_t*>(gCAlloc(sizeof(char16_t) * length));
  // Without memory for a long name the entry compares as it stands.
  if (!units) return CompareNames(key, entry, 0);
  const int64_t n = CompactUnits(entry.name, units);
  const int32_t result = CompareUnits(key.name.Text(), key.name.GetLength(), units, n);
  if (units != stack) gCFree(units);
  return result;
}

gCStatus CRichTextFontList::EnumerateSystemFonts() {
  (void)fonts_.Free();  // freeing never fails
  // The list is already empty here, so a missing source leaves no families and still reports
  // success.
  SystemFontSource* source = GetSystemFontSource();
  if (!source) return 0;
  gCArray<gCString> families;
  // A listing cut short by memory still lists what it found.
  (void)source->ListOutlineFamilies(&families);
  for (const gCString& family : families) (void)AddFamily(family);  // left out when refused
  return 0;
}

gCStatus CRichTextFontList::AddFamily(const gCString& name) {
  if (name.IsEmpty()) return kStatusBadParameter;
  const char16_t first = name.CharAt(0);
  if (first == u'.' || first == u'#' || first == u'_' || first == u'@') return kStatusBadParameter;
  CRichTextFont entry;
  if (entry.Set(name, -1) != 0) return kStatusNoMemory;
  return fonts_.AddKey(entry);
}

int32_t CRichTextFontList::FindExact(const gCString& name) const {
  CRichTextFont key;
  if (key.name.Assign(name) != 0) return -1;
  return fonts_.Find(key);
}

// If two families compact alike, the one sorted first wins: "A B" comes before "AB".
int32_t CRichTextFontList::FindCompact(const gCString& compact) const {
  CRichTextFont key;
  if (key.name.Assign(compact) != 0) return -1;
  for (int32_t i = 0; i < fonts_.Count(); ++i) {
    if (CompareCompactNames(key, fonts_[i], 0) == 0) return i;
  }
  return -1;
}

int32_t CRichTextFontList::FindFamily(const gCString& face, uint32_t& bold,
                                      uint32_t& italic) const {
  bold = italic = 0;
  int32_t found = FindExact(face);
  if (found >= 0) return found;
  gCString c = Compact(face);
  if ((found = FindCompact(c)) >= 0) return found;
  // An ending stays cut even when the next lookup fails, so endings peel off in turn: "ArialPSMT"
  // becomes "ArialPS", then "Arial". The cut is fixed at two units, so each ending passed in must
  // be that long.
  auto strip = [&c](const char16_t* end) {
    if (!EndsWith(c, end)) return false;
    c.SetLength(c.GetLength() - 2);
    return true;
  };
  if ((strip(u"MT") || strip(u"LT")) && (found = FindCompact(c)) >= 0) return found;
  if (strip(u"PS") && (found = FindCompact(c)) >= 0) return found;

  // Restores the endings cut above before style words are taken out.
  c = Compact(face);
  // The longer word goes first, since taking "Italic" out of "Italics" would leave an "s" behind.
  if (TakeOut(c, u"Italics") || TakeOut(c, u"Italic")) italic = 1;
  if (TakeOut(c, u"Bold") || TakeOut(c, u"Black") || TakeOut(c, u"Heavy")) bold = 1;
  if ((found = FindCompact(c)) >= 0) return found;
  if ((strip(u"MT") || strip(u"LT")) && (found = FindCompact(c)) >= 0) return found;
  // Unlike strip, this also reaches inside the name: "ArialMTNarrow" becomes "ArialNarrow" and
  // matches "Arial Narrow".
  if (TakeOut(c, u"MT") && (found = FindCompact(c)) >= 0) return found;
  if (TakeOut(c, u"LT") && (found = FindCompact(c)) >= 0) return found;
  return found;
}

gCString CRichTextFontList::GetFamilyName(int32_t index) const {
  if (index < 0 || index >= fonts_.Count()) return gCString();
  return fonts_[index].name;
}
