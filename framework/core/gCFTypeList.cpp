/*
 * Keeps an ordered list of file types and turns it into name and pattern pairs for a file filter.
 * Positions run through the full records first, then through the plain ids, and the position after
 * both stands for all files. EntryAt turns a position into a record or a built-in id, and the
 * getters for records, codes and extensions start from its answer. Plain ids carry no data of
 * their own: names and extensions are looked up in the codec tables or the built-in types when
 * they are asked for.
 */
#include "framework/core/gCFTypeList.h"

#include <utility>

#include "framework/core/ImageCodecs.h"
#include "framework/core/TextParts.h"

namespace {

// Ids added before a failed allocation stay in the array.
gCStatus AddTableIds(gCArray<uint32_t>& ids, const gCArray<FileTypeRecord>& table) {
  for (const FileTypeRecord& record : table)
    if (ids.Add(record.id)) return kStatusNoMemory;
  return 0;
}

char16_t FTypeListUpperAscii(char16_t unit) {
  return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 32) : unit;
}

bool EqualUpper(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FTypeListUpperAscii(a[i]) != FTypeListUpperAscii(b[i])) return false;
  return true;
}

// The extension is trimmed and cut after its first '.'; the list's items are only cut, so an
// empty item matches an empty extension. Both compare in upper case.
bool ListHoldsExtension(const gCString& list, std::u16string_view extension) {
  // Both ';' and ',' separate items, because codec texts may use either and built-in types use
  // commas. Extension ".JPEG" gives the key "JPEG", which matches the item "*.jpeg" once that is
  // cut to "jpeg".
  const std::u16string_view key = AfterFirstDot(TrimLineBlanks(extension));
  return AnyField(TextView(list), u";,",
                  [&](std::u16string_view item) { return EqualUpper(AfterFirstDot(item), key); });
}

// ".jpg,.jpeg" gives "*.jpg;*.jpeg".
gCStatus PatternsFromCommaList(std::u16string_view list, gCString* out) {
  gCString patterns;
  bool first = true;
  // The callback returns true to report a failed append, so a true result from AnyField means no
  // memory. The patterns are built in a local string, which leaves `out` unchanged in that case.
  const bool failed = AnyField(list, u",", [&](std::u16string_view item) {
    const bool bad = AppendText(patterns, first ? u"*" : u";*") || AppendText(patterns, item);
    first = false;
    return bad;
  });
  if (failed) return kStatusNoMemory;
  *out = std::move(patterns);
  return 0;
}

// Takes over both strings, even when the array cannot grow, so callers must be finished with them.
gCStatus AddEntry(gCArray<FileFilterEntry>* out, gCString&& name, gCString&& patterns) {
  FileFilterEntry entry;
  entry.name = std::move(name);
  entry.patterns = std::move(patterns);
  return out->Add(entry);
}

// "All Image Files. (<patterns>)" over one codec table, with the painting and PSD patterns.
gCStatus AllImagesEntry(FileTypeId id, gCArray<FileFilterEntry>* out) {
  // Any id other than the read and write ones uses the table of types that can be both read and
  // written.
  const gCArray<FileTypeRecord>& table = id == kFileTypeAllImagesRead    ? DecoderTypes()
                                         : id == kFileTypeAllImagesWrite ? EncoderTypes()
                                                                         : ReadWriteTypes();
  gCString patterns;
  for (int32_t i = 0; i < table.Count(); ++i) {
    // Codec extension texts go in as they stand, while the built-in extensions below get a '*' put
    // in front.
    if (AppendText(patterns, i ? u";" : u"") ||
        AppendText(patterns, TextView(table.Data()[i].extensions)))
      return kStatusNoMemory;
  }
  // The painting type is left out of the write list; PSD goes into all three.
  if (id == kFileTypeAllImagesRead || id == kFileTypeAllImagesProject) {
    if (AppendText(patterns, u";*") ||
        AppendText(patterns, BuiltInTypeExtension(kFileTypePainting)))
      return kStatusNoMemory;
  }
  if (AppendText(patterns, u";*") || AppendText(patterns, BuiltInTypeExtension(kFileTypePsd)))
    return kStatusNoMemory;
  // Must come before the name is built, since the name repeats the patterns in its brackets.
  patterns.MakeLower();
  gCString name;
  if (AssignJoined(name, {BuiltInTypeDescription(id), u" (", TextView(patterns), u")"}))
    return kStatusNoMemory;
  return AddEntry(out, std::move(name), std::move(patterns));
}

