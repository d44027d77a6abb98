/*
 * Carries out file and folder work through POSIX calls, for callers holding path objects or plain
 * texts. Path-object forms mostly fetch the text and pass it to a text form, which makes the
 * checks and the system call; a text that cannot be turned into a byte name ends the operation.
 * Copying joins two halves: SaveFileAtomically handles the target and is given a callback into
 * CopyStreamContents for the bytes. Nothing is remembered between calls.
 */
#include "framework/core/FileSystem.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "framework/core/AllocHooks.h"
#include "framework/core/AtomicSave.h"
#include "framework/core/TextParts.h"
#include "framework/core/gCCoreFolders.h"
#include "platform/Launcher.h"

namespace {

// The base folder followed by the colon path with its colons turned into '/'.
// kStatusBadParameter for a component that could leave the base, kStatusInvalidObject when the
// base folder is not known.
gCStatus RelativeText(const gCString& colonText, uint32_t base, gCString* out) {
  // The check has to see the text in colon form: once joined and converted, a '/' from the base
  // and one from a colon look alike. With a base of "/opt/app/", "Data:Maps:" becomes
  // "/opt/app/Data/Maps/"; nothing is put between the two parts, so the base must bring its own
  // ending slash.
  if (!IsSafeColonPath(TextView(colonText))) return kStatusBadParameter;
  gCString folder;
  const gCStatus got = base == 0 ? GetProgramFolder(folder) : GetSecondBaseFolder(folder);
  if (got) return got;
  if (folder.IsEmpty()) return kStatusInvalidObject;
  if (AssignJoined(*out, {TextView(folder), TextView(colonText)})) return kStatusNoMemory;
  out->ReplaceChar(u':', u'/');
  return 0;
}

// Follows links, so a link to a folder is judged as that folder. False covers an empty text, a
// failed conversion and a failed stat alike, and `st` must not be read then.
bool StatText(const gCString& text, struct stat* st) {
  if (text.IsEmpty()) return false;
  const gCByteString name = text.ToFileName();
  return !name.Failed() && ::stat(name.CStr(), st) == 0;
}

bool IsFolderText(const gCString& text) {
  struct stat st;
  return StatText(text, &st) && S_ISDIR(st.st_mode);
}

// The status is 0 whatever GetFullPath did, so callers drop it and rely on the empty-text test of
// the function they call next.
gCStatus FullText(const gCFPath& path, gCString* out) {
  path.GetFullPath(out);
  return 0;
}

struct FileCopy {
  gCFile* source;
};

gCStatus WriteCopy(gCStream* out, void* context) {
  return CopyStreamContents(static_cast<FileCopy*>(context)->source, out);
}

// A list element made from a text by the element's own path setting; null when it cannot be
// made or set.
bool HasShortcutEnding(std::u16string_view name) {
  return name.size() >= 4 && name.substr(name.size() - 4) == u".lnk";
}

// The caller owns the result. SetPath takes its text over, so it gets a copy and `text` stays
// usable; an object that reports itself unset is deleted, so no unset path reaches a list or an
// output.
template <typename T>
T* MakePathObject(const gCString& text) {
  T* object = new T;
  if (!object) return nullptr;
  gCString copy;
  if (copy.Assign(text) || object->SetPath(std::move(copy)) != 0 || !object->IsSet()) {
    delete object;
    return nullptr;
  }
  return object;
}

// A new path object for a caller who may not want it: kStatusOk and `*out` set, kStatusOk and
// nothing kept when `out` is null, kStatusNoMemory when the object cannot be made.
template <typename T>
gCStatus HandOver(const gCString& text, T** out) {
  T* made = MakePathObject<T>(text);
  if (!made) return kStatusNoMemory;
  if (out)
    *out = made;
  else
    delete made;
  return 0;
}

// Takes ownership in every case: the list keeps the object or it is deleted here. A null object
// counts as a failure, which lets FindFiles pass MakePathObject's result straight in and stop on
// one test.
template <typename T>
bool AppendOwned(gCArray<T*>* list, T* object) {
  if (!object) return false;
  if (list->Add(object) == 0) return true;
  delete object;
  return false;
}

}  // namespace

