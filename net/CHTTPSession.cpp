#include "net/CHTTPSession.h"

#include "framework/core/ErrorReporter.h"
#include "net/HTTPText.h"
#include "platform/Clock.h"

CHTTPSession::CHTTPSession() : version_(u"1.1"), userAgent_(u"Bogwit HTTP") { Touch(); }

CHTTPSession::~CHTTPSession() {
  (void)CloseDownloadFile(false);  // unfinished: what stood at the name stays
  (void)Close();                   // nobody is left to hear a failure
}

void CHTTPSession::Touch() { lastActivityUs_ = plat::MicroClock(); }

gCStatus CHTTPSession::StartRequest(uint32_t mode, const gCString& hostAndPort,
                                    const gCString& path, const gCString& folder,
                                    const gCString& fileName, uint32_t rangeStart) {
  responder_ = mode == 0 ? 1 : 0;
  requester_ = mode;
  gCString host;
  gCString portText;
  (void)httptext::SplitAt(hostAndPort, u':', host, portText);  // without one, no port
  uint16_t port = static_cast<uint16_t>(portText.ToInt());
  if (port == 0) port = 80;
  if (mode == 0) return kStatusOk;
  // Refused before anything goes out: a line break here would add header lines.
  if (!httptext::IsRequestSafe(host) || !httptext::IsRequestSafe(path)) return kStatusBadParameter;
  host_ = host;
  Touch();
  // The text is made first, so a request that cannot be written opens no connection.
  gCStatus r = PrepareRequest(path, folder, fileName, rangeStart);
  if (r != kStatusOk) return r;
  r = Create(port);
  if (r != kStatusOk) return r;
  r = ConnectByName(host_, port);
  if (r != kStatusOk) return r;
  port_ = port;
  return kStatusOk;
}

gCStatus CHTTPSession::PrepareRequest(const gCString& path, const gCString& folder,
                                      const gCString& fileName, uint32_t rangeStart) {
  if (!httptext::IsRequestSafe(host_) || !httptext::IsRequestSafe(path)) return kStatusBadParameter;
  if (userAgent_.IsEmpty()) userAgent_ = gCString(u"Bogwit HTTP");  // a derived session cleared it
  SetDownloadFileName(fileName);
  requestedName_ = fileName;
  downloadFolder_ = folder;
  completionReported_ = 0;
  gCString text = gCString(u"GET ").Concat(path).Concat(gCString(u" "));
  gCArray<gCString> names;
  gCArray<gCString> values;
  const gCString empty;
  gCStatus r = names.Add(gCString(u"HTTP/").Concat(version_));
  if (r == kStatusOk) r = values.Add(empty);
  if (r == kStatusOk) r = names.Add(gCString(u"Host:"));
  if (r == kStatusOk) r = values.Add(host_);
  if (r == kStatusOk) r = names.Add(gCString(u"User-Agent:"));
  if (r == kStatusOk) r = values.Add(userAgent_);
  if (r == kStatusOk) r = names.Add(gCString(u"Connection:"));
  if (r == kStatusOk) r = values.Add(gCString(u"close"));
  if (r == kStatusOk) r = names.Add(gCString(u"Accept-Encoding:"));
  if (r == kStatusOk) r = values.Add(empty);
  if (r == kStatusOk && rangeStart != 0) {
    r = names.Add(gCString(u"Range:"));
    if (r == kStatusOk)
      r = values.Add(gCString(u"bytes=").ConcatUInt(rangeStart).Concat(gCString(u"-")));
  }
  if (r != kStatusOk) return r;
  FormatHeaderBlock(names, values, text);
  r = httptext::EncodeExact(text, sendBuffer_);
  if (r != kStatusOk) return r;
  responder_ = 0;
  requester_ = 1;
  return kStatusOk;
}

