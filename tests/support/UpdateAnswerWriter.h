#pragma once
// Writes the update server's bytes as the update client reads them: the answer to a check
// ("Results:[KEY:value,...%%]", then "News:[" with items each closed by "%%" and the last one
// followed by "]") and update lists. Shared by the tests and the fuzz targets' seeds.
#include <cstdint>
#include <string>
#include <vector>

namespace updatewire {

enum class Form { kBytes, kUtf16LE, kUtf16BE };

struct NewsItem {
  std::u16string text;
  Form form = Form::kBytes;
};

inline void AppendUnit(std::string& out, char16_t unit, bool bigEndian) {
  const char low = static_cast<char>(unit & 0xFF);
  const char high = static_cast<char>(unit >> 8);
  out += bigEndian ? high : low;
  out += bigEndian ? low : high;
}

// UTF-16 with its mark in front.
inline std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) AppendUnit(out, unit, bigEndian);
  return out;
}

// One item with its closing "%%" in the item's own form; byte items keep the low byte only.
inline std::string Item(const NewsItem& item) {
  if (item.form == Form::kBytes) {
    std::string out;
    for (char16_t unit : item.text) out += static_cast<char>(unit & 0xFF);
    return out + "%%";
  }
  return Utf16(item.text + u"%%", item.form == Form::kUtf16BE);
}

// The whole answer. `between` stands between the two sections; `close` writes the "]" that the
// last item needs after it.
inline std::string Answer(const std::vector<std::string>& results,
                          const std::vector<NewsItem>& news, bool close = true,
                          const std::string& between = " ") {
  std::string out = "Results:[";
  for (size_t i = 0; i < results.size(); ++i) out += (i ? "," : "") + results[i];
  out += "%%]" + between + "News:[";
  for (const NewsItem& item : news) out += Item(item);
  if (close) out += "]";
  return out;
}

// An update list: lines joined by LF, as 8-bit text or as UTF-16 after its mark.
inline std::string UpdateList(const std::vector<std::u16string>& lines, Form form) {
  std::u16string text;
  for (const std::u16string& line : lines) text += line + u"\n";
  if (form != Form::kBytes) return Utf16(text, form == Form::kUtf16BE);
  std::string out;
  for (char16_t unit : text) out += static_cast<char>(unit & 0xFF);
  return out;
}

}  // namespace updatewire
