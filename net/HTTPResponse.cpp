// The client half's reading of the response: the head, then the body, plain or chunked.
#include <sys/stat.h>

#include <cstring>

#include "framework/core/gCFPath.h"
#include "net/CHTTPSession.h"
#include "net/HTTPText.h"

uint64_t CHTTPSession::BodyLimit() const {
  if (bodyLimitSet_) return bodyLimit_;
  // The disk bounds a download; memory needs a bound of its own.
  return downloadFile_ != nullptr ? kNoBodyLimit : kDefaultMemoryBodyLimit;
}

gCStatus CHTTPSession::DropReceived(uint64_t count) {
  const uint64_t size = static_cast<uint64_t>(receiveBuffer_.GetSize());
  if (count >= size) return receiveBuffer_.Clear();
  unsigned char* data = receiveBuffer_.GetData();
  std::memmove(data, data + count, static_cast<size_t>(size - count));
  return receiveBuffer_.SetLength(size - count);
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
  // A link planted at the name would send the bytes wherever it points.
  struct stat st;
  if (::lstat(name.CStr(), &st) == 0 && S_ISLNK(st.st_mode)) return kStatusReadWrite;
  auto* file = new gCFile();  // null when memory runs out
  if (file == nullptr) return kStatusNoMemory;
  const gCStatus r = file->Open(&path, FileAccessMode::kWrite);
  if (r != kStatusOk) {
    delete file;
    return r;
  }
  downloadFile_ = file;
  return kStatusOk;
}

gCStatus CHTTPSession::WriteBody(const unsigned char* data, uint64_t count) {
  if (count == 0) return kStatusOk;
  if (downloadFile_ != nullptr) return downloadFile_->WriteBytes(data, count);
  return bodyMemory_.WriteBytes(data, count);
}

gCStatus CHTTPSession::DeliverBody() {
  while (done_ == 0 && !failed_ && receiveBuffer_.GetSize() > 0) {
    const int64_t before = receiveBuffer_.GetSize();
    const gCStatus r = OnBodyData();
    if (r != kStatusOk) return r;
    if (receiveBuffer_.GetSize() == before) break;  // waiting for more bytes
  }
  return kStatusOk;
}

gCStatus CHTTPSession::OnBodyData() {
  const uint64_t n = static_cast<uint64_t>(receiveBuffer_.GetSize());
  if (n == 0 || failed_) return kStatusOk;
  const uint64_t limit = BodyLimit();
  if (chunked_ == 0) {
    if (n > limit || bodyBytes_ > limit - n) {
      FailTransfer();
      return kStatusOk;
    }
    const gCStatus r = WriteBody(receiveBuffer_.GetData(), n);
    if (r != kStatusOk) return r;
    (void)receiveBuffer_.Clear();  // a fresh block of the fixed size: cannot fail
    bodyBytes_ += n;
    if (bodyBytes_ < contentLength_) return kStatusOk;
    if (completeOnClose_ != 0 || completionReported_ != 0) return kStatusOk;
    return OnComplete();
  }
  if (chunkLeft_ == 0) return TakeChunkLine();
  // Chunk data goes on as it comes, so a large chunk never waits whole in memory.
  const uint64_t take = n < chunkLeft_ ? n : chunkLeft_;
  const uint64_t dataLeft = chunkLeft_ > 2 ? chunkLeft_ - 2 : 0;
  const gCStatus r = WriteBody(receiveBuffer_.GetData(), take < dataLeft ? take : dataLeft);
  if (r != kStatusOk) return r;
  chunkLeft_ -= take;
  bodyBytes_ += take;
  return DropReceived(take);
}

gCStatus CHTTPSession::TakeChunkLine() {
  const unsigned char* data = receiveBuffer_.GetData();
  const uint64_t n = static_cast<uint64_t>(receiveBuffer_.GetSize());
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
  const uint64_t written = bodyBytes_;  // framing included: a little above the data taken
  if (size > limit || written > limit - size) {
    FailTransfer();
    return kStatusOk;
  }
  chunkLeft_ = size + 2;
  return DropReceived(static_cast<uint64_t>(at) + 2);
}
