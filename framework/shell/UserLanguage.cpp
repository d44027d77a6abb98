#include "framework/shell/UserLanguage.h"

namespace {

struct Primary {
  const char* iso;
  uint16_t id;
};
// The system's primary language numbers.
// The system's primary language numbers of the languages the program has texts for; any other
// language has no index anyway.
constexpr Primary kPrimary[] = {
    {"zh", 4},  {"de", 7},  {"el", 8},  {"en", 9},  {"es", 10}, {"fr", 12}, {"it", 16},
    {"ja", 17}, {"ko", 18}, {"nl", 19}, {"pt", 22}, {"ru", 25}, {"tr", 31},
};

struct Sub {
  uint16_t primary;
  const char* territory;  // null: the language without a territory
  uint16_t sub;
};
// Sub-languages where the program tells them apart; other territories take 2 (the system's
// "second" variant), which every table row below reads as "other".
constexpr Sub kSub[] = {
    {4, "TW", 1},  {4, "CN", 2},    {4, "HK", 3},     {4, "SG", 4},
    {4, "MO", 5},  {4, nullptr, 2}, {10, "ES", 1},    {10, nullptr, 1},
    {22, "BR", 1}, {22, "PT", 2},   {22, nullptr, 2},
};

}  // namespace

uint16_t LangIdFromLocale(const std::string& locale) {
  // language[_TERRITORY][.codeset][@modifier]
  const size_t end = locale.find_first_of(".@");
  const std::string name = locale.substr(0, end);
  const size_t underscore = name.find_first_of("_-");
  const std::string language = name.substr(0, underscore);
  const std::string territory = underscore == std::string::npos ? "" : name.substr(underscore + 1);
  uint16_t primary = 0;
  for (const Primary& p : kPrimary) {
    if (language == p.iso) primary = p.id;
  }
  if (primary == 0) return 0;
  uint16_t sub = 1;
  bool matched = false;
  for (const Sub& s : kSub) {
    if (s.primary != primary) continue;
    if (s.territory == nullptr ? territory.empty() : territory == s.territory) {
      sub = s.sub;
      matched = true;
    }
  }
  if (!matched) {
    for (const Sub& s : kSub) {
      if (s.primary == primary) sub = 2;
    }
  }
  return static_cast<uint16_t>(sub << 10 | primary);
}

uint32_t LanguageCodeFromLangId(uint16_t langId) {
  const uint32_t primary = langId & 0x1FFu;
  const uint32_t sub = static_cast<uint32_t>(langId) >> 10;
  switch (primary) {
    case 9:
      return 0;
    case 12:
      return 1;
    case 7:
      return 2;
    case 16:
      return 3;
    case 10:
      return sub == 1 ? 4 : 14;
    case 19:
      return 5;
    case 25:
      return 6;
    case 4:
      return sub == 1 || sub == 3 || sub == 5 ? 8 : 7;
    case 17:
      return 9;
    case 8:
      return 10;
    case 31:
      return 11;
    case 22:
      return sub == 1 ? 13 : 12;
    case 18:
      return 15;
    default:
      return 0xFFFFFFFFu;
  }
}