gCStatus PlainIdEntry(FileTypeId id, gCArray<FileFilterEntry>* out) {
  if (id >= kFileTypeAllImagesRead && id <= kFileTypeAllImagesProject)
    return AllImagesEntry(id, out);
  gCString name, patterns;
  if (id >= 0 && id < kBuiltInFileTypeCount) {
    // A built-in type shows its description alone, without the patterns that codec types put in
    // brackets.
    if (name.Assign(BuiltInTypeDescription(id)) ||
        PatternsFromCommaList(BuiltInTypeExtension(id), &patterns))
      return kStatusNoMemory;
    return AddEntry(out, std::move(name), std::move(patterns));
  }
  const FileTypeRecord* record = FindCodecRecord(id);
  // An id that nothing defines adds no entry but counts as success, so the rest of the filter is
  // still built.
  if (!record) return 0;  // no defined entry
  gCString lower;
  // Works on a copy, because the record belongs to the codec table.
  if (lower.Assign(record->extensions)) return kStatusNoMemory;
  lower.MakeLower();
  if (AssignJoined(name, {TextView(record->description), u" (", TextView(lower), u")"}))
    return kStatusNoMemory;
  // A ';' marks a text that is already a pattern list and is used whole; otherwise it is read as a
  // comma list. The name has to be joined before this, as the text is moved away here.
  if (TextView(lower).find(u';') != std::u16string_view::npos) {
    patterns = std::move(lower);
  } else if (PatternsFromCommaList(TextView(lower), &patterns)) {
    return kStatusNoMemory;
  }
  return AddEntry(out, std::move(name), std::move(patterns));
}

}  // namespace

gCFTypeList::gCFTypeList() = default;

gCFTypeList::~gCFTypeList() {
  (void)records_.RemoveAll();  // always kStatusOk
  (void)plainIds_.Free();
}

gCStatus gCFTypeList::AddTypes(std::initializer_list<FileTypeId> ids) {
  for (FileTypeId id : ids) {
    // The end mark stops the list early, and ids after it are ignored.
    if (id == kFileTypeListEnd) break;
    gCStatus status = AddTypeGroup(id);
    // AddTypeGroup answers kStatusBadParameter for an id that is not a group, and only then is it
    // added as a single type. A new group therefore needs its own case there, or its id ends up in
    // the list as a type.
    if (status == kStatusBadParameter) status = AddPlainId(id);
    if (status) return status;
  }
  return 0;
}

gCStatus gCFTypeList::AddTypeGroup(FileTypeId group) {
  // Reports any failure as kStatusNoMemory, so that it cannot be mistaken for the "not a group"
  // answer.
  auto add = [this](std::initializer_list<FileTypeId> ids) -> gCStatus {
    for (FileTypeId id : ids)
      if (AddPlainId(id)) return kStatusNoMemory;
    return 0;
  };
  switch (group) {
    case kFileTypeImageGroup:
      return add({kFileTypePsd});
    case kFileTypeReadOnlyImageGroup:
      return add({kFileTypePainting});
    case kFileTypeTextGroup:
      return add({kFileTypeText, kFileTypeHeader});
    case kFileTypeResourceGroup:
      return add({kFileTypeResource, kFileTypeResourceScript});
    case kFileTypeAudioGroup:
      return add({kFileTypeWav});
    case kDecoderTypeBase:
      // The table's ids go in first, so the built-in types follow the codecs in the list.
      if (AddTableIds(plainIds_, DecoderTypes())) return kStatusNoMemory;
      return add({kFileTypePsd, kFileTypePainting});
    case kEncoderTypeBase:
      if (AddTableIds(plainIds_, EncoderTypes())) return kStatusNoMemory;
      return add({kFileTypePsd});
    case kReadWriteTypeBase:
      if (AddTableIds(plainIds_, ReadWriteTypes())) return kStatusNoMemory;
      return add({kFileTypePsd});
    default:
      return kStatusBadParameter;
  }
}

gCStatus gCFTypeList::AddTypeForExtension(const gCString& extension) {
  gCString key;
  if (key.Assign(extension)) return kStatusNoMemory;
  key.MakeLower();
  // The view points into `key` itself, so this relies on AssignJoined finishing the new text
  // before it replaces the old one.
  if (AssignJoined(key, {AfterFirstDot(TextView(key))})) return kStatusNoMemory;
  // The first encoder that lists the extension wins, and only that one is added.
  for (const FileTypeRecord& record : EncoderTypes())
    if (CodecListHasExtension(record.extensions, key))
      return AddPlainId(static_cast<FileTypeId>(record.id));
  // Reached only when no encoder matched. The test uses the text as passed, so the dot must be
  // there. An extension found nowhere adds nothing and still returns 0.
  if (EqualIgnoringAsciiCase(TextView(extension), u".psd")) return AddPlainId(kFileTypePsd);
  return 0;
}

