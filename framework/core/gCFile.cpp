#include "framework/core/gCFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/core/ErrorReporter.h"
#include "framework/core/gCFPath.h"

namespace {
constexpr uint64_t kCopyPiece = 16384;
constexpr char16_t kLineEnd[2] = {0x0D, 0x0A};

// The C library's positions are signed; anything beyond them cannot be reached.
bool FitsOffset(uint64_t position) { return position <= static_cast<uint64_t>(INT64_MAX); }
}  // namespace

gCFile::gCFile(uint32_t option) : gCStream(StreamKind::kFile), option_(option) {}

gCFile::~gCFile() { (void)Close(); }  // a destructor has no one to tell

gCStatus gCFile::Open(const gCFPath* path, uint32_t mode) {
  if (path && path->IsSet() && mode > static_cast<uint32_t>(FileAccessMode::kAppend)) {
    (void)Close();  // the unknown mode is the failure to report
    gCString detail;
    (void)detail.AssignAnsi(
        "Unknown Access state passed to gCFile.");  // the code's own text shows without the detail
    ReportError(kStatusBadParameter, detail);
    return kStatusBadParameter;
  }
  return OpenWith(path, mode, true);
}

gCStatus gCFile::OpenExisting(const gCFPath* path, uint32_t mode) {
  return OpenWith(path, mode, false);
}

gCStatus gCFile::OpenForWritingHere(const gCFPath* path, bool mustBeNew) {
  return OpenWith(path, static_cast<uint32_t>(FileAccessMode::kWrite), true,
                  O_NOFOLLOW | (mustBeNew ? O_EXCL : 0));
}

gCStatus gCFile::OpenWith(const gCFPath* path, uint32_t mode, bool mayCreate, int extraFlags) {
  if (!path || !path->IsSet()) return kStatusBadParameter;
  (void)Close();  // a failed close has dropped the old handle all the same
  if (mode > static_cast<uint32_t>(FileAccessMode::kAppend)) return kStatusBadParameter;
  gCString full;
  path->GetFullPath(&full);
  if (full.IsEmpty() || full.HasNul()) return kStatusBadParameter;
  const gCByteString name = full.ToFileName();
  if (name.Failed()) return kStatusNoMemory;

  // Opened without blocking, so that a pipe met here (opening one for reading waits for a
  // writer) is refused instead of stalling the main thread; every later read and write of it
  // would stall as well.
  int flags = O_CLOEXEC | O_NONBLOCK | extraFlags;
  const char* stdioMode = "rb";
  switch (static_cast<FileAccessMode>(mode)) {
    case FileAccessMode::kUpdate:
      // Created when missing, never emptied: an existing file that cannot be opened for
      // update is a failure, not something to replace.
      flags |= O_RDWR | (mayCreate ? O_CREAT : 0);
      stdioMode = "r+b";
      break;
    case FileAccessMode::kRead:
      flags |= O_RDONLY;
      break;
    case FileAccessMode::kWrite:
      flags |= O_WRONLY | O_CREAT | O_TRUNC;
      stdioMode = "wb";
      break;
    case FileAccessMode::kAppend:
      flags |= O_WRONLY | O_CREAT | O_APPEND;
      stdioMode = "ab";
      break;
  }
  const int fd = ::open(name.CStr(), flags, 0666);
  if (fd < 0) return kStatusOpenFailed;
  struct stat st;
  const int status = ::fcntl(fd, F_GETFL);
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) ||
      S_ISSOCK(st.st_mode) || status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return kStatusOpenFailed;
  }
  FILE* file = ::fdopen(fd, stdioMode);
  if (!file) {
    ::close(fd);
    return kStatusOpenFailed;
  }
  file_ = file;
  lastOp_ = LastOp::kNone;
  lostWrite_ = false;
  appending_ = mode == static_cast<uint32_t>(FileAccessMode::kAppend);
  position_ = 0;
  bufferedEnd_ = 0;
  knownLength_ = static_cast<uint64_t>(st.st_size);
  (void)path_.Assign(full);  // the file is open; only the name for messages is lost
  return 0;
}

