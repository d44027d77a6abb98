/*
 * Translates between file extensions, type names, type codes and ids, using a fixed table of
 * built-in rows and the codec records from DecoderTypes, EncoderTypes and ReadWriteTypes. A small
 * id is a row number in the fixed table, while a codec id packs an array number and an index.
 * Extension searches reduce the input to a bare lower-case key and ask the codec records before
 * the rows. Records are handed out as copies, apart from FindCodecRecord's pointer.
 */
#include "framework/core/FileTypes.h"

#include <utility>

#include "framework/core/ImageCodecs.h"
#include "framework/core/TextParts.h"

namespace {

// One fixed row. Its position in the table is its file type id, so a row put in or moved renumbers
// others.
struct BuiltInType {
  const char16_t* description;
  const char16_t* extension;
  uint32_t typeCode;
};

// Descriptions holding "Flag" or beginning with "Last" mark where groups begin and end.
constexpr BuiltInType kBuiltInTypes[kBuiltInFileTypeCount] = {
    {u"", u"", FourCharCode("????")},
    {u"All Files (*.*)", u".*", FourCharCode("????")},
    {u"", u"", 0},
    {u"All Image Files.", u"", FourCharCode("JPEG")},
    {u"All Image Files.", u"", FourCharCode("JPEG")},
    {u"All Image Files.", u"", FourCharCode("JPEG")},
    {u"All Image Files.", u"", FourCharCode("JPEG")},
    {u"", u"", 0},
    {u"Image Files Flag.", u"", 0},
    {u"Photoshop PSD (*.psd)", u".psd", FourCharCode("8BPS")},
    {u"Last Image File Flag.", u"", 0},
    {u"ReadOnly Image Files", u"", 0},
    {u"Kolvane Painting (*.ptg)", u".ptg", FourCharCode("KVTG")},
    {u"Last ReadOnly Image File", u"", 0},
    {u"Text Files Flag", u"", 0},
    {u"Text File (*.txt)", u".txt", FourCharCode("TEXT")},
    {u"Header File (*.h)", u".h", FourCharCode("TEXT")},
    {u"Last Text File Flag.", u"", 0},
    {u"Bogwit Files Flag.", u"", 0},
    {u"Bogwit Res File (*.brf)", u".brf", FourCharCode("BRES")},
    {u"Bogwit Res Script (*.txt)", u".txt", FourCharCode("TEXT")},
    {u"Last Bogwit File Flag.", u"", 0},
    {u"Audio Files Flag", u"", 0},
    {u"WAV Audio (*.wav)", u".wav", FourCharCode(".WAV")},
    {u"Last Audio File Flag.", u"", 0},
    {u"Unknown File Type.", u"", FourCharCode("????")},
};

bool IsBuiltIn(FileTypeId id) { return id >= 0 && id < kBuiltInFileTypeCount; }

// The key an extension is searched by: lower-cased, without anything up to its first '.'.
bool MakeSearchKey(const gCString& extension, gCString* key) {
  if (key->Assign(extension)) return false;
  key->MakeLower();
  const std::u16string_view rest = AfterFirstDot(TextView(*key));
  return AssignJoined(*key, {rest}) == 0;
}

bool BuiltInExtensionMatches(FileTypeId id, std::u16string_view key) {
  const std::u16string_view extension = AfterFirstDot(kBuiltInTypes[id].extension);
  if (extension.size() != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i)
    if (LowerAscii(extension[i]) != key[i]) return false;
  return true;
}

// The first codec record, else built-in id, that lists the extension; 0 when none.
FileTypeId TypeFromExtension(const gCArray<FileTypeRecord>& table, const gCString& extension) {
  gCString key;
  if (!MakeSearchKey(extension, &key)) return kFileTypeNone;
  for (const FileTypeRecord& record : table)
    if (CodecListHasExtension(record.extensions, key)) return static_cast<FileTypeId>(record.id);
  // The lowest row wins: when no codec lists it, ".TXT" gives the key "txt" and then row 15, not
  // row 20, which has the same extension. An empty key that gets this far meets row 0, whose
  // extension is empty, and so also gives 0.
  for (FileTypeId id = 0; id < kBuiltInFileTypeCount; ++id)
    if (BuiltInExtensionMatches(id, TextView(key))) return id;
  return kFileTypeNone;
}

bool Contains(std::u16string_view text, std::u16string_view part) {
  return text.find(part) != std::u16string_view::npos;
}

}  // namespace

