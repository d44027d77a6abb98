// The shortcut file's reader and writer. Words come from the string table, so a file is read
// and written in the interface language.
#include <new>
#include <vector>

#include "app/CKV3ShortcutManager.h"
#include "app/detail/ShortcutLineReader.h"
#include "engine/backbone/uihost/CommandTable.h"
#include "engine/backbone/uihost/UiHost.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStream.h"
#include "framework/shell/AppResources.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/UiDataManagers.h"

namespace {

// String table ids, not the words themselves. A binding line is made of these words, so all that
// are needed must be present before anything is read or written.
constexpr uint32_t kKeyWord = 235;
constexpr uint32_t kShiftWord = 236;
constexpr uint32_t kCtrlWord = 237;
constexpr uint32_t kAltWord = 238;
constexpr uint32_t kTrueWord = 239;
constexpr uint32_t kFalseWord = 240;
constexpr uint32_t kShortcutFileExportFailedText = 3000000239u;

const char16_t* const kTrimmed = u"\t \n\r";

// The reader upper-cases its copies to match the upper-cased line, while the writer uses the texts
// as they stand. `no` stays empty when the words were fetched without the false word.
struct FileWords {
  gCString key, shift, ctrl, alt, yes, no;
};

// False at the first missing word, in the order the reader and writer fetch them.
bool FetchWord(uint32_t id, gCString* out) {
  GetAppString(out, id, 0);
  // A text that begins with "%%" is taken to mean that the string table has no entry for the id.
  return out->Left(2) != u"%%";
}

// The reader passes withFalse = false: it counts a modifier as off unless its item ends in the
// true word, so it never needs the false one. The writer needs both.
bool FetchWords(FileWords* words, bool withFalse) {
  return FetchWord(kKeyWord, &words->key) && FetchWord(kShiftWord, &words->shift) &&
         FetchWord(kAltWord, &words->alt) && FetchWord(kCtrlWord, &words->ctrl) &&
         FetchWord(kTrueWord, &words->yes) && (!withFalse || FetchWord(kFalseWord, &words->no));
}

// The comparison is exact, so text and word must already be in the same case.
bool StartsWith(const gCString& text, const gCString& word) {
  return text.GetLength() >= word.GetLength() && text.Left(word.GetLength()) == word;
}

bool EndsWith(const gCString& text, const gCString& word) {
  return text.GetLength() >= word.GetLength() && text.Right(word.GetLength()) == word;
}

// The items between commas; empty ones count.
std::vector<gCString> SplitItems(const gCString& rest) {
  std::vector<gCString> items;
  int64_t start = 0;
  // The loop runs one step past the last character so that the final item is stored too: "A,B,"
  // gives "A", "B" and "". An empty text gives one empty item, so the result always has a first
  // element.
  for (int64_t i = 0; i <= rest.GetLength(); ++i) {
    if (i < rest.GetLength() && rest.CharAt(i) != u',') continue;
    items.push_back(rest.Mid(start, i - start));
    start = i + 1;
  }
  return items;
}

// A modifier that the line does not mention stays 0, and an absent key leaves keyText empty.
struct ParsedLine {
  gCString name;
  gCString keyText;
  uint32_t shift = 0, ctrl = 0, alt = 0;
};

// False for a line that holds no binding (no ":").
bool ParseLine(gCString line, const FileWords& words, ParsedLine* out) {
  // The words are upper-cased by ParseShortcutFile before this is called; without that the prefix
  // tests below could miss.
  line.MakeUpper();
  const int64_t colon = line.FindOneOf(gCString(u":"));
  if (colon < 0) return false;
  out->name = line.Left(colon);
  out->name.TrimSet(gCString(kTrimmed));
  gCString rest = line.MidToEnd(colon + 1);
  rest.TrimLeftSet(gCString(kTrimmed));
  // A name with nothing after the colon still counts as parsed. Its empty key text makes
  // ParseShortcutFile drop it later.
  if (rest.IsEmpty()) return true;
  std::vector<gCString> items = SplitItems(rest);
  // "KEY,," is the key ",": its comma split the item from an empty one.
  if (items.size() >= 2 && items[1].IsEmpty()) {
    // With the key word K, "K,,X" splits into "K", "" and "X"; dropping the empty item and giving
    // the first its comma back leaves "K," and "X". Only the first two items are looked at, so a
    // comma key is recognised only where the key item comes first, as WriteShortcutLines puts it.
    items.erase(items.begin() + 1);
    items[0] = items[0].Concat(gCString(u","));
  }
  // Items are recognised by their leading word, not by position. Unknown items are ignored, and a
  // repeated one overwrites the value of the earlier one.
  for (gCString item : items) {
    item.TrimSet(gCString(kTrimmed));
    if (StartsWith(item, words.key)) {
      // The key word alone names no key; keyText keeps what it had.
      if (item.GetLength() <= words.key.GetLength()) continue;
      out->keyText = item.MidToEnd(words.key.GetLength());
      out->keyText.TrimSet(gCString(kTrimmed));
    } else if (StartsWith(item, words.shift)) {
      out->shift = EndsWith(item, words.yes) ? 1 : 0;
    } else if (StartsWith(item, words.alt)) {
      out->alt = EndsWith(item, words.yes) ? 1 : 0;
    } else if (StartsWith(item, words.ctrl)) {
      out->ctrl = EndsWith(item, words.yes) ? 1 : 0;
    }
  }
  return true;
}

// The key of the key text, or 0 for none.
int32_t KeyFromText(const gCString& text) {
  const int32_t named = CKV3ShortcutManager::KeyCodeFromName(text);
  // The test is against -1 exactly because named keys may have negative codes themselves, such as
  // -248.
  if (named != -1) return named;
  // A single character stands for its own code: "A" gives 65. ParseLine has upper-cased the text,
  // so letters arrive as capitals.
  if (text.GetLength() == 1) return static_cast<int32_t>(text.CharAt(0));
  return 0;
}

// UTF-16 with the low byte first, whatever the machine's own order: "A" becomes 0x41, 0x00.
void AppendUnits(std::vector<uint8_t>* bytes, const gCString& text) {
  for (int64_t i = 0; i < text.GetLength(); ++i) {
    const char16_t unit = text.CharAt(i);
    bytes->push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes->push_back(static_cast<uint8_t>(unit >> 8));
  }
}

}  // namespace

