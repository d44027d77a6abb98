#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCFolderRef.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"

// The file-system verbs. None shows a message; every one reports through its status or answer.
// Texts taken by value are the operation's own.

// Copies a file. The copy is written beside the target and then put in place, so a failed copy
// never leaves half a file and never harms a file already there. kStatusFileNotFound when the
// source is missing, kStatusTargetExists when the target exists and `failIfExists` is set,
// kStatusReadWrite for any other failure.
gCStatus CopyFileNamed(gCString source, gCString target, bool failIfExists);
gCStatus CopyFileTo(const gCBasePath& source, const gCBasePath& target, bool failIfExists);
// Copies the file into the folder under its own name (with its extension when it has one).
gCStatus CopyToFolder(const gCFPath& file, const gCFolderRef& folder, bool failIfExists);
// Moves or renames a file or folder; an existing target is never replaced. kStatusFileNotFound
// when the source is missing, kStatusTargetExists when the target exists, kStatusReadWrite
// for any other failure (another device among them).
gCStatus MoveFileNamed(gCString source, gCString target);
gCStatus MoveFileTo(const gCFPath& source, const gCFPath& target);
// Deletes a file (not a folder). kStatusReadWrite for any failure.
gCStatus DeleteFileNamed(gCString text);
gCStatus DeleteFileAt(const gCFPath& path);

// True when the text is set and names an existing entry (a folder counts).
bool FileExists(const gCBasePath& path);
bool FileExistsRel(const gCFRelative& path);
// True when the text is set and names an existing folder. Asks the file system for the entry's
// kind; the process's current folder is never touched.
bool FolderExists(const gCBasePath& path);
// The same tests and actions on a colon path under the program folder (base 0) or the support
// folder. A colon path with a component that could leave its base answers false or
// kStatusBadParameter.
bool RelativeFolderExists(gCString colonText, uint32_t base);
gCStatus EnsureRelativeFolder(gCString colonText, uint32_t base);
bool CanOpenRelativeFile(gCString colonText, uint32_t base);

// Appends the folder's files and sub-folders, one level deep, in the order the system lists
// them; either list may be null. Symbolic links stand for shortcuts: a link is listed as the
// file or folder it leads to, a dangling link not at all. Files named "*.lnk" are shortcuts that
// cannot be followed here and are skipped. The lists own what they receive; an allocation that
// fails ends the listing with what was appended kept.
void FindFiles(const gCFolderRef& folder, gCArray<gCFRef*>* files, gCArray<gCFolderRef*>* folders);
// The file or folder a shortcut (a symbolic link) leads to: one of the two outputs is set to a
// new object the caller owns, the other to null. kStatusFailure when the text is no link or the
// link leads nowhere, kStatusNoMemory when an object cannot be made.
gCStatus ResolveShortcut(gCString shortcut, gCFRef** file, gCFolderRef** folder);
// The name ends with ".lnk", exactly in that case.
bool IsShortcutName(gCString name);

// Opens an existing file at a colon path under a base folder. kStatusBadParameter when the path is
// not set or could leave its base; otherwise what gCFile::OpenExisting reports.
gCStatus OpenRelativeFile(gCFile* stream, gCString colonText, uint32_t mode, uint32_t base);
// kStatusBadParameter when the path is not set; otherwise gCFile::OpenExisting.
gCStatus OpenExistingPath(gCFile* stream, const gCFPath& path, uint32_t mode);
// Copies the whole source, from its start, to the target at the target's position, in blocks
// of 256 KiB. Copies exactly the length the source reported at the start; a source that
// delivers less gives kStatusReadWrite. kStatusNoMemory when the buffer cannot be allocated.
gCStatus CopyStreamContents(gCStream* source, gCStream* target);
inline constexpr uint64_t kStreamCopyBlock = 262144;

// Opens a document, folder or address with the desktop's default program. kStatusFileNotFound when
// a local file is missing, kStatusBadParameter when nothing can open it (or the text could be taken
// for an option), kStatusNoMemory when the program cannot be started for lack of memory. Parameters
// are for programs; documents and addresses take none, so they are not passed on.
gCStatus ShellOpen(gCString target, gCString parameters);
gCStatus ShellOpenString(gCString target);
gCStatus ShellOpenWithParameters(const gCFPath& path, gCString parameters);
gCStatus ShellOpenPath(const gCFPath& path);
// Whether a text from outside may go to the opener as a web page: http:// or https:// (any
// case) with something after it, and no blank or control character anywhere, which could make
// the opener or the browser read a second command or argument.
bool IsOpenableWebAddress(const gCString& text);