// The three texts are copied aside first and moved in only when all have succeeded, so a lack of
// memory leaves the record as it was.
gCStatus FileTypeRecord::CopyFrom(const FileTypeRecord& source) {
  if (this == &source) return 0;
  gCString newDescription, newExtensions, newMime;
  if (newDescription.Assign(source.description) || newExtensions.Assign(source.extensions) ||
      newMime.Assign(source.mimeType))
    return kStatusNoMemory;
  id = source.id;
  description = std::move(newDescription);
  extensions = std::move(newExtensions);
  mimeType = std::move(newMime);
  typeCode = source.typeCode;
  decoderClassId = source.decoderClassId;
  encoderClassId = source.encoderClassId;
  return 0;
}

gCStatus gCArrayCopyElement(FileTypeRecord& target, const FileTypeRecord& source) {
  return target.CopyFrom(source);
}

const char16_t* BuiltInTypeDescription(FileTypeId id) {
  return IsBuiltIn(id) ? kBuiltInTypes[id].description : u"";
}

const char16_t* BuiltInTypeExtension(FileTypeId id) {
  return IsBuiltIn(id) ? kBuiltInTypes[id].extension : u"";
}

uint32_t BuiltInTypeCode(FileTypeId id) { return IsBuiltIn(id) ? kBuiltInTypes[id].typeCode : 0; }

// The upper 16 bits name the array, 1 to 3, so codec ids run from 0x10000 to 0x3FFFF and cannot
// meet a row number. A negative id stays negative after the shift and is refused.
bool IsCodecTypeId(FileTypeId id) {
  const int32_t table = id >> 16;
  return table >= 1 && table <= 3;
}

// For example, 0x00020003 is element 3 of EncoderTypes(). The pointer leads into that array, so
// the caller does not own it; an index at or past the count gives null.
const FileTypeRecord* FindCodecRecord(FileTypeId id) {
  if (!IsCodecTypeId(id)) return nullptr;
  const gCArray<FileTypeRecord>& table = (id >> 16) == 1   ? DecoderTypes()
                                         : (id >> 16) == 2 ? EncoderTypes()
                                                           : ReadWriteTypes();
  const int32_t index = id & 0xFFFF;
  return index < table.Count() ? &table.Data()[index] : nullptr;
}

// `out` must not be null; both callers test it first. The class ids are reset because a fixed row
// names no codec and a reused record may still hold some.
gCStatus FillBuiltInRecord(FileTypeId id, FileTypeRecord* out) {
  if (!IsBuiltIn(id)) return kStatusBadParameter;
  gCString description, extension;
  if (description.Assign(kBuiltInTypes[id].description) ||
      extension.Assign(kBuiltInTypes[id].extension))
    return kStatusNoMemory;
  out->id = static_cast<uint32_t>(id);
  out->description = std::move(description);
  out->extensions = std::move(extension);
  out->typeCode = kBuiltInTypes[id].typeCode;
  out->decoderClassId = CodecClassId{};
  out->encoderClassId = CodecClassId{};
  return 0;
}

gCStatus GetFileTypeRecord(FileTypeId id, FileTypeRecord* out) {
  if (!out) return kStatusBadParameter;
  if (IsCodecTypeId(id)) {
    const FileTypeRecord* record = FindCodecRecord(id);
    return record ? out->CopyFrom(*record) : kStatusBadParameter;
  }
  // The blank first row, 0, and the unknown-type last row, 25, are not handed out.
  if (id < 1 || id > 24) return kStatusBadParameter;
  return FillBuiltInRecord(id, out);
}

// `key` must already be lower-cased and without its dot, as MakeSearchKey leaves it, because only
// the list's side is folded here. In "*.JPG; *.JPEG" the second item is cut after its dot and
// trimmed to "JPEG", which then matches "jpeg".
bool CodecListHasExtension(const gCString& list, const gCString& key) {
  const std::u16string_view wanted = TextView(key);
  return AnyField(TextView(list), u";,", [&](std::u16string_view item) {
    item = TrimLineBlanks(AfterFirstDot(item));
    if (item.size() != wanted.size()) return false;
    for (size_t i = 0; i < item.size(); ++i)
      if (LowerAscii(item[i]) != wanted[i]) return false;
    return true;
  });
}

FileTypeId FileTypeFromExtension(const gCString& extension) {
  return TypeFromExtension(EncoderTypes(), extension);
}

FileTypeId ReadableFileTypeFromExtension(const gCString& extension) {
  return TypeFromExtension(DecoderTypes(), extension);
}

