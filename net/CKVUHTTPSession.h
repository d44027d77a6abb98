#pragma once
#include <cstdint>

#include "framework/core/gCArray.h"
#include "framework/core/gCFPath.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "net/CHTTPSession.h"

class CKVUTransferManager;

// One request of the update client. It keeps the three server headers of each accepted
// answer, tells the interface of the answer and its progress, and hands every state change
// and the finished transfer to its owner. The body stays in the base's body memory.
class CKVUHTTPSession : public CHTTPSession {
 public:
  // The body ends only when the server closes (requests go out as HTTP/1.0).
  CKVUHTTPSession();
  ~CKVUHTTPSession() override;

  gCStatus OnStateChange(uint32_t state) override;
  gCStatus OnResponseHeaders(gCArray<gCString>& names, gCArray<gCString>& values) override;
  gCStatus OnBodyData() override;
  // Replaces the base's: the owner hears of the transfer once.
  gCStatus OnComplete() override;

  // Hooks for a server that cannot be found or reached; nothing calls them, since the base
  // reports those through OnStateChange.
  virtual gCStatus OnServerNotFound();
  virtual gCStatus OnConnectFailed();
  virtual gCStatus ReservedHook() { return kStatusOk; }
  virtual gCStatus OnServerLocated();
  // The file a download of type "update" goes into; null in *target when there is none.
  virtual gCStatus OpenDownloadTarget(gCFile** target);
  virtual gCString GetServerNotFoundText() { return gCString(u"Download server not found"); }
  virtual gCString GetConnectFailedText() { return gCString(u"Server connect failed"); }
  virtual gCString GetReadyText() { return gCString(u"Download ready"); }
  virtual gCString GetServerLocatedText() { return gCString(u"Server Located"); }
  virtual gCString GetNotFoundText() { return gCString(u"Ja Err Not Found"); }
  virtual gCStatus ReservedText() { return kStatusOk; }

  // A header of the last accepted head, found without regard to case: 0, 1 when absent, 12
  // when the copies disagree in count (value unchanged).
  gCStatus FindHeader(const gCString& name, gCString& value) const;
  gCString GetFileText() const { return fileText_; }

  uint32_t IsDiscarded() const { return discard_; }
  void SetDiscard(uint32_t flag) { discard_ = flag; }
  CKVUTransferManager* GetOwner() const { return owner_; }
  void SetOwner(CKVUTransferManager* owner) { owner_ = owner; }
  int32_t GetLastPercent() const { return lastPercent_; }
  const gCString& GetTypeText() const { return typeText_; }
  const gCString& GetCommandText() const { return commandText_; }
  const gCArray<gCString>& GetHeaderNames() const { return headerNames_; }
  const gCArray<gCString>& GetHeaderValues() const { return headerValues_; }
  gCFRef& DownloadPath() { return downloadPath_; }

 private:
  uint32_t discard_ = 0;
  CKVUTransferManager* owner_ = nullptr;
  int32_t lastPercent_ = 0;
  gCArray<gCString> headerNames_;
  gCArray<gCString> headerValues_;
  gCFRef downloadPath_;
  gCString typeText_;
  gCString fileText_;
  // Kept for what it says; no command the server names is ever run.
  gCString commandText_;
};
