/*
 * Follows a host name from the check for a dotted literal, through the lookup worker, to the
 * callback or the socket that asked. A literal is answered inside the call. Another name leaves a
 * pending request, which ends when its answer, a failure or the time limit is handed over as a
 * message, by PollUntil or by the application's own pump. The gated resolver keeps requests
 * pending for as long as a test needs to examine them.
 */
#include "NetFixture.h"
#include "framework/shell/CApp.h"
#include "framework/shell/CAppWin.h"

namespace nettest {
namespace {

using testsupport::TestPeer;

struct Call {
  std::u16string host;
  uint32_t address;
  uint32_t context;
  CTCPSocket* socket;
};
// Shared by the tests and not reset by the fixture, so a test that reads it clears it first.
std::vector<Call> gCalls;

gCStatus RecordCall(const gCString& host, uint32_t address, uint32_t context, CTCPSocket* socket) {
  gCalls.push_back({host.Text(), address, context, socket});
  // An arbitrary value that the test can recognise when Resolve passes it on.
  return 7;
}

TEST_F(NetTest, DottedLiteralsAnswerAtOnceAndEverythingElseIsLookedUp) {
  struct Row {
    const char16_t* host;
    bool literal;
    uint32_t address;  // of a literal
  };
  const Row rows[] = {
      {u"192.168.0.1", true, 0x0100A8C0u},
      {u"127.0.0.1", true, plat::kLoopbackAddress},
      {u"0.0.0.0", true, 0},
      {u"255.255.255.255", true, 0xFFFFFFFFu},
      {u"1.2.3", false, 0},
      {u"1.2.3.4.5", false, 0},
      {u"1.2.3.256", false, 0},
      {u"0x7f.0.0.1", false, 0},
      {u"-1.2.3.4", false, 0},
      {u"1..2.3", false, 0},
      {u".1.2.3", false, 0},
      {u"1.2.3.", false, 0},
      {u"ex\u00E4mple.invalid", false, 0},
  };
  // Holds each lookup, so that its pending request can be examined before an answer arrives.
  plat::SetHostResolver(&GatedResolver);
  int lookups = 0;
  for (const Row& r : rows) {
    const gCString host(r.host);
    SCOPED_TRACE(host.ToUtf8().CStr());
    EXPECT_EQ(CResolver::IsDottedLiteral(host), r.literal);
    gCalls.clear();
    RecordingSocket socket;
    uint32_t error = 0;
    const gCStatus status = TheResolver().Resolve(&socket, host, &RecordCall, 42, &error);
    EXPECT_EQ(error, 0u);
    if (r.literal) {
      // The callback ran inside, and its answer is Resolve's.
      EXPECT_EQ(status, 7u);
      ASSERT_EQ(gCalls.size(), 1u);
      EXPECT_EQ(gCalls[0].address, r.address);
      EXPECT_EQ(gCalls[0].context, 42u);
      EXPECT_EQ(gCalls[0].socket, &socket);
      EXPECT_EQ(CResolver::ParseDottedQuad(host), r.address);
    } else {
      EXPECT_EQ(status, kStatusOk);
      EXPECT_TRUE(gCalls.empty());
      ++lookups;
      ASSERT_EQ(TheResolver().PendingCount(), 1);
      EXPECT_EQ(TheResolver().PendingAt(0)->hostName, host);
      // The socket goes before its answer: the request stays, cancelled.
      (void)socket.Close();
      EXPECT_EQ(TheResolver().PendingAt(0)->cancelled, 1u);
      OpenGate();
      // The cancelled request still waits for its answer and is removed then, but the callback of
      // the closed socket is not called.
      ASSERT_TRUE(PollUntil(socket, [] { return TheResolver().PendingCount() == 0; }));
      EXPECT_TRUE(gCalls.empty());
      std::lock_guard<std::mutex> lock(Gate().mutex);
      // Closed again for the next row, under the mutex because the worker reads it. No request is
      // pending now, so nobody still needs the gate open.
      Gate().open = false;
    }
  }
  std::lock_guard<std::mutex> lock(Gate().mutex);
  // Each name reached the resolver exactly once, and no literal did.
  ASSERT_EQ(Gate().names.size(), static_cast<size_t>(lookups));
  EXPECT_EQ(Gate().names[0], "1.2.3");
  // Names reach the system as UTF-8.
  EXPECT_EQ(Gate().names.back(), "ex\xC3\xA4mple.invalid");
}

TEST_F(NetTest, ConnectByNameToALiteralConnectsBeforeItReturns) {
  auto peer = StartPeer({"silent"});
  RecordingSocket s;
  ASSERT_EQ(s.Create(peer->Port()), kStatusOk);
  // Port 0 keeps the port given to Create, as the peer port checked below shows.
  ASSERT_EQ(s.ConnectByName(gCString(u"127.0.0.1"), 0), kStatusOk);
  EXPECT_EQ(s.states, std::vector<uint32_t>({1}));
  EXPECT_EQ(s.log.back(), "connecting");
  EXPECT_EQ(s.GetPeerPort(), peer->Port());
  EXPECT_TRUE(PollUntil(s, [&] { return s.GetState() == kSocketConnected; }));
}

TEST_F(NetTest, LocalhostIsLookedUpOnTheWorkerAndConnected) {
  auto peer = StartPeer({"silent"});
  RecordingSocket s;
  ASSERT_EQ(s.Create(0), kStatusOk);
  ASSERT_EQ(s.ConnectByName(gCString(u"localhost"), peer->Port()), kStatusOk);
  // Nothing happens to the socket until the answer is pumped, even if the worker has already
  // finished.
  EXPECT_TRUE(s.states.empty());
  EXPECT_EQ(TheResolver().PendingCount(), 1);
  ASSERT_TRUE(PollUntil(s, [&] { return s.GetState() == kSocketConnected; }));
  EXPECT_EQ(s.states, std::vector<uint32_t>({1, 3}));
  EXPECT_EQ(s.GetPeerAddress(), plat::kLoopbackAddress);
  EXPECT_EQ(s.Count("connecting"), 1u);
  EXPECT_EQ(TheResolver().PendingCount(), 0);
}

TEST_F(NetTest, TheApplicationsMessagePumpHandsTheAnswerOver) {
  auto peer = StartPeer({"silent"});
  // Lets the application's pump pass lookup answers to the resolver. It is taken back at the end,
  // after the inner scope has ended the application and the socket.
  SetResolverMessageHandler(&HandleResolverMessage);
  {
    CApp app;
    RecordingSocket s;
    ASSERT_EQ(s.Create(0), kStatusOk);
    ASSERT_EQ(s.ConnectByName(gCString(u"localhost"), peer->Port()), kStatusOk);
    // The answer comes within the lookup's time limit; a pass only starts with one queued.
    for (int pass = 0; pass < 50 && TheResolver().PendingCount() > 0; ++pass) {
      ASSERT_TRUE(backend_.Queue().WaitForPost(15000));
      ASSERT_EQ(app.PumpMessages(), kStatusOk);
    }
    EXPECT_EQ(TheResolver().PendingCount(), 0);
    // The pump delivered the address and so started the connection, but it does not poll the
    // socket; state 3 needs the polling below.
    EXPECT_EQ(s.states, std::vector<uint32_t>({1}));
    EXPECT_TRUE(PollUntil(s, [&] { return s.GetState() == kSocketConnected; }));
  }
  SetResolverMessageHandler(nullptr);
}

TEST_F(NetTest, NameThatCannotResolveFailsTheConnection) {
  RecordingSocket s;
  ASSERT_EQ(s.Create(0), kStatusOk);
  // The ending .invalid is reserved and never resolves.
  ASSERT_EQ(s.ConnectByName(gCString(u"no-such-host.invalid"), 80), kStatusOk);
  ASSERT_TRUE(PollUntil(s, [&] { return !s.states.empty(); }));
  // The connection was never begun, so state 1 is missing.
  EXPECT_EQ(s.states, std::vector<uint32_t>({2}));
  EXPECT_EQ(s.log, std::vector<std::string>({"state 2", "resolve failed"}));
  EXPECT_EQ(TheResolver().PendingCount(), 0);
}

TEST_F(NetTest, LookupHeldPastTheLimitFailsTheConnection) {
  plat::SetHostResolver(&GatedResolver);
  // The gate stays closed, so only this time limit can end the two requests.
  plat::SetHostLookupTimeout(100);
  gCalls.clear();
  RecordingSocket s;
  ASSERT_EQ(s.Create(0), kStatusOk);
  ASSERT_EQ(s.ConnectByName(gCString(u"slow.example"), 80), kStatusOk);
  uint32_t error = 0;
  ASSERT_EQ(TheResolver().Resolve(&s, gCString(u"slow2.example"), &RecordCall, 5, &error),
            kStatusOk);
  // Requests are kept in the order they started.
  ASSERT_EQ(TheResolver().PendingCount(), 2);
  EXPECT_EQ(TheResolver().PendingAt(0)->hostName, gCString(u"slow.example"));
  EXPECT_EQ(TheResolver().PendingAt(1)->hostName, gCString(u"slow2.example"));
  ASSERT_TRUE(PollUntil(s, [&] { return TheResolver().PendingCount() == 0; }));
  // Only the socket's own connection attempt is logged here; the second request reports to
  // RecordCall, with address 0 for its failure.
  EXPECT_EQ(s.log, std::vector<std::string>({"state 2", "resolve failed"}));
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].address, 0u);
  EXPECT_EQ(gCalls[0].context, 5u);
}

TEST_F(NetTest, AnswerWithoutARequestIsIgnored) {
  plat::Message m;
  m.id = plat::msg::HostLookupDone;
  // A value that belongs to no request, as when an answer arrives after its request is gone.
  m.w = 0xDEADBEEFu;
  EXPECT_EQ(HandleResolverMessage(m), kStatusOk);
  EXPECT_EQ(TheResolver().PendingCount(), 0);
}

TEST_F(NetTest, LookupWithoutAQueueCannotStart) {
  // Without a backend there is no queue to carry the answer, so the request must be refused at
  // once and not left pending.
  plat::SetActiveBackend(nullptr);
  RecordingSocket s;
  uint32_t error = 0;
  EXPECT_EQ(TheResolver().Resolve(&s, gCString(u"localhost"), &RecordCall, 0, &error),
            kStatusNetFailure);
  EXPECT_EQ(error, plat::sockerr::NotInitialised);
  EXPECT_EQ(TheResolver().PendingCount(), 0);
}

}  // namespace
}  // namespace nettest
