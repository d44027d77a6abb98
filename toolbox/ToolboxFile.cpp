// Toolbox files: the header record, then toolbox blocks; saved and loaded by the commands.
#include "framework/core/AtomicSave.h"
#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStream.h"
#include "toolbox/CKV4Toolbox.h"
#include "toolbox/CKV4ToolboxObject.h"
#include "toolbox/ToolboxCollectionObjects.h"
#include "toolbox/ToolboxHost.h"
#include "toolbox/ToolboxRecords.h"

namespace {

// The header as a file's text field: UTF-16 and CR LF, no NUL, whatever the stream.
gCStatus WriteToolboxFileHeader(gCStream* file) {
  const gCString text(tbx::kFileHeaderText);
  // Two bytes for each character, with two more characters for CR and LF: a text of 10 characters
  // gives (10 + 2) * 2 = 24. This must equal what is written below, because readers find the next
  // record by it.
  const int64_t size = (text.GetLength() + 2) * 2;
  if (const gCStatus status = WriteChunkHeader(file, tbx::kTagFileHeader, size)) return status;
  for (int64_t i = 0; i < text.GetLength(); ++i)
    if (const gCStatus status = file->WriteUInt16(static_cast<uint16_t>(text.CharAt(i))))
      return status;
  if (const gCStatus status = file->WriteUInt16(0x0D)) return status;
  return file->WriteUInt16(0x0A);
}

void ReportFileError(uint32_t textId) { ReportError(kStatusReadWrite, ToolboxWholeString(textId)); }

}  // namespace

// Looks for the header text among the first five records at most, so other records may stand
// before it. The stream is rewound at the start and again at the end, which lets ReadToolboxFile
// begin at the first record.
bool CKV4Toolbox::IsToolboxFile(gCStream* file) {
  if (file == nullptr || file->Rewind() != kStatusOk || file->GetLength() <= 0) return false;
  ChunkHeader header;
  uint64_t end = 0;
  bool found = false;
  for (int i = 0; i < 5 && !found; ++i) {
    if (NextToolboxRecord(file, &header, &end) != ToolboxRecordStep::kRecord) break;
    if (header.tag == tbx::kTagFileHeader) {
      gCString text;
      // ReadToolboxText trims the CR LF that WriteToolboxFileHeader adds, so the bare header text
      // can be compared.
      found = ReadToolboxText(file, header.size, &text) == kStatusOk &&
              ToolboxTextsEqual(text, gCString(tbx::kFileHeaderText));
    }
    // Goes to the record's end whatever was read of it, since the next step expects a record to
    // start there.
    if (!found && file->Seek(end) != kStatusOk) break;
  }
  return file->Rewind() == kStatusOk && found;
}

gCStatus CKV4Toolbox::WriteToolboxFile(gCStream* file) {
  if (const gCStatus status = WriteToolboxFileHeader(file)) return status;
  return WriteObjects(file, 1);
}

// Walks the records to the end of the file and reads only the toolbox blocks; the header and
// unknown records are passed over by seeking to their end. Blocks read before a failure are not
// undone.
gCStatus CKV4Toolbox::ReadToolboxFile(gCStream* file) {
  if (file == nullptr) return kStatusBadParameter;
  ChunkHeader header;
  uint64_t end = 0;
  for (;;) {
    switch (NextToolboxRecord(file, &header, &end)) {
      case ToolboxRecordStep::kEnd:
        return kStatusOk;
      case ToolboxRecordStep::kRecord:
        break;
      case ToolboxRecordStep::kShort:
        // Not kStatusOk, so Load reports this file as unreadable too.
        return kStatusHandled;
      case ToolboxRecordStep::kPastEnd:
        // A block larger than the file is a file cut short: nothing of it is read.
        return kStatusReadWrite;
      case ToolboxRecordStep::kFailed:
        return kStatusReadWrite;
    }
    if (header.tag == tbx::kToolboxBlock) {
      // The block gets a memory file of its own, so ReadObjects sees this payload alone and cannot
      // run on into the next record.
      gCMemFile block;
      if (const gCStatus status = CopyToolboxPayload(file, header.size, &block)) return status;
      (void)ReadObjects(&block);  // always kStatusOk
    }
    if (const gCStatus status = file->Seek(end)) return status;
  }
}

// Asks for a path and writes the toolbox there. With no objects and no local swatches it returns
// before the dialog. Failures are shown to the user here, so the caller gets kStatusOk in every
// case.
gCStatus CKV4Toolbox::Save() {
  ToolboxHost* host = GetToolboxHost();
  if (GetObjectCount() == 0 && host->LocalSwatchCount() <= 0) return kStatusOk;
  gCFRef path;
  const gCStatus chosen = host->ShowFileDialog(tbx::kToolboxFileLocation, true, &path);
  if (chosen == kStatusHandled) return kStatusOk;
  if (chosen != kStatusOk) {
    ReportFileError(tbx::kTextDialogFailed);
    return kStatusOk;
  }
  gCString target;
  path.GetFullPath(&target);
  // Written beside the old file and put in its place only when whole: a full disk part way
  // leaves the user's previous toolbox as it was.
  bool written = false;
  gCStatus writing = kStatusOk;
  // The two variables record whether the callback ran and how it ended. If the file cannot be
  // created, the callback never runs and the text says so; if WriteToolboxFile fails, the text
  // speaks of writing.
  const gCStatus saved = SaveFileAtomically(target, [&](gCStream& file) {
    written = true;
    writing = WriteToolboxFile(&file);
    return writing;
  });
  if (saved != kStatusOk)
    ReportFileError(written && writing != kStatusOk ? tbx::kTextCannotWrite
                                                    : tbx::kTextCannotCreate);
  return kStatusOk;
}

gCStatus CKV4Toolbox::Load() {
  ToolboxHost* host = GetToolboxHost();
  gCFRef path;
  const gCStatus chosen = host->ShowFileDialog(tbx::kToolboxFileLocation, false, &path);
  if (chosen == kStatusHandled) return kStatusOk;
  if (chosen != kStatusOk) {
    ReportFileError(tbx::kTextDialogFailed);
    return kStatusOk;
  }
  gCFile file;
  if (file.OpenExisting(&path, FileAccessMode::kRead) != kStatusOk) {
    ReportFileError(tbx::kTextCannotRead);
    return kStatusOk;
  }
  // Checked before the loading notice goes out, so a file of another type changes nothing.
  if (!IsToolboxFile(&file)) {
    ReportFileError(tbx::kTextNotToolbox);
    return kStatusOk;
  }
  // The notices form a pair, 0 before reading and 1 after it. The second must go out even when
  // reading fails, so no return may come between them.
  Broadcast(tbx::kMsgLoading, 0);
  const gCStatus read = ReadToolboxFile(&file);
  Broadcast(tbx::kMsgLoading, 1);
  if (read != kStatusOk)
    ReportFileError(tbx::kTextCannotRead);  // what was read stays
  else
    MarkModified();
  return kStatusOk;
}
