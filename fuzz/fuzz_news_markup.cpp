// Reads arbitrary bytes (UTF-16, little-endian) as the news text of an update result, through
// the news pane's markup. No input may crash or hang, at most 500 lines come out, and each has
// a text of 1 to 4,000 units with no blank at either end and no line break of the markup in it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "ui/panels/news/NewsIds.h"
#include "ui/panels/news/NewsMarkup.h"

namespace {

std::vector<uint8_t> NewsUtf16(const std::u16string& text) {
  std::vector<uint8_t> bytes;
  for (char16_t c : text) {
    bytes.push_back(static_cast<uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<uint8_t>(c >> 8));
  }
  return bytes;
}

void WriteNewsSeeds() {
  const std::u16string seeds[] = {
      u"Hello_World",
      u"{BACKCOL=GREY-200;TEXTCOL=RGB-0,0,255}Update notes",
      u"{BACKCOL=purple}X_{URL=x}_{URL=x Hello",
      u"{URL=https://kolvane.example/;COMMAND=Show About Box}Our pemzo_{TEXTCOL=rgb - 1,2}y",
      u"{URL=file:///etc/passwd}File_{URL=javascript:x}Script_{BACKCOL=GRAY-300}z",
  };
  int n = 0;
  for (const std::u16string& s : seeds) WriteFuzzSeed("news-" + std::to_string(++n), NewsUtf16(s));
}

bool IsNewsFuzzBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteNewsSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2)
    text.push_back(static_cast<char16_t>(data[i] | data[i + 1] << 8));
  gCString news;
  if (news.AssignN(text.data(), static_cast<int64_t>(text.size())) != 0) return 0;
  const std::vector<NewsLine> lines = ParseNewsLines(news);
  if (lines.size() > static_cast<size_t>(news_ids::kMostLines)) std::abort();
  for (const NewsLine& line : lines) {
    const int64_t n = line.text.GetLength();
    if (n < 1 || n > news_ids::kMostLineText) std::abort();
    const char16_t* t = line.text.Text();
    if (IsNewsFuzzBlank(t[0]) || IsNewsFuzzBlank(t[n - 1])) std::abort();
    for (int64_t i = 0; i < n; ++i)
      if (t[i] == u'_') std::abort();
    // A web address is what the opener may be handed; it must say so by its scheme.
    if (IsWebAddress(line.link) && line.link.GetLength() < 8) std::abort();
  }
  // The colour reader on the whole text: either a colour or 6 with the colour unchanged.
  uint32_t colour = 0x12345678u;
  if (ParseNewsColour(news, colour) != 0 && colour != 0x12345678u) std::abort();
  return 0;
}