gCStatus gCFile::Close() {
  if (!file_) return 0;
  // Whatever fclose answers, the handle is gone: keeping it would only invite a second close.
  const int result = std::fclose(file_);
  const bool lost = lostWrite_;
  file_ = nullptr;
  lastOp_ = LastOp::kNone;
  lostWrite_ = false;
  bufferedEnd_ = 0;
  return result == 0 && !lost ? kStatusOk : kStatusCloseFailed;
}

void gCFile::GetPathString(gCString* out) const {
  if (out) (void)out->Assign(path_);  // a copy that cannot allocate stays empty
}

bool gCFile::Switch(LastOp next) {
  bool ok = true;
  if (lastOp_ != LastOp::kNone && lastOp_ != next) ok = Reposition(0, SEEK_CUR);
  lastOp_ = next;
  return ok;
}

bool gCFile::Reposition(int64_t offset, int origin) {
  if (::fseeko(file_, static_cast<off_t>(offset), origin) == 0) return true;
  // The C library drops a buffer it could not write: those bytes never reach the file.
  if (lastOp_ == LastOp::kWrite) lostWrite_ = true;
  std::clearerr(file_);
  return false;
}

uint64_t gCFile::CurrentLength() {
  struct stat st;
  uint64_t length = 0;
  if (::fstat(::fileno(file_), &st) == 0 && st.st_size > 0)
    length = static_cast<uint64_t>(st.st_size);
  knownLength_ = length > bufferedEnd_ ? length : bufferedEnd_;
  return knownLength_;
}

bool gCFile::Holds(uint64_t from, uint64_t count) {
  if (from < knownLength_ && count <= knownLength_ - from) return true;
  const uint64_t length = CurrentLength();
  return from < length && count <= length - from;
}

gCStatus gCFile::ReadCounted(void* buffer, uint64_t count, uint64_t* got) {
  if (got) *got = 0;
  if (!file_) return kStatusInvalidFile;
  if (count == 0) return 0;
  if (!buffer || count > SIZE_MAX) return kStatusBadParameter;
  if (!Switch(LastOp::kRead)) return kStatusReadWrite;
  const size_t n = std::fread(buffer, 1, static_cast<size_t>(count), file_);
  const bool failed = std::ferror(file_) != 0;
  // The end indicator is sticky; a later read after the file grew must not see it.
  std::clearerr(file_);
  if (failed) return kStatusReadWrite;
  // A short read means the end: learn the true length so IsEOF says so.
  if (n < count) CurrentLength();
  position_ += n;
  if (got) *got = n;
  return 0;
}

gCStatus gCFile::ReadBytes(void* buffer, uint64_t count) {
  if (!file_) return kStatusInvalidFile;
  if (count == 0) return 0;
  if (!buffer) return kStatusBadParameter;
  const uint64_t position = position_;
  if (!Holds(position, count)) return kStatusReadWrite;
  uint64_t got = 0;
  const gCStatus status = ReadCounted(buffer, count, &got);
  if (status == 0 && got == count) return 0;
  // The file shrank under us or the disk failed: put the position back.
  (void)Seek(position);  // the short read is the failure to report
  return kStatusReadWrite;
}

gCStatus gCFile::ReadAnsiText(gCString* text) { return AnsiLineRead(text); }

gCStatus gCFile::ReadString(gCString* text) {
  return IsTextMode8() ? ReadAnsiText(text) : PairLineRead(text);
}

gCStatus gCFile::ReadLine(gCString* text) {
  return IsTextMode8() ? ReadAnsiText(text) : BreakLineRead(text);
}

gCStatus gCFile::WriteRaw(const void* buffer, uint64_t count) {
  if (!file_) return kStatusBadParameter;
  if (count == 0) return 0;
  if (!buffer || count > SIZE_MAX) return kStatusBadParameter;
  if (!Switch(LastOp::kWrite)) return kStatusReadWrite;
  if (appending_) position_ = CurrentLength();  // every write lands at the end
  const size_t written = std::fwrite(buffer, 1, static_cast<size_t>(count), file_);
  position_ += written;
  if (position_ > bufferedEnd_) bufferedEnd_ = position_;
  if (bufferedEnd_ > knownLength_) knownLength_ = bufferedEnd_;
  if (written != count) {
    std::clearerr(file_);
    return kStatusReadWrite;
  }
  return 0;
}