// With a null target the manager's own table is emptied and refilled; a given target is only
// appended to. Lines without a usable command or key are skipped without an error. When reading or
// allocation fails, the bindings added before that point stay in the target.
gCStatus CKV3ShortcutManager::ParseShortcutFile(gCStream* stream,
                                                gCArray<CShortcutKeyData*>* target) {
  if (stream == nullptr) return kStatusBadParameter;
  FileWords words;
  // The words are fetched before ClearBindings, so a missing one leaves the current bindings
  // untouched.
  if (!FetchWords(&words, false)) return kStatusResourceNotFound;
  for (gCString* word : {&words.key, &words.shift, &words.alt, &words.ctrl, &words.yes})
    word->MakeUpper();
  if (target == nullptr) {
    ClearBindings();
    target = &bindings_;
  }
  ShortcutLineReader reader(stream);
  while (!reader.AtEnd()) {
    gCString line;
    bool tooLong = false;
    const gCStatus read = reader.ReadLine(&line, &tooLong);
    if (read != kStatusOk) return read;
    // ReadLine has already consumed the whole overlong line, so the next pass starts on the line
    // after it.
    if (tooLong) continue;
    line.TrimSet(gCString(kTrimmed));
    if (line.IsEmpty() || line.Left(2) == u"//") continue;
    ParsedLine parsed;
    if (!ParseLine(line, words, &parsed)) continue;
    const uint32_t command = FindCommandByName(parsed.name);
    if (command == kNoCommand) continue;
    const int32_t key = KeyFromText(parsed.keyText);
    // Keys are matched with 8 read as 127, so a binding of 8 could never run.
    if (key == 0 || key == kKeyCodeBackspace) continue;
    // The nothrow form turns lack of memory into a status. Until Add succeeds the binding belongs
    // to this function, which is why the failure path below deletes it.
    auto* binding = new (std::nothrow) CShortcutKeyData;
    if (binding == nullptr) return kStatusCreateFailed;
    binding->key = key;
    binding->shift = parsed.shift;
    binding->ctrl = parsed.ctrl;
    binding->alt = parsed.alt;
    binding->command = command;
    binding->caseless = IsCaselessChar(key);
    if (target->Add(binding) != kStatusOk) {
      delete binding;
      return kStatusCreateFailed;
    }
  }
  return kStatusOk;
}

