// A loopback TCP peer for tests. It listens on 127.0.0.1 at a free port, prints "port <n>",
// accepts one connection and then runs its script, one argument a step:
//   send:TEXT    writes TEXT            drip:TEXT  writes TEXT a byte at a time, 20 ms apart
//   fill:N       writes N bytes of 'x'  read:N     reads N bytes (less at the end), prints "read
//   <n>" drain        reads to the end, prints "drained <n>" wait         waits for a line on its
//   input (the test says when) sleep:MS     waits MS milliseconds close        ends the connection
//   in order        reset  ends it with a reset silent       keeps the connection open, saying
//   nothing, until its input ends
//   head         reads up to and with the first empty line (CR LF CR LF), prints "head <n>"
//   chunks:N:S   writes N chunks of S bytes of 'y' in the chunked coding, then its last chunk
// It never runs longer than 60 s, whatever the script.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int gConnection = -1;

bool WriteAll(const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = send(gConnection, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void SleepMs(long ms) { (void)poll(nullptr, 0, static_cast<int>(ms)); }

// Reads at most `limit` bytes (0: to the end); answers the count read.
long ReadUpTo(long limit) {
  char buffer[4096];
  long total = 0;
  while (limit == 0 || total < limit) {
    size_t want = sizeof buffer;
    if (limit != 0 && static_cast<size_t>(limit - total) < want)
      want = static_cast<size_t>(limit - total);
    const ssize_t n = recv(gConnection, buffer, want, 0);
    if (n <= 0) break;
    total += n;
  }
  return total;
}

// Reads a byte at a time so nothing after the blank line is taken; answers the count read.
long ReadHead() {
  std::string seen;
  char c = 0;
  while (recv(gConnection, &c, 1, 0) == 1) {
    seen += c;
    if (seen.size() >= 4 && seen.compare(seen.size() - 4, 4, "\r\n\r\n") == 0) break;
  }
  return static_cast<long>(seen.size());
}

void WaitForInputLine() {
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') {
  }
}

bool Run(const std::string& step) {
  const size_t colon = step.find(':');
  const std::string verb = step.substr(0, colon);
  const std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
  if (verb == "send") return WriteAll(arg.data(), arg.size());
  if (verb == "drip") {
    for (char c : arg) {
      if (!WriteAll(&c, 1)) return false;
      SleepMs(20);
    }
    return true;
  }
  if (verb == "fill") {
    const std::string block(static_cast<size_t>(std::atol(arg.c_str())), 'x');
    return WriteAll(block.data(), block.size());
  }
  if (verb == "chunks") {
    const size_t second = arg.find(':');
    const long count = std::atol(arg.c_str());
    const size_t size =
        second == std::string::npos ? 0 : static_cast<size_t>(std::atol(arg.c_str() + second + 1));
    char line[32];
    const int lineLength = std::snprintf(line, sizeof line, "%zx\r\n", size);
    std::string chunk(line, static_cast<size_t>(lineLength));
    chunk.append(size, 'y');
    chunk += "\r\n";
    for (long i = 0; i < count; ++i)
      if (!WriteAll(chunk.data(), chunk.size())) return false;
    return WriteAll("0\r\n\r\n", 5);
  }
  if (verb == "read") {
    std::printf("read %ld\n", ReadUpTo(std::atol(arg.c_str())));
  } else if (verb == "head") {
    std::printf("head %ld\n", ReadHead());
  } else if (verb == "drain") {
    std::printf("drained %ld\n", ReadUpTo(0));
  } else if (verb == "wait") {
    WaitForInputLine();
  } else if (verb == "sleep") {
    SleepMs(std::atol(arg.c_str()));
  } else if (verb == "close") {
    (void)shutdown(gConnection, SHUT_WR);
    (void)close(gConnection);
    gConnection = -1;
  } else if (verb == "reset") {
    const linger hard{1, 0};
    (void)setsockopt(gConnection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    (void)close(gConnection);
    gConnection = -1;
  } else if (verb == "silent") {
    while (std::getchar() != EOF) {
    }
  } else {
    std::fprintf(stderr, "unknown step %s\n", step.c_str());
    return false;
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  alarm(60);
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 4) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("listen");
    return 2;
  }
  std::printf("port %u\n", static_cast<unsigned>(ntohs(address.sin_port)));
  std::fflush(stdout);
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, 20000) != 1) return 3;
  gConnection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (gConnection < 0) return 3;
  std::printf("accepted\n");
  std::fflush(stdout);
  for (int i = 1; i < argc; ++i)
    if (!Run(argv[i])) return 4;
  if (gConnection >= 0) (void)close(gConnection);
  (void)close(listener);
  std::printf("done\n");
  std::fflush(stdout);
  return 0;
}