gCStatus CopyFileNamed(gCString source, gCString target, bool failIfExists) {
  struct stat st;
  const gCByteString sourceName = source.ToFileName();
  if (sourceName.Failed() || target.IsEmpty()) return kStatusReadWrite;
  // stat looks through a link, so the kind and mode used below are those of the file at its end.
  if (::stat(sourceName.CStr(), &st) != 0)
    return errno == ENOENT ? kStatusFileNotFound : kStatusReadWrite;
  if (S_ISDIR(st.st_mode)) return kStatusReadWrite;

  gCFile input;
  const gCFRef sourcePath(source);
  if (input.OpenExisting(&sourcePath, FileAccessMode::kRead) != 0) return kStatusReadWrite;
  FileCopy copy{&input};
  AtomicSaveOptions options;
  options.replaceExisting = !failIfExists;
  // Keeps the permission bits and drops the file-type bits: 0100644 becomes 0644.
  options.mode = static_cast<int32_t>(st.st_mode & 07777);
  const gCStatus status = SaveFileAtomically(target, WriteCopy, &copy, options);
  // Only these two results pass unchanged; the others, whatever their cause, are folded into
  // kStatusReadWrite.
  if (status == 0 || status == kStatusTargetExists) return status;
  return kStatusReadWrite;
}

gCStatus CopyFileTo(const gCBasePath& source, const gCBasePath& target, bool failIfExists) {
  gCString from, to;
  source.GetPath(&from);
  target.GetPath(&to);
  return CopyFileNamed(std::move(from), std::move(to), failIfExists);
}

gCStatus CopyToFolder(const gCFPath& file, const gCFolderRef& folder, bool failIfExists) {
  gCString from, folderText, name, extension, to;
  file.GetFullPath(&from);
  folder.GetPath(&folderText);
  file.GetExtension(&extension);
  if (extension.IsEmpty())
    file.GetName(&name);
  else
    file.GetFileName(&name);
  if (AssignJoined(to, {TextView(folderText), TextView(name)})) return kStatusNoMemory;
  return CopyFileNamed(std::move(from), std::move(to), failIfExists);
}

gCStatus MoveFileNamed(gCString source, gCString target) {
  const gCByteString from = source.ToFileName();
  const gCByteString to = target.ToFileName();
  if (from.Failed() || to.Failed() || source.IsEmpty() || target.IsEmpty()) return kStatusReadWrite;
  struct stat st;
  // lstat looks at the entry itself, so a dangling link can still be moved; stat would report it
  // as missing.
  if (::lstat(from.CStr(), &st) != 0)
    return errno == ENOENT ? kStatusFileNotFound : kStatusReadWrite;
  return PublishWithoutReplacing(from.CStr(), to.CStr());
}

gCStatus MoveFileTo(const gCFPath& source, const gCFPath& target) {
  gCString from, to;
  (void)FullText(source, &from);  // an empty text fails the move below
  (void)FullText(target, &to);
  return MoveFileNamed(std::move(from), std::move(to));
}

// unlink removes a link itself and leaves what it leads to alone.
gCStatus DeleteFileNamed(gCString text) {
  const gCByteString name = text.ToFileName();
  if (name.Failed() || text.IsEmpty()) return kStatusReadWrite;
  return ::unlink(name.CStr()) == 0 ? kStatusOk : kStatusReadWrite;
}

gCStatus DeleteFileAt(const gCFPath& path) {
  gCString text;
  (void)FullText(path, &text);  // an empty text fails the delete below
  return DeleteFileNamed(std::move(text));
}

// F_OK asks only whether the entry is there, not whether it can be read. Links are followed, so a
// dangling one answers false.
bool FileExists(const gCBasePath& path) {
  gCString text;
  path.GetPath(&text);
  if (text.IsEmpty()) return false;
  const gCByteString name = text.ToFileName();
  return !name.Failed() && ::access(name.CStr(), F_OK) == 0;
}

