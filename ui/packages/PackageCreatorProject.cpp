/*
 * Keeps a package project as one flat list of rows, in which a header is followed by its files up
 * to the next header, and turns that list into project files and packages. File rows also carry
 * their header's group id; ids stay fixed while row indexes move, so an index must be looked up
 * again after anything that can insert or erase rows. Loading replays a project file through a
 * sink into the same AddGroup and AddFile used for editing, and saving rebuilds nested groups from
 * row order. Problems are queued in reports_ rather than shown, and modified_ tracks unsaved
 * changes.
 */
#include "ui/packages/PackageCreatorProject.h"

#include "framework/core/FileSystem.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCStream.h"
#include "framework/image/CImage.h"
#include "ui/packages/PackageFormat.h"
#include "ui/packages/PackageFromProject.h"
#include "ui/packages/PackageKindFiles.h"
#include "ui/packages/PackageNames.h"
#include "ui/packages/PackageSpraySheet.h"
#include "ui/packages/PackageTexts.h"

namespace {

// Folds A to Z only, so "Brush" and "BRUSH" are the same group name while accented letters must
// match exactly.
char16_t CreatorFoldAscii(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool CreatorSameName(const gCString& a, const gCString& b) {
  // Equal lengths are settled first, so the loop can index both names with one counter.
  if (a.GetLength() != b.GetLength()) return false;
  for (int64_t i = 0; i < a.GetLength(); ++i)
    if (CreatorFoldAscii(a.CharAt(i)) != CreatorFoldAscii(b.CharAt(i))) return false;
  return true;
}

// Group names become category folders when the package is installed, so a name the installer
// would refuse is refused here, before any package carries it.
bool CreatorGroupNameAllowed(const gCString& name) {
  // The parts are not used; only the fault that the split returns decides.
  gCArray<gCString> parts;
  return SplitPackageFolderPath(name, &parts) == PackageNameFault::kNone;
}

// Hears a project file and builds the rows from it, files going to the current group.
class CreatorLoadSink final : public PackageProjectSink {
 public:
  explicit CreatorLoadSink(PackageCreatorProject& project) : project_(project) {}
  void OnPreview(CImage& image) override { (void)project_.SetPreviewImage(&image); }
  void OnText(PackageProjectChunkType type, const gCString& text) override {
    if (type == PackageProjectChunkType::kName) project_.SetPackageName(text);
    if (type == PackageProjectChunkType::kByline) project_.SetByline(text);
    if (type == PackageProjectChunkType::kDescription) project_.SetDescription(text);
  }
  // AddGroup returns the existing row for a repeated group, so equal groups in a project file
  // merge into one.
  bool OnGroup(uint32_t kind, const gCString& name, uint32_t tool) override {
    const int32_t row = project_.AddGroup(kind, name, tool);
    if (row < 0) {
      current_ = -1;  // a refused group's files go nowhere rather than into the group before
      return false;
    }
    // The id is kept, not the row, because the files added next can shift rows.
    current_ = project_.Rows()[static_cast<size_t>(row)].groupId;
    return true;
  }
  void OnFile(const gCString& path) override {
    // Files that come before the first group, or after a refused one, are dropped.
    if (current_ < 0) return;
    // A file no longer on disk gets no row; its path is collected so that LoadProject can keep it
    // for the missing-files list.
    if (!FileExists(gCFRef(path))) {
      (void)missing.Add(path);
      return;
    }
    (void)project_.AddFile(project_.FindGroupById(static_cast<uint32_t>(current_)), path, false);
  }
  gCArray<gCString> missing;

 private:
  PackageCreatorProject& project_;
  // Wider than the 32-bit ids, so -1 can mean no group without clashing with one of them.
  int64_t current_ = -1;
};

}  // namespace

// AddSprayPresetSheet hands this lookup to SpraySheetOfPreset; it starts out as the library's.
PackageCreatorProject::PackageCreatorProject() : locateSpraySheet(&FindLibrarySheetPath) {}
PackageCreatorProject::~PackageCreatorProject() = default;

// Queues the message only when report is true, which lets callers pass their own quiet flag
// straight through.
void PackageCreatorProject::Report(gCStatus status, uint32_t text, bool report) {
  if (report) reports_.push_back({status, text});
}

// Returns the row of the group with this kind, name and tool, adding it at the end if there is
// none. The result is -1 for an empty name, which is not reported, and for a refused name or
// failed copy, which are.
int32_t PackageCreatorProject::AddGroup(uint32_t kind, const gCString& name, uint32_t tool) {
  if (name.IsEmpty()) return -1;
  if (!CreatorGroupNameAllowed(name)) {
    Report(kStatusBadParameter, package_creator_texts::kNameRefused, true);
    return -1;
  }
  if (const int32_t found = FindGroup(kind, name, tool); found >= 0) return found;
  PackageCreatorRow row;
  row.header = true;
  if (row.name.Assign(name) != kStatusOk) {
    Report(kStatusCreateFailed, package_creator_texts::kRowFailed, true);
    return -1;
  }
  // The counter is not reset by ClearProject, so an id held from before a clear or load does not
  // match a group made after it.
  row.groupId = nextGroupId_++;
  row.kind = kind;
  row.tool = tool;
  rows_.push_back(std::move(row));
  modified_ = true;
  return static_cast<int32_t>(rows_.size() - 1);
}

// Kind, tool and name must all agree, so groups of one name can stand side by side for different
// tools. AddFileToToolGroup relies on that.
int32_t PackageCreatorProject::FindGroup(uint32_t kind, const gCString& name, uint32_t tool) const {
  for (size_t i = 0; i < rows_.size(); ++i) {
    const PackageCreatorRow& row = rows_[i];
    if (row.header && row.kind == kind && row.tool == tool && CreatorSameName(row.name, name))
      return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t PackageCreatorProject::FindGroupById(uint32_t id) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].header && rows_[i].groupId == id) return static_cast<int32_t>(i);
  return -1;
}

