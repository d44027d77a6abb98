/*
 * Turns string-table text into entries and writes entries back as string records, keeping the
 * source's order. Each line must give exactly an id, a name and a text, and the first bad line
 * ends the parse with its number in the error. The writer stops at the first nonzero status.
 */
#include "tools/respack/StringSource.h"

#include <set>

#include "framework/shell/ResourceWriter.h"
#include "tools/respack/SourceText.h"

bool ParseStringSource(const std::string& name, const std::string& text,
                       std::vector<StringEntry>* entries, std::string* error) {
  entries->clear();
  std::vector<SourceLine> lines;
  if (!SplitSourceText(name, text, &lines, error)) return false;
  std::set<uint32_t> ids;
  for (const SourceLine& line : lines) {
    StringEntry entry;
    // A text with blanks has to be quoted; otherwise it splits into more than three fields and is
    // refused here.
    if (line.fields.size() != 3 || !ParseU32(line.fields[0].text, &entry.id)) {
      *error = SourceError(name, line.number, "expected <id> <name> <text>");
      return false;
    }
    // The set holds numbers, not spellings, so 16 and 0x10 count as the same id.
    if (!ids.insert(entry.id).second) {
      *error =
          SourceError(name, line.number, "string id " + line.fields[0].text + " is given twice");
      return false;
    }
    if (!ToStorableText(line.fields[1].text, &entry.name) ||
        !ToStorableText(line.fields[2].text, &entry.text)) {
      *error = SourceError(name, line.number, "the name or text cannot be stored");
      return false;
    }
    entries->push_back(std::move(entry));
  }
  return true;
}

bool ReadStringSource(const std::string& path, std::vector<StringEntry>* entries,
                      std::string* error) {
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    *error = path + ": cannot be read";
    return false;
  }
  return ParseStringSource(path, text, entries, error);
}

gCStatus WriteStringEntries(const std::vector<StringEntry>& entries, gCStream* out) {
  for (const StringEntry& entry : entries) {
    if (const gCStatus status = WriteStringRecord(out, entry.id, entry.name, entry.text)) {
      return status;
    }
  }
  return 0;
}

std::string QuoteField(const std::string& utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    // The inverse of the escapes the field splitter resolves: a"b\c is written "a\"b\\c".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