bool FileExistsRel(const gCFRelative& path) { return FileExists(path); }

bool FolderExists(const gCBasePath& path) {
  gCString text;
  path.GetPath(&text);
  return IsFolderText(text);
}

bool RelativeFolderExists(gCString colonText, uint32_t base) {
  gCString text;
  return RelativeText(colonText, base, &text) == 0 && IsFolderText(text);
}

gCStatus EnsureRelativeFolder(gCString colonText, uint32_t base) {
  gCFolderRef folder;
  const gCStatus status = folder.SetRelative(std::move(colonText), base);
  if (status) return status;
  return FolderExists(folder) ? kStatusOk : folder.Create();
}

bool CanOpenRelativeFile(gCString colonText, uint32_t base) {
  gCString text;
  // RelativeText serves only as the check here; its joined text is not used. It must run before
  // colonText is moved into the path.
  if (RelativeText(colonText, base, &text) != 0) return false;
  const gCFRelative path(std::move(colonText), base);
  gCFile file;
  return file.OpenExisting(&path, FileAccessMode::kRead) == 0;
}

bool IsShortcutName(gCString name) { return HasShortcutEnding(TextView(name)); }

gCStatus ResolveShortcut(gCString shortcut, gCFRef** file, gCFolderRef** folder) {
  // Cleared before any test can return, so after a failure the caller finds null and not an old
  // pointer.
  if (file) *file = nullptr;
  if (folder) *folder = nullptr;
  const gCByteString name = shortcut.ToFileName();
  struct stat st;
  if (name.Failed() || shortcut.IsEmpty() || ::lstat(name.CStr(), &st) != 0 || !S_ISLNK(st.st_mode))
    return kStatusFailure;
  // Windows shortcut files are not read here; a link is followed to its end.
  char resolved[PATH_MAX];
  // realpath walks a whole chain, so a link to a link to a folder gives the folder's own text. The
  // second stat refills `st`, which described the link, so that the last line can choose between
  // file and folder.
  if (!::realpath(name.CStr(), resolved) || ::stat(resolved, &st) != 0) return kStatusFailure;
  gCString target;
  if (target.AssignUtf8(resolved)) return kStatusNoMemory;
  return S_ISDIR(st.st_mode) ? HandOver(target, folder) : HandOver(target, file);
}

