// Backup generations beside a saved painting.
#include "engine/backbone/document/BackupGenerations.h"

#include <fcntl.h>
#include <unistd.h>

#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/FileSystem.h"
#include "framework/core/gCFPath.h"

namespace {

// Keeps lettered backups of a painting by moving files. MakeGeneratedFileName notes a path and a
// count in gRequest, which holds one request at a time, so the note has to come before the save it
// is meant for. During that save RotateGenerations takes the note, shifts the existing backups one
// letter on and gives the current file the freed first name. CountGeneratedFiles leaves the note
// alone and probes the disk for the same names, which GenerationPath builds for both.
struct GenerationRequest {
  gCString path;
  uint32_t count = 0;
  bool pending = false;
};

GenerationRequest gRequest;

// Folder with its slash, and the file name without its extension.
void SplitPath(const gCString& path, gCString* folder, gCString* namePart) {
  // Stays -1 for a path without a slash: the folder is then empty and the whole path is the name.
  int64_t slash = -1;
  for (int64_t i = path.GetLength() - 1; i >= 0; --i)
    if (path.CharAt(i) == u'/') {
      slash = i;
      break;
    }
  *folder = path.Left(slash + 1);
  gCString name = path.MidToEnd(slash + 1);
  // Stops before index 0, so a name whose only dot comes first stays whole. Only the last
  // extension goes: "a.b.c" gives "a.b".
  for (int64_t i = name.GetLength() - 1; i > 0; --i)
    if (name.CharAt(i) == u'.') {
      name = name.Left(i);
      break;
    }
  *namePart = name;
}

bool Exists(const gCString& path) { return FileExists(gCFRef(path)); }

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

gCString GenerationPath(const gCString& path, uint32_t k, const gCString& extension) {
  gCString folder, name;
  SplitPath(path, &folder, &name);
  // 64 + k is the letter's code: 1 gives 65 (A), 26 gives 90 (Z).
  const char16_t letter[2] = {static_cast<char16_t>((64 + k) & 0xFF), 0};
  return folder.Concat(name)
      .Concat(gCString(u"_Gen"))
      .Concat(gCString(letter))
      .Concat(gCString(u"."))
      .Concat(extension);
}

gCStatus MakeGeneratedFileName(const CProjectInfo* request, uint32_t count) {
  // Cleared before the checks, so a null request or a count of 0 also cancels an earlier note.
  gRequest = {};
  if (!request || count == 0) return kStatusOk;
  request->GetPathText(&gRequest.path);
  gRequest.count = count > kMostGenerations ? kMostGenerations : count;
  gRequest.pending = !gRequest.path.IsEmpty();
  return kStatusOk;
}

void ForgetGenerationRequest() { gRequest = {}; }

void RotateGenerations(PaintingDocumentEngine& engine, const gCString& path,
                       const char* destination) {
  // Taken and cleared before the checks, so a note for another path cannot linger into a later
  // save.
  const GenerationRequest request = gRequest;
  gRequest = {};
  if (!request.pending || !(request.path == path) || !Exists(path)) return;
  const gCString extension = PaintingExtension(engine);
  (void)DeleteFileNamed(GenerationPath(path, request.count, extension));  // may not exist
  // Runs from the oldest down, so each name is vacated before the next file needs it: with a count
  // of 3, C is deleted, B becomes C, then A becomes B. A count of 1 skips the loop.
  for (uint32_t k = request.count; k >= 2; --k) {
    const gCString older = GenerationPath(path, k - 1, extension);
    if (Exists(older))
      (void)MoveFileNamed(older, GenerationPath(path, k, extension));  // a gap stays a gap
  }
  // Linking fails on a name that exists, so whatever still holds this one is removed first.
  const gCString first = GenerationPath(path, 1, extension);
  const gCByteString target = first.ToFileName();
  if (target.Failed()) {
    engine.ReportError(kStatusNoMemory, first);
    return;
  }
  ::unlink(target.CStr());
  // A second name for the same bytes: the file itself stays in place until the new one
  // replaces it.
  if (::linkat(AT_FDCWD, destination, AT_FDCWD, target.CStr(), AT_SYMLINK_FOLLOW) == 0) return;
  gCString from;
  if (from.AssignUtf8(destination) != 0) {
    engine.ReportError(kStatusNoMemory, first);
    return;
  }
  const gCStatus copied = CopyFileNamed(from, first, false);
  if (copied != 0) engine.ReportError(copied, first);
}

gCStatus CountGeneratedFiles(PaintingDocumentEngine& engine, CProjectInfo* request) {
  if (!request) return kStatusOk;
  request->units = 0;
  gCString path;
  request->GetPathText(&path);
  gCString folder, name;
  SplitPath(path, &folder, &name);
  const int64_t n = name.GetLength();
  // Reduces a backup's name to its painting's: "Pic_GenB" has 8 characters, the four from index 3
  // are "_Gen", and "Pic" remains.
  if (n >= 5) {
    const gCString tail = name.Mid(n - 5, 4);
    if (Lower(tail.CharAt(0)) == u'_' && Lower(tail.CharAt(1)) == u'g' &&
        Lower(tail.CharAt(2)) == u'e' && Lower(tail.CharAt(3)) == u'n')
      name = name.Left(n - 5);
  }
  // GenerationPath strips one extension, so a dummy is added; without it "My.Art" would lose
  // ".Art".
  const gCString base = folder.Concat(name).Concat(gCString(u".x"));
  const gCString extension = PaintingExtension(engine);
  for (uint32_t k = 1; k <= kMostGenerations; ++k) {
    // With A, B and D on the disk the count is 2.
    if (!Exists(GenerationPath(base, k, extension))) break;
    ++request->units;
  }
  return kStatusOk;
}
