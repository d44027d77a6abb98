/*
 * Splits and joins '/' paths and carries the path classes built on that text. Readers of a part
 * fetch the text through the virtual GetPath, so a relative path is resolved against its base
 * folder before it is split. Setters split the text, swap one part, join the pieces and store the
 * result through SetPathByValue. Copying into a plain file path also takes the resolved text,
 * while copies between relative paths keep the raw text and base.
 */
#include "framework/core/gCFPath.h"

#include <sys/stat.h>

#include <initializer_list>

#include "framework/core/gCCoreFolders.h"
#include "framework/core/gCFolderRef.h"

namespace {
// Searches backwards through the half-open range from `from` to `to` and returns an index into the
// whole text. An empty range gives -1.
int64_t LastIndexOf(const gCString& text, char16_t unit, int64_t from, int64_t to) {
  for (int64_t i = to - 1; i >= from; --i)
    if (text.CharAt(i) == unit) return i;
  return -1;
}

// Any failure of stat reads as absent, not only a missing entry. stat follows symbolic links, so a
// link whose target is gone does not exist here.
bool EntryExists(const gCString& path) {
  if (path.IsEmpty()) return false;
  const gCByteString name = path.ToFileName();
  if (name.Failed()) return false;
  struct stat st;
  return ::stat(name.CStr(), &st) == 0;
}

// Folds only a to z; accented letters keep their case and so compare as different.
char16_t UpperAscii(char16_t u) { return (u >= u'a' && u <= u'z') ? u - (u'a' - u'A') : u; }
}  // namespace

gCStatus SplitPath(const gCString& path, gCString* drive, gCString* folder, gCString* name,
                   gCString* extension) {
  if (path.IsEmpty()) return kStatusBadParameter;
  const int64_t length = path.GetLength();
  // Without a '/' the search gives -1 and the name starts at 0. For "/a/b.txt" the last '/' is at
  // 2, the name starts at 3 and the dot is at 4, which gives "/a/", "b" and ".txt".
  const int64_t nameStart = LastIndexOf(path, u'/', 0, length) + 1;
  // The search stops at the name's start, so the dot in "/a.b/c" is not taken for an extension.
  int64_t dot = LastIndexOf(path, u'.', nameStart, length);
  if (dot == nameStart) dot = -1;  // ".config" is a name, not an extension
  const int64_t nameEnd = dot < 0 ? length : dot;
  if (drive) drive->SetLength(0);
  // The path is read again after this write, so no output may be the same string as `path`.
  if (folder) *folder = path.Left(nameStart);
  if (name) *name = path.Mid(nameStart, nameEnd - nameStart);
  if (extension) *extension = path.MidToEnd(nameEnd);
  return 0;
}

gCString MakePath(const gCString& drive, const gCString& folder, const gCString& name,
                  const gCString& extension) {
  // An empty folder gets no '/', otherwise a bare name would turn into a path from the root.
  const bool slash = !folder.IsEmpty() && folder.CharAt(folder.GetLength() - 1) != u'/';
  const bool dot = !extension.IsEmpty() && extension.CharAt(0) != u'.';
  // Must count exactly what is written below, because `put` does not check the buffer's end. For
  // "/a", "b" and "txt" it is 2 + 1 + 1 + 1 + 3 = 8, the length of "/a/b.txt".
  const int64_t total = drive.GetLength() + folder.GetLength() + (slash ? 1 : 0) +
                        name.GetLength() + (dot ? 1 : 0) + extension.GetLength();
  gCString result;
  // The longest result is 4095 units. A failed allocation gives the same empty string as a text
  // that is too long, so callers cannot tell them apart.
  if (total >= kMaxPathLength || result.Reserve(total) != 0) return gCString();
  char16_t* out = result.Buffer();
  int64_t n = 0;
  auto put = [&](const gCString& part) {
    for (int64_t i = 0; i < part.GetLength(); ++i) out[n++] = part.CharAt(i);
  };
  put(drive);
  put(folder);
  if (slash) out[n++] = u'/';
  put(name);
  if (dot) out[n++] = u'.';
  put(extension);
  result.SetLength(n);
  return result;
}

// Base path.

gCBasePath::gCBasePath(const gCString& text, PathKind kind) : kind_(kind) {
  (void)path_.Assign(text);
}  // constructors have no status; IsSet() tells

gCStatus gCBasePath::SetPath(gCString text) { return path_.Assign(text); }

void gCBasePath::GetPath(gCString* out) const {
  if (out) (void)out->Assign(path_);  // a copy that cannot allocate stays empty
}

// File path.

gCFPath::gCFPath(const gCString& text, PathKind kind, uint32_t typeCode, uint32_t creatorCode)
    : gCBasePath(text, kind), typeCode_(typeCode), creatorCode_(creatorCode) {}

