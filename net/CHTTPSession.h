#pragma once
#include <cstdint>
#include <string>

#include "framework/core/CMemBlockT.h"
#include "framework/core/gCArray.h"
#include "framework/core/gCFile.h"
#include "framework/core/gCMemFile.h"
#include "framework/core/gCStatus.h"
#include "framework/core/gCString.h"
#include "net/CTCPSocket.h"

// One GET request over one connection, or the answer to one on an accepted connection. The
// owner polls it at every tick until it is done and closed; the close settles every transfer.
class CHTTPSession : public CTCPSocket {
 public:
  // Most bytes taken per receive.
  static constexpr uint32_t kReceiveChunk = 64000;
  // A response head that has not ended within this many bytes fails the transfer.
  static constexpr uint64_t kHeadLimit = 64 * 1024;
  // A chunk-size line that has not ended within this many bytes fails the transfer.
  static constexpr uint64_t kChunkLineLimit = 1024;
  // Bodies kept in memory stop here unless the owner says otherwise.
  static constexpr uint64_t kDefaultMemoryBodyLimit = 4 * 1024 * 1024;
  static constexpr uint64_t kNoBodyLimit = UINT64_MAX;
  static constexpr uint32_t kDefaultIdleLimitMs = 30000;

  CHTTPSession();
  ~CHTTPSession() override;

  // mode 0 only waits as a responder; any other mode looks the host up and sends a GET for
  // path. A control character in the host or path, or one Windows-1252 cannot hold, gives 6.
  gCStatus StartRequest(uint32_t mode, const gCString& hostAndPort, const gCString& path,
                        const gCString& folder, const gCString& fileName, uint32_t rangeStart);
  void SetDownloadFileName(const gCString& name);

  gCStatus PollEvents() override;
  gCStatus OnStateChange(uint32_t state) override;
  gCStatus OnAccepted(CTCPSocket* connection) override;
  gCStatus OnAccept(int32_t error) override;
  gCStatus OnConnect(int32_t error, uint32_t connected) override;
  gCStatus OnReceive(int32_t error) override;
  gCStatus OnClosing(int32_t error) override;
  CTCPSocket* CreateSocket() override;

  // names upper-cased without the colon, values trimmed; non-zero abandons the transfer.
  virtual gCStatus OnResponseHeaders(gCArray<gCString>& names, gCArray<gCString>& values);
  // New body bytes wait in the receive buffer; the default delivers one step of them (the
  // body so far, or one step of a chunk). Overrides call it to have the bytes delivered.
  virtual gCStatus OnBodyData();
  virtual gCStatus OnComplete();

  // Bytes already received, as OnReceive hands them on: the head, the body or a request.
  gCStatus ConsumeReceived(const unsigned char* data, uint32_t count);

  // The most body bytes taken; kNoBodyLimit for none. Without a call, bodies kept in memory
  // stop at kDefaultMemoryBodyLimit and a download file has no limit.
  void SetBodyLimit(uint64_t limit) {
    bodyLimit_ = limit;
    bodyLimitSet_ = true;
  }
  // Milliseconds without a received byte or a state change after which the session closes
  // itself; 0 never.
  void SetIdleLimit(uint32_t milliseconds) { idleLimitMs_ = milliseconds; }

  // The request side, shared with the answering side.
  gCStatus PrepareRequest(const gCString& path, const gCString& folder, const gCString& fileName,
                          uint32_t rangeStart);
  static void FormatHeaderBlock(const gCArray<gCString>& names, const gCArray<gCString>& values,
                                gCString& text);
  // 0, or 1 when a line lacks its CR LF.
  static gCStatus SplitHead(const gCString& text, gCString& firstLine, gCArray<gCString>& names,
                            gCArray<gCString>& values);
  gCStatus ParseResponseHead();
  void ProcessResponseHeader(const gCString& name, const gCString& value);

  // The answering side.
  gCStatus ParseRequest();
  void ProcessRequestHeader(const gCString& name, const gCString& value);
  static void PercentDecode(gCString& text);
  static bool IsTextFileName(const gCString& name);
  gCStatus StartResponse();
  gCStatus BuildResponseHeaders(gCArray<gCString>& names, gCArray<gCString>& values, bool isText,
                                uint64_t total, uint64_t first, uint64_t last);
  gCStatus FillResponseBuffer();

