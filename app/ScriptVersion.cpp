#include "app/ScriptVersion.h"

#include <string_view>
#include <vector>

namespace {

std::u16string_view Trimmed(const gCString& text) {
  std::u16string_view v(text.Text(), static_cast<size_t>(text.GetLength()));
  auto blank = [](char16_t c) { return c == u'\t' || c == u' ' || c == u'\n' || c == u'\r'; };
  while (!v.empty() && blank(v.front())) v.remove_prefix(1);
  while (!v.empty() && blank(v.back())) v.remove_suffix(1);
  return v;
}

// The leading real number of the text ("1.5", "2", "1.0a"); 0 when it begins with none. Read
// without the locale, as every number of the program is.
double LeadingReal(std::u16string_view v) {
  double value = 0.0;
  size_t i = 0;
  for (; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i) value = value * 10.0 + (v[i] - u'0');
  if (i < v.size() && v[i] == u'.') {
    double scale = 0.1;
    for (++i; i < v.size() && v[i] >= u'0' && v[i] <= u'9'; ++i, scale /= 10.0)
      value += (v[i] - u'0') * scale;
  }
  return value;
}

// Each part's leading digits as an integer (0 without digits), large values held at a ceiling.
std::vector<uint64_t> Parts(std::u16string_view v) {
  std::vector<uint64_t> parts(1, 0);
  bool digits = true;
  for (char16_t c : v) {
    if (c == u'.') {
      parts.push_back(0);
      digits = true;
    } else if (digits && c >= u'0' && c <= u'9') {
      uint64_t& part = parts.back();
      part = part > (uint64_t{1} << 50) ? part : part * 10 + (c - u'0');
    } else {
      digits = false;
    }
  }
  return parts;
}

// The version text is the program's title ("Kolvane 2.0"), and a script records it with the
// build after it ("Kolvane 2.0 Standard"): the number starts at the first digit.
std::u16string_view FromFirstDigit(const gCString& text) {
  const std::u16string_view v = Trimmed(text);
  size_t at = 0;
  while (at < v.size() && (v[at] < u'0' || v[at] > u'9')) ++at;
  return v.substr(at);
}

}  // namespace

bool IsNewerScript(const gCString& formatVersion, const gCString& recorderVersion,
                   const gCString& programVersion) {
  const std::u16string_view format = Trimmed(formatVersion);
  if (!format.empty() && LeadingReal(format) > 1.0) return true;
  const std::vector<uint64_t> script = Parts(FromFirstDigit(recorderVersion));
  const std::vector<uint64_t> program = Parts(FromFirstDigit(programVersion));
  for (size_t i = 0; i < script.size() && i < program.size(); ++i)
    if (script[i] != program[i]) return script[i] > program[i];
  return false;
}
