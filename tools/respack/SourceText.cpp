/*
 * Cuts source text into lines of fields and holds the small parsers the other sources share.
 * SplitSourceText takes one line at a time, checks its bytes as UTF-8, and only then lets
 * SplitLine resolve quotes and escapes. Blank and comment lines are dropped but still counted, so
 * a reported number matches the file. Splitting stops at the first bad line.
 */
#include "tools/respack/SourceText.h"

#include <cstdio>

#include "framework/shell/LineField.h"

namespace {

// Length of the UTF-8 sequence at `i`, or 0 when it is not well formed (overlong forms,
// surrogates and values past U+10FFFF included).
size_t Utf8Length(const std::string& s, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  // The lead bytes 0xC0 and 0xC1 could only begin overlong forms, and those from 0xF5 up would
  // pass U+10FFFF, so both fall through to the 0 below.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    // Six more bits from each following byte: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // A value that would have fitted a shorter sequence is overlong: E0 80 80 decodes to 0, below
  // the 0x800 where three bytes begin.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return n;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits one line (without its break) into fields.
bool SplitLine(const std::string& line, SourceLine* out, std::string* what) {
  size_t i = 0;
  // Taken before the blanks are skipped, since the fields themselves keep no trace of them.
  out->indented = !line.empty() && IsBlank(line[0]);
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) return true;
    SourceField field;
    // A quote opens a quoted field only at the field's start. In ab"c it is an ordinary character.
    if (line[i] == '"') {
      field.quoted = true;
      ++i;
      for (;;) {
        if (i == line.size()) {
          *what = "a quoted field has no closing quote";
          return false;
        }
        const char c = line[i++];
        if (c == '"') break;
        if (c == '\\') {
          if (i == line.size() || (line[i] != '"' && line[i] != '\\')) {
            *what = "only \\\" and \\\\ may follow a backslash";
            return false;
          }
          field.text += line[i++];
          continue;
        }
        field.text += c;
      }
      // Without this check "a"b would come out as two fields with no blank between them.
      if (i < line.size() && !IsBlank(line[i])) {
        *what = "a quoted field must be followed by a blank";
        return false;
      }
    } else {
      while (i < line.size() && !IsBlank(line[i])) field.text += line[i++];
    }
    out->fields.push_back(std::move(field));
  }
}

}  // namespace

std::string SourceError(const std::string& name, uint32_t line, const std::string& what) {
  return name + ":" + std::to_string(line) + ": " + what;
}

// If the open fails, the caller's string is left as it was; if a read fails midway, it holds the
// part already read.
bool ReadWholeFile(const std::string& path, std::string* bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  bytes->clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, n);
  const bool ok = std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

bool SplitSourceText(const std::string& name, const std::string& text,
                     std::vector<SourceLine>* lines, std::string* error) {
  lines->clear();
  uint32_t number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // When the last line has no break, this lands one past the text's size, which ends the loop.
    start = end + 1;
    ++number;
    // Only one carriage return is taken off, so a second one before it is refused by the check
    // below.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    for (size_t i = 0; i < line.size();) {
      const size_t n = Utf8Length(line, i);
      if (n == 0) {
        *error = SourceError(name, number, "the line is not UTF-8");
        return false;
      }
      const char c = line[i];
      if (c == '\0' || c == '\r' || (n == 3 && line.compare(i, 3, "\xEF\xBB\xBF") == 0)) {
        *error = SourceError(name, number, "NUL, carriage return and byte-order mark are refused");
        return false;
      }
      i += n;
    }
    SourceLine parsed;
    parsed.number = number;
    std::string what;
    if (!SplitLine(line, &parsed, &what)) {
      *error = SourceError(name, number, what);
      return false;
    }
    if (parsed.fields.empty()) continue;
    // An unquoted field has at least one character, so reading the first is valid. A quoted field
    // may be empty, and a quoted "#" is data, not a comment.
    if (!parsed.fields[0].quoted && parsed.fields[0].text[0] == '#') continue;
    lines->push_back(std::move(parsed));
  }
  return true;
}

bool ReadSourceLines(const std::string& path, std::vector<SourceLine>* lines, std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *error = path + ": cannot be read";
    return false;
  }
  return SplitSourceText(path, text, lines, error);
}

bool ParseU32(const std::string& text, uint32_t* value) {
  uint64_t v = 0;
  size_t i = 0;
  // A bare "0x" is too short to count as hex, so it is read as decimal and fails at the 'x'.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex) i = 2;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    v = v * (hex ? 16 : 10) + digit;
    // Checked after each digit, so the value is below 2^32 before the next multiplication and the
    // 64 bits cannot wrap.
    if (v > 0xFFFFFFFFull) return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

bool ToStorableText(const std::string& utf8, gCString* out) {
  if (out->AssignUtf8(utf8.c_str(), static_cast<int64_t>(utf8.size())) != 0) return false;
  return IsStorableFieldText(*out);
}
