/*
 * Drives the socket layer against the real kernel over loopback: errno translation, connecting,
 * transfer, orderly close, refusal, reset and a full send buffer. A handle travels with a watch
 * that remembers the connection's phase and which events are still due, and PollSocket turns the
 * two into event bits. The connection tests share one order: listen on a port the system picks,
 * start the connect, poll the listener for Accept, accept, then poll the client for Connect. Write
 * and Close are reported once, so a test must examine the poll that delivered them.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <vector>

#include "platform/Sockets.h"

namespace plat {
namespace {

// A socket with its watch, closed at the end of the test.
struct Endpoint {
  SocketHandle handle = kNoSocket;
  SocketWatch watch;
  Endpoint() {
    uint32_t error = 0;
    handle = CreateTcpSocket(error);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(WatchSocket(handle, watch), 0u);
  }
  // Takes over a handle that AcceptSocket returned, so the destructor closes it and the caller
  // must not. The new watch finds the phase from the socket itself.
  explicit Endpoint(SocketHandle accepted) : handle(accepted) {
    EXPECT_EQ(WatchSocket(handle, watch), 0u);
  }
  ~Endpoint() {
    // A test that closes the handle itself must then set it to kNoSocket. Otherwise the descriptor
    // is closed twice, and its number may already belong to another socket.
    if (handle != kNoSocket) (void)CloseSocket(handle);
  }
  // A copy would make two destructors close the same descriptor.
  Endpoint(const Endpoint&) = delete;
  Endpoint& operator=(const Endpoint&) = delete;
};

// Polls until one of `wanted` comes, waiting on the socket between polls; at most 5 s.
SocketEvents PollFor(Endpoint& e, uint32_t wanted) {
  SocketEvents events;
  // 250 rounds of at most 20 ms each give the 5 s bound.
  for (int i = 0; i < 250; ++i) {
    EXPECT_EQ(PollSocket(e.handle, e.watch, events), 0u);
    // Returns the whole set, so bits that came in the same poll can be checked too. Each poll
    // overwrites `events`, so bits from earlier rounds are gone.
    if ((events.bits & wanted) != 0) return events;
    pollfd p{e.handle, POLLIN | POLLOUT, 0};
    (void)::poll(&p, 1, 20);
  }
  // On a timeout the wanted bits are absent and nothing fails here, so callers must test the
  // result.
  return events;
}

uint16_t ListenOnLoopback(Endpoint& listener) {
  // Port 0 lets the system choose a free port, so tests cannot collide on a fixed one;
  // BoundAddress reads the choice back.
  EXPECT_EQ(ListenSocket(listener.handle, kLoopbackAddress, 0, listener.watch), 0u);
  uint32_t address = 0;
  uint16_t port = 0;
  EXPECT_EQ(BoundAddress(listener.handle, address, port), 0u);
  EXPECT_EQ(address, kLoopbackAddress);
  EXPECT_NE(port, 0);
  return port;
}

TEST(Sockets, ErrnoValuesBecomeTheClassifiedNumbers) {
  struct Row {
    int errnoValue;
    uint32_t code;
  };
  // Several errno values share one code: EPIPE and ECONNRESET both mean a reset, EMFILE and ENFILE
  // both mean too many files.
  const Row rows[] = {
      {0, 0},
      {EAGAIN, sockerr::WouldBlock},
      {EWOULDBLOCK, sockerr::WouldBlock},
      {EINPROGRESS, sockerr::InProgress},
      {ECONNREFUSED, sockerr::Refused},
      {ECONNRESET, sockerr::ConnectionReset},
      {EPIPE, sockerr::ConnectionReset},
      {ETIMEDOUT, sockerr::TimedOut},
      {ENETUNREACH, sockerr::NetworkUnreachable},
      {EHOSTUNREACH, sockerr::NetworkUnreachable},
      {ENOTCONN, sockerr::NotConnected},
      {EADDRINUSE, sockerr::AddressInUse},
      {EMFILE, sockerr::TooManyFiles},
      {ENFILE, sockerr::TooManyFiles},
      {ENETDOWN, sockerr::NetworkDown},
      {EINTR, sockerr::Interrupted},
      {EINVAL, sockerr::Invalid},
      {ENOTSOCK, sockerr::NotSocket},
      {EBADF, sockerr::NotSocket},
      // No counterpart: the number stays as it was, unknown to the classification.
      {EDOM, static_cast<uint32_t>(EDOM)},
      {ENOENT, static_cast<uint32_t>(ENOENT)},
  };
  for (const Row& r : rows) EXPECT_EQ(SocketError(r.errnoValue), r.code) << r.errnoValue;
}

TEST(Sockets, ConnectAcceptAndExchangeOverLoopback) {
  Endpoint listener;
  const uint16_t port = ListenOnLoopback(listener);
  Endpoint client;
  const uint32_t started = ConnectSocket(client.handle, kLoopbackAddress, port, client.watch);
  // Connecting does not block. An attempt still under way is reported as WouldBlock, although
  // SocketError has a separate InProgress code for EINPROGRESS.
  EXPECT_TRUE(started == 0 || started == sockerr::WouldBlock) << started;

  EXPECT_NE(PollFor(listener, sockevent::Accept).bits & sockevent::Accept, 0u);
  uint32_t error = 0;
  Endpoint server(AcceptSocket(listener.handle, error));
  ASSERT_EQ(error, 0u);
  ASSERT_NE(server.handle, kNoSocket);
  EXPECT_EQ(server.watch.phase, SocketWatch::Phase::Connected);
  // A watch bound to a socket that already listens sees it listening.
  SocketWatch rebound;
  EXPECT_EQ(WatchSocket(listener.handle, rebound), 0u);
  EXPECT_EQ(rebound.phase, SocketWatch::Phase::Listening);

  // Connect and the first write event come together, once.
  SocketEvents events = PollFor(client, sockevent::Connect);
  EXPECT_EQ(events.bits & (sockevent::Connect | sockevent::Write),
            sockevent::Connect | sockevent::Write);
  EXPECT_EQ(events.connectError, 0u);
  // The socket is still writable, but no send has been refused since the first Write event, so a
  // second poll must stay quiet.
  EXPECT_EQ(PollSocket(client.handle, client.watch, events), 0u);
  EXPECT_EQ(events.bits & sockevent::Write, 0u);

  uint32_t address = 0;
  uint16_t peerPort = 0;
  EXPECT_EQ(PeerAddress(client.handle, address, peerPort), 0u);
  EXPECT_EQ(address, kLoopbackAddress);
  EXPECT_EQ(peerPort, port);

  const uint8_t hello[5] = {'h', 'e', 'l', 'l', 'o'};
  uint32_t sent = 0;
  EXPECT_EQ(SendSocket(client.handle, hello, 5, sent, client.watch), 0u);
  EXPECT_EQ(sent, 5u);
  EXPECT_NE(PollFor(server, sockevent::Read).bits & sockevent::Read, 0u);
  uint32_t waiting = 0;
  EXPECT_EQ(BytesWaiting(server.handle, waiting), 0u);
  EXPECT_EQ(waiting, 5u);
  uint8_t got[8] = {};
  uint32_t received = 0;
  // Five bytes wait. Reading 3 leaves 2, so the next call asks for 5 and gets 2. The read after
  // that finds the connection open but empty, which is WouldBlock, not a success of 0 bytes.
  EXPECT_EQ(ReceiveSocket(server.handle, got, 3, received), 0u);
  EXPECT_EQ(received, 3u);
  EXPECT_EQ(ReceiveSocket(server.handle, got + 3, 5, received), 0u);
  EXPECT_EQ(received, 2u);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 5), std::vector<uint8_t>(hello, hello + 5));
  EXPECT_EQ(ReceiveSocket(server.handle, got, 8, received), sockerr::WouldBlock);

  // The peer's orderly end: one close event without error, then reads of 0 bytes.
  EXPECT_EQ(CloseSocket(client.handle), 0u);
  client.handle = kNoSocket;
  events = PollFor(server, sockevent::Close);
  EXPECT_NE(events.bits & sockevent::Close, 0u);
  EXPECT_EQ(events.closeError, 0u);
  EXPECT_EQ(ReceiveSocket(server.handle, got, 8, received), 0u);
  EXPECT_EQ(received, 0u);
  // At end of stream the kernel keeps the socket readable, so the watch has to remember that the
  // close was already reported.
  EXPECT_EQ(PollSocket(server.handle, server.watch, events), 0u);
  EXPECT_EQ(events.bits & sockevent::Close, 0u);
}

TEST(Sockets, RefusedConnectionReportsItsError) {
  // A bound port that does not listen refuses connections; no other program can take it.
  Endpoint closed;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  // The constant goes into s_addr without htonl, so it is already in network byte order. The port
  // stays 0 and the system picks one.
  any.sin_addr.s_addr = kLoopbackAddress;
  ASSERT_EQ(::bind(closed.handle, reinterpret_cast<const sockaddr*>(&any), sizeof any), 0);
  uint32_t address = 0;
  uint16_t port = 0;
  ASSERT_EQ(BoundAddress(closed.handle, address, port), 0u);

  Endpoint client;
  const uint32_t started = ConnectSocket(client.handle, kLoopbackAddress, port, client.watch);
  // Loopback may refuse within the connect call itself, and then there is no event to wait for.
  // Otherwise the refusal arrives with the Connect event.
  if (started != sockerr::Refused) {
    EXPECT_TRUE(started == 0 || started == sockerr::WouldBlock) << started;
    const SocketEvents events = PollFor(client, sockevent::Connect);
    EXPECT_NE(events.bits & sockevent::Connect, 0u);
    EXPECT_EQ(events.connectError, sockerr::Refused);
    // A failed connect still sets the Connect bit, with the reason in connectError, but must not
    // announce that sending is possible.
    EXPECT_EQ(events.bits & sockevent::Write, 0u);
  }
  uint16_t peerPort = 0;
  EXPECT_EQ(PeerAddress(client.handle, address, peerPort), sockerr::NotConnected);
}

TEST(Sockets, ResetCarriesItsErrorWithTheClose) {
  Endpoint listener;
  const uint16_t port = ListenOnLoopback(listener);
  Endpoint client;
  (void)ConnectSocket(client.handle, kLoopbackAddress, port, client.watch);
  ASSERT_NE(PollFor(listener, sockevent::Accept).bits, 0u);
  uint32_t error = 0;
  // A plain handle instead of an Endpoint, because the test closes it itself to cause the reset.
  SocketHandle server = AcceptSocket(listener.handle, error);
  ASSERT_NE(server, kNoSocket);
  // The client's Connect event is taken before the reset, so that the later poll has only the
  // close to report.
  ASSERT_NE(PollFor(client, sockevent::Connect).bits, 0u);
  // Closing with a zero linger time resets the connection.
  const linger hard{1, 0};
  ASSERT_EQ(setsockopt(server, SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
  EXPECT_EQ(CloseSocket(server), 0u);
  const SocketEvents events = PollFor(client, sockevent::Close);
  EXPECT_NE(events.bits & sockevent::Close, 0u);
  EXPECT_EQ(events.closeError, sockerr::ConnectionReset);
}

TEST(Sockets, FullSendBufferBlocksUntilThePeerReads) {
  Endpoint listener;
  const uint16_t port = ListenOnLoopback(listener);
  Endpoint client;
  (void)ConnectSocket(client.handle, kLoopbackAddress, port, client.watch);
  ASSERT_NE(PollFor(listener, sockevent::Accept).bits, 0u);
  uint32_t error = 0;
  Endpoint server(AcceptSocket(listener.handle, error));
  ASSERT_NE(PollFor(client, sockevent::Connect).bits & sockevent::Write, 0u);

  std::vector<uint8_t> block(65536, 0x5A);
  uint32_t sent = 0;
  uint32_t result = 0;
  uint64_t total = 0;
  // The cap of 4096 blocks of 64 KiB, 256 MiB in all, ends the loop even if sending never blocks.
  // A short send still returns 0, so `total` adds what was really taken.
  for (int i = 0; i < 4096 && result == 0; ++i) {
    result = SendSocket(client.handle, block.data(), 65536, sent, client.watch);
    total += sent;
  }
  ASSERT_EQ(result, sockerr::WouldBlock);
  EXPECT_EQ(sent, 0u);
  // The refused send arms the watch, and that is what allows one more Write event. SendSocket
  // takes the watch for this reason.
  EXPECT_TRUE(client.watch.writeArmed);

  // Draining the peer makes room: the write event comes back, once.
  std::vector<uint8_t> sink(65536);
  uint64_t drained = 0;
  SocketEvents events;
  // Reading and polling alternate because the kernel reports room only after enough has been
  // drained, not after the first read.
  for (int i = 0; i < 10000 && (events.bits & sockevent::Write) == 0; ++i) {
    uint32_t received = 0;
    // A read that finds nothing yet returns WouldBlock and adds nothing to the count.
    if (ReceiveSocket(server.handle, sink.data(), 65536, received) == 0) drained += received;
    EXPECT_EQ(PollSocket(client.handle, client.watch, events), 0u);
  }
  EXPECT_NE(events.bits & sockevent::Write, 0u);
  EXPECT_GT(drained, 0u);
  EXPECT_LE(drained, total);
  EXPECT_EQ(PollSocket(client.handle, client.watch, events), 0u);
  EXPECT_EQ(events.bits & sockevent::Write, 0u);
}

TEST(Sockets, IdleSocketReportsNothingAndLocalAddressIsIPv4) {
  Endpoint idle;
  SocketEvents events;
  EXPECT_EQ(PollSocket(idle.handle, idle.watch, events), 0u);
  // Linux reports hang-up and writable for a TCP socket that was never connected; neither may
  // surface as a Close or Write event.
  EXPECT_EQ(events.bits, 0u);
  uint32_t address = 0;
  uint16_t port = 0;
  EXPECT_EQ(PeerAddress(idle.handle, address, port), sockerr::NotConnected);
  // Whatever interfaces this machine has, the answer is an address, never 0.
  uint32_t error = 1;
  // `error` starts at 1, so the 0 expected next proves that the call wrote it.
  EXPECT_NE(LocalIPv4Address(error), 0u);
  EXPECT_EQ(error, 0u);
}

}  // namespace
}  // namespace plat
