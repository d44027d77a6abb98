/*
 * Keeps texts that are looked up by id or, when the table keeps names, by name. Entries live in
 * parallel arrays, so one index must mean the same entry in each of them. Loading copies the
 * stream into memory, reads record after record and either skips or replaces entries already
 * present. A lookup finds the first matching entry and hands out its whole text or one part
 * between bars, with a fixed text standing in when nothing is found. FindInFile does the same
 * search on a stream without building a table.
 */
#include "framework/shell/gCStringTable.h"

#include <string>
#include <unordered_map>

#include "framework/core/CMemBlockT.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "framework/shell/LineField.h"

namespace {

constexpr char16_t kBar = u'|';
// Id and reserved word: a record needs more than these to be read.
constexpr uint64_t kRecordHead = 8;

void SetMissing(gCString* out) { *out = kMissingStringText; }

// True while another record can start at the position.
bool MoreRecords(gCStream* stream, uint64_t length) {
  const int64_t at = stream->Tell();
  // The comparison is strict, so eight or fewer bytes left at the end are ignored rather than read
  // as a broken record. With a length of 20, a record may start at 11 but not at 12.
  return at >= 0 && static_cast<uint64_t>(at) + kRecordHead < length;
}

uint64_t LengthOf(gCStream* stream) {
  const int64_t length = stream->GetLength();
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}

// The first entry of each id and of each non-empty name, as FindExisting finds them, for a
// load that only appends: the program's own table of thousands of records took a scan of the
// table per record.
class FirstEntries {
 public:
  explicit FirstEntries(bool names) : names_(names) {}
  void Add(uint32_t id, const gCString& name, int32_t index) {
    (void)byId_.emplace(id, index);  // an earlier entry keeps its place
    if (names_ && !name.IsEmpty()) (void)byName_.emplace(Key(name), index);
  }
  int32_t Find(uint32_t id, const gCString& name) const {
    const auto foundId = byId_.find(id);
    const int32_t byId = foundId != byId_.end() ? foundId->second : -1;
    int32_t byName = -1;
    if (names_ && !name.IsEmpty()) {
      const auto foundName = byName_.find(Key(name));
      if (foundName != byName_.end()) byName = foundName->second;
    }
    if (byId < 0) return byName;
    // When id and name match different entries, the one nearer the front is taken, the same choice
    // FindExisting makes. The two must agree, since a load can switch from one to the other
    // midway.
    return byName < 0 || byId < byName ? byId : byName;
  }

 private:
  static std::u16string Key(const gCString& name) {
    // The explicit length keeps the whole name in the key, even if it holds a zero unit.
    return std::u16string(name.Text(), static_cast<size_t>(name.GetLength()));
  }
  bool names_;
  std::unordered_map<uint32_t, int32_t> byId_;
  std::unordered_map<std::u16string, int32_t> byName_;
};

}  // namespace

gCStatus ReadStringRecord(gCStream* stream, uint32_t* id, gCString* name, gCString* text) {
  if (!stream || !id || !name || !text) return kStatusBadParameter;
  uint32_t reserved = 0;
  gCStatus status = stream->ReadUInt32(id);
  if (!status) status = stream->ReadUInt32(&reserved);
  if (!status) status = ReadLineField(stream, name);
  if (!status) status = ReadLineField(stream, text);
  return status;
}

// Loads with replacement on, so a later record wins over an earlier one with the same id or name.
// The caller owns the returned table; a failed load deletes the partly filled one and gives null.
gCStringTable* gCStringTable::Create(gCStream* file, uint32_t keepNames) {
  gCStringTable* table = new gCStringTable(keepNames);
  if (!table) return nullptr;
  if (table->Load(file, 1) != 0) {
    delete table;
    return nullptr;
  }
  return table;
}

gCStatus gCStringTable::LoadFile(const gCString& colonPath, uint32_t replace) {
  gCFile file;
  const gCStatus status =
      OpenRelativeFile(&file, colonPath, static_cast<uint32_t>(FileAccessMode::kRead), 0);
  if (status) return status;
  return Load(&file, replace);
}

// Adds to what the table already holds. A record that cannot be read or stored ends the load with
// its status, and the entries added before it stay.
gCStatus gCStringTable::Load(gCStream* file, uint32_t replace) {
  if (!file) return kStatusBadParameter;
  gCStatus status = file->Rewind();
  if (status) return status == kStatusInvalidFile ? kStatusBadParameter : status;
  const uint64_t length = LengthOf(file);
  // Nothing beyond a record head means no records, which counts as success and leaves the table as
  // it was.
  if (length <= kRecordHead) return 0;
  // The whole file is read once; the records are then taken from memory.
  CMemBlock block;
  if (!block.SetSize(length, 0)) return kStatusNoMemory;
  if ((status = file->ReadBytes(block.GetData(), length)) != 0) return status;
  gCMemFile data(&block);
  gCString name;
  gCString text;
  // A replaced entry moves to the end and shifts those after it: the rest of the load then
  // scans the table.
  bool indexed = true;
  FirstEntries first(keepNames_ != 0);
  // Entries from earlier loads take part in the duplicate check too. Without kept names the still
  // empty `name` is passed as a filler, which the index ignores.
  for (int32_t i = 0; i < ids_.Count(); ++i) first.Add(ids_[i], keepNames_ ? names_[i] : name, i);
  while (MoreRecords(&data, length)) {
    uint32_t id = 0;
    if ((status = ReadStringRecord(&data, &id, &name, &text)) != 0) return status;
    const int32_t existing = indexed ? first.Find(id, name) : FindExisting(id, name);
    if (existing >= 0) {
      if (!replace) continue;  // the first definition wins
      RemoveEntry(existing);
      indexed = false;
    }
    if ((status = Append(id, name, text)) != 0) return status;
    if (indexed) first.Add(id, name, ids_.Count() - 1);
  }
  return 0;
}

