/*
 * Creates uniquely named empty files in the shared temporary folder, or in a folder the caller
 * picks. CreateExclusiveFile looks up the folder and passes it on to CreateExclusiveFileIn, which
 * builds one name after another until one can be created. The caller keeps the counter between
 * calls, so later calls go on to new names.
 */
#include "script/recording/ScriptTempFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr int kNameTries = 100;

gCString ScriptTempFilesText(const char16_t* text) { return gCString(text); }

}  // namespace

gCString RecordingTempFolder() {
  const char* folder = std::getenv("TMPDIR");
  gCString text;
  // An unset, empty or unconvertible TMPDIR falls back to /tmp.
  if (!folder || !*folder || text.AssignUtf8(folder) != kStatusOk) (void)text.AssignAnsi("/tmp");
  // The length test keeps a bare "/" from becoming empty.
  if (text.GetLength() > 1 && text.CharAt(text.GetLength() - 1) == u'/')
    text.SetLength(text.GetLength() - 1);
  return text;
}

gCStatus CreateExclusiveFile(const gCString& prefix, uint32_t* counter, gCString* path) {
  return CreateExclusiveFileIn(RecordingTempFolder(), prefix, counter, path);
}

gCStatus CreateExclusiveFileIn(const gCString& folder, const gCString& prefix, uint32_t* counter,
                               gCString* path) {
  static constexpr char16_t kAlphabet[] = u"ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    char16_t name[7] = {u'_'};
    // Counter 33 gives "_BBAAAA". Six groups use 30 bits, so names repeat after 2^30 counts.
    for (int i = 0; i < 6; ++i) name[1 + i] = kAlphabet[(*counter >> (5 * i)) & 31u];
    ++*counter;
    gCString candidate = folder.Concat(ScriptTempFilesText(u"/")).Concat(prefix);
    gCString tail;
    if (tail.AssignN(name, 7)) return kStatusNoMemory;
    candidate = candidate.Concat(tail).Concat(ScriptTempFilesText(u".tmp"));
    const gCByteString bytes = candidate.ToFileName();
    if (bytes.Failed()) return kStatusNoMemory;
    // Never through a name someone else placed first: the folder is shared.
    const int fd = ::open(bytes.CStr(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      // Only a taken name is worth another try; other errors end the search.
      if (errno == EEXIST) continue;
      return kStatusOpenFailed;
    }
    ::close(fd);
    *path = candidate;
    return kStatusOk;
  }
  return kStatusOpenFailed;
}
