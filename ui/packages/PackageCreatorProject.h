#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "ui/packages/PackageProjectFile.h"

class CImage;
class gCStream;

// One row of the package creator's list: a group's header or one file of the group whose
// header it follows. The list's order is the project's order.
struct PackageCreatorRow {
  bool header = false;
  gCString name;  // the group's name, or the file's full path
  uint32_t groupId = 0;
  uint32_t kind = 0;
  uint32_t tool = 0xFFFFFFFFu;  // header rows: the tool command of a tool-preset group
  bool collapsed = false;       // header rows: its file rows hidden
  bool visible = true;          // file rows: hidden while their group is collapsed
};

// A failure the creator shows the user: the status and the string that explains it.
struct PackageCreatorReport {
  gCStatus status = kStatusOk;
  uint32_t text = 0;
};

// The project the package creator edits: the texts, the preview and the rows. Failures of
// operations run with their report flag are queued in `Reports()` for the pane to show, so the
// same rules hold whether a person or a test drives them.
class PackageCreatorProject {
 public:
  PackageCreatorProject();
  ~PackageCreatorProject();
  PackageCreatorProject(const PackageCreatorProject&) = delete;
  PackageCreatorProject& operator=(const PackageCreatorProject&) = delete;

  // The header row of the group (an equal group is reused), or -1: an empty name (the pane asks
  // for one), a name the installer would refuse as a category path, or no memory.
  int32_t AddGroup(uint32_t kind, const gCString& name, uint32_t tool);
  // Groups agree in kind and tool, names compared without the case of ASCII letters.
  int32_t FindGroup(uint32_t kind, const gCString& name, uint32_t tool) const;
  int32_t FindGroupById(uint32_t id) const;
  // 0 when renamed; an empty name takes the default group name; a taken name is 24 and a name
  // the installer would refuse 6, each reported, the row unchanged.
  gCStatus RenameGroup(int32_t row, const gCString& name);
  gCStatus RemoveGroup(uint32_t id);
  gCStatus RemoveRow(int32_t row);
  // `id` -1 for every group.
  void ExpandGroup(int64_t id, bool expand);

  // 0 when added or when the refusal was reported; 2 when refused without report; 5 without
  // memory. A tool preset of another tool goes to a group of the same name for its tool.
  gCStatus AddFile(int32_t group, const gCString& path, bool report);
  // `id` -1 for any group.
  bool ContainsFile(int64_t id, const gCString& path) const;
  bool AcceptsFile(uint32_t id, const gCString& path, uint32_t* presetTool) const;
  gCStatus AddFileToToolGroup(int32_t group, const gCString& path, uint32_t tool);
  // The sticker sheet a sticker-spray preset sprays with joins a sticker-sheet group of the
  // preset group's name, unless the sheet is already anywhere in the project.
  void AddSprayPresetSheet(uint32_t id, const gCString& presetPath);
  // Where a spray preset's sheet is looked up; the engine's sticker manager unless a test sets
  // another.
  gCString (*locateSpraySheet)(const uint8_t sheetId[16]);
  // Dropped files join the group; one refusal or more is reported once.
  gCStatus AddDroppedFiles(int32_t group, const gCArray<gCString>& paths);

  void SetPackageName(const gCString& text);
  void SetByline(const gCString& text);
  void SetDescription(const gCString& text);
  // The project keeps a copy; null clears the preview.
  gCStatus SetPreviewImage(const CImage* image);
  void ClearProject();

  // Reads a project in place of this one. A version above ours is refused with 6 and changes
  // nothing; a walk ended by an unreadable chunk keeps what was read, sets no path and leaves the
  // project modified. Files that are gone are listed in `MissingFiles()`.
  gCStatus LoadProject(gCStream& stream, const gCString& path);
  // Writes the project through an atomic save; on success it is the project's path and the
  // project is no longer modified.
  gCStatus SaveProject(const gCString& target);
  // The files the last load found gone, under their header line, through an atomic save.
  gCStatus SaveMissingFiles(const gCString& target) const;
  // The package the project describes, through the package writer.
  gCStatus WritePackage(const gCString& target) const;
  // The project in the form the project and package writers take; it refers to the preview.
  PackageProject MakeProject() const;

  const std::vector<PackageCreatorRow>& Rows() const { return rows_; }
  const gCString& PackageName() const { return name_; }
  const gCString& Byline() const { return byline_; }
  const gCString& Description() const { return description_; }
  const CImage* Preview() const { return preview_.get(); }
  const gCString& ProjectPath() const { return path_; }
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }
  const gCArray<gCString>& MissingFiles() const { return missing_; }
  std::vector<PackageCreatorReport>& Reports() { return reports_; }

 private:
  void Report(gCStatus status, uint32_t text, bool report);
  void RemoveAllRows();

  std::vector<PackageCreatorRow> rows_;
  gCString name_;
  gCString byline_;
  gCString description_;
  std::unique_ptr<CImage> preview_;
  gCString path_;
  gCArray<gCString> missing_;
  std::vector<PackageCreatorReport> reports_;
  uint32_t nextGroupId_ = 0;  // only grows, so an id never names two groups
  bool modified_ = false;
};

// The strings of the creator's reports.
namespace package_creator_texts {
inline constexpr uint32_t kRowFailed = 3000000247;
inline constexpr uint32_t kNoGroup = 3000000237;
inline constexpr uint32_t kItemMissing = 3000000236;
inline constexpr uint32_t kFileTwice = 3000000235;
inline constexpr uint32_t kFileRefused = 3000000241;
inline constexpr uint32_t kNameTaken = 3000000581;
inline constexpr uint32_t kNameRefused = 3000000249;
inline constexpr uint32_t kDefaultGroupName = 3000000530;
inline constexpr uint32_t kDropRefused = 3000000589;
inline constexpr uint32_t kProjectUnreadable = 3000000242;
inline constexpr uint32_t kNewerProject = 3000000768;
inline constexpr uint32_t kMissingListHeader = 3000000596;
}  // namespace package_creator_texts
