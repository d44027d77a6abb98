/*
 * Copies the chosen entries of a loaded package into their target folders, then records what was
 * installed and has the libraries concerned rescanned. Start opens the package file and hands over
 * to Run, which moves the cursor group_/entry_, opens a group's folder at its first selected entry
 * and passes entries to InstallEntry. A name clash suspends the walk: waiting_ is set and Run
 * returns with the cursor still on that entry, until OnReplaceAnswer resumes or ends it. A run
 * that ends does so through Finish. The package must outlive the installation, whose destructor
 * still calls it.
 */
#include "ui/packages/CKV3PackageInstallation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>

#include "framework/core/AtomicSave.h"
#include "framework/core/ChunkHeader.h"
#include "framework/core/gCCmdTarget.h"
#include "framework/core/gCMemFile.h"
#include "framework/image/CImage.h"
#include "framework/image/codecs/ImageFiles.h"
#include "ui/data/CKV3CanvasPresetManager.h"
#include "ui/data/CKV3FileLocationManager.h"
#include "ui/data/CKV3PresetManager.h"
#include "ui/data/CKV3ResourceCollection.h"
#include "ui/data/CKV3SwatchManager.h"
#include "ui/data/FileLocationIds.h"
#include "ui/data/ImageLibraryManagers.h"
#include "ui/data/UiDataManagers.h"
#include "ui/packages/PackageFolder.h"
#include "ui/packages/PackageFormat.h"
#include "ui/packages/PackageNames.h"
#include "ui/packages/PackageTargets.h"
#include "ui/packages/PackageTexts.h"

namespace {

PackageRescanHook gPackageRescan = nullptr;

}  // namespace

void SetPackageRescanHook(PackageRescanHook hook) { gPackageRescan = hook; }
PackageRescanHook GetPackageRescanHook() { return gPackageRescan; }

// The flags take the package's shape at this moment: groups of 3 and 1 entries give {1,1,1} and
// {1}. Select and IsSelected check indexes against these sizes, not against the package. A null
// package leaves no flags, and Start then refuses to run.
CKV3PackageInstallation::CKV3PackageInstallation(CKV3PackageFile* package, gCCmdTarget* listener)
    : package_(package), listener_(listener) {
  if (package_ == nullptr) return;
  selected_.resize(static_cast<size_t>(package_->Groups().Count()));
  for (int32_t g = 0; g < package_->Groups().Count(); ++g)
    selected_[static_cast<size_t>(g)].assign(
        static_cast<size_t>(package_->Groups()[g]->Entries().Count()), 1);
  package_->SetQuestionListener(this);
}

// An installation can be destroyed while a question waits, so the folder may still be open here.
// The source descriptor is closed only here, since Finish leaves it open.
CKV3PackageInstallation::~CKV3PackageInstallation() {
  if (package_ != nullptr) package_->SetQuestionListener(nullptr);
  delete folder_;
  if (source_ >= 0) (void)close(source_);
}

// Indexes out of range are ignored. Run reads a flag when its cursor gets there, so a change made
// while a question waits still counts for later entries.
void CKV3PackageInstallation::Select(int32_t group, int32_t entry, bool selected) {
  if (group < 0 || static_cast<size_t>(group) >= selected_.size()) return;
  std::vector<uint8_t>& flags = selected_[static_cast<size_t>(group)];
  if (entry < 0 || static_cast<size_t>(entry) >= flags.size()) return;
  flags[static_cast<size_t>(entry)] = selected ? 1 : 0;
}

bool CKV3PackageInstallation::IsSelected(int32_t group, int32_t entry) const {
  if (group < 0 || static_cast<size_t>(group) >= selected_.size()) return false;
  const std::vector<uint8_t>& flags = selected_[static_cast<size_t>(group)];
  return entry >= 0 && static_cast<size_t>(entry) < flags.size() &&
         flags[static_cast<size_t>(entry)] != 0;
}

// The object travels as a bare address that the pane casts back according to kind: a group for
// kLogGroup, an entry for kLogFile and kLogFileDetail. Another pairing would be read as the wrong
// type.
void CKV3PackageInstallation::Log(uint32_t kind, gCBaseObject* object) {
  if (listener_ != nullptr)
    (void)listener_->HandleMessage(kMsgPackageLogLine, reinterpret_cast<uint64_t>(object), kind, 0);
}

void CKV3PackageInstallation::Progress() {
  if (progress_ != nullptr) progress_(progressContext_);
}

