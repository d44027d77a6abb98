// The HTTP session receiving 64 MiB from the loopback peer, plain and in 16 KiB and 4 KiB chunks,
// beside a plain receive loop; and the responder sending 64 MiB beside a plain send loop. Every
// figure includes the loopback's own cost, which both sides of a pair pay alike. The small chunks
// show what the body's growth costs when each chunk is delivered on its own.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "net/CHTTPSession.h"
#include "support/TestPeer.h"

namespace {

// Both chunk sizes divide this evenly: 67108864 bytes are 4096 chunks of 16384 or 16384 chunks of
// 4096. A size that left a remainder would make the scripted body shorter than kTotal and fail the
// check in SessionReceive.
constexpr uint64_t kTotal = 64ull * 1024 * 1024;
constexpr uint32_t kChunk = 16 * 1024;
constexpr uint32_t kReadSize = 64000;

std::unique_ptr<testsupport::TestPeer> StartPeer(const std::vector<std::string>& script) {
  return std::make_unique<testsupport::TestPeer>(KOLVANE_TEST_PEER, "-", script);
}

// The connection is made while the socket still blocks, so a returned descriptor is already
// connected. Only then does it turn non-blocking, which lets one thread work both ends in the send
// benchmarks. A failed connect gives -1.
int ConnectTo(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  (void)fcntl(fd, F_SETFL, O_NONBLOCK);
  return fd;
}

void SessionReceive(benchmark::State& state, bool chunked, uint32_t chunk = kChunk) {
  const std::string head =
      chunked ? "send:HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
              : "send:HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kTotal) + "\r\n\r\n";
  // With the default chunk this reads "chunks:4096:16384", the count first and then the size.
  const std::string body =
      chunked ? "chunks:" + std::to_string(kTotal / chunk) + ":" + std::to_string(chunk)
              : "fill:" + std::to_string(kTotal);
  for (auto _ : state) {
    state.PauseTiming();
    auto peer = StartPeer({"head", head, body, "close"});
    CHTTPSession session;
    session.SetCompleteOnClose(chunked ? 1 : 0);
    session.SetBodyLimit(CHTTPSession::kNoBodyLimit);
    // Starting the peer and setting up the session stay off the clock; connecting, the request and
    // reading the head are on it.
    state.ResumeTiming();
    gCString host = gCString(u"127.0.0.1:").ConcatUInt(peer->Port());
    if (session.StartRequest(1, host, gCString(u"/f"), gCString(), gCString(), 0) != kStatusOk) {
      state.SkipWithError("the request did not start");
      break;
    }
    while (session.GetSocket() != plat::kNoSocket) (void)session.PollEvents();
    // The loop above ends once the session has no socket, which alone doesn't tell a finished body
    // from a broken connection. The exact size decides.
    if (static_cast<uint64_t>(session.BodyMemory().GetSize()) != kTotal) {
      state.SkipWithError("the body came short");
      break;
    }
  }
  // Only body bytes count: the head and the chunk framing add time but not throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void BM_HttpReceivePlain(benchmark::State& state) { SessionReceive(state, false); }
void BM_HttpReceiveChunked(benchmark::State& state) { SessionReceive(state, true); }
void BM_HttpReceiveChunked4K(benchmark::State& state) { SessionReceive(state, true, 4096); }

void BM_PlainReceiveLoop(benchmark::State& state) {
  std::vector<unsigned char> block(kReadSize);
  for (auto _ : state) {
    state.PauseTiming();
    auto peer = StartPeer({"fill:" + std::to_string(kTotal), "close"});
    state.ResumeTiming();
    const int fd = ConnectTo(peer->Port());
    uint64_t total = 0;
    for (;;) {
      // The socket doesn't block, so EAGAIN just means nothing has arrived yet and the loop tries
      // again. Zero means the peer closed; errno is looked at only for a negative result.
      const ssize_t n = recv(fd, block.data(), block.size(), 0);
      if (n > 0) {
        total += static_cast<uint64_t>(n);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        break;
      }
    }
    close(fd);
    if (total != kTotal) {
      state.SkipWithError("the bytes came short");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

// The test's way in: a session that keeps the connection it accepts, serving 64 MiB.
class Listener : public CHTTPSession {
 public:
  std::unique_ptr<CHTTPSession> served;
  uint16_t port = 0;
  // Port 0 lets the system pick a free one, and BoundAddress then stores it in port, where the
  // benchmark finds it for ConnectTo.
  bool Listen() {
    uint32_t error = 0;
    const plat::SocketHandle s = plat::CreateTcpSocket(error);
    plat::SocketWatch unused;
    uint32_t address = 0;
    if (s == plat::kNoSocket || plat::ListenSocket(s, plat::kLoopbackAddress, 0, unused) != 0 ||
        plat::BoundAddress(s, address, port) != 0)
      return false;
    AdoptSocket(s);
    return Create(0) == kStatusOk;
  }
  CTCPSocket* CreateSocket() override {
    auto* session = new CHTTPSession();
    if (session != nullptr) (void)session->BodyMemory().SetLength(kTotal);
    return session;
  }
  // Takes ownership of the connection. The cast relies on CreateSocket making nothing but
  // CHTTPSession objects, and setting served is what ends the wait in BM_ResponderSend.
  gCStatus OnAccepted(CTCPSocket* connection) override {
    (void)CHTTPSession::OnAccepted(connection);
    served.reset(static_cast<CHTTPSession*>(connection));
    return kStatusOk;
  }
};

// Reads until nothing is waiting. An empty socket, a closed one and an error all end it alike, so
// callers judge progress by the running total.
uint64_t Drain(int fd, std::vector<unsigned char>& block) {
  uint64_t total = 0;
  ssize_t n;
  while ((n = recv(fd, block.data(), block.size(), 0)) > 0) total += static_cast<uint64_t>(n);
  return total;
}

void BM_ResponderSend(benchmark::State& state) {
  std::vector<unsigned char> block(256 * 1024);
  for (auto _ : state) {
    state.PauseTiming();
    Listener listener;
    if (!listener.Listen()) {
      state.SkipWithError("no listener");
      break;
    }
    // The kernel completes the connection from the listen queue, so this returns before the
    // listener has been polled at all.
    const int fd = ConnectTo(listener.port);
    const std::string request = "GET /f.bin HTTP/1.1\r\n\r\n";
    (void)send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    while (!listener.served) (void)listener.PollEvents();
    state.ResumeTiming();
    uint64_t received = 0;
    // The head comes too: the body is all handed over when the session is done.
    while (listener.served->IsDone() == 0 || received < kTotal) {
      (void)listener.served->PollEvents();
      // Reading in every turn makes room in the socket buffers; with both ends on one thread, the
      // sender would otherwise stall once they filled.
      received += Drain(fd, block);
    }
    close(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

void BM_PlainSendLoop(benchmark::State& state) {
  std::vector<unsigned char> source(static_cast<size_t>(kTotal));
  std::vector<unsigned char> block(256 * 1024);
  for (auto _ : state) {
    state.PauseTiming();
    const int listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in a is still zero when bind runs, so getsockname must fill in the chosen one
    // before ConnectTo can use it.
    socklen_t length = sizeof a;
    (void)bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof a);
    (void)listen(listening, 1);
    (void)getsockname(listening, reinterpret_cast<sockaddr*>(&a), &length);
    const int fd = ConnectTo(ntohs(a.sin_port));
    const int sender = accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    state.ResumeTiming();
    uint64_t sent = 0;
    uint64_t received = 0;
    while (received < kTotal) {
      if (sent < kTotal) {
        // Caps the last piece at what is left: after 1048 full sends of 64000 bytes, 36864 remain.
        const uint64_t want = kTotal - sent < kReadSize ? kTotal - sent : kReadSize;
        const ssize_t n =
            send(sender, source.data() + sent, static_cast<size_t>(want), MSG_NOSIGNAL);
        // A partial send advances by what was taken. A full buffer gives -1 and leaves sent alone,
        // so the same bytes are offered again after the drain.
        if (n > 0) sent += static_cast<uint64_t>(n);
      }
      received += Drain(fd, block);
    }
    close(sender);
    close(fd);
    close(listening);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
}

}  // namespace

BENCHMARK(BM_PlainReceiveLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpReceivePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpReceiveChunked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HttpReceiveChunked4K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSendLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResponderSend)->Unit(benchmark::kMillisecond);
