#pragma once
#include <cstdint>

#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"

// The folder a group installs into, held open as a descriptor so that every name below the
// program's base folder is made and opened one level at a time (mkdirat, openat with
// O_NOFOLLOW | O_DIRECTORY): a link planted at a level is refused, never followed, and no path
// text is looked up again after a check.
class PackageFolder {
 public:
  PackageFolder() = default;
  ~PackageFolder();
  PackageFolder(const PackageFolder&) = delete;
  PackageFolder& operator=(const PackageFolder&) = delete;

  // Opens the base folder the program chose (a link in its own path is the user's choice and is
  // followed), making it when missing. kStatusCreateFailed when it cannot be had.
  gCStatus OpenBase(const gCString& path);
  // Goes down into the plain name `level`, making it when missing. kStatusPathName when a link
  // or anything but a folder stands there; kStatusCreateFailed when it cannot be made or opened.
  gCStatus Descend(const gCString& level);

  int Descriptor() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // The folder's path, for the log and the installed-package record.
  const gCString& Path() const { return path_; }

 private:
  int fd_ = -1;
  gCString path_;
};

// What stands at a name in a folder, looked at without following a link.
enum class PackageSlot : uint32_t { kFree = 0, kFile, kLink, kOther, kUnknown };
PackageSlot LookAtPackageSlot(int folder, const gCString& name);

// Copies `length` bytes at `offset` of the open file `source` into the file `name` of the
// folder: into a temporary file created exclusively in that folder, flushed to the disk and then
// renamed to `name`; with `replace` over the file there (a link there is refused), else only
// when the name is still free. A failure removes the temporary file and leaves `name` as it was.
// kStatusOk; kStatusTargetExists (the name was taken meanwhile); kStatusPathName (a link or a
// folder stands there); kStatusReadWrite (the bytes could not be read or written).
gCStatus WritePackageFile(int folder, const gCString& name, int source, uint64_t offset,
                          uint64_t length, bool replace);
