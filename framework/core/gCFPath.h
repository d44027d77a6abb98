#pragma once
#include <cstdint>

#include "framework/core/FileTypes.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

class gCFolderRef;

// The kind word every path object carries; copies take it over with the text.
enum class PathKind : uint32_t { kBase = 0, kFile = 1, kRef = 2, kRelative = 3, kFolder = 4 };

// '????': the type or creator of a file that nobody has named.
inline constexpr uint32_t kUnknownTypeCode = 0x3F3F3F3F;

// Longest joined path, in code units, that MakePath hands out (the system's own path limit).
inline constexpr int64_t kMaxPathLength = 4096;

// Splits a '/' path: folder up to and including the last '/', then the name, then the
// extension from the name's last '.' (a leading '.' belongs to the name, as in ".config").
// There are no drive letters here, so the drive is always empty. kStatusBadParameter for an empty
// text; outputs may be null.
gCStatus SplitPath(const gCString& path, gCString* drive, gCString* folder, gCString* name,
                   gCString* extension);
// Joins the parts, adding the '/' after a folder and the '.' before an extension where they are
// missing. Empty when the result would reach kMaxPathLength.
gCString MakePath(const gCString& drive, const gCString& folder, const gCString& name,
                  const gCString& extension);

// A path held as text with a kind; an empty text means no path is set.
class gCBasePath : public gCBaseObject {
 public:
  gCBasePath(const gCString& text, PathKind kind);
  virtual ~gCBasePath() = default;

  PathKind GetKind() const { return kind_; }

  virtual bool IsSet() const { return !path_.IsEmpty(); }
  virtual void Clear() { path_.SetLength(0); }
  virtual bool Exists() const { return false; }
  virtual gCStatus Create() { return kStatusNotWritten; }
  // Stores a copy; when the copy cannot grow its buffer the old text stays and kStatusOk is
  // returned.
  virtual gCStatus SetPath(gCString text);
  virtual void GetPath(gCString* out) const;

 protected:
  gCBasePath(const gCBasePath&) = default;
  gCBasePath& operator=(const gCBasePath&) = default;

  PathKind kind_;
  gCString path_;
};

// A file path whose parts can be read and replaced, with a four-character type and creator.
class gCFPath : public gCBasePath {
 public:
  explicit gCFPath(const gCString& text = gCString(), PathKind kind = PathKind::kFile,
                   uint32_t typeCode = kUnknownTypeCode, uint32_t creatorCode = kUnknownTypeCode);
  // Copies take the source's resolved text (see operator=).
  gCFPath(const gCFPath& other);
  // Takes the source's kind word, resolved text (a relative source gives its full path), type
  // and creator codes.
  gCFPath& operator=(const gCFPath& source);

  void Clear() override;

  // Stores the text as it stands, whatever the object's own conversion.
  virtual gCStatus SetPathByValue(gCString text);
  // Part replacement: kStatusInvalidObject without a path, kStatusBadParameter for an empty new
  // part or a result that is too long.
  virtual gCStatus SetName(gCString name);
  virtual gCStatus SetFolder(gCString folder);
  // This system has no drive letters: kStatusNotWritten for any drive (after the
  // kStatusInvalidObject and kStatusBadParameter checks).
  virtual gCStatus SetDrive(gCString drive);
  // Gives the path a built-in type (an id outside 0 to 25 counts as 0): the extension passed, or
  // the type's own when none is passed, unless the path has no extension and `addExtension` is
  // 0; the code passed, or the type's own for 0. kStatusInvalidObject without a path.
  virtual gCStatus SetFileType(FileTypeId id, uint32_t addExtension, gCString extension,
                               uint32_t typeCode);
  // Stores the type code at once ('????' looks it up from the new extension), then replaces the
  // extension unless the path has none and `addExtension` is 0. kStatusInvalidObject without a
  // path, kStatusBadParameter for an empty extension.
  virtual gCStatus SetExtension(gCString extension, uint32_t addExtension, uint32_t typeCode);
  // Part reading, through the object's own resolved text; empty without a path.
  virtual void GetFolder(gCString* out) const;
  virtual void GetDrive(gCString* out) const;
  virtual void GetName(gCString* out) const;
  virtual void GetExtension(gCString* out) const;
  virtual void GetFileName(gCString* out) const;
  virtual void GetFullPath(gCString* out) const;
  // True when `other`'s text, compared without ASCII case, is a shorter beginning of this one.
  virtual bool IsInside(const gCBasePath& other) const;
  // The end of this text past the base's length; empty unless the base text is shorter. Callers
  // test IsInside first.
  virtual void GetRelativeTo(gCString* out, const gCBasePath& base) const;

  // The object's own SetPath on a copy of the text, so relative paths convert their colons.
  static gCStatus SetPathString(gCBasePath* path, const gCString& text);
  // Points `folder` at the path's folder.
  static gCStatus GetFolderRef(const gCFPath& path, gCFolderRef* folder);
  // The type of the path's extension among the writable (or readable) types; 0 for none.
  static FileTypeId GetFileType(const gCFPath& path);
  static FileTypeId GetReadableFileType(const gCFPath& path);
  static void GetExtensionDirect(const gCFPath& path, gCString* out) { path.GetExtension(out); }
  static const gCString& GetNameText(const gCFPath& path, gCString* out) {
    path.GetName(out);
    return *out;
  }

  uint32_t GetTypeCode() const { return typeCode_; }
  uint32_t GetCreatorCode() const { return creatorCode_; }
  void SetTypeCode(uint32_t code) { typeCode_ = code; }
  void SetCreatorCode(uint32_t code) { creatorCode_ = code; }

 protected:
  enum class Part { kName, kFolder, kDrive, kExtension, kFileType };
  gCStatus ReplacePart(Part part, const gCString& value, uint32_t addExtension = 0,
                       FileTypeId id = 0);
  // One part of the resolved text; empty without a path.
  void ReadPart(gCString* drive, gCString* folder, gCString* name, gCString* extension) const;

  uint32_t typeCode_;
  uint32_t creatorCode_;
};

// A file reference: a path that can tell whether its file exists.
class gCFRef : public gCFPath {
 public:
  gCFRef() : gCFPath(gCString(), PathKind::kRef) {}
  explicit gCFRef(const gCString& text) : gCFPath(text, PathKind::kRef) {}
  // Takes over any path's kind word, resolved text and codes.
  explicit gCFRef(const gCFPath& source) : gCFPath(source) {}
  gCFRef(const gCFRef& source) : gCFPath(source) {}
  gCFRef& operator=(const gCFRef& source) {
    gCFPath::operator=(source);
    return *this;
  }

  // True when the text names an existing entry (a folder counts).
  bool Exists() const override;
  gCStatus SetPath(gCString text) override { return SetPathByValue(text); }
};

// A path that the program itself writes with colons ("Resources:Languages:"); it is stored with
// '/' and resolved against the program folder (base 0) or the support folder (gCCoreFolders)
// whenever its text is asked for. User paths never pass through here.
class gCFRelative : public gCFPath {
 public:
  gCFRelative() : gCFPath(gCString(), PathKind::kRelative) {}
  gCFRelative(gCString colonText, uint32_t base);
  // Copies keep the relative text and base, not the resolved text.
  gCFRelative(const gCFRelative& other);
  gCFRelative& operator=(const gCFRelative& other);

  uint32_t GetBase() const { return base_; }

  void Clear() override;
  bool Exists() const override;
  gCStatus SetPath(gCString text) override;
  void GetPath(gCString* out) const override;

 private:
  uint32_t base_ = 0;
};
