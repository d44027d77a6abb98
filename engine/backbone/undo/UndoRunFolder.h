#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"

// The journal's private folder for one run: made with mode 0700 inside the scratch folder and
// holding a lock file that stays flock'd while the run lives, so that the next start can tell a
// dead run's folder (lock free) from a live one and sweep it. Every file inside is created
// exclusively, never through a link, mode 0600. Not thread-safe: the manager serialises.
class CUndoRunFolder {
 public:
  CUndoRunFolder() = default;
  ~CUndoRunFolder();
  CUndoRunFolder(const CUndoRunFolder&) = delete;
  CUndoRunFolder& operator=(const CUndoRunFolder&) = delete;

  // Makes the folder inside `scratch` (UTF-8; empty: $XDG_CACHE_HOME/kolvane, else
  // $HOME/.cache/kolvane). A scratch folder that cannot be used falls back to that default.
  // Folders of dead runs found there are removed first. kStatusCreateFailed when no folder can
  // be made.
  gCStatus Open(const char* scratch);
  bool IsOpen() const { return dirFd_ >= 0; }
  // True when the last Open was given a scratch folder and had to fall back to the default.
  bool FellBack() const { return fellBack_; }
  // Removes every file of the folder and the folder itself.
  void Remove();

  // A new file of that name, opened for reading and writing; -1 with errno when it exists or
  // cannot be made.
  int CreateFile(const char* name) const;
  // An existing file of the folder, never through a link; -1 when it cannot be opened.
  int OpenFile(const char* name, bool writable) const;
  bool Exists(const char* name) const;
  void Unlink(const char* name) const;
  // True when nothing but the lock file is left inside.
  bool HoldsOnlyLock() const;
  // The folder's full path (empty when not open).
  const char* Path() const { return path_; }

  // Removes the folders of dead runs inside `parent` (those whose lock file nobody holds): the
  // journal's and the page files' own run folders (PageFileHost.h); answers how many went. Live
  // runs and anything else are left alone.
  static int32_t SweepDeadRuns(const char* parent);

 private:
  static constexpr uint32_t kPathMax = 4096;
  bool MakeIn(const char* parent);
  int dirFd_ = -1;
  int lockFd_ = -1;
  bool fellBack_ = false;
  char path_[kPathMax] = {};
};