// A null path asks the user for one, and a null source saves the manager's own bindings. kStatusOk
// does not prove that a file was written: cancelling the dialog returns it as well.
gCStatus CKV3ShortcutManager::SaveShortcutFile(const gCFPath* path,
                                               const gCArray<CShortcutKeyData*>* source) {
  FileWords words;
  // Checked here as well as in WriteShortcutLines, so that a missing word ends the save before any
  // dialog is shown.
  if (!FetchWords(&words, true)) return kStatusResourceNotFound;
  if (source == nullptr) source = &bindings_;
  gCFPath chosen;
  if (path == nullptr) {
    CKV3FileLocationManager* locations = GetUiDataManagers().GetFileLocations();
    const gCStatus asked = locations != nullptr ? locations->ShowFileDialog(kLocationShortcuts, 0,
                                                                            &chosen, gCString(), 0)
                                                : kStatusInvalidObject;
    if (asked == kStatusHandled) return kStatusOk;  // cancelled
    if (asked != kStatusOk) {
      // The failure has been shown to the user at this point, so the caller gets kStatusOk.
      Report(asked, kShortcutFileExportFailedText);
      return kStatusOk;
    }
    path = &chosen;
  }
  gCString target;
  path->GetFullPath(&target);
  // Built whole in memory and put in place at once: a kill or a failed write leaves the old file.
  const gCStatus saved = SaveFileAtomically(
      target, [this, source](gCStream& out) { return WriteShortcutLines(*source, &out); });
  if (saved != kStatusOk) Report(saved, kShortcutFileExportFailedText);
  return saved;
}

// Each line holds the command name, a colon and tab, then the key, Ctrl, Shift and Alt items,
// every one followed by ", ". No byte order mark is written here.
gCStatus CKV3ShortcutManager::WriteShortcutLines(const gCArray<CShortcutKeyData*>& source,
                                                 gCStream* out) const {
  FileWords words;
  if (!FetchWords(&words, true)) return kStatusResourceNotFound;
  std::vector<uint8_t> bytes;
  const gCString separator(u", ");
  for (int32_t i = 0; i < source.Count(); ++i) {
    const CShortcutKeyData* binding = source[i];
    if (binding == nullptr) continue;
    const gCString keyText = FileKeyName(binding->key);
    // A key whose file name is missing from the string table is left out, since the reader could
    // not find it again.
    if (keyText.IsEmpty()) continue;
    AppendUnits(&bytes, GetCommandName(binding->command));
    AppendUnits(&bytes, gCString(u":\t"));
    AppendUnits(&bytes, words.key.Concat(keyText).Concat(separator));
    AppendUnits(&bytes, words.ctrl.Concat(binding->ctrl != 0 ? words.yes : words.no));
    AppendUnits(&bytes, separator);
    AppendUnits(&bytes, words.shift.Concat(binding->shift != 0 ? words.yes : words.no));
    AppendUnits(&bytes, separator);
    AppendUnits(&bytes, words.alt.Concat(binding->alt != 0 ? words.yes : words.no));
    // The separator after the last item leaves the reader an empty final item, which matches none
    // of the words and is passed over.
    AppendUnits(&bytes, separator);
    AppendUnits(&bytes, gCString(u"\r\n"));
  }
  // Everything goes out in a single write; with no bindings to store its length is 0.
  return out->WriteBytes(bytes.data(), static_cast<uint64_t>(bytes.size()));
}
