/*
 * Keeps a list of texts with optional 32-bit values in two parallel arrays, and loads it from
 * resource streams in three layouts. Get and GetByName search the shared pool first; on a miss
 * they create a list, load it and add it to the pool. Loading locates the resource, then
 * ReadHeadAndEntries replaces the old contents. Code that changes entries must keep both arrays in
 * step, except that a list loaded without values leaves the second one empty.
 */
#include "framework/shell/CTextList.h"

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCStream.h"
#include "framework/shell/AppResources.h"
#include "framework/shell/CResourcePool.h"
#include "framework/shell/LineField.h"
#include "framework/shell/ResourceBlock.h"
#include "framework/shell/ResourceIndex.h"
#include "framework/shell/gCStringTable.h"

namespace {

// A stored value of 0xFFFFFFFF cannot be told apart from this answer.
constexpr uint32_t kNoValue = 0xFFFFFFFF;
constexpr int32_t kTextListPool = 0;

// Runs the given loader on a new list and deletes the list on a nonzero status, so callers get a
// fully loaded list or null.
template <typename Load>
CTextList* CreateLoaded(Load load) {
  CTextList* list = new CTextList;
  if (!list) return nullptr;
  if (load(list) != 0) {
    delete list;
    return nullptr;
  }
  return list;
}

// Pool 0 also holds image lists, whose ids and names may be those of a text list: only a text
// list is taken.
template <typename Matches>
CTextList* FindPooledList(Matches matches) {
  CResourcePool* pool = GetAppPool(kTextListPool);
  if (!pool) return nullptr;
  for (int32_t i = 0; i < pool->Count(); ++i) {
    auto* list = dynamic_cast<CTextList*>(pool->GetAt(i));
    if (list && matches(*list)) return list;
  }
  return nullptr;
}

// Takes over the list: if it cannot be pooled it is deleted here, so the caller may go on only
// with the returned pointer. A null from a failed load passes through as null.
CTextList* AddToPool(CTextList* list) {
  CResourcePool* pool = GetAppPool(kTextListPool);
  if (!list || !pool) {
    delete list;
    return nullptr;
  }
  if (pool->Add(list) != 0) {
    delete list;
    return nullptr;
  }
  return list;
}

}  // namespace

CTextList::CTextList() : gCResourceObject(kResourceTextList) {}

gCStatus CTextList::LoadById(uint32_t id, gCStream* file, ResourceIndex* index,
                             gCStringTable* strings) {
  const ResourceSource source = ResolveResourceSource(file, index);
  return ReadLocated(source, LocateResourceById(this, kResourceTextList, id, source), strings);
}

gCStatus CTextList::LoadByName(const gCString& name, gCStream* file, ResourceIndex* index,
                               gCStringTable* strings) {
  const ResourceSource source = ResolveResourceSource(file, index);
  return ReadLocated(source, LocateResourceByName(this, kResourceTextList, name, source), strings);
}

gCStatus CTextList::ReadLocated(const ResourceSource& source, gCStatus located,
                                gCStringTable* strings) {
  // A failed search returns before ReadHeadAndEntries clears the present entries.
  if (located) return located;
  // Without an index there is no version to ask for, and the data is read as version 1, text only.
  return ReadHeadAndEntries(source.file, source.index ? source.index->GetVersion() : 1, strings);
}

// For a stream already at the list's data; the caller supplies the version that the index would
// otherwise give.
gCStatus CTextList::ReadPayload(gCStream* file, uint32_t version, gCStringTable* strings) {
  if (!file) return kStatusBadParameter;
  return ReadHeadAndEntries(file, version, strings);
}