void CHTTPSession::FormatHeaderBlock(const gCArray<gCString>& names,
                                     const gCArray<gCString>& values, gCString& text) {
  const gCString lineEnd(u"\r\n");
  const gCString space(u" ");
  for (int32_t i = 0; i < names.Count(); ++i) {
    text = text.Concat(names[i]);
    if (i < values.Count() && !values[i].IsEmpty()) text = text.Concat(space).Concat(values[i]);
    text = text.Concat(lineEnd);
  }
  text = text.Concat(lineEnd);
}

gCStatus CHTTPSession::SplitHead(const gCString& text, gCString& firstLine,
                                 gCArray<gCString>& names, gCArray<gCString>& values) {
  const gCString blanks(u"\t \n\r");
  int64_t end = httptext::FindCrLf(text, 0);
  if (end < 0) return kStatusFailure;
  firstLine = text.Left(end);
  int64_t start = end + 2;
  for (;;) {
    end = httptext::FindCrLf(text, start);
    if (end < 0) return kStatusFailure;
    if (end == start) return kStatusOk;
    const gCString line = text.Mid(start, end - start);
    start = end + 2;
    gCString name;
    gCString value;
    (void)httptext::SplitAt(line, u':', name, value);  // a line without one is all name
    name.TrimSet(blanks);
    name.MakeUpper();
    value.TrimSet(blanks);
    gCStatus r = names.Add(name);
    if (r == kStatusOk) r = values.Add(value);
    if (r != kStatusOk) return r;
  }
}

void CHTTPSession::SetDownloadFileName(const gCString& name) {
  requestedName_ = name;
  localFileName_ = name;
  for (char16_t c : {u'*', u'?', u'\\', u'/', u':'}) localFileName_.ReplaceChar(c, u'_');
}

gCStatus CHTTPSession::PollEvents() {
  // A listener waits as long as its owner wants; a connection does not.
  if (socket_ != plat::kNoSocket && idleLimitMs_ != 0 &&
      watch_.phase != plat::SocketWatch::Phase::Listening &&
      plat::MicroClock() >= lastActivityUs_ + uint64_t{idleLimitMs_} * 1000) {
    // A server that went quiet settles the session as any close does.
    return Close();
  }
  gCStatus r = CTCPSocket::PollEvents();
  // A transfer that failed, or a server still sending after the end, has nothing more to give:
  // the connection goes now rather than when the server stops.
  if (socket_ != plat::kNoSocket && requester_ != 0 && (failed_ || overrun_)) return Close();
  if (r != kStatusOk) return r;
  if (writable_ != 0 && done_ == 0 && sendBuffer_.GetSize() > 0) {
    const uint64_t size = sendBuffer_.GetSize();
    uint32_t count = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
    // A part taken leaves the rest in the buffer for the next write event.
    r = Send(count, sendBuffer_);
    if (r == kStatusNetOperation) return kStatusOk;
    if (r != kStatusOk) {
      done_ = 1;
      return kStatusOk;
    }
    if (responder_ != 0) return FillResponseBuffer();
  }
  return kStatusOk;
}

gCStatus CHTTPSession::OnStateChange(uint32_t state) {
  Touch();
  return CTCPSocket::OnStateChange(state);
}

gCStatus CHTTPSession::OnAccept(int32_t) { return AcceptConnection(); }

gCStatus CHTTPSession::OnAccepted(CTCPSocket* connection) {
  auto* session = static_cast<CHTTPSession*>(connection);  // CreateSocket made it
  session->responder_ = 1;
  session->headReceived_ = 0;
  session->Touch();
  return kStatusOk;
}

gCStatus CHTTPSession::OnConnect(int32_t, uint32_t) {
  if (state_ == kSocketConnectFailed) done_ = 1;
  return kStatusOk;
}

