#pragma once
#include <cstdint>
#include <initializer_list>

#include "framework/core/FileTypes.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCBaseObject.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// The types a caller hands to an open or save dialog, with the selected one.
//
// A dialog sees the list as entries in one order, which every position below counts: the
// records (0 .. R - 1), then the plain ids (R .. R + I - 1), then the all-files entry (R + I).
// A dialog's one-based filter index is the position plus 1.
class gCFTypeList : public gCBaseObject {
 public:
  gCFTypeList();
  virtual ~gCFTypeList();
  gCFTypeList(const gCFTypeList&) = delete;
  gCFTypeList& operator=(const gCFTypeList&) = delete;

  // Adds a caller's record (its extensions as ".jpg,.jpeg"). kStatusOk or kStatusNoMemory.
  gCStatus AddRecord(const FileTypeRecord& record) { return records_.Add(record); }
  // Adds one id as it stands. kStatusOk or kStatusNoMemory.
  gCStatus AddPlainId(FileTypeId id) { return plainIds_.Add(static_cast<uint32_t>(id)); }
  // Adds the ids up to the end mark 26 (or the end of the list): a group id expands, any other
  // id is added as it stands. kStatusOk, or kStatusNoMemory at the first id that could not be
  // added.
  gCStatus AddTypes(std::initializer_list<FileTypeId> ids);
  // Expands a group (8, 11, 14, 18, 22 and the three codec tables) into plain ids; an id already
  // there is added again. kStatusBadParameter when the id is no group, kStatusNoMemory when an
  // id could not be added.
  gCStatus AddTypeGroup(FileTypeId group);
  // Adds the encoder type listing the extension, else PSD for ".psd" in any case. kStatusOk, or the
  // status of the addition; nothing is added when nothing matches.
  gCStatus AddTypeForExtension(const gCString& extension);
  // Selects the first plain id, else record, whose normalised name equals the name's. Always
  // kStatusOk.
  gCStatus SelectTypeByName(const gCString& name);
  gCStatus SetSelection(FileTypeId id) {
    selection_ = static_cast<uint32_t>(id);
    return 0;
  }
  // 0 or all ones stand for the all-files entry.
  FileTypeId GetSelection() const { return static_cast<FileTypeId>(selection_); }
  void SetAllFiles(bool on) { allFiles_ = on ? 1 : 0; }
  bool HasAllFiles() const { return allFiles_ != 0; }

  const gCArray<uint32_t>& PlainIds() const { return plainIds_; }
  const gCArray<FileTypeRecord>& Records() const { return records_; }
  // R + I: the position of the all-files entry.
  int32_t AllFilesPosition() const { return records_.Count() + plainIds_.Count(); }

  // 0 before the first position, 1 (all files) at the all-files position and beyond.
  FileTypeId GetTypeAt(int32_t position) const;
  // The all-files position for 0, all ones, and for 1 when 1 is not in the list; -1 when the
  // type is not in the list.
  int32_t IndexOfType(FileTypeId id) const;
  // kStatusOk with a copy; kStatusHandled when the position holds no record, kStatusNoMemory
  // when it cannot be copied.
  gCStatus GetRecordAt(int32_t position, FileTypeRecord* out) const;
  // The entry's type code; where there is no record, the default code of the nearest plain id.
  uint32_t GetTypeCodeAt(int32_t position) const;
  // The entry's extension list, or with `firstOnly` its first extension, lower-cased and
  // without "*." ("*.PSD;*.PDD" gives "psd"). Empty where there is none.
  gCString GetExtensionAt(int32_t position, bool firstOnly) const;
  gCString GetExtensionList(FileTypeId id) const;
  // The normalised name of a type ("jpeg", "psd").
  gCString GetTypeName(FileTypeId id) const;
  // True when the type's extension list holds the extension (compared in upper case).
  bool TypeHasExtension(FileTypeId id, const gCString& extension) const;
  // True for types that keep transparency: PNG, PSD, TIF or JP2 among their extensions.
  bool IsAlphaFormat(FileTypeId id) const;

 private:
  // What one position shows: a record, a built-in id, or nothing.
  struct Entry {
    const FileTypeRecord* record = nullptr;
    FileTypeId builtIn = -1;
  };
  Entry EntryAt(int32_t position) const;
  const FileTypeRecord* FindListRecord(FileTypeId id) const;

  gCArray<uint32_t> plainIds_;
  gCArray<FileTypeRecord> records_;
  uint32_t selection_ = 0;
  uint32_t allFiles_ = 1;
};

// One entry of a dialog's filter: its display name and its patterns joined by ";".
struct FileFilterEntry {
  gCString name;
  gCString patterns;
};
gCStatus gCArrayCopyElement(FileFilterEntry& target, const FileFilterEntry& source);

// Appends the list's dialog filter entries in position order: records, plain ids, then
// "All Files (*.*)" when the list asks for it. Ids without a defined entry (past a codec table,
// outside the built-in range) are left out. kStatusOk, or kStatusNoMemory with what was appended
// so far kept.
gCStatus BuildFileFilter(const gCFTypeList& list, gCArray<FileFilterEntry>* out);
