/*
 * Picks the language code from the caller's values alone, without reading settings or the disk.
 */
#include "app/AppLanguageChoice.h"

namespace {

// Folding by ASCII range keeps the comparison free of the locale, whose rules may pair letters
// differently, as Turkish does for I.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// The position is the language index, so the order must stay: 4 is "ES", 14 is "ESLA".
constexpr const char16_t* kCodes[] = {u"EN", u"FR", u"DE", u"IT", u"ES", u"NL", u"RU",   u"SCN",
                                      u"CN", u"JA", u"EL", u"TR", u"PT", u"PB", u"ESLA", u"KO"};

bool HasFolder(const std::vector<gCString>& folders, const gCString& code) {
  for (const gCString& folder : folders)
    if (SameLanguageCode(folder, code)) return true;
  return false;
}

}  // namespace

bool SameLanguageCode(const gCString& a, const gCString& b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (int64_t i = 0; i < a.GetLength(); ++i)
    if (Lower(a.CharAt(i)) != Lower(b.CharAt(i))) return false;
  return true;
}

gCString LanguageCodeOfIndex(uint32_t index) {
  if (index >= sizeof(kCodes) / sizeof(kCodes[0])) return gCString();
  return gCString(kCodes[index]);
}

gCString ChooseLanguageCode(const gCString& saved, uint32_t systemIndex,
                            const std::vector<gCString>& folders) {
  gCString code = saved;
  if (code.IsEmpty() || code == u"??") {
    const gCString system = LanguageCodeOfIndex(systemIndex);
    if (!system.IsEmpty()) code = system;
  }
  if (code.IsEmpty() || code == u"??") code = gCString(u"EN");
  gCString fallback(code == u"ESLA" ? u"ES" : u"EN");
  if (!HasFolder(folders, fallback)) {
    if (HasFolder(folders, gCString(u"EN"))) {
      fallback = gCString(u"EN");
    } else if (!folders.empty()) {
      fallback = folders[0];
      fallback.MakeUpper();
    }
  }
  // For "ESLA" with folders "en" and "es" this gives "ES"; with "fr" alone it gives "FR".
  return HasFolder(folders, code) ? code : fallback;
}
