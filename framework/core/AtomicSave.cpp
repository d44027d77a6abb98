#include "framework/core/AtomicSave.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "platform/Clock.h"

namespace {

std::atomic<uint32_t> gTempCounter{0};

// Where the bytes really go: a link is followed, so saving through it keeps the link.
std::string ResolvedTarget(const char* target) {
  struct stat st;
  char resolved[PATH_MAX];
  if (::lstat(target, &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(target, resolved))
    return resolved;
  return target;
}

// Creates an empty, unused file ".<name>.<six letters>.tmp" beside the target.
bool CreateTempBeside(const std::string& target, std::string* temp) {
  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // The temporary name adds 13 bytes, which a name near the system's 255-byte limit has no room
  // for; the name only tells whose temporary file it is, so a long one is cut (at a character).
  constexpr size_t kNameRoom = 200;
  if (name.size() > kNameRoom) {
    size_t cut = kNameRoom;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  static constexpr char kLetters[] = "abcdefghijkmnpqrstuvwxyz23456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint64_t seed = (static_cast<uint64_t>(::getpid()) << 32) ^ plat::MicroClock() ^
                    (static_cast<uint64_t>(gTempCounter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
    std::string suffix;
    for (int i = 0; i < 6; ++i, seed >>= 5) suffix.push_back(kLetters[seed & 31]);
    *temp = folder + "." + name + "." + suffix + ".tmp";
    const int fd = ::open(temp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool SyncPath(const char* path, int flags) {
  const int fd = ::open(path, flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

gCStatus WriteTemp(const std::string& temp, AtomicSaveWriter write, void* context) {
  gCString tempText;
  if (tempText.AssignUtf8(temp.c_str())) return kStatusNoMemory;
  const gCFRef tempPath(tempText);
  gCFile file;
  if (file.OpenExisting(&tempPath, FileAccessMode::kUpdate) != 0) return kStatusReadWrite;
  gCStatus status = write(&file, context);
  if (status == 0) status = file.Flush();
  const gCStatus closed = file.Close();
  if (status == 0) status = closed;
  if (status == 0 && !SyncPath(temp.c_str(), O_RDONLY)) status = kStatusReadWrite;
  return status;
}

}  // namespace

gCStatus PublishWithoutReplacing(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno == EEXIST) return kStatusTargetExists;
  if (errno != EINVAL && errno != ENOSYS) return kStatusReadWrite;
  // A file system without the no-replace rename: a hard link fails as surely on an existing
  // name. Folders cannot be linked, so they take the plain rename after a last look.
  struct stat st;
  if (::lstat(from, &st) != 0) return kStatusReadWrite;
  if (S_ISDIR(st.st_mode)) {
    if (::lstat(to, &st) == 0) return kStatusTargetExists;
    return ::rename(from, to) == 0 ? kStatusOk : kStatusReadWrite;
  }
  if (::link(from, to) != 0) return errno == EEXIST ? kStatusTargetExists : kStatusReadWrite;
  ::unlink(from);
  return 0;
}

gCStatus SaveFileAtomically(const gCString& target, AtomicSaveWriter write, void* context,
                            const AtomicSaveOptions& options) {
  if (target.IsEmpty() || target.HasNul() || !write) return kStatusBadParameter;
  const gCByteString targetName = target.ToFileName();
  if (targetName.Failed()) return kStatusNoMemory;
  const std::string destination = ResolvedTarget(targetName.CStr());

  struct stat existing;
  const bool exists = ::stat(destination.c_str(), &existing) == 0;
  if (exists && !options.replaceExisting) return kStatusTargetExists;

  std::string temp;
  if (!CreateTempBeside(destination, &temp)) return kStatusReadWrite;
  gCStatus status = WriteTemp(temp, write, context);
  if (status == 0) {
    const int32_t mode = options.mode >= 0
                             ? options.mode
                             : (exists ? static_cast<int32_t>(existing.st_mode & 07777) : -1);
    if (mode >= 0 && ::chmod(temp.c_str(), static_cast<mode_t>(mode)) != 0)
      status = kStatusReadWrite;
  }
  if (status == 0 && options.beforePublish)
    options.beforePublish(destination.c_str(), options.beforePublishContext);
  if (status == 0) {
    if (options.replaceExisting)
      status = ::rename(temp.c_str(), destination.c_str()) == 0 ? kStatusOk : kStatusReadWrite;
    else
      status = PublishWithoutReplacing(temp.c_str(), destination.c_str());
  }
  if (status) {
    ::unlink(temp.c_str());
    return status;
  }
  // The new name must survive a crash too.
  const size_t slash = destination.rfind('/');
  SyncPath(slash == std::string::npos ? "." : destination.substr(0, slash + 1).c_str(),
           O_RDONLY | O_DIRECTORY);
  return 0;
}
