// The client half's reading of the response: the head, then the body, plain or chunked.
#include <sys/stat.h>

#include <cstring>

#include "framework/core/gCFPath.h"
#include "net/CHTTPSession.h"
#include "net/HTTPText.h"
#include "platform/Clock.h"

namespace {

// ".<name>.<six letters>.part" beside the target, the letters from the clock and the attempt, so
// two sessions rarely meet and a name taken is passed over.
std::string DownloadTempName(const std::string& target, uint32_t attempt) {
  static constexpr char kLetters[] = "abcdefghijkmnpqrstuvwxyz23456789";
  const size_t slash = target.rfind('/');
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  // The name part is cut so the temporary name stays within the system's 255 bytes.
  std::string stem = slash == std::string::npos ? target : target.substr(slash + 1);
  if (stem.size() > 200) stem.resize(200);
  uint64_t bits = plat::MicroClock() * 2654435761u + attempt * 40503u;
  std::string letters;
  for (int i = 0; i < 6; ++i, bits >>= 5) letters += kLetters[bits & 31];
  return folder + "." + stem + "." + letters + ".part";
}

}  // namespace

uint64_t CHTTPSession::BodyLimit() const {
  if (bodyLimitSet_) return bodyLimit_;
  // The disk bounds a download; memory needs a bound of its own.
  return downloadFile_ != nullptr ? kNoBodyLimit : kDefaultMemoryBodyLimit;
}

gCStatus CHTTPSession::DropReceived(uint64_t count) {
  const uint64_t size = static_cast<uint64_t>(receiveBuffer_.GetSize());
  receiveStart_ = count < size - receiveStart_ ? receiveStart_ + count : size;
  return kStatusOk;
}

gCStatus CHTTPSession::CompactReceived() {
  const uint64_t size = static_cast<uint64_t>(receiveBuffer_.GetSize());
  const uint64_t start = receiveStart_;
  receiveStart_ = 0;
  if (start == 0) return kStatusOk;
  if (start >= size) return receiveBuffer_.Clear();
  unsigned char* data = receiveBuffer_.GetData();
  std::memmove(data, data + start, static_cast<size_t>(size - start));
  return receiveBuffer_.SetLength(size - start);
}

gCStatus CHTTPSession::ParseResponseHead() {
  const unsigned char* data = receiveBuffer_.GetData();
  const uint64_t size = static_cast<uint64_t>(receiveBuffer_.GetSize());
  // The head is text: it ends at a NUL byte whatever follows.
  const void* nul = data != nullptr ? std::memchr(data, 0, static_cast<size_t>(size)) : nullptr;
  const uint64_t end =
      nul != nullptr ? static_cast<uint64_t>(static_cast<const unsigned char*>(nul) - data) : size;
  // Only the bytes new since the last look (and three before them) can hold the end.
  const uint64_t from = headScanned_ > 3 ? headScanned_ - 3 : 0;
  const int64_t at = httptext::FindBytes(data, from, end, "\r\n\r\n", 4);
  if (at <= 0) {
    if (at < 0) headScanned_ = end;
    if (size > kHeadLimit) FailTransfer();
    return kStatusOk;
  }
  const uint64_t headEnd = static_cast<uint64_t>(at) + 4;
  gCString text;
  gCStatus r = text.AssignAnsiN(reinterpret_cast<const char*>(data), static_cast<int64_t>(headEnd));
  if (r != kStatusOk) return r;
  gCString firstLine;
  gCArray<gCString> names;
  gCArray<gCString> values;
  r = SplitHead(text, firstLine, names, values);
  if (r != kStatusOk) return r;
  if (firstLine.Left(4) != gCString(u"HTTP")) return kStatusFailure;
  gCString ignored;
  gCString rest;
  gCString code;
  (void)httptext::SplitAt(firstLine, u' ', ignored, rest);
  (void)httptext::SplitAt(rest, u' ', code, ignored);
  const uint32_t status = code.IsEmpty() ? 404 : static_cast<uint32_t>(code.ToInt());
  if (status != 200 && status != 206) {
    (void)OnStateChange(kSocketClosedWithError);  // the refusal stands whatever the owner says
    done_ = 1;
  }
  for (int32_t i = 0; i < names.Count(); ++i) ProcessResponseHeader(names[i], values[i]);
  if (state_ == kSocketClosedWithError) {
    (void)receiveBuffer_.Clear();  // a fresh block of the fixed size: cannot fail
    return kStatusOk;
  }
  headReceived_ = 1;
  if (OnResponseHeaders(names, values) != kStatusOk) {
    done_ = 1;
    (void)receiveBuffer_.Clear();
    return kStatusOk;
  }
  if (completeOnClose_ == 0 && contentLength_ == 0) {
    (void)receiveBuffer_.Clear();
    return kStatusOk;
  }
  if (!localFileName_.IsEmpty() && downloadFile_ == nullptr) {
    r = OpenDownloadFile();
    if (r != kStatusOk) return r;
  }
  bodyStarted_ = 1;
  r = DropReceived(headEnd);
  if (r != kStatusOk) return r;
  return DeliverBody();
}