void FindFiles(const gCFolderRef& folder, gCArray<gCFRef*>* files, gCArray<gCFolderRef*>* folders) {
  gCString base;
  folder.GetPath(&base);
  const gCByteString baseName = base.ToFileName();
  if (base.IsEmpty() || baseName.Failed()) return;
  DIR* listing = ::opendir(baseName.CStr());
  if (!listing) return;
  const int listingFd = ::dirfd(listing);
  gCString name, full;
  while (const dirent* entry = ::readdir(listing)) {
    if (name.AssignUtf8(entry->d_name) || AssignJoined(full, {TextView(base), TextView(name)}))
      break;
    unsigned char type = entry->d_type;
    // Some file systems do not fill in d_type. The kind is then asked for without following links,
    // so a link still reaches the shortcut branch. DT_REG stands for every remaining kind, which
    // is enough because only folders and links are told apart below.
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (::fstatat(listingFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : (S_ISLNK(st.st_mode) ? DT_LNK : DT_REG);
    }
    if (type == DT_DIR) {
      if (!folders || name == u"." || name == u"..") continue;
      if (!AppendOwned(folders, MakePathObject<gCFolderRef>(full))) break;
      continue;
    }
    if (type != DT_LNK && !HasShortcutEnding(TextView(name))) {
      if (files && !AppendOwned(files, MakePathObject<gCFRef>(full))) break;
      continue;
    }
    gCFRef* linkedFile;
    gCFolderRef* linkedFolder;
    // `full` is given away here and filled again by the join at the top of the next round.
    // ResolveShortcut sets both pointers before it can return, so they need no starting value.
    const gCStatus resolved = ResolveShortcut(std::move(full), &linkedFile, &linkedFolder);
    if (resolved == kStatusNoMemory) break;
    if (resolved) continue;  // a dangling link or a shortcut file: nothing to list
    // Both outputs were asked for, so an object of a kind the caller has no list for must be
    // deleted here.
    if (linkedFolder) {
      if (!folders) {
        delete linkedFolder;
      } else if (!AppendOwned(folders, linkedFolder)) {
        break;
      }
    } else if (linkedFile) {
      if (!files) {
        delete linkedFile;
      } else if (!AppendOwned(files, linkedFile)) {
        break;
      }
    }
  }
  ::closedir(listing);
}

gCStatus OpenRelativeFile(gCFile* stream, gCString colonText, uint32_t mode, uint32_t base) {
  gCString text;
  if (!stream || RelativeText(colonText, base, &text) != 0) return kStatusBadParameter;
  const gCFRelative path(std::move(colonText), base);
  if (!path.IsSet()) return kStatusBadParameter;
  return stream->OpenExisting(&path, mode);
}

gCStatus OpenExistingPath(gCFile* stream, const gCFPath& path, uint32_t mode) {
  if (!stream || !path.IsSet()) return kStatusBadParameter;
  return stream->OpenExisting(&path, mode);
}

gCStatus CopyStreamContents(gCStream* source, gCStream* target) {
  if (!source || !target) return kStatusBadParameter;
  const int64_t length = source->GetLength();
  if (length < 0) return kStatusReadWrite;
  const gCStatus rewound = source->Rewind();
  if (rewound) return rewound;
  if (length == 0) return 0;
  const uint64_t total = static_cast<uint64_t>(length);
  // A short source gets a buffer of its own size. 600000 bytes go in three rounds: 262144, 262144
  // and the remaining 75712.
  const uint64_t blockSize = total < kStreamCopyBlock ? total : kStreamCopyBlock;
  void* block = gCAlloc(blockSize);
  if (!block) return kStatusNoMemory;
  gCStatus status = 0;
  // The loop counts what the source promised, not what it says about its end, so a source that
  // comes up short or never ends cannot keep it going.
  for (uint64_t copied = 0; copied < total && status == 0;) {
    const uint64_t n = total - copied < blockSize ? total - copied : blockSize;
    status = source->ReadBytes(block, n);
    if (status == 0) status = target->WriteBytes(block, n);
    copied += n;
  }
  gCFree(block);
  return status;
}

gCStatus ShellOpen(gCString target, gCString parameters) {
  (void)parameters;
  // A NUL inside the text would end the C string early, and a shorter, different name would be
  // opened.
  if (target.HasNul()) return kStatusBadParameter;
  const gCByteString text = target.ToFileName();
  if (text.Failed()) return kStatusNoMemory;
  switch (plat::OpenWithDefaultProgram(text.CStr())) {
    case plat::OpenResult::Opened:
      return 0;
    case plat::OpenResult::NotFound:
      return kStatusFileNotFound;
    case plat::OpenResult::NoMemory:
      return kStatusNoMemory;
    case plat::OpenResult::NoHandler:
    case plat::OpenResult::Failed:
      break;
  }
  return kStatusBadParameter;
}

gCStatus ShellOpenString(gCString target) { return ShellOpen(std::move(target), gCString()); }

bool IsOpenableWebAddress(const gCString& text) {
  gCString lower(text);
  lower.MakeLower();
  const int64_t scheme = lower.Left(7) == u"http://" ? 7 : lower.Left(8) == u"https://" ? 8 : 0;
  if (scheme == 0 || text.GetLength() == scheme) return false;
  for (int64_t i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text.CharAt(i);
    // C0 and C1 controls, DEL, and the line and paragraph separators.
    if (c <= u' ' || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) return false;
  }
  return true;
}

gCStatus ShellOpenWithParameters(const gCFPath& path, gCString parameters) {
  gCString text;
  (void)FullText(path, &text);  // an empty text fails the open below
  return ShellOpen(std::move(text), std::move(parameters));
}

gCStatus ShellOpenPath(const gCFPath& path) { return ShellOpenWithParameters(path, gCString()); }
