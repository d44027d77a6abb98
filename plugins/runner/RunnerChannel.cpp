/*
 * Carries whole records over a socket held at a fixed descriptor and keeps the shared mapping of
 * the current run. Send writes an encoded head of fixed size and then the payload, Receive reads
 * the same two pieces back, and Ask does one after the other. The loops beneath finish short
 * transfers, so a caller sees a complete record or the process ends. The mapping is kept in two
 * file-level variables without a lock, and a new one replaces the old.
 */
#include "plugins/runner/RunnerChannel.h"

#include <errno.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace runner {
namespace {

uint8_t* gBlock = nullptr;
uint64_t gBlockBytes = 0;

void WriteAll(const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(runnerproto::kSocketDescriptor, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    // MSG_NOSIGNAL makes a closed peer show up here as an error, not as a SIGPIPE.
    if (w <= 0) Leave(3);
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// Reads n bytes; descriptors that come with them go to `received` (closed when it already
// holds one, or when there is nowhere to put them).
void ReadAll(uint8_t* p, size_t n, int* received) {
  while (n > 0) {
    iovec io{p, n};
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t r = ::recvmsg(runnerproto::kSocketDescriptor, &message, MSG_CMSG_CLOEXEC);
    if (r < 0 && errno == EINTR) continue;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
      if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
      // cmsg_len counts the header too: one descriptor gives CMSG_LEN(4), and taking off
      // CMSG_LEN(0) leaves 4 bytes, so count is 1.
      const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int fd;
        std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        if (received && *received < 0) {
          *received = fd;
        } else {
          ::close(fd);
        }
      }
    }
    if (r <= 0) Leave(3);
    p += r;
    n -= static_cast<size_t>(r);
  }
}

}  // namespace

void Leave(int code) { ::_exit(code); }

uint8_t* MapRunBlock(int descriptor, uint64_t bytes, uint64_t populate) {
  UnmapRunBlock();
  struct stat st;
  // The size must match exactly: touching mapped pages past the end of a shorter file would raise
  // SIGBUS.
  const bool fits = descriptor >= 0 && ::fstat(descriptor, &st) == 0 && st.st_size >= 0 &&
                    static_cast<uint64_t>(st.st_size) == bytes && bytes <= SIZE_MAX / 2;
  void* p = fits ? ::mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE, MAP_SHARED,
                          descriptor, 0)
                 : MAP_FAILED;
  // A mapping keeps its own hold on the file, so the descriptor can go whether mmap worked or not.
  if (descriptor >= 0) ::close(descriptor);
  if (p == MAP_FAILED) return nullptr;
#ifdef MADV_POPULATE_WRITE
  // The working image is written in full: its pages in one call rather than a fault each.
  if (populate > 0)
    (void)::madvise(p, static_cast<size_t>(std::min(populate, bytes)), MADV_POPULATE_WRITE);
#else
  (void)populate;
#endif
  gBlock = static_cast<uint8_t*>(p);
  gBlockBytes = bytes;
  return gBlock;
}

void UnmapRunBlock() {
  if (gBlock) ::munmap(gBlock, static_cast<size_t>(gBlockBytes));
  gBlock = nullptr;
  gBlockBytes = 0;
}

void Send(const runnerproto::Record& record, const void* payload, uint32_t bytes) {
  runnerproto::Record r = record;
  r.payloadBytes = bytes;
  uint8_t head[runnerproto::kRecordBytes];
  runnerproto::Encode(r, head);
  WriteAll(head, sizeof head);
  if (bytes > 0) WriteAll(static_cast<const uint8_t*>(payload), bytes);
}

runnerproto::Record Receive(std::vector<uint8_t>* payload, int* descriptor) {
  int received = -1;
  uint8_t head[runnerproto::kRecordBytes];
  ReadAll(head, sizeof head, &received);
  const runnerproto::Record r = runnerproto::Decode(head);
  // The length comes from the other end, so it is bounded before it sizes an allocation.
  if (r.payloadBytes > runnerproto::kMaxPayload) Leave(4);
  std::vector<uint8_t> bytes(r.payloadBytes);
  if (!bytes.empty()) ReadAll(bytes.data(), bytes.size(), &received);
  if (payload) *payload = std::move(bytes);
  if (descriptor) {
    *descriptor = received;
  } else if (received >= 0) {
    ::close(received);
  }
  return r;
}

runnerproto::Record Ask(const runnerproto::Record& request, std::vector<uint8_t>* payload) {
  Send(request);
  const runnerproto::Record reply = Receive(payload);
  // Replies carry no number to match them by, so any other kind here means the two ends are out of
  // step.
  if (reply.kind != runnerproto::kReply) Leave(4);
  return reply;
}

}  // namespace runner