void CHTTPSession::ProcessResponseHeader(const gCString& name, const gCString& value) {
  if (name == u"CONTENT-TYPE") {
    contentType_ = value;
  } else if (name == u"CONTENT-LENGTH") {
    if (contentLength_ == 0) contentLength_ = static_cast<uint32_t>(value.ToInt());
  } else if (name == u"CONTENT-RANGE") {
    gCString unit;
    gCString rest;
    (void)httptext::SplitAt(value, u' ', unit, rest);
    unit.MakeUpper();
    if (unit.IsEmpty() || unit != u"BYTES") {
      (void)httptext::SplitAt(value, u'=', unit, rest);
      unit.MakeUpper();
    }
    if (unit == u"BYTES") {
      gCString range;
      gCString total;
      (void)httptext::SplitAt(rest, u'/', range, total);
      contentLength_ = static_cast<uint32_t>(total.ToInt());
    } else {
      contentLength_ = 0;
    }
  } else if (name == u"TRANSFER-ENCODING") {
    gCString coding = value;
    coding.MakeUpper();
    if (coding == u"CHUNKED") chunked_ = 1;
  }
}

gCStatus CHTTPSession::OpenDownloadFile() {
  // A name the server chose must not lead out of the download folder.
  if (localFileName_ == u"." || localFileName_ == u".." || localFileName_.HasNul())
    return kStatusReadWrite;
  const gCString full = downloadFolder_.Concat(gCString(u"/")).Concat(localFileName_);
  gCFPath path;
  if (path.SetPath(full) != kStatusOk) return kStatusReadWrite;
  gCString resolved;
  path.GetFullPath(&resolved);
  const gCByteString name = resolved.ToFileName();
  if (name.Failed()) return kStatusReadWrite;
  // A link planted at the name would send the bytes wherever it points; anything but a plain
  // file there is not ours to replace.
  struct stat st;
  if (::lstat(name.CStr(), &st) == 0 && !S_ISREG(st.st_mode)) return kStatusReadWrite;
  auto* file = new gCFile();  // null when memory runs out
  if (file == nullptr) return kStatusNoMemory;
  // The bytes go to a new file of our own beside the target until the body is whole.
  const std::string target = name.CStr();
  std::string temp;
  gCStatus r = kStatusOpenFailed;
  for (uint32_t attempt = 0; attempt < 100 && r != kStatusOk; ++attempt) {
    temp = DownloadTempName(target, attempt);
    gCString tempText;
    gCFPath tempPath;
    if (tempText.AssignUtf8(temp.c_str()) != kStatusOk || tempPath.SetPath(tempText) != kStatusOk)
      break;
    r = file->OpenForWritingHere(&tempPath, true);
  }
  if (r != kStatusOk) {
    delete file;
    return r;
  }
  downloadFile_ = file;
  downloadTemp_ = temp;
  downloadTarget_ = target;
  return kStatusOk;
}