// Works once per object: a second call returns kStatusBadParameter and sends no message. Entries
// hold only offsets into the package file, so the file is opened again here as the source of the
// copies.
gCStatus CKV3PackageInstallation::Start() {
  if (package_ == nullptr || started_) return kStatusBadParameter;
  started_ = true;
  gCString path;
  package_->GetPath().GetPath(&path);
  const gCByteString name = path.ToFileName();
  if (!name.Failed()) source_ = open(name.CStr(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  // fstat looks at the open descriptor, not at the path, so the type and size belong to the very
  // file that is read. The size becomes the bound for each entry's byte range.
  if (source_ < 0 || fstat(source_, &info) != 0 || !S_ISREG(info.st_mode)) {
    // Set although no entry was tried, so that Finish reports kLogFinishedWithNote. As counter_ is
    // still 0, no record is written.
    refused_ = 1;
    Finish(false);
    return kStatusCreateFailed;
  }
  sourceLength_ = static_cast<uint64_t>(info.st_size);
  Run();
  return kStatusOk;
}

// Can be left and entered again, because its whole position is kept in members. Entries that are
// not selected or have no path are passed over without a log line.
void CKV3PackageInstallation::Run() {
  const gCArray<CKV3PackageFileGroup*>& groups = package_->Groups();
  while (group_ < groups.Count()) {
    CKV3PackageFileGroup* group = groups[group_];
    while (entry_ < group->Entries().Count()) {
      CKV3PackageFileGroupData* entry = group->Entries()[entry_];
      if (IsSelected(group_, entry_) && entry->HasPath()) {
        // Opening waits for the first entry to install, so a group with nothing selected is
        // neither logged nor looked up.
        if (!groupOpened_) OpenGroup(group_);
        InstallEntry(group_, entry_, replaceAll_);
        // Returns before the step to the next entry and before the group's clean-up:
        // OnReplaceAnswer needs the cursor, folder_ and the group flags as they are, and advances
        // entry_ itself.
        if (waiting_) return;
      }
      ++entry_;
    }
    delete folder_;
    folder_ = nullptr;
    groupOpened_ = false;
    groupLogged_ = false;
    ++group_;
    entry_ = 0;
  }
  Finish(false);
}

// A failure here does not stop the run. It leaves groupUsable_ false and the reason in
// groupFault_, and InstallEntry then refuses the group's files one by one with that note. The
// group is logged first so that its line stands above those of its files.
void CKV3PackageInstallation::OpenGroup(int32_t index) {
  CKV3PackageFileGroup* group = package_->Groups()[index];
  groupOpened_ = true;
  groupUsable_ = false;
  Log(kLogGroup, group);
  PackageGroupPlace place;
  PackageNameFault fault = PackageNameFault::kNone;
  const gCStatus found = FindPackageGroupPlace(group->GetKind(), group->GetTool(), group->GetName(),
                                               1, &place, &fault);
  if (found != kStatusOk) {
    groupFault_ =
        found == kStatusPathName ? PackageFileNote::kBadFolderName : PackageFileNote::kFolderFailed;
    return;
  }
  folder_ = new (std::nothrow) PackageFolder();
  if (folder_ == nullptr) {
    groupFault_ = PackageFileNote::kFolderFailed;
    return;
  }
  gCString base;
  place.base.GetPath(&base);
  if (folder_->OpenBase(base) != kStatusOk) {
    groupFault_ = PackageFileNote::kFolderFailed;
    return;
  }
  // Goes down one level at a time. A kStatusPathName from Descend is noted as a link, while the
  // same status from FindPackageGroupPlace above is noted as a bad folder name.
  for (const gCString& level : place.levels) {
    const gCStatus down = folder_->Descend(level);
    if (down != kStatusOk) {
      groupFault_ =
          down == kStatusPathName ? PackageFileNote::kLink : PackageFileNote::kFolderFailed;
      return;
    }
  }
  groupUsable_ = true;
}

// The detail text must be set before Log, because the pane reads it from the entry while it
// handles the message. One refusal is enough to change the finishing code.
void CKV3PackageInstallation::Refuse(CKV3PackageFileGroupData* entry, PackageFileNote note) {
  ++refused_;
  entry->SetDetailText(PackageText(kPackageNoteText, static_cast<uint32_t>(note)));
  Log(kLogFileDetail, entry);
}

// Brings one entry to its end, or to a question that leaves waiting_ set. Name, folder and byte
// range are checked before current_ changes, so an entry that fails one of them is not shown as
// the current file.
void CKV3PackageInstallation::InstallEntry(int32_t groupIndex, int32_t entryIndex, bool replace) {
  CKV3PackageFileGroup* group = package_->Groups()[groupIndex];
  CKV3PackageFileGroupData* entry = group->Entries()[entryIndex];
  const gCString name = entry->GetBaseName();
  if (CheckPackageName(name) != PackageNameFault::kNone)
    return Refuse(entry, PackageFileNote::kBadName);
  if (!groupUsable_ || folder_ == nullptr) return Refuse(entry, groupFault_);
  // Subtracting avoids the overflow that offset plus length could have, and the test before it
  // keeps the difference from wrapping below zero. With a source of 1000 bytes and an offset of
  // 900, a length of 100 passes and 101 is refused.
  if (!entry->HasBytes() || entry->BytesOffset() > sourceLength_ ||
      entry->BytesLength() > sourceLength_ - entry->BytesOffset())
    return Refuse(entry, PackageFileNote::kNoBytes);
  current_ = name;
  Progress();
  const PackageSlot slot = LookAtPackageSlot(folder_->Descriptor(), name);
  if (slot == PackageSlot::kLink) return Refuse(entry, PackageFileNote::kLink);
  if (slot == PackageSlot::kOther || slot == PackageSlot::kUnknown)
    return Refuse(entry, PackageFileNote::kNotAFile);
  if (slot == PackageSlot::kFile && !replace) {
    // Set before asking, since OnReplaceAnswer ignores an answer that comes while it is false.
    waiting_ = true;
    if (package_->AskReplace(name) == kStatusOk) return;
    // Without the question nothing is replaced.
    waiting_ = false;
    return Refuse(entry, PackageFileNote::kKept);
  }
  const gCStatus written = WritePackageFile(folder_->Descriptor(), name, source_,
                                            entry->BytesOffset(), entry->BytesLength(), replace);
  // The look at the slot and the write are separate steps, so a file can turn up in between; it is
  // then kept, as if the question had not been possible.
  if (written == kStatusTargetExists) return Refuse(entry, PackageFileNote::kKept);
  if (written == kStatusPathName) return Refuse(entry, PackageFileNote::kLink);
  if (written != kStatusOk) return Refuse(entry, PackageFileNote::kWriteFailed);
  ++counter_;
  Progress();
  // The title waits for the group's first written file, so a group whose files were all refused
  // adds neither a title to the record nor a rescan.
  if (!groupLogged_) {
    groupLogged_ = true;
    AddRecordLine(gCString(u">").Concat(group->GetTitle()));
    const std::pair<uint32_t, uint32_t> kind{group->GetKind(), group->GetTool()};
    bool known = false;
    // Keeps each pair of kind and tool once: two groups of one kind and tool lead to one rescan,
    // presets for two tools to two.
    for (const auto& seen : kinds_) known = known || seen == kind;
    if (!known) kinds_.push_back(kind);
  }
  AddRecordLine(folder_->Path().Concat(name));
  // slot still tells what was there before the write, which is what separates a replaced file from
  // a new one.
  if (slot == PackageSlot::kFile) {
    entry->SetDetailText(
        PackageText(kPackageNoteText, static_cast<uint32_t>(PackageFileNote::kReplaced)));
    Log(kLogFileDetail, entry);
  } else {
    Log(kLogFile, entry);
  }
}

void CKV3PackageInstallation::AddRecordLine(const gCString& line) {
  // A file written twice (two entries of one name, or two groups of one folder) and a group
  // title met twice are one installed thing, listed once.
  if (!listed_.insert(std::u16string(line.Text(), static_cast<size_t>(line.GetLength()))).second)
    return;
  (void)lines_.Add(line);  // the record is a courtesy
}

void CKV3PackageInstallation::OnReplaceAnswer(bool replace) {
  if (!waiting_) return;
  waiting_ = false;
  if (!replace) {
    // The installer closes on the package's code 5; what was installed is still recorded.
    Finish(true);
    return;
  }
  // One answer covers the rest of this installation: nothing asks again while it runs.
  replaceAll_ = true;
  // The entry goes through all checks again, as the folder may have changed while the question
  // stood open. With replace true it cannot ask a second time, so stepping on afterwards is right.
  InstallEntry(group_, entry_, true);
  ++entry_;
  Run();
}

// Runs only if at least one file was written. The package's identifier text is the file name, and
// recordPath_ stays empty unless the record was saved.
void CKV3PackageInstallation::WriteRecord() {
  if (counter_ == 0) return;
  gCFolderRef folder;
  if (CKV3FileLocationManager::GetDefaultFolder(kLocationInstalledPackages, &folder, 1) !=
      kStatusOk)
    return;
  gCString path;
  folder.GetPath(&path);
  if (path.CharAt(path.GetLength() - 1) != u'/') path = path.Concat(gCString(u"/"));
  path = path.Concat(package_->GetIdentifierText());
  if (WriteInstalledPackageRecord(path, *package_, lines_) == kStatusOk) recordPath_ = path;
}

// Ends the run once; later calls do nothing. With told set, the finishing message is left out but
// the record and rescans still happen. current_ is emptied before Progress so that the callback no
// longer shows a file name, and the message comes last, after the record and the rescans.
void CKV3PackageInstallation::Finish(bool told) {
  if (finished_) return;
  finished_ = true;
  delete folder_;
  folder_ = nullptr;
  current_.SetLength(0);
  WriteRecord();
  if (gPackageRescan != nullptr)
    for (const auto& [kind, tool] : kinds_) gPackageRescan(kind, tool);
  Progress();
  if (!told && listener_ != nullptr)
    (void)listener_->HandleMessage(kMsgPackageFinished, reinterpret_cast<uint64_t>(package_),
                                   refused_ > 0 ? kLogFinishedWithNote : kLogFinished, 1);
}

// toolCommand matters only for tool presets. A manager that is not there, or a kind without a
// case, leaves collection null and nothing is rescanned.
void RescanPackageLibraries(uint32_t kind, uint32_t toolCommand) {
  UiDataManagers& managers = GetUiDataManagers();
  CKV3ResourceCollection* collection = nullptr;
  switch (static_cast<PackageContentKind>(kind)) {
    case PackageContentKind::kToolPresets:
      if (CKV3PresetManager* presets = managers.GetPresets())
        collection = presets->GetToolCollection(toolCommand, 0);
      break;
    case PackageContentKind::kSwatches:
      if (CKV3SwatchManager* swatches = managers.GetSwatches())
        collection = swatches->GetCollection();
      break;
    case PackageContentKind::kSizePresets:
      if (CKV3CanvasPresetManager* canvas = managers.GetCanvasPresets())
        collection = canvas->GetSizePresets();
      break;
    case PackageContentKind::kCustomPickers:
      if (CKV3CustomPickerManager* pickers = managers.GetCustomPickers())
        collection = pickers->GetCollection();
      break;
    case PackageContentKind::kPaperImages:
      if (CKV3CanvasPresetManager* canvas = managers.GetCanvasPresets())
        collection = canvas->GetGrains();
      break;
    case PackageContentKind::kCanvasPresets:
      if (CKV3CanvasPresetManager* canvas = managers.GetCanvasPresets())
        collection = canvas->GetPresets();
      break;
    case PackageContentKind::kPatterns:
      if (CKV4PatternManager* patterns = managers.GetPatterns())
        collection = patterns->GetCollection();
      break;
    default:
      break;
  }
  if (collection != nullptr)
    (void)collection->Rescan();  // a library that cannot be read stays as it was
}

gCStatus WriteInstalledPackageRecord(const gCString& target, const CKV3PackageFile& package,
                                     const gCArray<gCString>& lines) {
  // The picture is encoded into memory first because its chunk header needs the length before the
  // bytes. Without a picture the size stays 0 and the chunk is left out.
  gCMemFile preview;
  if (CImage* image = package.GetPreview())
    if (SaveImageAs(&preview, image, gCString(u"PNG"), DefaultImageSaveParams) != kStatusOk)
      (void)preview.Clear();  // the record goes on without its picture
  // Each step runs only while status is still kStatusOk, so the first failure is what
  // SaveFileAtomically gets back.
  auto write = [&](gCStream& out) -> gCStatus {
    gCStatus status =
        WriteChunkString(&out, static_cast<uint32_t>(PackageChunkType::kName), package.GetName());
    if (status == kStatusOk)
      status = WriteChunkString(&out, static_cast<uint32_t>(PackageChunkType::kByline),
                                package.GetByline());
    if (status == kStatusOk)
      status = WriteChunkString(&out, static_cast<uint32_t>(PackageChunkType::kDescription),
                                package.GetDescription());
    if (status == kStatusOk && preview.GetSize() > 0) {
      status = WriteChunkHeader(&out, static_cast<uint32_t>(PackageChunkType::kPreview),
                                preview.GetSize());
      if (status == kStatusOk)
        status = out.WriteBytes(preview.GetData(), static_cast<uint64_t>(preview.GetSize()));
    }
    // Titles and paths share one chunk type; the leading ">" that InstallEntry puts before a title
    // tells them apart.
    for (int32_t i = 0; status == kStatusOk && i < lines.Count(); ++i)
      status = WriteChunkString(&out, static_cast<uint32_t>(PackageChunkType::kHeader), lines[i]);
    return status;
  };
  return SaveFileAtomically(target, write);
}
