#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCString.h"

class CKV3PackageFile;
class CKV3PackageFileGroup;
class gCStream;
struct PackageChunk;

// One file entry of a group: the maker's path and where the file's bytes lie in the package
// file. The bytes are read only when the entry is installed.
class CKV3PackageFileGroupData final : public gCBaseObject {
 public:
  explicit CKV3PackageFileGroupData(CKV3PackageFileGroup* owner = nullptr) : owner_(owner) {}
  ~CKV3PackageFileGroupData() = default;

  // Parses one whole entry payload (the stream from its start to its end).
  gCStatus Load(gCStream* stream);
  // Parses the entry payload [begin, end) of the stream in place; 24 when its path cannot be
  // read. A bytes chunk that runs past the entry leaves the entry without bytes.
  gCStatus Load(gCStream* stream, uint64_t begin, uint64_t end);

  CKV3PackageFileGroup* GetOwner() const { return owner_; }
  const gCFRef& GetPath() const { return path_; }
  bool HasPath() const { return path_.IsSet(); }
  gCString GetPathText() const;
  // The text after the last "/", "\" or ":" of the maker's path: the only part that is
  // installed, and the name its rows and log lines show.
  gCString GetBaseName() const;
  gCString GetDetailText() const { return detail_; }
  void SetDetailText(const gCString& text) { detail_ = text; }
  bool HasBytes() const { return hasBytes_; }
  uint64_t BytesOffset() const { return bytesOffset_; }
  uint64_t BytesLength() const { return bytesLength_; }

 private:
  CKV3PackageFileGroup* owner_;
  gCFRef path_;
  gCString detail_;
  bool hasBytes_ = false;
  uint64_t bytesOffset_ = 0;
  uint64_t bytesLength_ = 0;
};

// One group of files of one content kind, installed together into one folder: the base folder
// of its kind and, below it, the category named by the group.
class CKV3PackageFileGroup final : public gCCmdTarget {
 public:
  explicit CKV3PackageFileGroup(CKV3PackageFile* owner = nullptr) : owner_(owner) {}
  ~CKV3PackageFileGroup() override;

  // Parses one whole group payload as a package of version 2 would.
  gCStatus Load(gCStream* stream);
  // Parses the group payload [begin, end) in place. `version` is the package's format version
  // when the group chunk is read; `entriesLeft` counts down the entries the package may still
  // hold. 0 appended; 2 a group of the tool that makes no tool, to be dropped; 24 unreadable or
  // too many entries; 5 out of memory.
  gCStatus Load(gCStream* stream, uint64_t begin, uint64_t end, uint32_t version,
                uint32_t* entriesLeft);

  // Sets the target folder from kind, tool and name when that folder exists and every level of
  // the name is a plain name; 6 (target left empty) for an empty name, an unknown kind, a tool
  // without a command or a name that is not allowed.
  gCStatus ResolveTargetFolder();

  CKV3PackageFile* GetOwner() const { return owner_; }
  uint32_t GetKind() const { return kind_; }
  gCString GetName() const { return name_; }
  uint32_t GetTool() const { return tool_; }
  const gCArray<CKV3PackageFileGroupData*>& Entries() const { return entries_; }
  const gCFolderRef& GetTargetFolder() const { return target_; }
  gCString GetTitle() const;

 private:
  gCStatus LoadEntry(gCStream* stream, const PackageChunk& chunk, uint32_t* entriesLeft);

  CKV3PackageFile* owner_;
  uint32_t kind_ = 0xFFFFFFFFu;
  gCString name_;
  uint32_t tool_ = 0xFFFFFFFFu;
  gCArray<CKV3PackageFileGroupData*> entries_;
  gCFolderRef target_;
};

// The tool chunk's value as a command: version 1 moves the older tool commands up by six,
// version 2 turns a tool id into the command that selects it (unknown: 0xFFFFFFFF), any other
// version keeps the value.
uint32_t MapPackageTool(uint32_t value, uint32_t version);

// "Stickers - Flowers": the kind's title text (for tool presets the tool's command name and a
// blank, left out for 0xFFFFFFFE, then the presets text; nothing for a kind of 12 or more),
// " - " and the group's name.
gCString MakePackageGroupTitle(uint32_t kind, uint32_t toolCommand, const gCString& name);
