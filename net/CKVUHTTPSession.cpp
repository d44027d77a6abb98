/*
 * Turns the events of one HTTP request into messages for the interface and calls to the transfer
 * manager that owns the session. State changes go straight to the owner, an accepted head is
 * copied so that its KVU headers can be looked up, and body data becomes a percentage. Completion
 * closes the download file and then tells the owner at most once. The owner may be null, so each
 * call to it is guarded.
 */
#include "net/CKVUHTTPSession.h"

#include <new>

#include "framework/core/ErrorReporter.h"
#include "net/CKVUTransferManager.h"
#include "net/UpdateMessages.h"
#include "net/detail/UpdateWindow.h"

using namespace UpdateMessageId;

CKVUHTTPSession::CKVUHTTPSession() {
  SetCompleteOnClose(1);
  SetVersion(gCString(u"1.0"));
  SetDownloadFileName(gCString(u"kvu.tmp"));
}

CKVUHTTPSession::~CKVUHTTPSession() = default;

gCStatus CKVUHTTPSession::OnStateChange(uint32_t state) {
  (void)CHTTPSession::OnStateChange(state);  // stores the state: always 0
  // The base has to store the state first, because the owner's OnSessionState reads it back with
  // GetState. An owner's failure is reported but not returned, so it does not stop the caller.
  if (owner_ == nullptr) return kStatusOk;
  const gCStatus r = owner_->OnSessionState(this);
  if (r != kStatusOk)
    ReportError(r,
                gCString(u"HTTP session failed state change callback - CHTTPSession::ChangeState"));
  return kStatusOk;
}

gCStatus CKVUHTTPSession::OnResponseHeaders(gCArray<gCString>& names, gCArray<gCString>& values) {
  gCString ready = GetReadyText();
  // The message carries the address of a local string, which is valid only until this call
  // returns.
  const int64_t told = ForwardToUI(kStatusText, reinterpret_cast<uint64_t>(&ready), 0xFF000000u);
  // A non-zero answer ends here, before the copies, so the previous head's names and values stay.
  if (told != 0) return MessageStatus(told);
  gCStatus r = headerNames_.Copy(names);
  if (r == kStatusOk) r = headerValues_.Copy(values);
  if (r != kStatusOk) return r;
  (void)FindHeader(gCString(u"KVU-type"), typeText_);  // an absent header keeps the text
  (void)FindHeader(gCString(u"KVU-file"), fileText_);
  (void)FindHeader(gCString(u"KVU-command"), commandText_);
  if (owner_ != nullptr) owner_->SetServerFileName(fileText_);
  return kStatusOk;
}

gCStatus CKVUHTTPSession::FindHeader(const gCString& name, gCString& value) const {
  // Names and values pair up by index. The counts can differ when the first Copy succeeded and the
  // second failed.
  if (headerNames_.Count() != headerValues_.Count()) return kStatusOutOfRange;
  if (headerNames_.Count() == 0) return kStatusFailure;
  gCString wanted = name;
  wanted.MakeUpper();
  for (int32_t i = 0; i < headerNames_.Count(); ++i) {
    gCString candidate = headerNames_[i];
    candidate.MakeUpper();
    // Both sides are upper-cased copies, so "kvu-TYPE" finds "KVU-type". With duplicate headers
    // the first one wins.
    if (candidate == wanted) {
      value = headerValues_[i];
      return kStatusOk;
    }
  }
  return kStatusFailure;
}

gCStatus CKVUHTTPSession::OnBodyData() {
  gCStatus r = CHTTPSession::OnBodyData();
  if (r != kStatusOk) return r;
  const uint64_t length = GetContentLength();
  // Without a length there is no percentage to tell, and the division below would be by zero.
  if (length == 0) return kStatusOk;
  const auto percent = static_cast<int32_t>(GetBodyBytes() * 100u / length);
  // With the mark at 10, 12 is sent and leaves it there; 15 is sent and moves it, so another 15 is
  // silent.
  if (percent == lastPercent_) return kStatusOk;
  // Steps of at least 5 advance the mark, so every delivery that differs is still told.
  if (percent >= lastPercent_ + 5 && percent < 100) lastPercent_ = percent;
  const int64_t told =
      ForwardToUI(kProgress, reinterpret_cast<uint64_t>(this), static_cast<uint32_t>(percent));
  if (told != 0) return MessageStatus(told);
  UpdateMainWindowRoot();
  return kStatusOk;
}

gCStatus CKVUHTTPSession::OnComplete() {
  const gCStatus placed = CloseDownloadFile(true);
  done_ = 1;
  if (GetRequester() != 0 && IsCompletionReported() == 0 && owner_ != nullptr) {
    const uint64_t bytes = GetBodyBytes();
    // A file that could not be put in place is not a finished download.
    const uint32_t complete = placed == kStatusOk && bytes >= GetContentLength() ? 1u : 0u;
    const gCStatus r = owner_->OnSessionDone(this, GetLocalFileName(), GetDownloadFolder(),
                                             complete, static_cast<uint32_t>(bytes));
    if (r != kStatusOk) ReportError(r, gCString(u"Download finished callback failed."));
  }
  // Set even when the callback failed, so a later completion does not call the owner again.
  completionReported_ = 1;
  return kStatusOk;
}

gCStatus CKVUHTTPSession::OnServerNotFound() {
  (void)ForwardToUI(kNewsUnreadable, reinterpret_cast<uint64_t>(owner_), kServerNotFoundTextId);
  if (owner_ == nullptr) return kStatusOk;
  // The session is only marked here; the manager's Poll deletes it once its callbacks have
  // returned.
  if (CKVUHTTPSession* current = owner_->GetSession()) current->SetDiscard(1);
  owner_->SetState(5);
  return kStatusOk;
}

gCStatus CKVUHTTPSession::OnConnectFailed() { return OnServerNotFound(); }

gCStatus CKVUHTTPSession::OnServerLocated() {
  gCString located = GetServerLocatedText();
  return MessageStatus(ForwardToUI(kStatusText, reinterpret_cast<uint64_t>(&located), 0xFF000000u));
}