gCStatus CHTTPSession::OnReceive(int32_t) {
  if (receiveBlock_.GetSize() != kReceiveChunk + 2 &&
      receiveBlock_.SetSize(kReceiveChunk + 2, 1) == 0)
    return kStatusNoMemory;
  uint32_t count = kReceiveChunk;
  gCStatus r = Receive(count, receiveBlock_);
  if (r != kStatusOk) return r;
  r = ConsumeReceived(receiveBlock_.GetData(), count);
  // The failure ends this poll, and with it a close event the same poll brought; the transfer
  // is over, so the next poll closes and settles it.
  if (r != kStatusOk && done_ != 0) closePending_ = 1;
  return r;
}

gCStatus CHTTPSession::ConsumeReceived(const unsigned char* data, uint32_t count) {
  if (count == 0) return kStatusOk;
  // Once the transfer is over nothing received is kept, and bytes dropped are no sign of life:
  // they must not hold the idle limit off.
  if (done_ != 0 || failed_) {
    overrun_ = requester_ != 0;
    return kStatusOk;
  }
  if (requester_ != 0 && headReceived_ != 0 && bodyStarted_ == 0) {
    overrun_ = true;  // a head that starts no body leaves nothing more to read
    return kStatusOk;
  }
  Touch();
  if (requester_ != 0) {
    gCStatus r = receiveBuffer_.SeekToEnd();
    if (r == kStatusOk) r = receiveBuffer_.WriteBytes(data, count);
    if (r != kStatusOk) return r;
    if (bodyStarted_ == 0) {
      r = ParseResponseHead();
      if (r != kStatusOk) {
        done_ = 1;
        (void)receiveBuffer_.Clear();  // a fresh block of the fixed size: cannot fail
      }
      return r;
    }
    return DeliverBody();
  }
  if (requestTaken_) return kStatusOk;
  gCStatus r = receiveBuffer_.SeekToEnd();
  if (r == kStatusOk) r = receiveBuffer_.WriteBytes(data, count);
  if (r != kStatusOk) return r;
  return ParseRequest();
}

gCStatus CHTTPSession::OnClosing(int32_t) {
  done_ = 1;
  (void)receiveBuffer_.Clear();  // a part of a head or chunk line never completes now
  receiveStart_ = 0;
  if (headReceived_ == 0) {
    (void)OnStateChange(kSocketConnectFailed);  // the close goes on whatever the owner says
    return kStatusOk;
  }
  // A body cut short replaces nothing; one that cannot be put in place fails the transfer.
  const bool whole = !failed_ && (completeOnClose_ != 0 || bodyBytes_ >= contentLength_);
  (void)CloseDownloadFile(whole);
  if (failed_) {
    (void)OnStateChange(kSocketClosedWithError);
  } else if (completeOnClose_ != 0) {
    if (completionReported_ == 0) (void)OnComplete();  // the close settles it either way
    (void)OnStateChange(kSocketClosed);
  } else if (bodyBytes_ >= contentLength_) {
    (void)OnStateChange(kSocketClosed);
    if (requester_ != 0 && completionReported_ == 0) {
      const gCStatus r = OnComplete();
      if (r != kStatusOk) ReportError(r, gCString(u"Download finished callback failed."));
    }
  } else {
    (void)OnStateChange(kSocketClosedWithError);
  }
  return kStatusOk;
}

CTCPSocket* CHTTPSession::CreateSocket() { return new CHTTPSession(); }

gCStatus CHTTPSession::OnResponseHeaders(gCArray<gCString>&, gCArray<gCString>&) {
  return kStatusOk;
}

gCStatus CHTTPSession::OnComplete() {
  const gCStatus r = CloseDownloadFile(true);
  done_ = 1;
  completionReported_ = 1;
  return r;
}

void CHTTPSession::FailTransfer() {
  failed_ = true;
  done_ = 1;
  (void)receiveBuffer_.Clear();  // a fresh block of the fixed size: cannot fail
  receiveStart_ = 0;
  (void)OnStateChange(kSocketClosedWithError);  // the failure stands whatever the owner says
}