// Checks come before the assignment, so a refused rename leaves the row as it was. An empty name
// asks for the default one and then passes the same checks. Files need no change, as they are tied
// to the group by id.
gCStatus PackageCreatorProject::RenameGroup(int32_t row, const gCString& name) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size() ||
      !rows_[static_cast<size_t>(row)].header)
    return kStatusBadParameter;
  PackageCreatorRow& header = rows_[static_cast<size_t>(row)];
  const gCString chosen =
      name.IsEmpty() ? PackageText(package_creator_texts::kDefaultGroupName, 0) : gCString(name);
  if (!CreatorGroupNameAllowed(chosen)) {
    Report(kStatusBadParameter, package_creator_texts::kNameRefused, true);
    return kStatusBadParameter;
  }
  // The row itself counts: a rename to its own name in another case is taken too.
  if (FindGroup(header.kind, chosen, header.tool) >= 0) {
    Report(kStatusCreateFailed, package_creator_texts::kNameTaken, true);
    return kStatusCreateFailed;
  }
  if (header.name.Assign(chosen) != kStatusOk) return kStatusNoMemory;
  modified_ = true;
  return kStatusOk;
}

// Header and files share the id, so one pass takes out both. Going from the end means an erase
// moves only rows already visited. An unknown id changes nothing and still returns kStatusOk.
gCStatus PackageCreatorProject::RemoveGroup(uint32_t id) {
  for (size_t i = rows_.size(); i-- > 0;) {
    if (rows_[i].groupId != id) continue;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
    modified_ = true;
  }
  return kStatusOk;
}

gCStatus PackageCreatorProject::RemoveRow(int32_t row) {
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return kStatusBadParameter;
  rows_.erase(rows_.begin() + row);
  modified_ = true;
  return kStatusOk;
}

// A negative id means every group. Headers store collapsed and files store visible, so the two
// flags are set to opposite values. Modified is left alone, since MakeProject does not save this
// state.
void PackageCreatorProject::ExpandGroup(int64_t id, bool expand) {
  for (PackageCreatorRow& row : rows_) {
    if (id >= 0 && row.groupId != static_cast<uint32_t>(id)) continue;
    if (row.header)
      row.collapsed = !expand;
    else
      row.visible = expand;
  }
}

// A negative id searches the whole project. Headers are skipped because their name is a group
// name, not a path.
bool PackageCreatorProject::ContainsFile(int64_t id, const gCString& path) const {
  for (const PackageCreatorRow& row : rows_) {
    if (row.header) continue;
    if (id >= 0 && row.groupId != static_cast<uint32_t>(id)) continue;
    if (row.name == path) return true;
  }
  return false;
}

// When the group refuses the file, presetTool can still name the tool it belongs to, which AddFile
// uses to pick another group. An unknown id returns false and leaves presetTool untouched.
bool PackageCreatorProject::AcceptsFile(uint32_t id, const gCString& path,
                                        uint32_t* presetTool) const {
  const int32_t group = FindGroupById(id);
  if (group < 0) return false;
  const PackageCreatorRow& header = rows_[static_cast<size_t>(group)];
  return PackageKindAcceptsFile(header.kind, path, header.tool, presetTool);
}