gCStatus CHTTPSession::CloseDownloadFile(bool keep) {
  if (downloadFile_ == nullptr) return kStatusOk;
  gCStatus r = downloadFile_->Close();
  delete downloadFile_;
  downloadFile_ = nullptr;
  const std::string temp = std::move(downloadTemp_);
  const std::string target = std::move(downloadTarget_);
  downloadTemp_.clear();
  downloadTarget_.clear();
  if (temp.empty()) return r;  // opened by a derived session: its own file
  struct stat st;
  if (r == kStatusOk && keep && ::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    r = kStatusReadWrite;  // planted while the body came
  // rename never follows a link at the target: it would replace the link itself, refused above.
  if (r == kStatusOk && keep && ::rename(temp.c_str(), target.c_str()) != 0) r = kStatusReadWrite;
  if (r != kStatusOk || !keep) (void)::unlink(temp.c_str());
  if (!keep) return kStatusOk;
  if (r != kStatusOk) failed_ = true;  // the close then tells a failed transfer
  return r;
}

gCStatus CHTTPSession::WriteBody(const unsigned char* data, uint64_t count) {
  if (count == 0) return kStatusOk;
  const gCStatus r = downloadFile_ != nullptr ? downloadFile_->WriteBytes(data, count)
                                              : bodyMemory_.WriteBytes(data, count);
  if (r == kStatusOk) bodyData_ += count;
  return r;
}

uint64_t CHTTPSession::UnreadCount() {
  const uint64_t size = static_cast<uint64_t>(receiveBuffer_.GetSize());
  return size > receiveStart_ ? size - receiveStart_ : 0;
}

gCStatus CHTTPSession::DeliverBody() {
  gCStatus r = kStatusOk;
  while (done_ == 0 && !failed_ && UnreadCount() > 0) {
    const uint64_t before = UnreadCount();
    r = OnBodyData();
    if (r != kStatusOk) break;
    if (UnreadCount() == before) break;  // waiting for more bytes
  }
  const gCStatus compacted = CompactReceived();
  return r != kStatusOk ? r : compacted;
}

gCStatus CHTTPSession::OnBodyData() {
  const uint64_t n = UnreadCount();
  if (n == 0 || failed_) return kStatusOk;
  const unsigned char* unread = receiveBuffer_.GetData() + receiveStart_;
  const uint64_t limit = BodyLimit();
  if (chunked_ == 0) {
    if (n > limit || bodyData_ > limit - n) {
      passedBodyLimit_ = true;
      FailTransfer();
      return kStatusOk;
    }
    const gCStatus r = WriteBody(unread, n);
    if (r != kStatusOk) return r;
    (void)DropReceived(n);
    bodyBytes_ += n;
    if (bodyBytes_ < contentLength_) return kStatusOk;
    if (completeOnClose_ != 0 || completionReported_ != 0) return kStatusOk;
    return OnComplete();
  }
  if (chunkLeft_ == 0) return TakeChunkLine();
  // Chunk data goes on as it comes, so a large chunk never waits whole in memory.
  const uint64_t take = n < chunkLeft_ ? n : chunkLeft_;
  const uint64_t dataLeft = chunkLeft_ > 2 ? chunkLeft_ - 2 : 0;
  const gCStatus r = WriteBody(unread, take < dataLeft ? take : dataLeft);
  if (r != kStatusOk) return r;
  chunkLeft_ -= take;
  bodyBytes_ += take;
  return DropReceived(take);
}

gCStatus CHTTPSession::TakeChunkLine() {
  const unsigned char* data = receiveBuffer_.GetData() + receiveStart_;
  const uint64_t n = UnreadCount();
  const uint64_t scan = n < kChunkLineLimit + 2 ? n : kChunkLineLimit + 2;
  const int64_t at = httptext::FindBytes(data, 0, scan, "\r\n", 2);
  if (at < 0) {
    if (n > kChunkLineLimit) FailTransfer();
    return kStatusOk;  // the rest of the line is still to come
  }
  const void* cr = std::memchr(data, '\r', static_cast<size_t>(at) + 1);
  const uint64_t lineEnd = static_cast<uint64_t>(static_cast<const unsigned char*>(cr) - data);
  gCString line;
  gCStatus r = line.AssignAnsiN(reinterpret_cast<const char*>(data), static_cast<int64_t>(lineEnd));
  if (r != kStatusOk) return r;
  line.TrimSet(gCString(u"\t \n\r"));
  const uint64_t size = httptext::ParseHex8(line);
  const uint64_t limit = BodyLimit();
  if (size > limit || bodyData_ > limit - size) {
    passedBodyLimit_ = true;
    FailTransfer();
    return kStatusOk;
  }
  chunkLeft_ = size + 2;
  return DropReceived(static_cast<uint64_t>(at) + 2);
}
