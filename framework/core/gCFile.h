#pragma once
#include <cstdint>
#include <cstdio>

#include "framework/core/gCStream.h"
#include "framework/core/gCString.h"

class gCFPath;

// How gCFile opens a file.
enum class FileAccessMode : uint32_t {
  kUpdate = 0,  // read and write; Open creates the file only when it does not exist
  kRead = 1,    // read only
  kWrite = 2,   // write, emptying the file first (created when missing)
  kAppend = 3,  // every write goes to the end (created when missing)
};

// The stream over a disk file, with 64-bit positions and lengths. Writes are buffered and reach
// the file on Flush, Close, SetLength, a move of the position or destruction; a failure that
// shows only then is reported by that call (kStatusReadWrite from Flush, kStatusCloseFailed
// from Close). Buffered bytes that could not be written are gone, so from then on every Flush
// answers kStatusReadWrite and the Close kStatusCloseFailed, even
// when the failure first showed in a seek or a read.
class gCFile final : public gCStream {
 public:
  // `option` is kept for the caller; the stream does not read it.
  explicit gCFile(uint32_t option = 0);
  ~gCFile() override;

  // kStatusOk; kStatusBadParameter for a null or empty path, or an unknown mode (which also
  // shows the error box); kStatusOpenFailed when the file cannot be opened. A file already open is
  // closed first.
  gCStatus Open(const gCFPath* path, uint32_t mode);
  gCStatus Open(const gCFPath* path, FileAccessMode mode) {
    return Open(path, static_cast<uint32_t>(mode));
  }
  // As Open, but never creates a file in the update mode, and an unknown mode is only a
  // kStatusBadParameter.
  gCStatus OpenExisting(const gCFPath* path, uint32_t mode);
  gCStatus OpenExisting(const gCFPath* path, FileAccessMode mode) {
    return OpenExisting(path, static_cast<uint32_t>(mode));
  }
  // For writing, never through a link at the path (kStatusOpenFailed): with `mustBeNew` the file
  // is created and any entry already there refuses it, otherwise it is created or emptied. For
  // names chosen by someone else, where a planted link would send the bytes elsewhere.
  gCStatus OpenForWritingHere(const gCFPath* path, bool mustBeNew);
  // kStatusOk also when nothing was open; kStatusCloseFailed when the close failed (the handle is
  // gone either way).
  gCStatus Close();
  bool IsOpen() const { return file_ != nullptr; }
  uint32_t GetOption() const { return option_; }
  // The full path of the file last opened, kept after the close.
  void GetPathString(gCString* out) const;
  // `count` bytes at the position: kStatusBadParameter without a file, kStatusReadWrite when
  // they cannot be written.
  gCStatus WriteRaw(const void* buffer, uint64_t count);

  gCStatus ReadBytes(void* buffer, uint64_t count) override;
  gCStatus ReadCounted(void* buffer, uint64_t count, uint64_t* got) override;
  gCStatus ReadAnsiText(gCString* text) override;
  gCStatus ReadString(gCString* text) override;
  gCStatus ReadLine(gCString* text) override;
  gCStatus WriteBytes(const void* buffer, uint64_t count) override;
  gCStatus WriteAnsiText(const gCString& text, uint32_t lineEnd) override;
  gCStatus WriteString(const gCString& text, uint32_t lineEnd) override;
  gCStatus CopyFrom(gCStream* source, uint64_t offset, uint64_t count) override;
  gCStatus Rewind() override;
  gCStatus SeekToEnd() override;
  int64_t Tell() override;
  gCStatus GetPosition(uint64_t* position) override;
  gCStatus Seek(uint64_t position) override;
  // Cuts or extends the file (the new part reads as zeros) and places the position there.
  // kStatusBadParameter without a file, kStatusReadWrite when the size cannot be changed.
  gCStatus SetLength(uint64_t length) override;
  uint32_t IsEOF() override;
  // 0 without a file.
  int64_t GetLength() override;
  gCStatus Flush() override;

 protected:
  bool IsUsable() const override { return file_ != nullptr; }

 private:
  enum class LastOp { kNone, kRead, kWrite };
  gCStatus OpenWith(const gCFPath* path, uint32_t mode, bool mayCreate, int extraFlags = 0);
  // The C library needs a positioning call between a write and a read on one stream. False
  // when that call could not write what was buffered.
  bool Switch(LastOp next);
  // Moves the C library's position (fseeko's offset and origin), which first writes out what is
  // buffered; a failure to do so is remembered as lost data.
  bool Reposition(int64_t offset, int origin);
  // Length as the system sees it, plus what still waits in the buffer; remembered.
  uint64_t CurrentLength();
  // True when `count` bytes lie at `from`; asks the system only when the remembered length is
  // too short (another program may have grown the file).
  bool Holds(uint64_t from, uint64_t count);

  uint32_t option_;
  gCString path_;
  FILE* file_ = nullptr;
  LastOp lastOp_ = LastOp::kNone;
  bool appending_ = false;
  // Buffered bytes were dropped because the system refused them.
  bool lostWrite_ = false;
  // Kept here rather than asked of the C library, which would ask the system every time.
  uint64_t position_ = 0;
  // Furthest end of a write not yet handed to the system.
  uint64_t bufferedEnd_ = 0;
  uint64_t knownLength_ = 0;
};
