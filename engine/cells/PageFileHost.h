#pragma once
#include "framework/core/gCStatus.h"

class gCFRef;

// Where paint-cell maps put their page files. The undo journal keeps its scratch files in a
// private per-run folder on disk and names them with its own generator; the journal sits above
// this library, so it installs a host at start-up that answers with its names, and page files
// then live beside the journal's. Until one is installed (and in tests) the default answers: a
// private per-run folder (mode 0700) under $XDG_CACHE_HOME/kolvane/ ($HOME/.cache/kolvane/
// when the variable is unset or not absolute), made on first use and removed at a clean exit.
// Never $TMPDIR or /tmp, which may live in memory: paging exists to give memory back.
//
// A host only names files. Maps create them themselves, exclusively (O_CREAT | O_EXCL |
// O_NOFOLLOW, mode 0600), and ask for another name when one is taken, so a name that already
// exists, or a link planted at it, is never written through.
class PageFileHost {
 public:
  virtual ~PageFileHost() = default;
  // A new file name in the host's folder; kStatusOk, or the status that stops paging (the map then
  // stays resident).
  virtual gCStatus NewPageFileName(gCFRef* out) = 0;
};

// The default's run folders are "run-" and six characters; like the undo journal's run folders
// they hold a lock file of this name, flock'd while the run lives, and a start-up removes those
// whose lock nobody holds.
inline constexpr char kPageRunPrefix[] = "run-";
inline constexpr char kScratchRunLockName[] = "lock";

// Main thread only. Null puts the default back.
void SetPageFileHost(PageFileHost* host);
PageFileHost* GetPageFileHost();

// A new page-file name from the installed host or the default. kStatusCreateFailed when the
// default's folder cannot be made.
gCStatus NewPageFileName(gCFRef* out);