gCStatus gCFile::WriteBytes(const void* buffer, uint64_t count) {
  if (!file_) return kStatusInvalidFile;
  return WriteRaw(buffer, count);
}

gCStatus gCFile::WriteAnsiText(const gCString& text, uint32_t lineEnd) {
  if (!file_) return kStatusInvalidFile;
  if (!text.IsEmpty()) {
    const gCByteString bytes = text.ToAnsi();
    if (bytes.Failed()) return kStatusNoMemory;
    const gCStatus status = WriteRaw(bytes.CStr(), bytes.Size());
    if (status) return status;
  }
  return lineEnd ? WriteRaw("\r\n", 2) : kStatusOk;
}

gCStatus gCFile::WriteString(const gCString& text, uint32_t lineEnd) {
  if (IsTextMode8()) return WriteAnsiText(text, lineEnd);
  if (!file_) return kStatusInvalidFile;
  if (!text.IsEmpty()) {
    const gCStatus status =
        WriteRaw(text.Text(), static_cast<uint64_t>(text.GetLength()) * sizeof(char16_t));
    if (status) return status;
  }
  return lineEnd ? WriteRaw(kLineEnd, sizeof kLineEnd) : kStatusOk;
}

gCStatus gCFile::CopyFrom(gCStream* source, uint64_t offset, uint64_t count) {
  if (!file_) return kStatusInvalidFile;
  return CopyFromStream(source, offset, count, kCopyPiece);
}

gCStatus gCFile::Rewind() {
  if (!file_) return kStatusInvalidFile;
  const bool moved = Reposition(0, SEEK_SET);
  lastOp_ = LastOp::kNone;
  std::clearerr(file_);
  if (!moved) return kStatusReadWrite;
  position_ = 0;
  return 0;
}

gCStatus gCFile::SeekToEnd() {
  if (!file_) return kStatusInvalidFile;
  // A write lost on the way is reported by Flush and Close, not by the move.
  (void)Seek(CurrentLength());
  return kStatusOk;
}

int64_t gCFile::Tell() { return file_ ? static_cast<int64_t>(position_) : -1; }

gCStatus gCFile::GetPosition(uint64_t* position) {
  if (!file_) return kStatusInvalidFile;
  if (position) *position = position_;
  return 0;
}

gCStatus gCFile::Seek(uint64_t position) {
  if (!file_) return kStatusInvalidFile;
  if (!FitsOffset(position)) return kStatusReadWrite;
  const bool moved = Reposition(static_cast<int64_t>(position), SEEK_SET);
  lastOp_ = LastOp::kNone;
  if (!moved) return kStatusReadWrite;
  position_ = position;
  return 0;
}

gCStatus gCFile::SetLength(uint64_t length) {
  if (!file_) return kStatusBadParameter;
  if (!FitsOffset(length)) return kStatusReadWrite;
  if (std::fflush(file_) != 0) {
    lostWrite_ = true;
    std::clearerr(file_);
    return kStatusReadWrite;
  }
  bufferedEnd_ = 0;
  if (::ftruncate(::fileno(file_), static_cast<off_t>(length)) != 0) return kStatusReadWrite;
  knownLength_ = length;
  return Seek(length);
}

uint32_t gCFile::IsEOF() {
  if (!file_) return 1;
  return Holds(position_, 1) ? 0 : 1;
}

int64_t gCFile::GetLength() {
  if (!file_) return 0;
  return static_cast<int64_t>(CurrentLength());
}

gCStatus gCFile::Flush() {
  if (!file_) return kStatusInvalidFile;
  if (std::fflush(file_) != 0) {
    lostWrite_ = true;
    std::clearerr(file_);
    return kStatusReadWrite;
  }
  bufferedEnd_ = 0;
  return lostWrite_ ? kStatusReadWrite : kStatusOk;
}
