/*
 * Turns the server's marked-up news text into NewsLine records. ParseNewsLines cuts the text at
 * underscores and hands each piece to ReadLine, which separates the markup from the shown text;
 * ApplyMarkup and ApplySetting then fill in the link, the command and the colours. Parsing works
 * on views into the caller's string or a local buffer, and NewsString makes the copies that the
 * records keep.
 */
#include "ui/panels/news/NewsMarkup.h"

#include <string_view>

#include "framework/core/FileSystem.h"
#include "ui/panels/news/NewsIds.h"

namespace {

using Text = std::u16string_view;

bool IsNewsBlank(char16_t c) { return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r'; }

Text TrimNews(Text t) {
  while (!t.empty() && IsNewsBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsNewsBlank(t.back())) t.remove_suffix(1);
  return t;
}

char16_t UpperAscii(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

bool SameCaseless(Text a, Text b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

gCString NewsString(Text t) {
  gCString s;
  (void)s.AssignN(t.data(), static_cast<int64_t>(t.size()));  // an empty text when it fails
  return s;
}

// gCString::ToInt reads decimal, or hexadecimal after an "x".
uint32_t NewsNumber(Text t) { return static_cast<uint32_t>(NewsString(TrimNews(t)).ToInt()); }

bool ContainsPemzo(Text t) {
  constexpr Text kWord = u"PEMZO";
  // Adding on the left avoids the size_t underflow that subtracting the word's length would cause
  // for a shorter text.
  for (size_t i = 0; i + kWord.size() <= t.size(); ++i)
    if (SameCaseless(t.substr(i, kWord.size()), kWord)) return true;
  return false;
}

void ApplySetting(Text setting, NewsLine& line) {
  // The first "=" splits key from value, so a value may hold more of them: "URL=a?b=c" gives the
  // link "a?b=c". Unknown keys are ignored, and a repeated key takes its last value.
  const size_t equals = setting.find(u'=');
  if (equals == Text::npos) return;
  const Text key = TrimNews(setting.substr(0, equals));
  const Text value = TrimNews(setting.substr(equals + 1));
  if (SameCaseless(key, u"URL")) {
    line.link = NewsString(value);
  } else if (SameCaseless(key, u"COMMAND")) {
    line.command = NewsString(value);
  } else if (SameCaseless(key, u"TEXTCOL") || SameCaseless(key, u"BACKCOL")) {
    uint32_t& colour = SameCaseless(key, u"TEXTCOL") ? line.textColour : line.backColour;
    // An unreadable colour is opaque black, whatever the default was.
    if (ParseNewsColour(NewsString(value), colour) != kStatusOk) colour = 0xFF000000u;
  }
}

void ApplyMarkup(Text markup, NewsLine& line) {
  // The braces go first, wherever they stand; then the settings between the semicolons.
  std::u16string plain;
  plain.reserve(markup.size());
  for (char16_t c : markup)
    if (c != u'{') plain.push_back(c);
  Text rest = plain;
  while (true) {
    const size_t semi = rest.find(u';');
    ApplySetting(rest.substr(0, semi), line);
    // What follows the last semicolon is a setting too. The empty piece after a trailing ";" has
    // no "=", so ApplySetting ignores it.
    if (semi == Text::npos) break;
    rest.remove_prefix(semi + 1);
  }
}

// False when the line shows nothing and is skipped.
bool ReadLine(Text raw, NewsLine& line) {
  raw = TrimNews(raw);
  Text markup, text;
  if (raw.find(u'{') != Text::npos) {
    const size_t close = raw.find(u'}');
    if (close == Text::npos) return false;  // "{" without "}" keeps both empty
    // Everything ahead of the first "}" counts as markup, even words before the "{". "{URL=a} Hi"
    // gives the markup "{URL=a" and the text "Hi".
    markup = raw.substr(0, close);
    text = raw.substr(close + 1);
  } else {
    text = raw;
  }
  markup = TrimNews(markup);
  text = TrimNews(text);
  if (text.empty()) return false;
  if (text.size() > static_cast<size_t>(news_ids::kMostLineText))
    text = text.substr(0, static_cast<size_t>(news_ids::kMostLineText));
  if (!markup.empty()) ApplyMarkup(markup, line);
  line.text = NewsString(text);
  line.badge = ContainsPemzo(text);
  return true;
}

}  // namespace

gCStatus ParseNewsColour(const gCString& text, uint32_t& colour) {
  const Text all(text.Text(), static_cast<size_t>(text.GetLength()));
  const size_t dash = all.find(u'-');
  if (dash == Text::npos) return kStatusBadParameter;
  const Text kind = TrimNews(all.substr(0, dash));
  const Text values = TrimNews(all.substr(dash + 1));
  if (SameCaseless(kind, u"RGB")) {
    Text parts[3];
    Text rest = values;
    for (int i = 0; i < 3; ++i) {
      const size_t comma = rest.find(u',');
      // The first two numbers must be followed by a comma and the third must not: "1,2" fails at i
      // = 1 and "1,2,3,4" at i = 2. The colour has not been written yet, so it stays unchanged.
      if ((i < 2) != (comma != Text::npos)) return kStatusBadParameter;  // exactly three
      parts[i] = rest.substr(0, comma);
      if (comma != Text::npos) rest.remove_prefix(comma + 1);
    }
    // Starting from 0xFF000000, "RGB-255,128,0" gives 0xFFFF8000. A number above 255 wraps: 300
    // becomes 44.
    colour = (colour & 0xFF000000u) | (NewsNumber(parts[0]) & 0xFFu) << 16 |
             (NewsNumber(parts[1]) & 0xFFu) << 8 | (NewsNumber(parts[2]) & 0xFFu);
    return kStatusOk;
  }
  if (SameCaseless(kind, u"GREY") || SameCaseless(kind, u"GRAY")) {
    const uint32_t v = NewsNumber(values) & 0xFFu;
    colour = 0xFF000000u | v << 16 | v << 8 | v;
    return kStatusOk;
  }
  return kStatusBadParameter;
}

std::vector<NewsLine> ParseNewsLines(const gCString& news) {
  std::vector<NewsLine> lines;
  Text rest(news.Text(), static_cast<size_t>(news.GetLength()));
  // The limit counts kept lines, so skipped pieces do not use it up.
  while (static_cast<int32_t>(lines.size()) < news_ids::kMostLines) {
    // The cut comes before the markup is read, so an underscore ends the line inside braces too.
    const size_t cut = rest.find(u'_');
    NewsLine line;
    if (ReadLine(rest.substr(0, cut), line)) lines.push_back(std::move(line));
    if (cut == Text::npos) break;
    rest.remove_prefix(cut + 1);
  }
  return lines;
}

bool IsWebAddress(const gCString& link) { return IsOpenableWebAddress(link); }