  // The fields a derived session and its owner read or set.
  gCMemFile& ReceiveBuffer() { return receiveBuffer_; }
  CMemBlockT<unsigned char>& SendBuffer() { return sendBuffer_; }
  gCMemFile& BodyMemory() { return bodyMemory_; }
  uint32_t IsDone() const { return done_; }
  uint32_t IsResponder() const { return responder_; }
  uint32_t GetRequester() const { return requester_; }
  uint32_t GetCompleteOnClose() const { return completeOnClose_; }
  void SetCompleteOnClose(uint32_t flag) { completeOnClose_ = flag; }
  uint16_t GetPort() const { return port_; }
  const gCString& GetRequestedName() const { return requestedName_; }
  const gCString& GetDownloadFolder() const { return downloadFolder_; }
  const gCString& GetHost() const { return host_; }
  const gCString& GetContentType() const { return contentType_; }
  const gCString& GetLocalFileName() const { return localFileName_; }
  bool HasDownloadFile() const { return downloadFile_ != nullptr; }
  uint64_t GetRangeFirst() const { return rangeFirst_; }
  uint64_t GetRangeLast() const { return rangeLast_; }
  uint64_t GetBodyBytes() const { return bodyBytes_; }
  uint64_t GetContentLength() const { return contentLength_; }
  uint64_t GetSourceSize() const { return sourceSize_; }
  uint32_t IsBodyStarted() const { return bodyStarted_; }
  const gCString& GetVersion() const { return version_; }
  void SetVersion(const gCString& version) { version_ = version; }
  const gCString& GetUserAgent() const { return userAgent_; }
  void SetUserAgent(const gCString& agent) { userAgent_ = agent; }
  uint32_t IsHeadReceived() const { return headReceived_; }
  uint32_t IsCompletionReported() const { return completionReported_; }
  uint32_t IsChunked() const { return chunked_; }
  // The transfer failed on what the server sent (a head or chunk beyond the limits).
  bool HasFailed() const { return failed_; }
  // It failed because the body would have passed the body limit.
  bool PassedBodyLimit() const { return passedBodyLimit_; }

 protected:
  gCMemFile receiveBuffer_;
  CMemBlockT<unsigned char> sendBuffer_;
  uint32_t done_ = 0;
  uint32_t responder_ = 0;
  uint32_t requester_ = 0;
  uint32_t completeOnClose_ = 0;
  uint16_t port_ = 0;
  gCString requestedName_;
  gCString downloadFolder_;
  gCString host_;
  gCString contentType_;
  gCFile* downloadFile_ = nullptr;
  uint64_t rangeFirst_ = 0;
  uint64_t rangeLast_ = 0;
  uint64_t bodyBytes_ = 0;
  uint64_t contentLength_ = 0;
  uint64_t sourceSize_ = 0;
  uint32_t bodyStarted_ = 0;
  gCMemFile bodyMemory_;
  gCString version_;
  gCString userAgent_;
  uint32_t headReceived_ = 0;
  uint32_t completionReported_ = 0;
  uint32_t chunked_ = 0;
  gCString localFileName_;

 protected:
  // Closes the download file. Kept, its bytes replace whatever stood at the name; otherwise they
  // go and what stood there stays. A link planted at the name meanwhile is not replaced.
  gCStatus CloseDownloadFile(bool keep);

 private:
  // Ends the transfer on what the server sent: done, state 5, later bytes dropped.
  void FailTransfer();
  // Runs the virtual OnBodyData while it takes bytes, so every chunk is seen and the stack
  // stays flat.
  gCStatus DeliverBody();
  gCStatus OpenDownloadFile();
  gCStatus WriteBody(const unsigned char* data, uint64_t count);
  // Marks the next count unread bytes of the receive buffer delivered.
  gCStatus DropReceived(uint64_t count);
  // Moves the unread bytes to the front of the receive buffer.
  gCStatus CompactReceived();
  uint64_t UnreadCount();
  uint64_t BodyLimit() const;
  gCStatus TakeChunkLine();
  void Touch();

  CMemBlockT<unsigned char> receiveBlock_;
  // The download file is written under this name beside its target, which it replaces whole.
  std::string downloadTemp_;
  std::string downloadTarget_;
  // Delivered bytes at the front of the receive buffer, dropped at the end of a delivery, so a
  // receive of many small chunks is moved once rather than once a chunk.
  uint64_t receiveStart_ = 0;
  // Body bytes written, framing not counted: what the body limit bounds.
  uint64_t bodyData_ = 0;
  // Bytes came after the transfer was over: the connection has nothing more to give.
  bool overrun_ = false;
  uint64_t headScanned_ = 0;
  // Chunk bytes still to come, data and its closing CR LF; 0 while a size line is awaited.
  uint64_t chunkLeft_ = 0;
  uint64_t bodyLimit_ = 0;
  bool bodyLimitSet_ = false;
  bool failed_ = false;
  bool passedBodyLimit_ = false;
  // The answering side takes one request per connection.
  bool requestTaken_ = false;
  // Where the answer's body ends in the body memory.
  uint64_t responseEnd_ = 0;
  uint32_t idleLimitMs_ = kDefaultIdleLimitMs;
  uint64_t lastActivityUs_ = 0;
};