// Returns 0 in every case; without a match, or when a copy cannot be allocated, the selection
// stays as it was.
gCStatus gCFTypeList::SelectTypeByName(const gCString& name) {
  gCString wanted, candidate;
  if (wanted.Assign(name)) return 0;
  NormaliseImageTypeName(wanted);
  // Plain ids are tried before records, so they win when names are equal. GetTypeName has already
  // normalised its result, while record descriptions are normalised below.
  for (uint32_t id : plainIds_) {
    if (GetTypeName(static_cast<FileTypeId>(id)) == wanted) {
      selection_ = id;
      return 0;
    }
  }
  for (const FileTypeRecord& record : records_) {
    if (candidate.Assign(record.description)) return 0;
    NormaliseImageTypeName(candidate);
    if (candidate == wanted) {
      selection_ = record.id;
      return 0;
    }
  }
  return 0;
}

FileTypeId gCFTypeList::GetTypeAt(int32_t position) const {
  if (position < 0) return kFileTypeNone;
  if (position < records_.Count()) return static_cast<FileTypeId>(records_.Data()[position].id);
  // With 2 records and 3 plain ids, position 3 is plain id 1 and position 5 is past both, which
  // gives all files.
  if (position < AllFilesPosition())
    return static_cast<FileTypeId>(plainIds_.Data()[position - records_.Count()]);
  return kFileTypeAllFiles;
}

int32_t gCFTypeList::IndexOfType(FileTypeId id) const {
  // Both 0 and -1 stand for no particular type and lead to the all-files position.
  if (id == 0 || id == -1) return AllFilesPosition();
  const uint32_t wanted = static_cast<uint32_t>(id);
  for (int32_t i = 0; i < records_.Count(); ++i)
    if (records_.Data()[i].id == wanted) return i;
  for (int32_t i = 0; i < plainIds_.Count(); ++i)
    if (plainIds_.Data()[i] == wanted) return records_.Count() + i;
  // Tested last, so an all-files id that is itself in the list gives its own position.
  if (id == kFileTypeAllFiles) return AllFilesPosition();
  return -1;
}

gCFTypeList::Entry gCFTypeList::EntryAt(int32_t position) const {
  Entry entry;
  if (position < 0 || position >= AllFilesPosition()) return entry;
  if (position < records_.Count()) {
    // Points into the list's own storage, so the entry holds only until the records change.
    entry.record = &records_.Data()[position];
    return entry;
  }
  const FileTypeId id = static_cast<FileTypeId>(plainIds_.Data()[position - records_.Count()]);
  // A codec id that no table knows leaves the record null, and callers must expect an entry with
  // nothing in it.
  if (IsCodecTypeId(id))
    entry.record = FindCodecRecord(id);
  else if (id >= 0 && id < kBuiltInFileTypeCount)
    entry.builtIn = id;
  return entry;
}

const FileTypeRecord* gCFTypeList::FindListRecord(FileTypeId id) const {
  for (const FileTypeRecord& record : records_)
    if (record.id == static_cast<uint32_t>(id)) return &record;
  return nullptr;
}

gCStatus gCFTypeList::GetRecordAt(int32_t position, FileTypeRecord* out) const {
  if (!out) return kStatusBadParameter;
  const Entry entry = EntryAt(position);
  if (entry.record) return out->CopyFrom(*entry.record);
  // Built-in id 0 has no record and falls through to kStatusHandled.
  if (entry.builtIn >= 1) return FillBuiltInRecord(entry.builtIn, out);
  return kStatusHandled;  // no record at this position
}

uint32_t gCFTypeList::GetTypeCodeAt(int32_t position) const {
  const Entry entry = EntryAt(position);
  if (entry.record) return entry.record->typeCode;
  if (entry.builtIn >= 1) return BuiltInTypeCode(entry.builtIn);
  // Without a usable entry the position is moved to the nearest plain id. With 2 records and 3
  // plain ids, position 5 gives index 3, which is cut to 2, the last id; position -1 gives -3,
  // which is raised to 0.
  const int32_t count = plainIds_.Count();
  if (count == 0) return 0;
  int32_t index = position - records_.Count();
  index = index < 0 ? 0 : (index >= count ? count - 1 : index);
  const FileTypeId id = static_cast<FileTypeId>(plainIds_.Data()[index]);
  return id >= 1 && id <= kFileTypeUnknown ? BuiltInTypeCode(id) : 0;
}

