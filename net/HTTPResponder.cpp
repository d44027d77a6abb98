// The answering half: one GET on an accepted connection, served from the body memory.
#include <charconv>
#include <cstring>

#include "net/CHTTPSession.h"
#include "net/HTTPText.h"

namespace {

constexpr uint64_t kResponseBlock = 64000;

gCString FromU64(uint64_t value) {
  char digits[24];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  gCString text;
  (void)text.AssignAnsiN(digits, end.ptr - digits);  // a text that cannot grow stays empty
  return text;
}

}  // namespace

gCStatus CHTTPSession::ParseRequest() {
  const unsigned char* data = receiveBuffer_.GetData();
  const uint64_t size = static_cast<uint64_t>(receiveBuffer_.GetSize());
  const void* nul = data != nullptr ? std::memchr(data, 0, static_cast<size_t>(size)) : nullptr;
  const uint64_t end =
      nul != nullptr ? static_cast<uint64_t>(static_cast<const unsigned char*>(nul) - data) : size;
  int64_t at = httptext::FindBytes(data, 0, end, "\r\n\r\n", 4);
  uint64_t headEnd = static_cast<uint64_t>(at) + 4;
  if (at < 0) {
    at = httptext::FindBytes(data, 0, end, "\n\n", 2);
    headEnd = static_cast<uint64_t>(at) + 2;
  }
  if (at < 0) {
    // Nobody asks with a head this long: the connection is not worth more memory.
    if (size > kHeadLimit) {
      requestTaken_ = true;
      (void)receiveBuffer_.Clear();  // a fresh block of the fixed size: cannot fail
    }
    return kStatusOk;
  }
  gCString text;
  gCStatus r = text.AssignAnsiN(reinterpret_cast<const char*>(data), static_cast<int64_t>(headEnd));
  // One request per connection: what follows it is not read.
  requestTaken_ = true;
  (void)receiveBuffer_.Clear();
  if (r != kStatusOk) return r;
  gCString requestLine;
  gCArray<gCString> names;
  gCArray<gCString> values;
  r = SplitHead(text, requestLine, names, values);
  if (r != kStatusOk) return r;
  if (requestLine.Left(3) != gCString(u"GET")) return kStatusFailure;
  const gCString target = requestLine.MidToEnd(4);
  int64_t h = -1;
  for (int64_t i = target.GetLength() - 1; i >= 0; --i)
    if (target.CharAt(i) == u'H') {
      h = i;
      break;
    }
  if (h == 0) return kStatusOk;
  // From after the "/" to before the space that precedes the version.
  gCString name = h < 0 ? gCString() : (h - 2 >= 1 ? target.Mid(1, h - 2) : gCString());
  PercentDecode(name);
  localFileName_ = name;
  for (int32_t i = 0; i < names.Count(); ++i) ProcessRequestHeader(names[i], values[i]);
  return StartResponse();
}

void CHTTPSession::ProcessRequestHeader(const gCString& name, const gCString& value) {
  if (name == u"RANGE") {
    gCString unit;
    gCString rest;
    (void)httptext::SplitAt(value, u'=', unit, rest);
    unit.MakeUpper();
    if (unit == u"BYTES") {
      gCString first;
      gCString last;
      (void)httptext::SplitAt(rest, u'-', first, last);
      rangeFirst_ = static_cast<uint32_t>(first.ToInt());
      rangeLast_ = static_cast<uint32_t>(last.ToInt());
    } else {
      rangeFirst_ = 0;
      rangeLast_ = 0;
    }
  } else if (name == u"USER-AGENT") {
    userAgent_ = value;
  }
}

void CHTTPSession::PercentDecode(gCString& text) {
  auto hex = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  gCString out;
  const char16_t* t = text.Text();
  const int64_t n = text.GetLength();
  if (out.Reserve(n) != kStatusOk) return;  // left as it stands when memory runs out
  int64_t length = 0;
  for (int64_t i = 0; i < n; ++i) {
    if (t[i] == u'%' && i + 2 < n && hex(t[i + 1]) >= 0 && hex(t[i + 2]) >= 0) {
      // The code is a byte of the 8-bit request text.
      out.Buffer()[length++] =
          Windows1252ToUnit(static_cast<uint8_t>(hex(t[i + 1]) * 16 + hex(t[i + 2])));
      i += 2;
    } else {
      out.Buffer()[length++] = t[i];
    }
  }
  out.SetLength(length);
  text = out;
}

