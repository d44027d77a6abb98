// The painting document's rows of the engine's message table.
#include "engine/backbone/document/DocumentMessages.h"

#include "engine/backbone/document/BackupGenerations.h"
#include "engine/backbone/document/PaintingDocumentEngine.h"
#include "engine/backbone/document/PaintingSave.h"
#include "engine/backbone/document/ProjectFileFormat.h"
#include "engine/backbone/document/ProjectFileReader.h"
#include "engine/backbone/document/RestartPainting.h"
#include "engine/layers/project/CProjectInfo.h"
#include "framework/core/gCFPath.h"

namespace {

// Turns the painting document's messages into calls on the save, open, export, backup and restart
// code. Most handlers read b as the address of a record, through Record, and hand back the status
// of the function they call. Saving and opening do more: they also settle the modified flag and
// then send the UI a notice.
template <typename T>
T* Record(uint64_t b) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(b));
}

}  // namespace

uint32_t AnswerSaveMessage(PaintingDocumentEngine& engine, uint32_t, uint64_t, uint64_t b,
                           int32_t) {
  const gCStatus status = SavePainting(engine, Record<CProjectInfo>(b));
  // A layered image file, or no file at all: the painting stays changed.
  if (status == kStatusHandled) return 0;
  // A failed save returns here, with the modified flag untouched and no notice sent.
  if (status != 0) return status;
  engine.SetModified(0);
  (void)engine.UIMessage(ptgmsg::kSaved, 0, 0, 1);  // a notice
  return 0;
}

uint32_t AnswerOpenMessage(PaintingDocumentEngine& engine, uint32_t, uint64_t, uint64_t b,
                           int32_t) {
  // Nothing returns between this and the matching call with 0, so updates resume after a failed
  // open too.
  engine.SuspendViewUpdates(1);
  const gCStatus status = OpenProjectFile(engine, Record<CProjectInfo>(b));
  // Read after the open, since a status of 0 alone does not tell whether records were lost or the
  // file was cut short.
  const ProjectReadState& state = GetProjectReadState();
  // Only a painting read whole counts as saved: after a failed or damaged open, quitting must
  // still ask about the edits.
  if (status == 0 && !state.lostRecords && !state.truncated) engine.SetModified(0);
  // Released before the notice, so the UI handles it with view updates running again.
  engine.SuspendViewUpdates(0);
  (void)engine.UIMessage(ptgmsg::kSaved, 0, 0, 1);  // a notice
  return status;
}

uint32_t AnswerExportMessage(PaintingDocumentEngine& engine, uint32_t, uint64_t, uint64_t b,
                             int32_t) {
  // A null record passes through as a null path, which makes ExportPainting ask for one.
  return ExportPainting(engine, engine.GetCanvas(), Record<gCFPath>(b));
}

uint32_t AnswerBackupMessage(PaintingDocumentEngine& engine, uint32_t, uint64_t, uint64_t b,
                             int32_t) {
  // The engine's generation count is read now, not when the save runs; a count of 0 leaves no
  // request noted.
  return MakeGeneratedFileName(Record<CProjectInfo>(b), engine.GetGenerationCount());
}

uint32_t AnswerCountBackupsMessage(PaintingDocumentEngine& engine, uint32_t, uint64_t, uint64_t b,
                                   int32_t) {
  // The count comes back in the record's units; the returned status is 0 either way.
  return CountGeneratedFiles(engine, Record<CProjectInfo>(b));
}

uint32_t AnswerUpdateCheckMessage(PaintingDocumentEngine& engine, uint32_t, uint64_t, uint64_t,
                                  int32_t) {
  return BuildUpdateQuery(engine);
}

uint32_t AnswerFindRestartMessage(PaintingDocumentEngine& engine, uint32_t, uint64_t, uint64_t b,
                                  int32_t) {
  // The finding goes out through b, and a null b skips the search; the returned 0 says nothing
  // about the result.
  if (uint32_t* out = Record<uint32_t>(b)) *out = FindRestartFile(engine);
  return 0;
}

uint32_t AnswerCheckRestartMessage(PaintingDocumentEngine& engine, uint32_t, uint64_t, uint64_t b,
                                   int32_t) {
  // Here b is the value itself, not an address, and only its low 32 bits are passed on.
  return CheckRestartFile(engine, static_cast<uint32_t>(b));
}
