#pragma once
#include <cstdint>
#include <string>

// The system's language id for a locale name ("pt_BR.UTF-8", "de", "zh_TW"): the primary
// language in the low bits, the sub-language from bit 10. 0 when the locale names no language
// the table knows ("C", "POSIX", empty).
uint16_t LangIdFromLocale(const std::string& locale);

// The program's language index for a language id: English 0, French 1, German 2, Italian 3,
// Spanish (Spain) 4, Dutch 5, Russian 6, Chinese (simplified) 7, Chinese (traditional) 8,
// Japanese 9, Greek 10, Turkish 11, Portuguese 12, Portuguese (Brazil) 13, other Spanish 14,
// Korean 15; 0xFFFFFFFF for any other.
uint32_t LanguageCodeFromLangId(uint16_t langId);