bool CHTTPSession::IsTextFileName(const gCString& name) {
  if (name.IsEmpty()) return true;
  int64_t dot = -1;
  for (int64_t i = name.GetLength() - 1; i >= 0; --i)
    if (name.CharAt(i) == u'.') {
      dot = i;
      break;
    }
  if (dot < 0 || dot == name.GetLength() - 1) return false;
  gCString extension = name.MidToEnd(dot + 1);
  extension.MakeUpper();
  return extension == u"HTML" || extension == u"HTM" || extension == u"TXT";
}

gCStatus CHTTPSession::StartResponse() {
  const bool isText = IsTextFileName(localFileName_);
  requestedName_ = localFileName_;
  gCStatus r = bodyMemory_.Rewind();
  if (r != kStatusOk) return r;
  const uint64_t size = static_cast<uint64_t>(bodyMemory_.GetSize());
  sourceSize_ = size;
  contentLength_ = size;
  (void)CloseDownloadFile(false);  // an answering session writes no download
  bodyStarted_ = 1;
  // An open range runs to the end; an explicit last byte is held to the source.
  const bool openEnded = rangeLast_ == 0;
  if (openEnded) rangeLast_ = size;
  const uint64_t endByte = openEnded ? size : (rangeLast_ < size ? rangeLast_ + 1 : size);
  // An empty range ends where the position stays: at its first byte, or at the source's end.
  responseEnd_ = rangeFirst_ < endByte ? endByte : (rangeFirst_ < size ? rangeFirst_ : size);
  gCArray<gCString> names;
  gCArray<gCString> values;
  r = BuildResponseHeaders(names, values, isText, size, rangeFirst_, rangeLast_);
  if (r != kStatusOk) return r;
  gCString text;
  FormatHeaderBlock(names, values, text);
  r = httptext::EncodeExact(text, sendBuffer_);
  if (r != kStatusOk) return r;
  if (rangeFirst_ < size) return bodyMemory_.Seek(rangeFirst_);
  bodyBytes_ = size;
  return bodyMemory_.SeekToEnd();  // nothing of the source is sent
}

gCStatus CHTTPSession::BuildResponseHeaders(gCArray<gCString>& names, gCArray<gCString>& values,
                                            bool isText, uint64_t total, uint64_t first,
                                            uint64_t last) {
  const bool whole = first == 0 && last == total;
  uint64_t length = total;
  if (!whole) {
    // The bytes actually sent: first up to the end of the range, none past the source.
    const uint64_t end = responseEnd_ < total ? responseEnd_ : total;
    length = first < end ? end - first : 0;
  }
  gCStatus r = names.Add(gCString(u"HTTP 200 OK"));
  if (r == kStatusOk) r = values.Add(gCString());
  if (r == kStatusOk) r = names.Add(gCString(u"Server:"));
  if (r == kStatusOk) r = values.Add(gCString(u"Bogwit HTTP"));
  if (r == kStatusOk) r = names.Add(gCString(u"Content-type:"));
  if (r == kStatusOk) r = values.Add(gCString(isText ? u"text/html" : u"application/binary"));
  if (r == kStatusOk) r = names.Add(gCString(u"Content-length:"));
  if (r == kStatusOk) r = values.Add(FromU64(length));
  if (r == kStatusOk && !whole) {
    r = names.Add(gCString(u"Content-Range:"));
    if (r == kStatusOk)
      r = values.Add(gCString(u"bytes ")
                         .Concat(FromU64(first))
                         .Concat(gCString(u"-"))
                         .Concat(FromU64(last))
                         .Concat(gCString(u"/"))
                         .Concat(FromU64(total)));
  }
  return r;
}

gCStatus CHTTPSession::FillResponseBuffer() {
  if (bodyStarted_ == 0 || sendBuffer_.GetSize() != 0) return kStatusOk;
  uint64_t position = 0;
  gCStatus r = bodyMemory_.GetPosition(&position);
  if (r != kStatusOk) return r;
  const uint64_t remaining = position < responseEnd_ ? responseEnd_ - position : 0;
  if (remaining == 0) {
    done_ = 1;
    return kStatusOk;
  }
  const uint64_t block = remaining < kResponseBlock ? remaining : kResponseBlock;
  if (sendBuffer_.SetSize(block, 1) == 0) return kStatusNoMemory;
  r = bodyMemory_.ReadBytes(sendBuffer_.GetData(), block);
  bodyBytes_ = position + block;
  return r;
}