// Adds a file at the end of a group, or sends a preset of another tool to that tool's group. With
// report set, a refusal is queued and answered with kStatusOk; without it, nothing is queued and
// kStatusHandled lets the caller count it. A row that is no group header is reported either way.
gCStatus PackageCreatorProject::AddFile(int32_t group, const gCString& path, bool report) {
  if (group < 0 || static_cast<size_t>(group) >= rows_.size() ||
      !rows_[static_cast<size_t>(group)].header) {
    Report(kStatusCreateFailed, package_creator_texts::kNoGroup, true);
    return kStatusOk;
  }
  const uint32_t id = rows_[static_cast<size_t>(group)].groupId;
  // Only this group is searched, so the same file may stand in two groups.
  if (ContainsFile(id, path)) {
    Report(kStatusReadWrite, package_creator_texts::kFileTwice, report);
    return report ? kStatusOk : kStatusHandled;
  }
  uint32_t presetTool = kNoPackageTool;
  const bool accepted = AcceptsFile(id, path, &presetTool);
  const PackageCreatorRow& asked = rows_[static_cast<size_t>(group)];
  // An accepted preset has the group's tool and a refused one has the tool found in the file. A
  // spray preset dropped on another tool's group therefore brings its sheet too, before being
  // passed on.
  if (asked.kind == static_cast<uint32_t>(PackageContentKind::kToolPresets) &&
      (accepted ? asked.tool : presetTool) == kSprayToolCommand) {
    AddSprayPresetSheet(id, path);
    // With the sheet group at row 0 and this group at row 1, the sheet is inserted at row 1 and
    // this group moves to row 2.
    group = FindGroupById(id);  // the sheet's group may have been added before it
  }
  if (!accepted) {
    if (presetTool != kNoPackageTool) return AddFileToToolGroup(group, path, presetTool);
    Report(kStatusReadWrite, package_creator_texts::kFileRefused, report);
    return report ? kStatusOk : kStatusHandled;
  }
  const PackageCreatorRow& header = rows_[static_cast<size_t>(group)];
  PackageCreatorRow row;
  if (row.name.Assign(path) != kStatusOk) return kStatusNoMemory;
  row.groupId = id;
  row.kind = header.kind;
  // Copied now because the insert below can move the rows and leave the header reference dangling.
  const bool collapsed = header.collapsed;
  // Walks to the next header or the end: with the header at 2, files at 3 and 4 and another header
  // at 5, the new row goes in at 5.
  size_t at = static_cast<size_t>(group) + 1;
  while (at < rows_.size() && !rows_[at].header) ++at;
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
  modified_ = true;
  if (collapsed) ExpandGroup(id, true);  // a file just added is one the user wants to see
  return kStatusOk;
}

gCStatus PackageCreatorProject::AddFileToToolGroup(int32_t group, const gCString& path,
                                                   uint32_t tool) {
  if (group < 0 || static_cast<size_t>(group) >= rows_.size()) return kStatusOk;
  // Name and kind are copied out because AddGroup may grow the rows and invalidate references into
  // them.
  const gCString name = rows_[static_cast<size_t>(group)].name;
  const uint32_t kind = rows_[static_cast<size_t>(group)].kind;
  int32_t target = FindGroup(kind, name, tool);
  if (target < 0) target = AddGroup(kind, name, tool);
  if (target < 0) return kStatusOk;
  return AddFile(target, path, true);
}

// Puts the sheet that a spray preset uses into a sticker-sheet group named like the preset's
// group, making that group if needed. It does so quietly: a preset without a sheet just adds none.
void PackageCreatorProject::AddSprayPresetSheet(uint32_t id, const gCString& presetPath) {
  const gCString sheet = SpraySheetOfPreset(presetPath, locateSpraySheet);
  // The whole project is searched, so a sheet shared by several presets goes in once, even when a
  // preset passes through AddFile a second time on its way to its tool's group.
  if (sheet.IsEmpty() || ContainsFile(-1, sheet)) return;
  // A sheet file that no sheet group would take makes no group that stays empty.
  uint32_t none = kNoPackageTool;
  if (!PackageKindAcceptsFile(static_cast<uint32_t>(PackageContentKind::kStickerSheets), sheet,
                              kNoPackageTool, &none))
    return;
  const int32_t group = FindGroupById(id);
  if (group < 0) return;
  const gCString name = rows_[static_cast<size_t>(group)].name;
  int32_t target =
      FindGroup(static_cast<uint32_t>(PackageContentKind::kStickerSheets), name, kNoPackageTool);
  if (target < 0)
    target =
        AddGroup(static_cast<uint32_t>(PackageContentKind::kStickerSheets), name, kNoPackageTool);
  if (target >= 0) (void)AddFile(target, sheet, false);
}

