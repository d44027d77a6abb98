#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/core/gCArray.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "ui/packages/CKV3PackageFile.h"

class gCCmdTarget;
class PackageFolder;

// Rescans the libraries of a content kind (and, for tool presets, of the tool's command) once
// files of that kind were installed, so that they show without a restart. The application
// installs RescanPackageLibraries (app/InstallHooks.cpp); without a hook nothing is rescanned.
using PackageRescanHook = void (*)(uint32_t kind, uint32_t toolCommand);
void SetPackageRescanHook(PackageRescanHook hook);
PackageRescanHook GetPackageRescanHook();

// The detail texts of a file's log line (parts of text 3000000568).
enum class PackageFileNote : uint32_t {
  kReplaced = 0,
  kBadName = 1,
  kLink = 2,
  kWriteFailed = 3,
  kBadFolderName = 4,
  kFolderFailed = 5,
  kNoBytes = 6,
  kNotAFile = 7,
  kKept = 8,
};
inline constexpr uint32_t kPackageNoteText = 3000000568u;

// Installs the selected entries of a loaded package, group by group, into the target folders of
// their groups below the user's data folder, and writes the installed-package record. The
// listener (the installer pane) hears a log line per group and file (0xFF001160, the group or
// entry as sender, the kind as value) and the end (0xFF001162 with code 3, or 4 when a file was
// not installed). A file already there stops the run with question 3000000561; the answer goes
// on (1 replaces the file) or ends it. Main thread only.
class CKV3PackageInstallation final : public PackageQuestionListener {
 public:
  CKV3PackageInstallation(CKV3PackageFile* package, gCCmdTarget* listener);
  ~CKV3PackageInstallation() override;
  CKV3PackageInstallation(const CKV3PackageInstallation&) = delete;
  CKV3PackageInstallation& operator=(const CKV3PackageInstallation&) = delete;

  // Every entry is selected at first.
  void Select(int32_t group, int32_t entry, bool selected);
  bool IsSelected(int32_t group, int32_t entry) const;

  // Runs until every selected file is handled or a question waits. 0; 24 when the package file
  // cannot be opened again (nothing installed, the end told with code 4).
  gCStatus Start();
  bool IsWaiting() const { return waiting_; }
  bool IsFinished() const { return finished_; }
  void OnReplaceAnswer(bool replace) override;

  // Called whenever the counter or the current file's name changes.
  void SetProgressCallback(void (*progress)(void* context), void* context) {
    progress_ = progress;
    progressContext_ = context;
  }
  uint32_t GetCounter() const { return counter_; }
  const gCString& GetCurrentText() const { return current_; }
  uint32_t GetRefusedCount() const { return refused_; }
  // ">" and the group title per installed group, the installed path per installed file; each
  // once, however often it was written.
  const gCArray<gCString>& RecordLines() const { return lines_; }
  // Where the record was written; empty until then.
  const gCString& RecordPath() const { return recordPath_; }

 private:
  void Run();
  void OpenGroup(int32_t group);
  void InstallEntry(int32_t group, int32_t entry, bool replace);
  void Refuse(CKV3PackageFileGroupData* entry, PackageFileNote note);
  void Log(uint32_t kind, gCBaseObject* object);
  void AddRecordLine(const gCString& line);
  void Progress();
  void WriteRecord();
  void Finish(bool told);

  CKV3PackageFile* package_;
  gCCmdTarget* listener_;
  std::vector<std::vector<uint8_t>> selected_;
  int source_ = -1;
  uint64_t sourceLength_ = 0;
  int32_t group_ = 0;
  int32_t entry_ = 0;
  bool groupOpened_ = false;
  bool groupLogged_ = false;
  PackageFileNote groupFault_ = PackageFileNote::kReplaced;
  bool groupUsable_ = false;
  PackageFolder* folder_ = nullptr;
  bool waiting_ = false;
  bool replaceAll_ = false;
  bool finished_ = false;
  bool started_ = false;
  uint32_t counter_ = 0;
  uint32_t refused_ = 0;
  gCString current_;
  gCArray<gCString> lines_;
  std::unordered_set<std::u16string> listed_;
  gCString recordPath_;
  std::vector<std::pair<uint32_t, uint32_t>> kinds_;  // kind and tool command
  void (*progress_)(void*) = nullptr;
  void* progressContext_ = nullptr;
};

// The libraries the UI data managers hold for a kind, rescanned: swatches, size presets, custom
// pickers, paper images, canvas presets, patterns and the tool's presets. Sticker sheets,
// stencils, gradients and scripts are read again where they are shown; languages on a restart.
void RescanPackageLibraries(uint32_t kind, uint32_t toolCommand);

// Writes an installed-package record: the package's texts and preview and one line chunk per
// installed line, atomically, to `target` (a second install of the package replaces it).
gCStatus WriteInstalledPackageRecord(const gCString& target, const CKV3PackageFile& package,
                                     const gCArray<gCString>& lines);