gCFPath::gCFPath(const gCFPath& other)
    : gCBasePath(gCString(), other.kind_),
      typeCode_(other.typeCode_),
      creatorCode_(other.creatorCode_) {
  // The virtual call makes a relative source deliver its full path, so the copy no longer depends
  // on a base folder.
  other.GetPath(&path_);
}

gCFPath& gCFPath::operator=(const gCFPath& source) {
  if (this == &source) return *this;
  kind_ = source.kind_;
  gCString text;
  source.GetPath(&text);
  (void)path_.Assign(text);  // operators have no status; SetPath() tells
  typeCode_ = source.typeCode_;
  creatorCode_ = source.creatorCode_;
  return *this;
}

void gCFPath::Clear() {
  gCBasePath::Clear();
  typeCode_ = kUnknownTypeCode;
  creatorCode_ = kUnknownTypeCode;
}

// The qualified call skips any override of SetPath, so a ':' in the text is kept.
gCStatus gCFPath::SetPathByValue(gCString text) { return gCBasePath::SetPath(text); }

void gCFPath::ReadPart(gCString* drive, gCString* folder, gCString* name,
                       gCString* extension) const {
  gCString text;
  GetPath(&text);
  // Outputs are cleared before the check for a path, so a caller's old text never survives as a
  // result.
  for (gCString* out : {drive, folder, name, extension})
    if (out) out->SetLength(0);
  if (!IsSet()) return;
  (void)SplitPath(text, drive, folder, name, extension);  // the parts stay empty
}

void gCFPath::GetFolder(gCString* out) const {
  gCString drive, folder;
  ReadPart(&drive, &folder, nullptr, nullptr);
  if (out) *out = drive.Concat(folder);
}

void gCFPath::GetDrive(gCString* out) const { ReadPart(out, nullptr, nullptr, nullptr); }

void gCFPath::GetName(gCString* out) const { ReadPart(nullptr, nullptr, out, nullptr); }

void gCFPath::GetExtension(gCString* out) const { ReadPart(nullptr, nullptr, nullptr, out); }

void gCFPath::GetFileName(gCString* out) const {
  gCString name, extension;
  ReadPart(nullptr, nullptr, &name, &extension);
  // The extension still carries its dot, so plain joining restores "b.txt" from "b" and ".txt".
  if (out) *out = name.Concat(extension);
}

void gCFPath::GetFullPath(gCString* out) const { GetPath(out); }

gCStatus gCFPath::ReplacePart(Part part, const gCString& value, uint32_t addExtension,
                              FileTypeId id) {
  gCString text;
  GetPath(&text);
  if (!IsSet()) return kStatusInvalidObject;
  // For a file type an empty value is a request for the type's own extension, so it passes.
  if (value.IsEmpty() && part != Part::kFileType) return kStatusBadParameter;
  gCString drive, folder, name, extension;
  const gCStatus split = SplitPath(text, &drive, &folder, &name, &extension);
  if (split) return split;
  // A path without an extension gets one only when asked to.
  const bool replaceExtension = !extension.IsEmpty() || addExtension != 0;
  switch (part) {
    case Part::kName:
      name = value;
      break;
    case Part::kFolder:
      // Only the folder part of the new text counts: "/a/b" names the folder "/a/", as a file
      // path would. There is no drive to take over.
      (void)SplitPath(value, nullptr, &folder, nullptr, nullptr);  // an empty folder fails below
      break;
    case Part::kDrive:
      return kStatusNotWritten;
    case Part::kExtension:
      // When the extension is not to be replaced, the text is joined again as it was and the call
      // still succeeds.
      if (replaceExtension) extension = value;
      break;
    case Part::kFileType:
      if (replaceExtension)
        extension = value.IsEmpty() ? gCString(BuiltInTypeExtension(id)) : value;
      break;
  }
  const gCString joined = MakePath(drive, folder, name, extension);
  // The stored text is untouched when the join fails.
  if (joined.IsEmpty()) return kStatusBadParameter;
  return SetPathByValue(joined);
}

gCStatus gCFPath::SetName(gCString name) { return ReplacePart(Part::kName, name); }

gCStatus gCFPath::SetFolder(gCString folder) { return ReplacePart(Part::kFolder, folder); }

gCStatus gCFPath::SetDrive(gCString drive) { return ReplacePart(Part::kDrive, drive); }

gCStatus gCFPath::SetFileType(FileTypeId id, uint32_t addExtension, gCString extension,
                              uint32_t typeCode) {
  if (!IsSet()) return kStatusInvalidObject;
  // Brings the id into range before it is used to look up the type's code and extension.
  if (id < 0 || id >= kBuiltInFileTypeCount) id = kFileTypeNone;
  typeCode_ = typeCode ? typeCode : BuiltInTypeCode(id);
  return ReplacePart(Part::kFileType, extension, addExtension, id);
}