gCStatus gCStringTable::Reload(gCStream* file) {
  // The old entries go before the new stream is read, so a failed reload does not bring them back.
  Clear();
  return Load(file, 1);
}

void gCStringTable::Clear() {
  (void)ids_.RemoveAll();  // always kStatusOk
  (void)texts_.RemoveAll();
  (void)names_.RemoveAll();
}

int32_t gCStringTable::FindId(uint32_t id) const {
  for (int32_t i = 0; i < ids_.Count(); ++i) {
    if (ids_[i] == id) return i;
  }
  return -1;
}

int32_t gCStringTable::FindName(const gCString& name) const {
  if (!keepNames_) return -1;
  for (int32_t i = 0; i < names_.Count(); ++i) {
    if (names_[i] == name) return i;
  }
  return -1;
}

int32_t gCStringTable::FindExisting(uint32_t id, const gCString& name) const {
  const int32_t byId = FindId(id);
  // While loading, an empty name names nothing: otherwise every unnamed entry would replace
  // the first unnamed one, and a table that keeps names would lose all but one of them.
  const int32_t byName = name.IsEmpty() ? -1 : FindName(name);
  if (byId < 0) return byName;
  return byName < 0 || byId < byName ? byId : byName;
}

gCStatus gCStringTable::Append(uint32_t id, const gCString& name, const gCString& text) {
  if (ids_.Add(id) != 0) return kStatusNoMemory;
  if (texts_.Add(text) != 0) {
    // Undoes the additions already made, so that a failure leaves the arrays equally long and
    // their indexes still matching.
    ids_.RemoveAt(ids_.Count() - 1);
    return kStatusNoMemory;
  }
  if (keepNames_ && names_.Add(name) != 0) {
    ids_.RemoveAt(ids_.Count() - 1);
    texts_.RemoveAt(texts_.Count() - 1);
    return kStatusNoMemory;
  }
  return 0;
}

// The index must come from a search made since the last removal, because each removal moves the
// later entries down by one.
void gCStringTable::RemoveEntry(int32_t index) {
  ids_.RemoveAt(index);
  texts_.RemoveAt(index);
  if (keepNames_) names_.RemoveAt(index);
}

// Parts count from 0 and are separated by bars. For "Open|Save", part 1 skips the bar at 4, starts
// at 5 and yields "Save"; part 2 runs out of bars and returns false.
bool gCStringTable::TextPart(gCString* out, const gCString& text, uint32_t part) {
  const char16_t* units = text.Text();
  const int64_t length = text.GetLength();
  int64_t first = 0;
  for (uint32_t bars = 0; bars < part; ++bars) {
    while (first < length && units[first] != kBar) ++first;
    if (first == length) return false;
    ++first;
  }
  // A part starting at the very end does not exist: part 1 of "a|" and part 0 of an empty text
  // both fail. An empty part before another bar, such as part 1 of "a||b", succeeds with an empty
  // text.
  if (first >= length) return false;
  int64_t last = first;
  while (last < length && units[last] != kBar) ++last;
  return out->AssignN(units + first, last - first) == 0;
}

void gCStringTable::GetString(gCString* out, uint32_t id, uint32_t part) const {
  if (!out) return;
  const int32_t i = FindId(id);
  if (i < 0 || !TextPart(out, texts_[i], part)) SetMissing(out);
}

void gCStringTable::GetWholeString(gCString* out, uint32_t id) const {
  if (!out) return;
  const int32_t i = FindId(id);
  // Bars are left in the text, and an entry with an empty text gives an empty string here, where
  // GetString would give the missing text.
  if (i < 0 || out->Assign(texts_[i]) != 0) SetMissing(out);
}

void gCStringTable::GetStringByName(gCString* out, const gCString& name, uint32_t part) const {
  if (!out) return;
  const int32_t i = FindName(name);
  if (i < 0 || !TextPart(out, texts_[i], part)) SetMissing(out);
}

void gCStringTable::GetWholeStringByName(gCString* out, const gCString& name) const {
  if (!out) return;
  const int32_t i = FindName(name);
  if (i < 0 || out->Assign(texts_[i]) != 0) SetMissing(out);
}

// Changes the first entry with this id and never adds one; bars in the new text separate parts as
// in loaded texts.
gCStatus gCStringTable::SetString(uint32_t id, const gCString& text) {
  const int32_t i = FindId(id);
  if (i < 0) return kStatusBadParameter;
  return texts_[i].Assign(text);
}

void gCStringTable::FindInFile(gCString* out, gCStream* file, const gCString& name, uint32_t part) {
  if (!out) return;
  // Set up front so that each early return below, including an unreadable record, leaves the
  // missing text in place.
  SetMissing(out);
  if (!file || file->Rewind() != 0) return;
  const uint64_t length = LengthOf(file);
  gCString recordName;
  gCString text;
  while (MoreRecords(file, length)) {
    uint32_t id = 0;
    if (ReadStringRecord(file, &id, &recordName, &text) != 0) return;
    // The first record with the name decides the result: if it lacks the wanted part, later
    // records of the same name are not tried.
    if (recordName == name) {
      if (!TextPart(out, text, part)) SetMissing(out);
      return;
    }
  }
}
