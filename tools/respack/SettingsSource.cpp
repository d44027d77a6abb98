/*
 * Turns settings text into typed entries, and typed entries into tagged chunks. The text is split
 * into lines of fields, the kind word of a line decides which member of its entry gets the value,
 * and the writer later switches on that same kind to pick the chunk call. Both directions stop at
 * the first failure: parsing reports the line's number, writing passes on the nonzero status.
 */
#include "tools/respack/SettingsSource.h"

#include <cerrno>
#include <cstdlib>

#include "framework/core/ChunkHeader.h"
#include "tools/respack/SourceText.h"

namespace {

// A whole number of 32 bits: decimal with an optional '-', or 0x hex (taken as its bits).
bool ParseInt32(const std::string& text, int32_t* value) {
  uint32_t bits = 0;
  if (ParseU32(text, &bits)) {
    // A decimal number must fit a signed value, so "2147483648" is refused, while "0x80000000"
    // passes as bits and becomes -2147483648.
    if (text.rfind("0x", 0) != 0 && bits > 0x7FFFFFFFu) return false;
    *value = static_cast<int32_t>(bits);
    return true;
  }
  // Reached when the text is not a plain u32. The limit is one above the positive one, so
  // "-2147483648" is accepted; negating in 64 bits keeps that magnitude from overflowing. A '-'
  // before 0x is refused.
  if (text.size() < 2 || text[0] != '-' || !ParseU32(text.substr(1), &bits) ||
      text.compare(1, 2, "0x") == 0 || bits > 0x80000000u)
    return false;
  *value = static_cast<int32_t>(-static_cast<int64_t>(bits));
  return true;
}

// The numbers are parsed without the locale: LC_NUMERIC stays "C".
bool ParseReal(const std::string& text, float* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const float parsed = std::strtof(text.c_str(), &end);
  // Text left after the number, as in "1.5x", shows in the end pointer; a value out of range, such
  // as 1e50, shows in errno, which is why errno is cleared first.
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  *value = parsed;
  return true;
}

bool ParseEntry(const SourceLine& line, SettingsEntry* entry) {
  const std::vector<SourceField>& f = line.fields;
  if (f.size() < 3 || !ParseU32(f[0].text, &entry->tag)) return false;
  const std::string& kind = f[1].text;
  // The field counts include the tag and the kind, so a single value makes three fields and a
  // point makes four.
  if (kind == "i32" && f.size() == 3) {
    entry->kind = SettingsEntry::Kind::kInt32;
    return ParseInt32(f[2].text, &entry->integer);
  }
  if (kind == "f32" && f.size() == 3) {
    entry->kind = SettingsEntry::Kind::kFloat;
    return ParseReal(f[2].text, &entry->real);
  }
  if (kind == "point" && f.size() == 4) {
    entry->kind = SettingsEntry::Kind::kPoint;
    return ParseInt32(f[2].text, &entry->point.x) && ParseInt32(f[3].text, &entry->point.y);
  }
  if (kind == "text" && f.size() == 3) {
    entry->kind = SettingsEntry::Kind::kText;
    return ToStorableText(f[2].text, &entry->text);
  }
  return false;
}

}  // namespace

bool ParseSettingsSource(const std::string& name, const std::string& text,
                         std::vector<SettingsEntry>* entries, std::string* error) {
  // After a failure the list still holds the entries read before the bad line.
  entries->clear();
  std::vector<SourceLine> lines;
  if (!SplitSourceText(name, text, &lines, error)) return false;
  for (const SourceLine& line : lines) {
    SettingsEntry entry;
    if (!ParseEntry(line, &entry)) {
      *error = SourceError(name, line.number,
                           "expected <tag> i32|f32|text <value>, or <tag> point <x> <y>");
      return false;
    }
    entries->push_back(std::move(entry));
  }
  return true;
}

bool ReadSettingsSource(const std::string& path, std::vector<SettingsEntry>* entries,
                        std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *error = path + ": cannot be read";
    return false;
  }
  return ParseSettingsSource(path, text, entries, error);
}

gCStatus WriteSettingsEntries(const std::vector<SettingsEntry>& entries, gCStream* out) {
  for (const SettingsEntry& entry : entries) {
    gCStatus status = 0;
    switch (entry.kind) {
      case SettingsEntry::Kind::kInt32:
        status = WriteChunkInt32(out, entry.tag, entry.integer);
        break;
      case SettingsEntry::Kind::kFloat:
        status = WriteChunkFloat32(out, entry.tag, entry.real);
        break;
      case SettingsEntry::Kind::kPoint:
        status = WriteChunkIPoint(out, entry.tag, &entry.point);
        break;
      case SettingsEntry::Kind::kText:
        status = WriteChunkString(out, entry.tag, entry.text);
        break;
    }
    if (status != 0) return status;
  }
  return 0;
}
