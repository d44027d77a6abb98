#pragma once
#include <gtest/gtest.h>
#include <poll.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/core/gCMessageBox.h"
#include "net/CResolver.h"
#include "net/CTCPSocket.h"
#include "platform/Backend.h"
#include "platform/HostLookup.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/TestPaths.h"
#include "support/TestPeer.h"

namespace nettest {

// Logs every notification in the order it came, and reads what arrives in chunks of a set size.
class RecordingSocket : public CTCPSocket {
 public:
  std::vector<std::string> log;
  std::vector<uint32_t> states;
  std::string received;
  uint32_t readChunk = 4096;  // 0: OnReceive reads nothing
  gCStatus acceptedAnswer = kStatusOk;
  std::vector<std::unique_ptr<CTCPSocket>> accepted;

  gCStatus OnStateChange(uint32_t state) override {
    states.push_back(state);
    log.push_back("state " + std::to_string(state));
    return CTCPSocket::OnStateChange(state);
  }
  gCStatus OnConnect(int32_t error, uint32_t connected) override {
    log.push_back("connect " + std::to_string(error) + " " + std::to_string(connected));
    return kStatusOk;
  }
  gCStatus OnReceive(int32_t) override {
    log.push_back("receive");
    if (readChunk == 0) return kStatusOk;
    CMemBlockT<unsigned char> block;
    if (block.SetSize(readChunk, 1) == 0) return kStatusNoMemory;
    uint32_t count = readChunk;
    const gCStatus r = Receive(count, block);
    received.append(reinterpret_cast<const char*>(block.GetData()), count);
    return r;
  }
  gCStatus OnWritable(int32_t) override {
    log.push_back("writable");
    return kStatusOk;
  }
  gCStatus OnConnecting(int32_t) override {
    log.push_back("connecting");
    return kStatusOk;
  }
  gCStatus OnResolveFailed(int32_t) override {
    log.push_back("resolve failed");
    return kStatusOk;
  }
  gCStatus OnAccept(int32_t) override {
    log.push_back("accept");
    return AcceptConnection();
  }
  gCStatus OnAccepted(CTCPSocket* connection) override {
    log.push_back("accepted");
    if (acceptedAnswer == kStatusOk) accepted.emplace_back(connection);
    return acceptedAnswer;
  }
  size_t Count(const std::string& entry) const {
    size_t n = 0;
    for (const std::string& e : log) n += e == entry ? 1 : 0;
    return n;
  }
};

// A resolver for the lookup worker that holds each lookup until the test opens the gate, then
// answers the address set here (0: "not found").
struct LookupGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int entered = 0;
  uint32_t address = 0;
  std::vector<std::string> names;
};
LookupGate& Gate();
uint32_t GatedResolver(const std::string& name, uint32_t& address);

// A headless backend whose queue carries the lookup answers, handed to the resolver as the
// message pump does; every lookup stopped and the resolver hooks put back at the end.
class NetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Takes what is queued; every host-lookup message goes to the resolver.
  void PumpMessages();
  // Polls the sockets and pumps until `done`, waiting a little between rounds; at most 10 s.
  bool PollUntil(const std::vector<CTCPSocket*>& sockets, const std::function<bool()>& done);
  bool PollUntil(CTCPSocket& socket, const std::function<bool()>& done) {
    return PollUntil(std::vector<CTCPSocket*>{&socket}, done);
  }
  static void OpenGate();
  // Waits until the gated resolver holds `count` lookups.
  static void WaitForHeldLookups(int count);

  std::unique_ptr<testsupport::TestPeer> StartPeer(const std::vector<std::string>& script);

  plat::HeadlessBackend backend_;
};

}  // namespace nettest
