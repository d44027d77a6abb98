#include "net/CKVUTransferManager.h"

#include "framework/core/gCMessageBox.h"
#include "net/UpdateMessages.h"
#include "net/detail/UpdateWindow.h"

using namespace UpdateMessageId;

CKVUTransferManager::CKVUTransferManager() : latestVersion_(u"Unknown Kolvane 2 Version") {}

CKVUTransferManager::~CKVUTransferManager() {
  // A transfer that the close finishes now is not handled.
  cancelled_ = 1;
  if (session_ != nullptr) {
    (void)session_->Close();  // the manager goes whatever the close says
    DeleteSession(session_);
    session_ = nullptr;
  }
  (void)CTCPSocket::ShutdownWinsock();  // nothing to shut down here: 0
  for (CKVUHTTPSession* retired : retired_) DeleteSession(retired);
  (void)retired_.RemoveAll();
  FreeEntries(installedFiles_);
  FreeEntries(updateFiles_);
}

void CKVUTransferManager::DeleteSession(CKVUHTTPSession* session) {
  // Its own close must not finish the transfer again, for a manager that is done with it.
  session->SetCompleteOnClose(0);
  session->SetOwner(nullptr);
  delete session;
}

void CKVUTransferManager::FreeEntries(gCArray<CFileData*>& entries) {
  for (CFileData* entry : entries) delete entry;
  (void)entries.RemoveAll();
}

gCStatus CKVUTransferManager::StartNetwork() { return CTCPSocket::StartupWinsock(); }

gCStatus CKVUTransferManager::StartUpdateCheck(const gCString& hostAndTarget) {
  gCString host;
  gCString target;
  for (int64_t i = 0; i < hostAndTarget.GetLength(); ++i) {
    if (hostAndTarget.CharAt(i) != u'|') continue;
    host = hostAndTarget.Left(i);
    target = hostAndTarget.MidToEnd(i + 1);
    break;
  }
  target.RemoveChars(gCString(u" "));
  state_ = kChecking;
  const gCStatus r = OpenSession(host, target, gCString());
  if (r != kStatusOk) return r;
  startTime_.Start();
  return kStatusOk;
}

gCStatus CKVUTransferManager::OpenSession(const gCString& host, const gCString& target,
                                          const gCString& fileName) {
  if (session_ != nullptr) {
    // It may be the one whose callback runs now: it goes at the next poll.
    const gCStatus r = retired_.Add(session_);
    if (r != kStatusOk) return r;
    session_ = nullptr;
  }
  (void)ForwardToEngineNoFlag(kOfferSession, reinterpret_cast<uint64_t>(this),
                              reinterpret_cast<uint64_t>(&session_));
  if (session_ == nullptr) {
    session_ = new CKVUHTTPSession();  // null when memory runs out
    if (session_ == nullptr) return kStatusCreateFailed;
  }
  session_->SetOwner(this);
  // An answer past the size that is read need not be taken at all.
  if (state_ == kChecking) session_->SetBodyLimit(static_cast<uint64_t>(kMaxAnswerBytes));
  answerRefused_ = nullptr;
  return session_->StartRequest(1, host, target, gCString(), fileName, 0);
}

void CKVUTransferManager::Poll() {
  if (session_ != nullptr) {
    (void)session_->PollEvents();  // the session's callbacks carry what matters
    if (session_ != nullptr && session_->IsDiscarded() != 0) {
      CKVUHTTPSession* done = session_;
      session_ = nullptr;
      DeleteSession(done);
    }
  }
  while (retired_.Count() > 0) {
    CKVUHTTPSession* oldest = retired_[0];
    retired_.RemoveAt(0);
    DeleteSession(oldest);
  }
}

bool CKVUTransferManager::HasTransferUnderWay() const {
  if (retired_.Count() > 0) return true;
  if (session_ == nullptr) return false;
  // A check still looking its host up is not connected yet; a failed or finished one is
  // polled only while its server holds the connection.
  return session_->IsDiscarded() != 0 || state_ == kChecking || session_->IsConnected() != 0;
}

void CKVUTransferManager::Stop() {
  if (session_ != nullptr) session_->SetDiscard(1);
  state_ = kFinished;
}

gCStatus CKVUTransferManager::CloseSession() {
  if (session_ == nullptr) return kStatusOk;
  return session_->Close();
}

gCStatus CKVUTransferManager::OnSessionState(CKVUHTTPSession* session) {
  if (session == nullptr || session == answerRefused_) return kStatusOk;
  const SocketState state = session->GetState();
  if (state != kSocketClosedWithError && state != kSocketConnectFailed) return kStatusOk;
  if (state_ == kChecking && session->PassedBodyLimit()) {
    // Too large to read is unreadable, whatever shape the answer had; its close tells no more.
    answerRefused_ = session;
    (void)ForwardToUI(kNewsUnreadable, reinterpret_cast<uint64_t>(this), kAnswerUnreadableTextId);
    session->SetDiscard(1);
    state_ = kFinished;
    return kStatusOk;
  }
  const int64_t r = ForwardToEngine(kSessionFailed, reinterpret_cast<uint64_t>(this),
                                    static_cast<uint32_t>(state_));
  if (r != 0) return MessageStatus(r);
  state_ = kFailed;
  return kStatusOk;
}

gCStatus CKVUTransferManager::OnSessionDone(CKVUHTTPSession*, gCString, gCString, uint32_t,
                                            uint32_t) {
  if (cancelled_ != 0) return kStatusOk;
  const gCStatus r = HandleResult();
  if (r != kStatusOk) return r;
  UpdateMainWindowRoot();
  return kStatusOk;
}

gCStatus CKVUTransferManager::HandleResult() {
  if (session_ == nullptr) return kStatusOk;
  switch (state_) {
    case kChecking: {
      const gCStatus r = ParseResults(session_->BodyMemory());
      if (r != kStatusOk)
        (void)ForwardToUI(kNewsUnreadable, reinterpret_cast<uint64_t>(this),
                          kAnswerUnreadableTextId);
      session_->SetDiscard(1);
      state_ = kFinished;
      return kStatusOk;
    }
    case kReadingUpdateList:
    case kTakingDownload:
    case kSavingUpdater:
      return HandleDownloadResult(*session_);
    case kFinished:
      // Cancelled (the news pane closed after the answer's head came): nothing to tell.
      return kStatusOk;
    default:
      (void)ShowMessageBox(GetOutsideProcessText().Text(), GetTransferErrorText().Text());
      return kStatusOk;
  }
}