// Files are added with reporting off and the refusals counted, so five files with two refused
// queue one message instead of two.
gCStatus PackageCreatorProject::AddDroppedFiles(int32_t group, const gCArray<gCString>& paths) {
  int32_t refused = 0;
  for (int32_t i = 0; i < paths.Count(); ++i)
    if (AddFile(group, paths[i], false) != kStatusOk) ++refused;
  if (refused > 0) Report(kStatusReadWrite, package_creator_texts::kDropRefused, true);
  return kStatusOk;
}

// Marks the project modified even when the text is unchanged, and during loading too, which is why
// LoadProject resets the flag at its end.
void PackageCreatorProject::SetPackageName(const gCString& text) {
  (void)name_.Assign(text);
  modified_ = true;
}

void PackageCreatorProject::SetByline(const gCString& text) {
  (void)byline_.Assign(text);
  modified_ = true;
}

void PackageCreatorProject::SetDescription(const gCString& text) {
  (void)description_.Assign(text);
  modified_ = true;
}

gCStatus PackageCreatorProject::SetPreviewImage(const CImage* image) {
  if (image == nullptr) {
    preview_.reset();
    return kStatusOk;
  }
  auto copy = std::make_unique<CImage>(*image);
  // The copy constructor returns no status, so a differing width is taken as a failed copy. The
  // earlier preview is then kept.
  if (image->GetWidth() > 0 && copy->GetWidth() != image->GetWidth()) {
    Report(kStatusNoMemory, package_creator_texts::kRowFailed, true);
    return kStatusNoMemory;
  }
  preview_ = std::move(copy);
  modified_ = true;
  return kStatusOk;
}

void PackageCreatorProject::RemoveAllRows() { rows_.clear(); }

// Also forgets the path, so the cleared project is no longer tied to a file. The setters leave it
// marked as modified.
void PackageCreatorProject::ClearProject() {
  path_ = gCString();
  preview_.reset();
  SetPackageName(gCString());
  SetByline(gCString());
  SetDescription(gCString());
  RemoveAllRows();
}

// The version is checked before anything is cleared, so a project that is too new leaves the
// current one intact. Once ClearProject has run the old content is gone, and a failed read keeps
// whatever rows arrived before the error.
gCStatus PackageCreatorProject::LoadProject(gCStream& stream, const gCString& path) {
  // Read as a signed number, so a file without a version passes.
  if (static_cast<int32_t>(GetPackageProjectVersion(stream)) >
      static_cast<int32_t>(kPackageProjectVersion)) {
    Report(kStatusBadParameter, package_creator_texts::kNewerProject, true);
    return kStatusBadParameter;
  }
  missing_.RemoveAt(0, missing_.Count());
  ClearProject();
  CreatorLoadSink sink(*this);
  const gCStatus status = ReadPackageProject(stream, sink);
  if (status != kStatusOk) {
    Report(kStatusCreateFailed, package_creator_texts::kProjectUnreadable, true);
    return status;
  }
  // Missing files do not fail the load; they are kept for SaveMissingFiles.
  for (int32_t i = 0; i < sink.missing.Count(); ++i) (void)missing_.Add(sink.missing[i]);
  (void)path_.Assign(path);
  modified_ = false;
  return kStatusOk;
}

// Groups are rebuilt by position: each file goes to the last header seen, and a file row ahead of
// all headers is left out. The preview is a borrowed pointer, so the result must be used before
// the preview is replaced or cleared.
PackageProject PackageCreatorProject::MakeProject() const {
  PackageProject project;
  project.name = name_;
  project.byline = byline_;
  project.description = description_;
  project.preview = preview_.get();
  for (const PackageCreatorRow& row : rows_) {
    if (row.header) {
      project.groups.push_back({row.name, row.kind, row.tool, {}});
      continue;
    }
    if (!project.groups.empty()) project.groups.back().files.push_back(row.name);
  }
  return project;
}

// Path and modified flag change only after a successful write, so a failed save still counts as
// unsaved.
gCStatus PackageCreatorProject::SaveProject(const gCString& target) {
  const gCStatus status = SavePackageProject(target, MakeProject());
  if (status != kStatusOk) return status;
  (void)path_.Assign(target);
  modified_ = false;
  return kStatusOk;
}

// Writes from the same snapshot as a save but leaves path and modified flag alone: a written
// package is not a saved project.
gCStatus PackageCreatorProject::WritePackage(const gCString& target) const {
  return WritePackageFromProject(target, MakeProject());
}

// Lists what the last load that got past the version check found missing; later edits do not alter
// it.
gCStatus PackageCreatorProject::SaveMissingFiles(const gCString& target) const {
  return SaveMissingFilesList(target, PackageText(package_creator_texts::kMissingListHeader, 0),
                              missing_);
}