gCString gCFTypeList::GetExtensionAt(int32_t position, bool firstOnly) const {
  const Entry entry = EntryAt(position);
  std::u16string_view text;
  if (entry.record)
    text = TextView(entry.record->extensions);
  else if (entry.builtIn >= 0)
    text = BuiltInTypeExtension(entry.builtIn);
  gCString result;
  if (!firstOnly || text.empty()) {
    (void)AssignJoined(result, {text});  // a text that cannot allocate stays empty
    return result;
  }
  // Without a ';' find gives npos and substr keeps the whole text. "*.JPG;*.JPEG" becomes "*.JPG",
  // then "*.jpg", then "jpg".
  text = text.substr(0, text.find(u';'));
  if (AssignJoined(result, {text})) return result;
  result.MakeLower();
  (void)AssignJoined(result, {AfterFirstDot(TextView(result))});
  return result;
}

gCString gCFTypeList::GetExtensionList(FileTypeId id) const {
  std::u16string_view text;
  // The codec tables come first, then the built-in types, and the list's own records only for ids
  // that neither covers. An unknown id gives an empty text.
  const FileTypeRecord* record = FindCodecRecord(id);
  if (record)
    text = TextView(record->extensions);
  else if (id >= 1 && id <= kFileTypeUnknown)
    text = BuiltInTypeExtension(id);
  else if ((record = FindListRecord(id)) != nullptr)
    text = TextView(record->extensions);
  gCString result;
  (void)AssignJoined(result, {text});
  return result;
}

gCString gCFTypeList::GetTypeName(FileTypeId id) const {
  std::u16string_view text;
  // The ranges differ from GetExtensionList: kFileTypeUnknown itself is named by the list's own
  // records here, not by the built-in table.
  if (IsCodecTypeId(id)) {
    if (const FileTypeRecord* record = FindCodecRecord(id)) text = TextView(record->description);
  } else if (id >= 1 && id <= 24) {
    text = BuiltInTypeDescription(id);
  } else if (id >= kFileTypeUnknown && id <= 0xFFFF) {
    if (const FileTypeRecord* record = FindListRecord(id)) text = TextView(record->description);
  }
  gCString name;
  if (AssignJoined(name, {text}) == 0) NormaliseImageTypeName(name);
  return name;
}

bool gCFTypeList::TypeHasExtension(FileTypeId id, const gCString& extension) const {
  return ListHoldsExtension(GetExtensionList(id), TextView(extension));
}

bool gCFTypeList::IsAlphaFormat(FileTypeId id) const {
  const gCString list = GetExtensionList(id);
  // Decided by extension, not by id, so one matching item in a type's list is enough.
  for (const char16_t* extension : {u"PNG", u"PSD", u"TIF", u"JP2"})
    if (ListHoldsExtension(list, extension)) return true;
  return false;
}

gCStatus gCArrayCopyElement(FileFilterEntry& target, const FileFilterEntry& source) {
  gCString name, patterns;
  // Both copies are made before the target is touched, so a failed allocation leaves it whole.
  if (name.Assign(source.name) || patterns.Assign(source.patterns)) return kStatusNoMemory;
  target.name = std::move(name);
  target.patterns = std::move(patterns);
  return 0;
}

// Entries follow the order of the list's positions: records, plain ids, then all files. They are
// added to whatever `out` already holds, and those added before a failure stay.
gCStatus BuildFileFilter(const gCFTypeList& list, gCArray<FileFilterEntry>* out) {
  if (!out) return 0;
  for (const FileTypeRecord& record : list.Records()) {
    gCString name, patterns;
    if (name.Assign(record.description) ||
        PatternsFromCommaList(TextView(record.extensions), &patterns))
      return kStatusNoMemory;
    if (AddEntry(out, std::move(name), std::move(patterns))) return kStatusNoMemory;
  }
  for (uint32_t id : list.PlainIds())
    if (PlainIdEntry(static_cast<FileTypeId>(id), out)) return kStatusNoMemory;
  if (list.HasAllFiles()) {
    gCString name, patterns;
    if (name.Assign(BuiltInTypeDescription(kFileTypeAllFiles)) || patterns.Assign(u"*.*"))
      return kStatusNoMemory;
    return AddEntry(out, std::move(name), std::move(patterns));
  }
  return 0;
}
