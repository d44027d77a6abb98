/*
 * Reads the text list of incompatible filters into a dictionary of keys made from category and
 * name. The bytes are decoded to UTF-16, split into lines and passed to AddLine, which ignores
 * lines it cannot use. FilterSkipKey builds the same form of key for a filter, so a look-up
 * matches whatever the ASCII case or outer blanks.
 */
#include "plugins/FilterSkipList.h"

#include <string>
#include <vector>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Folds ASCII letters only; an accented letter must have the same case in the list and in the
// filter's name.
std::u16string Upper(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return out;
}

// The sign is the reverse of the text comparison: key "A" against element "B" gives 1.
int32_t CompareKeys(const gCString& key, const gCString& element, uint64_t) {
  if (key.IsEmpty() || element.IsEmpty())
    return key.IsEmpty() == element.IsEmpty() ? 0 : key.IsEmpty() ? -1 : 1;
  const std::u16string_view a(key.Text(), static_cast<size_t>(key.GetLength()));
  const std::u16string_view b(element.Text(), static_cast<size_t>(element.GetLength()));
  const int c = a.compare(b);
  return c < 0 ? 1 : c > 0 ? -1 : 0;
}

std::u16string Decode(std::span<const uint8_t> bytes) {
  std::u16string text;
  const bool little = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
  const bool big = bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF;
  if (little || big) {
    text.reserve((bytes.size() - 2) / 2);
    // The two mark bytes are skipped, and an odd byte at the end is dropped because it makes no
    // full unit.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
      text.push_back(static_cast<char16_t>(little ? bytes[i] | bytes[i + 1] << 8
                                                  : bytes[i] << 8 | bytes[i + 1]));
    return text;
  }
  text.reserve(bytes.size());
  for (uint8_t b : bytes) text.push_back(Windows1252ToUnit(b));
  return text;
}

gCStatus AddLine(std::u16string_view line, gCDictionary<gCString>* list) {
  line = Trim(line);
  if (line.size() < 2 || line.starts_with(u"//")) return kStatusOk;
  std::vector<std::u16string_view> fields;
  size_t start = 0;
  for (size_t bar; (bar = line.find(u'|', start)) != std::u16string_view::npos; start = bar + 1)
    fields.push_back(line.substr(start, bar - start));
  fields.push_back(line.substr(start));
  // A line with too few or too many bars is skipped, as is one for another platform.
  if (fields.size() != 3 || Upper(Trim(fields[0])) != u"WINDOWS") return kStatusOk;
  const std::u16string_view category = Trim(fields[1]), name = Trim(fields[2]);
  if (category.empty() || name.empty()) return kStatusOk;
  // "Windows | Blur | Soft Glow" becomes "BLUR|SOFT GLOW". FilterSkipKey must keep to the same
  // form, or look-ups would miss.
  const std::u16string joined = Upper(category) + u"|" + Upper(name);
  gCString key;
  if (key.AssignN(joined.data(), static_cast<int64_t>(joined.size()))) return kStatusNoMemory;
  if (list->Find(key) >= 0) return kStatusOk;
  const gCStatus st = list->AddKey(key);
  return st == kStatusDuplicateKey ? kStatusOk : st;
}

}  // namespace

void ResetFilterSkipList(gCDictionary<gCString>* list) {
  (void)list->RemoveAll();
  // The comparison has to be in place before the first key is added, since AddLine searches the
  // list before each insertion.
  list->SetKeyFunction(&CompareKeys, 0);
}

gCStatus ParseFilterSkipList(std::span<const uint8_t> bytes, gCDictionary<gCString>* list) {
  const std::u16string text = Decode(bytes);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    if (gCStatus st = AddLine(std::u16string_view(text).substr(start, end - start), list))
      return st;
    // Steps over one line-end character; a CR LF pair therefore gives an empty line in between,
    // which AddLine ignores.
    start = end + 1;
  }
  return kStatusOk;
}

gCStatus ReadFilterSkipList(const gCFPath& path, gCDictionary<gCString>* list) {
  ResetFilterSkipList(list);
  gCFile file;
  // A list that cannot be opened counts as an empty one, so a missing file does not fail the
  // caller.
  if (file.OpenExisting(&path, FileAccessMode::kRead) != kStatusOk) return kStatusOk;
  return ReadFilterSkipList(&file, list);
}

gCStatus ReadFilterSkipList(gCFile* file, gCDictionary<gCString>* list) {
  ResetFilterSkipList(list);
  const int64_t length = file->GetLength();
  CMemBlock bytes;
  if (length <= 0) return kStatusOk;
  if (!bytes.SetSize(static_cast<uint64_t>(length), 0)) return kStatusNoMemory;
  if (file->ReadBytes(bytes.GetData(), bytes.GetSize()) != kStatusOk) return kStatusOk;
  return ParseFilterSkipList({bytes.GetData(), static_cast<size_t>(bytes.GetSize())}, list);
}

gCString FilterSkipKey(const gCString& category, const gCString& name) {
  const std::u16string joined =
      Upper(Trim({category.Text(), static_cast<size_t>(category.GetLength())})) + u"|" +
      Upper(Trim({name.Text(), static_cast<size_t>(name.GetLength())}));
  gCString key;
  (void)key.AssignN(joined.data(), static_cast<int64_t>(joined.size()));
  return key;
}