// Compares in upper case with the dot included: "psd" becomes ".PSD" and meets the row's ".psd",
// raised letter by letter. Codec records are not asked. An empty extension becomes "." and so
// cannot match the rows whose extension is empty.
uint32_t TypeCodeFromExtension(gCString extension) {
  gCString dotted;
  const bool hasDot = extension.CharAt(0) == u'.';
  if (AssignJoined(dotted, {hasDot ? u"" : u".", TextView(extension)})) return kTypeCodeUnknown;
  dotted.MakeUpper();
  for (FileTypeId id = 0; id < kBuiltInFileTypeCount; ++id) {
    const std::u16string_view builtIn = kBuiltInTypes[id].extension;
    if (builtIn.size() != static_cast<size_t>(dotted.GetLength())) continue;
    bool equal = true;
    for (size_t i = 0; i < builtIn.size() && equal; ++i) {
      const char16_t unit = builtIn[i];
      equal = (unit >= u'a' && unit <= u'z' ? unit - 32 : unit) == dotted.CharAt(i);
    }
    if (equal) return kBuiltInTypes[id].typeCode;
  }
  return kTypeCodeUnknown;
}

// A name holding "Image" is compared with whole descriptions, any other with the part before that
// word: a description "PNG Image" is found by "PNG Image" and by "png". Without the word in it, a
// description is compared whole, since substr up to npos keeps everything.
gCStatus FindDecoderType(const gCString& formatName, FileTypeRecord* out) {
  if (!out) return kStatusBadParameter;
  const std::u16string_view name = TextView(formatName);
  const bool whole = Contains(name, u"Image");
  for (const FileTypeRecord& record : DecoderTypes()) {
    std::u16string_view description = TextView(record.description);
    if (!whole) {
      description = description.substr(0, description.find(u"Image"));
      description = TrimLineBlanks(description);
    }
    if (EqualIgnoringAsciiCase(description, name)) return out->CopyFrom(record);
  }
  return kStatusBadParameter;
}

// Both sides are normalised, so different spellings of a type can meet. Encoder records are tried
// before the two fixed rows, so a type that has a codec comes back with its class ids.
gCStatus FindEncoderType(const gCString& typeName, FileTypeRecord* out) {
  if (!out) return kStatusBadParameter;
  gCString wanted, candidate;
  if (wanted.Assign(typeName)) return kStatusNoMemory;
  NormaliseImageTypeName(wanted);
  for (const FileTypeRecord& record : EncoderTypes()) {
    if (candidate.Assign(record.description)) return kStatusNoMemory;
    NormaliseImageTypeName(candidate);
    if (candidate == wanted) return out->CopyFrom(record);
  }
  for (FileTypeId id : {kFileTypeImageGroup, kFileTypePsd}) {
    if (candidate.Assign(kBuiltInTypes[id].description)) return kStatusNoMemory;
    NormaliseImageTypeName(candidate);
    if (candidate == wanted) return FillBuiltInRecord(id, out);
  }
  return kStatusBadParameter;
}

// ".JPG" ends as "jpeg", "PNG Image" as "png" and "Photoshop PSD (*.psd)" as "psd". The dot and
// the part from "image" on must go before the short-name tests, which compare the whole remaining
// text: ".jpg image" also gives "jpeg".
void NormaliseImageTypeName(gCString& text) {
  text.MakeLower();
  std::u16string_view view = TextView(text);
  if (!view.empty() && view.front() == u'.') {
    view.remove_prefix(1);
    while (!view.empty() && IsLineBlank(view.front())) view.remove_prefix(1);
  }
  const size_t image = view.find(u"image");
  if (image != std::u16string_view::npos) {
    view = TrimLineBlanks(view.substr(0, image));
  } else if (Contains(view, u"photoshop")) {
    view = u"psd";
  }
  if (view == u"jpg")
    view = u"jpeg";
  else if (view == u"portable network graphics")
    view = u"png";
  else if (view == u"graphics interchange format")
    view = u"gif";
  // Each result is a part of the text or a short name; "jpeg" may be one unit longer than the
  // "jpg" it replaces, which the buffer's step of 16 always holds.
  const int64_t length = static_cast<int64_t>(view.size());
  // A view that still begins at the buffer's start needs only the new length. One that begins
  // further in is moved down front to back, the right order for that overlap. If Reserve fails,
  // the text stays lower-cased but otherwise as it came.
  if (length > 0 && view.data() != text.Text()) {
    if (text.Reserve(length) != 0) return;
    char16_t* buffer = text.Buffer();
    for (int64_t i = 0; i < length; ++i) buffer[i] = view[static_cast<size_t>(i)];
  }
  text.SetLength(length);
}
