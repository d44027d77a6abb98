#pragma once
#include <cstdint>
#include <type_traits>

#include "framework/core/gCStatus.h"
#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"

// Saving without risk to the previous file: everything is written to a temporary file beside
// the target (".<name>.<six letters>.tmp"), flushed to the disk, and only then renamed over the
// target. A save that fails at any point removes its temporary file and leaves the target
// exactly as it was. A save holds its temporary file locked (flock) while it writes it, and
// removes the unlocked temporary files of its target that killed saves left behind.

struct AtomicSaveOptions {
  // False publishes only when no target exists yet (kStatusTargetExists otherwise).
  bool replaceExisting = true;
  // Permission bits for the new file; -1 keeps those of the file being replaced, or gives a new
  // file the usual ones.
  int32_t mode = -1;
  // Called once the new bytes are on the disk and before they replace the target, with the
  // target's resolved name: the last moment the old file is still in place (backups are taken
  // then). What it does cannot stop the save.
  void (*beforePublish)(const char* destination, void* context) = nullptr;
  void* beforePublishContext = nullptr;
};

// Writes the target through `write`, which receives the open temporary file. kStatusOk; the
// writer's status; kStatusBadParameter for an empty target; kStatusReadWrite when the temporary
// file cannot be made, flushed or put in place; kStatusTargetExists when the target exists and may
// not be replaced.
using AtomicSaveWriter = gCStatus (*)(gCStream* out, void* context);
gCStatus SaveFileAtomically(const gCString& target, AtomicSaveWriter write, void* context,
                            const AtomicSaveOptions& options = {});

// The same with any callable taking a gCStream& and returning a gCStatus.
template <typename Write>
requires std::is_invocable_r_v<gCStatus, Write&, gCStream&> gCStatus
SaveFileAtomically(const gCString& target, Write&& write, const AtomicSaveOptions& options = {}) {
  auto call = [](gCStream* out, void* context) -> gCStatus {
    return (*static_cast<std::remove_reference_t<Write>*>(context))(*out);
  };
  return SaveFileAtomically(target, call, const_cast<void*>(static_cast<const void*>(&write)),
                            options);
}

// Renames `from` (UTF-8) to `to` unless `to` exists, without a moment in which another file
// could be replaced. kStatusOk; kStatusTargetExists when `to` exists; kStatusReadWrite
// for any other failure.
gCStatus PublishWithoutReplacing(const char* from, const char* to);
