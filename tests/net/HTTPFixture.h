#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "NetFixture.h"
#include "net/CHTTPSession.h"
#include "support/ScopedEnvironment.h"

namespace nettest {

// A session that logs what a derived session hears.
class RecordingSession : public CHTTPSession {
 public:
  std::vector<uint32_t> states;
  std::vector<std::string> headerNames;
  std::vector<std::string> headerValues;
  int headerCalls = 0;
  int completions = 0;
  // Set: the lookup's address and port are kept and nothing is connected.
  bool holdConnect = false;
  uint32_t heldAddress = 0;
  uint16_t heldPort = 0;

  gCStatus OnStateChange(uint32_t state) override {
    states.push_back(state);
    return CHTTPSession::OnStateChange(state);
  }
  // The most bytes the receive buffer held after a receive.
  int64_t peakReceived = 0;

  gCStatus OnResponseHeaders(gCArray<gCString>& names, gCArray<gCString>& values) override;
  gCStatus OnReceive(int32_t error) override {
    const gCStatus r = CHTTPSession::OnReceive(error);
    peakReceived = std::max(peakReceived, ReceiveBuffer().GetSize());
    return r;
  }
  gCStatus OnComplete() override {
    ++completions;
    return CHTTPSession::OnComplete();
  }
  gCStatus ConnectTo(const gCString& hostName, uint32_t address, uint32_t context) override {
    if (!holdConnect) return CHTTPSession::ConnectTo(hostName, address, context);
    heldAddress = address;
    heldPort = GetPeerPort();
    return kStatusOk;
  }
  std::string Body() {
    return std::string(reinterpret_cast<const char*>(BodyMemory().GetData()),
                       static_cast<size_t>(BodyMemory().GetSize()));
  }
  std::string Sending() {
    return std::string(reinterpret_cast<const char*>(SendBuffer().GetData()),
                       static_cast<size_t>(SendBuffer().GetSize()));
  }
};

std::string Utf8(const gCString& text);
std::string ReadFileAt(const std::string& path);

// The request text a session sends for `path` to `host` (user agent "Bogwit HTTP").
std::string RequestText(const std::string& host, const std::string& path, uint32_t rangeStart);

class HTTPTest : public NetTest {
 protected:
  void TearDown() override;
  // Asks the peer playing `script` for /f, to be stored as fileName in folder, and polls until
  // the session has closed.
  void Fetch(RecordingSession& session, const std::vector<std::string>& script,
             const std::string& folder, const std::string& fileName);
};

}  // namespace nettest