gCStatus gCFPath::SetExtension(gCString extension, uint32_t addExtension, uint32_t typeCode) {
  if (!IsSet()) return kStatusInvalidObject;
  if (extension.IsEmpty()) return kStatusBadParameter;
  typeCode_ = typeCode == kUnknownTypeCode ? TypeCodeFromExtension(extension) : typeCode;
  return ReplacePart(Part::kExtension, extension, addExtension);
}

FileTypeId gCFPath::GetFileType(const gCFPath& path) {
  if (!path.IsSet()) return kFileTypeNone;
  gCString extension;
  path.GetExtension(&extension);
  return FileTypeFromExtension(extension);
}

FileTypeId gCFPath::GetReadableFileType(const gCFPath& path) {
  if (!path.IsSet()) return kFileTypeNone;
  gCString extension;
  path.GetExtension(&extension);
  return ReadableFileTypeFromExtension(extension);
}

bool gCFPath::IsInside(const gCBasePath& other) const {
  gCString mine, theirs;
  GetPath(&mine);
  other.GetPath(&theirs);
  // A path is not inside itself, and an empty base text contains every path that is set.
  if (theirs.GetLength() >= mine.GetLength()) return false;
  for (int64_t i = 0; i < theirs.GetLength(); ++i)
    if (UpperAscii(mine.CharAt(i)) != UpperAscii(theirs.CharAt(i))) return false;
  return true;
}

void gCFPath::GetRelativeTo(gCString* out, const gCBasePath& base) const {
  gCString mine, theirs;
  GetPath(&mine);
  base.GetPath(&theirs);
  if (!out) return;
  // Only the lengths are compared. With base "/a/" and path "/a/b/c.txt", the last 10 - 3 = 7
  // units remain: "b/c.txt".
  if (theirs.GetLength() < mine.GetLength())
    *out = mine.Right(mine.GetLength() - theirs.GetLength());
  else
    out->SetLength(0);
}

gCStatus gCFPath::SetPathString(gCBasePath* path, const gCString& text) {
  if (!path) return kStatusBadParameter;
  return path->SetPath(text);
}

// The folder text ends in '/', or is empty for a bare name. A null `folder` gives
// kStatusBadParameter from SetPathString.
gCStatus gCFPath::GetFolderRef(const gCFPath& path, gCFolderRef* folder) {
  gCString text;
  path.GetFolder(&text);
  return SetPathString(folder, text);
}

// File reference.

bool gCFRef::Exists() const {
  gCString text;
  GetPath(&text);
  return EntryExists(text);
}

// Relative path.

namespace {
gCString ColonsToSlashes(gCString text) {
  text.ReplaceChar(u':', u'/');
  return text;
}
}  // namespace

// The colons are converted here because the base constructor stores the text directly, without
// calling SetPath.
gCFRelative::gCFRelative(gCString colonText, uint32_t base)
    : gCFPath(ColonsToSlashes(colonText), PathKind::kRelative), base_(base) {}

// Passes the raw members instead of using the base class's copy constructor, which would store the
// resolved text and have the base folder put in front of it again on the next read.
gCFRelative::gCFRelative(const gCFRelative& other)
    : gCFPath(other.path_, other.kind_, other.typeCode_, other.creatorCode_), base_(other.base_) {}

gCFRelative& gCFRelative::operator=(const gCFRelative& other) {
  if (this == &other) return *this;
  kind_ = other.kind_;
  (void)path_.Assign(other.path_);  // operators have no status; SetPath() tells
  typeCode_ = other.typeCode_;
  creatorCode_ = other.creatorCode_;
  base_ = other.base_;
  return *this;
}

void gCFRelative::Clear() {
  gCFPath::Clear();
  base_ = 0;
}

bool gCFRelative::Exists() const {
  gCString text;
  GetPath(&text);
  return EntryExists(text);
}

gCStatus gCFRelative::SetPath(gCString text) { return gCBasePath::SetPath(ColonsToSlashes(text)); }

void gCFRelative::GetPath(gCString* out) const {
  if (!out) return;
  // Without this check an unset path would read as the bare base folder.
  if (!IsSet()) {
    out->SetLength(0);
    return;
  }
  // The folder and the text are joined as they stand, so the folder must end in '/': "/app/" and
  // "Data/x" give "/app/Data/x". Every base other than 0 uses the second folder.
  gCString folder;
  if (base_ == 0)
    (void)GetProgramFolder(folder);  // an empty folder leaves the path relative
  else
    (void)GetSecondBaseFolder(folder);
  *out = folder.Concat(path_);
}
