/*
 * Runs CTCPSocket, through its recording form RecordingSocket, against a scripted peer on the
 * loopback address and checks the states, events, byte counts and errors it shows. A test creates
 * the socket, connects it and polls until the awaited state is there. The peer's script sets the
 * pace: a "wait" step holds it until the test calls Proceed, and the lines it writes back, such as
 * "accepted" and "done", tell how far it has come. Other tests use a socket with no peer, or adopt
 * a listening handle made straight through the platform layer.
 */
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "NetFixture.h"

namespace nettest {
namespace {

using testsupport::TestPeer;

// Open file descriptors of this process.
int OpenDescriptors() {
  // The result is meant for comparing two calls: it also counts the entries "." and ".." and the
  // descriptor that opendir itself holds, the same extra three each time. A failed opendir gives
  // -1.
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  while (readdir(d) != nullptr) ++n;
  closedir(d);
  return n;
}

// One row of the table: how the peer behaves and what the socket must have noted by the end. The
// expected states are in order: states[0] is connecting, states[1] the outcome of the connect, and
// a third entry, where there is one, the way the connection ended.
struct StateCase {
  const char* name;
  std::vector<std::string> script;  // empty: connect to a port where nothing listens
  uint32_t readChunk;
  // The peer has ended its script before the socket polls again after connecting, so the
  // bytes and the close come in one poll.
  bool peerFinishesFirst;
  std::vector<uint32_t> states;
  std::string received;
};

TEST_F(NetTest, ConnectionStatesFollowWhatThePeerDoes) {
  const StateCase cases[] = {
      {"listening port", {"silent"}, 4096, false, {1, 3}, ""},
      {"closed port", {}, 4096, false, {1, 2}, ""},
      {"peer closes", {"wait", "close"}, 4096, false, {1, 3, 4}, ""},
      {"peer resets", {"wait", "reset"}, 4096, false, {1, 3, 5}, ""},
      {"peer drips then closes", {"wait", "drip:abc", "close"}, 4096, false, {1, 3, 4}, "abc"},
      {"peer closes while bytes wait",
       {"wait", "send:abcdefghijklmnopq", "close"},
       3,
       true,
       {1, 3, 4},
       "abcdefghijklmnopq"},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TestPeer> peer;
    uint16_t port = 0;
    int refusing = -1;
    if (c.script.empty()) {
      // A bound port that does not listen refuses; no other program can take it meanwhile.
      refusing = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = plat::kLoopbackAddress;
      socklen_t length = sizeof a;
      ASSERT_EQ(bind(refusing, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
      // The zeroed address asks for port 0, so the system picks a free one, and getsockname has to
      // read back which it took.
      ASSERT_EQ(getsockname(refusing, reinterpret_cast<sockaddr*>(&a), &length), 0);
      port = ntohs(a.sin_port);
    } else {
      peer = StartPeer(c.script);
      port = peer->Port();
    }
    RecordingSocket s;
    s.readChunk = c.readChunk;
    ASSERT_EQ(s.Create(0), kStatusOk);
    ASSERT_EQ(s.Connect(plat::kLoopbackAddress, port), kStatusOk);
    EXPECT_EQ(s.GetState(), kSocketConnecting);
    EXPECT_EQ(s.GetPeerPort(), port);
    EXPECT_TRUE(PollUntil(s, [&] { return s.GetState() != kSocketConnecting; }));
    if (peer) {
      // Where the script has a "wait", the peer is still held there, so the socket has noted the
      // connected state before bytes or a close can arrive; Proceed lets the script go on.
      EXPECT_EQ(peer->ReadLine(), "accepted");
      peer->Proceed();
      if (c.peerFinishesFirst) {
        EXPECT_EQ(peer->ReadLine(), "done");
      }
      if (c.states.size() > 2) {
        EXPECT_TRUE(PollUntil(s, [&] { return s.GetState() == c.states.back(); }));
      }
    }
    EXPECT_EQ(s.states, c.states);
    EXPECT_EQ(s.received, c.received);
    const bool failed = c.states[1] == kSocketConnectFailed;
    EXPECT_EQ(s.Count("connect 0 1"), failed ? 0u : 1u);
    EXPECT_EQ(s.Count("connect 0 0"), failed ? 1u : 0u);
    if (c.states.size() > 2 || failed) {
      // Ended connections are closed, with nothing left pending.
      EXPECT_EQ(s.GetSocket(), plat::kNoSocket);
      EXPECT_FALSE(s.HasEvent());
      EXPECT_EQ(s.IsConnected(), 0u);
    } else {
      EXPECT_EQ(s.IsConnected(), 1u);
      EXPECT_EQ(s.GetPeerAddress(), plat::kLoopbackAddress);
      EXPECT_EQ(s.IsWritable(), 1u);
    }
    // Holds just for the row that reads 17 bytes in chunks of 3: (17 + 3 - 1) / 3 gives 6 receives
    // at the least, since five chunks would carry only 15 bytes.
    if (c.readChunk < c.received.size()) {
      // Every byte came before the close: the last receive precedes the final state.
      EXPECT_GE(s.Count("receive"), (c.received.size() + c.readChunk - 1) / c.readChunk);
      EXPECT_EQ(s.log.back(), "state 4");
      EXPECT_EQ(s.GetBytesReceived(), c.received.size());
    }
    if (refusing >= 0) close(refusing);
  }
}

TEST_F(NetTest, UnknownAndClassifiedErrorCodes) {
  struct Row {
    uint32_t code;
    uint32_t status;
  };
  const Row rows[] = {{10054, 27}, {10035, 27}, {10061, 27}, {11001, 27}, {11002, 27},
                      {10050, 28}, {10024, 28}, {11003, 28}, {11004, 28}, {10093, 28},
                      {0, 1},      {12345, 1},  {10009, 1}};
  for (const Row& r : rows) {
    HeadlessMessageBoxes().Clear();
    HeadlessMessageBoxes().QueueAnswer(kMessageBoxAnswerOk);
    EXPECT_EQ(CTCPSocket::GetErrFatality(r.code), r.status) << r.code;
    const auto& shown = HeadlessMessageBoxes().Shown();
    if (r.status != 1) {
      EXPECT_TRUE(shown.empty()) << r.code;
      continue;
    }
    ASSERT_EQ(shown.size(), 1u) << r.code;
    EXPECT_EQ(shown[0].caption, u"Message");
    const std::u16string text = u"Unknown net error detected by GetErrFatality (" +
                                std::u16string(gCString::FromUInt(r.code).Text()) + u").";
    EXPECT_EQ(shown[0].text, text);
  }
}

TEST_F(NetTest, SendIntoAFullSocketWaitsForTheNextWriteEvent) {
  auto peer = StartPeer({"wait", "drain"});
  RecordingSocket s;
  ASSERT_EQ(s.Create(0), kStatusOk);
  ASSERT_EQ(s.Connect(plat::kLoopbackAddress, peer->Port()), kStatusOk);
  ASSERT_TRUE(PollUntil(s, [&] { return s.IsWritable() != 0; }));
  EXPECT_EQ(peer->ReadLine(), "accepted");

  CMemBlockT<unsigned char> block;
  gCStatus r = kStatusOk;
  // A partly taken send is still a success, so the loop goes on until a send is refused outright.
  // The limit of 4096 rounds of 64 KiB, 256 MiB in all, ends the loop if that never happens, and
  // the assertion after it then fails.
  for (int i = 0; i < 4096 && r == kStatusOk; ++i) {
    ASSERT_EQ(block.SetSize(65536, 0), 1u);
    std::memset(block.GetData(), i & 0xFF, 65536);
    // Send reads count as the bytes to take and writes back the bytes taken, which leave the
    // block: with 5000 taken, 60536 remain. That is why each round sets the size again.
    uint32_t count = 65536;
    r = s.Send(count, block);
    if (r == kStatusOk) {
      EXPECT_EQ(block.GetSize(), 65536u - count);
    }
  }
  ASSERT_EQ(r, kStatusNetOperation);
  EXPECT_EQ(s.GetLastError(), plat::sockerr::WouldBlock);
  EXPECT_EQ(s.IsWritable(), 0u);
  // The refused block is still whole.
  EXPECT_EQ(block.GetSize(), 65536u);
  const unsigned char first = block.GetData()[0];
  for (uint64_t i = 0; i < 65536; i += 4099) EXPECT_EQ(block.GetData()[i], first);

  const size_t writesBefore = s.Count("writable");
  peer->Proceed();
  ASSERT_TRUE(PollUntil(s, [&] { return s.IsWritable() != 0; }));
  EXPECT_EQ(s.Count("writable"), writesBefore + 1);
  ASSERT_EQ(s.Close(), kStatusOk);
  // Comparing the peer's total with the socket's own shows that the refused block was not counted
  // as sent.
  EXPECT_EQ(peer->ReadLine(), "drained " + std::to_string(s.GetBytesSent()));
}

TEST_F(NetTest, PartlyTakenSendKeepsTheRestAtTheFront) {
  auto peer = StartPeer({"wait", "drain"});
  RecordingSocket s;
  ASSERT_EQ(s.Create(0), kStatusOk);
  ASSERT_EQ(s.Connect(plat::kLoopbackAddress, peer->Port()), kStatusOk);
  ASSERT_TRUE(PollUntil(s, [&] { return s.IsWritable() != 0; }));
  // One large send is taken only in part when the socket's buffer is smaller.
  CMemBlockT<unsigned char> block;
  const uint32_t size = 16u << 20;
  ASSERT_EQ(block.SetSize(size, 0), 1u);
  // The pattern repeats every 251 bytes, a prime, so the rest cannot look right by chance after a
  // shift by a power of two. If the socket took 1000000 bytes, the first byte left would be
  // 1000000 % 251 = 16, and the last one, whatever was taken, (16777216 - 1) % 251 = 124.
  for (uint32_t i = 0; i < size; ++i) block.GetData()[i] = static_cast<unsigned char>(i % 251);
  uint32_t count = size;
  ASSERT_EQ(s.Send(count, block), kStatusOk);
  ASSERT_GT(count, 0u);
  ASSERT_LT(count, size);
  ASSERT_EQ(block.GetSize(), size - count);
  EXPECT_EQ(block.GetData()[0], static_cast<unsigned char>(count % 251));
  EXPECT_EQ(block.GetData()[size - count - 1], static_cast<unsigned char>((size - 1) % 251));
  peer->Proceed();
}

TEST_F(NetTest, AcceptedConnectionStandsWithThePeerAddress) {
  uint32_t error = 0;
  const plat::SocketHandle listening = plat::CreateTcpSocket(error);
  plat::SocketWatch unused;
  ASSERT_EQ(plat::ListenSocket(listening, plat::kLoopbackAddress, 0, unused), 0u);
  uint32_t address = 0;
  uint16_t port = 0;
  ASSERT_EQ(plat::BoundAddress(listening, address, port), 0u);
  RecordingSocket listener;
  // The listening handle is adopted before Create. The 4321 given to Create is not what the
  // clients connect to: it is the default port, which the accepted connection is found to carry
  // below.
  listener.AdoptSocket(listening);
  ASSERT_EQ(listener.Create(4321), kStatusOk);

  RecordingSocket client;
  ASSERT_EQ(client.Create(0), kStatusOk);
  ASSERT_EQ(client.Connect(plat::kLoopbackAddress, port), kStatusOk);
  ASSERT_TRUE(PollUntil({&listener, &client}, [&] {
    return !listener.accepted.empty() && client.GetState() == kSocketConnected;
  }));
  CTCPSocket& made = *listener.accepted[0];
  EXPECT_EQ(made.GetState(), kSocketConnected);
  EXPECT_EQ(made.IsConnected(), 1u);
  EXPECT_EQ(made.GetDefaultPort(), 4321);
  uint16_t clientPort = 0;
  ASSERT_EQ(plat::BoundAddress(client.GetSocket(), address, clientPort), 0u);
  EXPECT_EQ(made.GetPeerAddress(), plat::kLoopbackAddress);
  EXPECT_EQ(made.GetPeerPort(), clientPort);

  // A refusing listener leaves nothing open of the connection it turned down.
  listener.acceptedAnswer = kStatusFailure;
  RecordingSocket second;
  ASSERT_EQ(second.Create(0), kStatusOk);
  // Counted after the second socket is made, so its own descriptor is in both counts; a
  // turned-down connection left open would make the later count higher.
  const int before = OpenDescriptors();
  ASSERT_EQ(second.Connect(plat::kLoopbackAddress, port), kStatusOk);
  ASSERT_TRUE(PollUntil(listener, [&] { return listener.Count("accepted") == 2; }));
  EXPECT_EQ(listener.accepted.size(), 1u);
  EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(NetTest, ClosingAsksFirstAndCanBeRepeated) {
  // Stands in the way of a close until the test changes its answer: Close passes the busy status
  // back and leaves the handle as it was.
  struct Refusing : RecordingSocket {
    gCStatus answer = kStatusBusy;
    gCStatus OnClosing(int32_t) override { return answer; }
  } s;
  ASSERT_EQ(s.Create(0), kStatusOk);
  const plat::SocketHandle handle = s.GetSocket();
  EXPECT_NE(handle, plat::kNoSocket);
  EXPECT_EQ(s.Close(), kStatusBusy);
  EXPECT_EQ(s.GetSocket(), handle);
  s.answer = kStatusOk;
  EXPECT_EQ(s.Close(), kStatusOk);
  EXPECT_EQ(s.GetSocket(), plat::kNoSocket);
  EXPECT_EQ(s.Close(), kStatusOk);
  // A closed socket can be made again.
  ASSERT_EQ(s.Create(0), kStatusOk);
  EXPECT_NE(s.GetSocket(), plat::kNoSocket);
  EXPECT_EQ(s.PollEvents(), kStatusOk);
}

TEST_F(NetTest, CallsOnSocketsWithoutAConnection) {
  struct Probe : RecordingSocket {
    void SetLastError(uint32_t e) { lastError_ = e; }
  } s;
  // Nothing made yet: connecting fails at once, with the error kept and no state change.
  EXPECT_EQ(s.Connect(plat::kLoopbackAddress, 9), kStatusNetOperation);
  EXPECT_EQ(s.GetLastError(), plat::sockerr::NotSocket);
  EXPECT_TRUE(s.states.empty());
  EXPECT_EQ(s.PollEvents(), kStatusOk);
  // A made socket without a peer reads back no peer, and the not-connected error is cleared.
  ASSERT_EQ(s.Create(0), kStatusOk);
  // An old error is planted here, so that the 0 read after ReadPeerAddress proves a clearing and
  // not just an error that was never set.
  s.SetLastError(plat::sockerr::TimedOut);
  EXPECT_EQ(s.ReadPeerAddress(), kStatusOk);
  EXPECT_EQ(s.GetPeerAddress(), 0u);
  EXPECT_EQ(s.GetPeerPort(), 0);
  EXPECT_EQ(s.GetLastError(), 0u);
  CMemBlockT<unsigned char> block;
  ASSERT_EQ(block.SetSize(16, 1), 1u);
  uint32_t count = 16;
  EXPECT_EQ(s.Receive(count, block), kStatusNetOperation);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(s.GetLastError(), plat::sockerr::NotConnected);
}

TEST_F(NetTest, ReceiveAfterThePeersEndGivesNoBytes) {
  auto peer = StartPeer({"send:xy", "close"});
  RecordingSocket s;
  s.readChunk = 0;
  ASSERT_EQ(s.Create(0), kStatusOk);
  ASSERT_EQ(s.Connect(plat::kLoopbackAddress, peer->Port()), kStatusOk);
  EXPECT_EQ(peer->ReadLine(), "accepted");
  // No poll is needed in this test: once "done" is read, the peer has sent both bytes and closed,
  // so Receive can be called directly.
  EXPECT_EQ(peer->ReadLine(), "done");
  CMemBlockT<unsigned char> block;
  ASSERT_EQ(block.SetSize(16, 1), 1u);
  // A count beyond the buffer is held to its size.
  uint32_t count = 1000;
  ASSERT_EQ(s.Receive(count, block), kStatusOk);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(s.IsDataPending(), 0u);
  count = 16;
  ASSERT_EQ(s.Receive(count, block), kStatusOk);
  // Success with a count of 0 is how the end of the stream shows, unlike the failing status of a
  // socket that was never connected.
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(s.GetBytesReceived(), 2u);
}

TEST_F(NetTest, CreateTakesTheLocalAddressWhileALookupIsHeld) {
  // The resolver has to be in place before the lookup starts; the wait below then makes sure that
  // a lookup is really held when the second socket is created.
  plat::SetHostResolver(&GatedResolver);
  RecordingSocket looking;
  ASSERT_EQ(looking.Create(80), kStatusOk);
  ASSERT_EQ(looking.ConnectByName(gCString(u"held.example"), 0), kStatusOk);
  WaitForHeldLookups(1);
  // The local address comes from the interfaces, never from the held name service.
  RecordingSocket s;
  ASSERT_EQ(s.Create(80), kStatusOk);
  EXPECT_NE(s.GetLocalAddress(), 0u);
  EXPECT_EQ(s.GetLocalAddress(), CTCPSocket::GetLocalIPAddress());
  EXPECT_EQ(s.GetDefaultPort(), 80);
  EXPECT_TRUE(HeadlessMessageBoxes().Shown().empty());
  // The 0 passed as port to ConnectByName made the socket fall back to its default port, the 80
  // given to Create.
  EXPECT_EQ(looking.GetPeerPort(), 80);
}

}  // namespace
}  // namespace nettest