gCStatus CTextList::ReadHeadAndEntries(gCStream* file, uint32_t version, gCStringTable* strings) {
  (void)Clear();  // always kStatusOk
  // Read to move the stream on to the count; the number itself is not kept.
  uint32_t exclusivity = 0;
  gCStatus status = file->ReadUInt32(&exclusivity);
  if (status) {
    ReportError(kStatusResourceRead, gCString(u"Error reading exclusivity"));
    return status;
  }
  uint32_t count = 0;
  if ((status = file->ReadUInt32(&count)) != 0) {
    ReportError(kStatusResourceRead, gCString(u"Error reading number of entries"));
    return status;
  }
  // A damaged count only runs the reads into the end of the file; nothing is reserved for it.
  gCString text;
  // An entry is a text line in version 1, a line and a value in version 2, and two numbers without
  // text in version 3. An error midway returns its status and leaves the entries read so far in
  // the list.
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t value = 0;
    // The first number does double duty: with the part it looks up the text, and it is also stored
    // as the entry's value.
    if (version == 3) {
      uint32_t part = 0;
      if ((status = file->ReadUInt32(&value)) != 0) return status;
      if ((status = file->ReadUInt32(&part)) != 0) return status;
      if (strings) {
        strings->GetString(&text, value, part);
      } else {
        GetAppString(&text, value, part);
      }
    } else {
      if ((status = ReadLineField(file, &text)) != 0) return status;
      if (version == 2 && (status = file->ReadUInt32(&value)) != 0) return status;
    }
    if (texts_.Add(text) != 0) return kStatusNoMemory;
    if ((version == 2 || version == 3) && values_.Add(value) != 0) {
      // Takes back the text just added, so that both arrays keep the same length when memory runs
      // out.
      texts_.RemoveAt(texts_.Count() - 1);
      return kStatusNoMemory;
    }
  }
  return 0;
}

CTextList* CTextList::CreateFromResource(uint32_t id, gCStream* file, ResourceIndex* index,
                                         gCStringTable* strings) {
  return CreateLoaded([&](CTextList* list) { return list->LoadById(id, file, index, strings); });
}

CTextList* CTextList::CreateFromResourceByName(const gCString& name, gCStream* file,
                                               ResourceIndex* index, gCStringTable* strings) {
  return CreateLoaded(
      [&](CTextList* list) { return list->LoadByName(name, file, index, strings); });
}

CTextList* CTextList::Get(uint32_t id, gCStream* file, ResourceIndex* index,
                          gCStringTable* strings) {
  // A pooled match is returned as it is; file, index and strings matter only when the list has to
  // be loaded.
  if (CTextList* found = FindPooledList([id](const CTextList& l) { return l.GetId() == id; }))
    return found;
  return AddToPool(CreateFromResource(id, file, index, strings));
}

CTextList* CTextList::GetByName(const gCString& name, gCStream* file, ResourceIndex* index,
                                gCStringTable* strings) {
  if (CTextList* found = FindPooledList([&name](const CTextList& l) { return l.Name() == name; }))
    return found;
  return AddToPool(CreateFromResourceByName(name, file, index, strings));
}

// Adds both halves or neither: if the value cannot be stored, the text is removed again.
gCStatus CTextList::AddEntry(const gCString& text, uint32_t value) {
  if (texts_.Add(text) != 0) return kStatusNoMemory;
  if (values_.Add(value) != 0) {
    texts_.RemoveAt(texts_.Count() - 1);
    return kStatusNoMemory;
  }
  return 0;
}

gCStatus CTextList::InsertEntry(int32_t index, const gCString& text, uint32_t value) {
  gCStatus status = texts_.InsertAt(index, text);
  if (status) return status;
  // The text went in first, so a failed value insert removes it at the same index.
  if ((status = values_.InsertAt(index, value)) != 0) texts_.RemoveAt(index);
  return status;
}

gCStatus CTextList::RemoveEntry(int32_t index) {
  if (index < 0 || index >= texts_.Count()) return kStatusBadParameter;
  texts_.RemoveAt(index);
  values_.RemoveAt(index);  // nothing when the entry has no value
  return 0;
}

gCStatus CTextList::Clear() {
  // Going from the last entry down, no removal shifts an entry still to be visited.
  for (int32_t i = texts_.Count() - 1; i >= 0; --i)
    (void)RemoveEntry(i);     // an index in range: always kStatusOk
  (void)values_.RemoveAll();  // always kStatusOk
  return 0;
}

// A bad index empties the output, so the caller does not go on with text from an earlier call.
void CTextList::GetEntryText(gCString* out, int32_t index) const {
  if (!out) return;
  if (index < 0 || index >= texts_.Count()) {
    out->SetLength(0);
    return;
  }
  (void)out->Assign(texts_[index]);  // a copy that cannot allocate stays empty
}

// An index out of range leaves the selection alone but still empties the output: with three
// entries and 1 selected, index 3 keeps 1 and yields no text.
void CTextList::SelectString(gCString* out, int32_t index) {
  if (index >= 0 && index < texts_.Count()) current_ = index;
  GetEntryText(out, index);
}

uint32_t CTextList::GetValue(int32_t index) const {
  // A list loaded from version 1 data has no values, so a valid index gets kNoValue too.
  if (index < 0 || index >= texts_.Count() || values_.Count() == 0) return kNoValue;
  return values_[index];  // clamped: past the last value, the last value
}
