#include "plugins/runner/RunnerChannel.h"

#include <errno.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace runner {
namespace {

void WriteAll(const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t w = ::send(runnerproto::kSocketDescriptor, p, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) Leave(3);
    p += w;
    n -= static_cast<size_t>(w);
  }
}

void ReadAll(uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t r = ::recv(runnerproto::kSocketDescriptor, p, n, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) Leave(3);
    p += r;
    n -= static_cast<size_t>(r);
  }
}

}  // namespace

void Leave(int code) { ::_exit(code); }

uint8_t* MapShared(uint64_t bytes, uint64_t populate) {
  static uint8_t* mapped = nullptr;
  static uint64_t mappedBytes = 0;
  struct stat st;
  if (::fstat(runnerproto::kMemoryDescriptor, &st) != 0 || st.st_size < 0) return nullptr;
  const auto size = static_cast<uint64_t>(st.st_size);
  if (size < bytes || size > SIZE_MAX / 2) return nullptr;
  if (mapped && size == mappedBytes) return mapped;
  if (mapped) ::munmap(mapped, static_cast<size_t>(mappedBytes));
  mapped = nullptr;
  mappedBytes = 0;
  void* p = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED,
                   runnerproto::kMemoryDescriptor, 0);
  if (p == MAP_FAILED) return nullptr;
#ifdef MADV_POPULATE_WRITE
  // The working image is written in full: its pages in one call rather than a fault each.
  if (populate > 0)
    (void)::madvise(p, static_cast<size_t>(std::min(populate, size)), MADV_POPULATE_WRITE);
#else
  (void)populate;
#endif
  mapped = static_cast<uint8_t*>(p);
  mappedBytes = size;
  return mapped;
}

void Send(const runnerproto::Record& record, const void* payload, uint32_t bytes) {
  runnerproto::Record r = record;
  r.payloadBytes = bytes;
  uint8_t head[runnerproto::kRecordBytes];
  runnerproto::Encode(r, head);
  WriteAll(head, sizeof head);
  if (bytes > 0) WriteAll(static_cast<const uint8_t*>(payload), bytes);
}

runnerproto::Record Receive(std::vector<uint8_t>* payload) {
  uint8_t head[runnerproto::kRecordBytes];
  ReadAll(head, sizeof head);
  const runnerproto::Record r = runnerproto::Decode(head);
  if (r.payloadBytes > runnerproto::kMaxPayload) Leave(4);
  std::vector<uint8_t> bytes(r.payloadBytes);
  if (!bytes.empty()) ReadAll(bytes.data(), bytes.size());
  if (payload) *payload = std::move(bytes);
  return r;
}

runnerproto::Record Ask(const runnerproto::Record& request, std::vector<uint8_t>* payload) {
  Send(request);
  const runnerproto::Record reply = Receive(payload);
  if (reply.kind != runnerproto::kReply) Leave(4);
  return reply;
}

}  // namespace runner
