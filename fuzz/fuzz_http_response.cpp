// Feeds arbitrary bytes to a client session as a server's answer, cut into receives at points
// the input chooses, then closes it. No input may crash, hang, or hold more memory than the
// session's limits allow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "net/CHTTPSession.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives.

namespace {

// Input: a flags byte (1: complete on close, 2: a small body limit), two receive sizes (each
// one more than the byte) used in turn, then the bytes the server sends.
std::vector<uint8_t> Seed(uint8_t flags, uint8_t first, uint8_t second, const std::string& wire) {
  std::vector<uint8_t> bytes{flags, first, second};
  bytes.insert(bytes.end(), wire.begin(), wire.end());
  return bytes;
}

void WriteSeeds() {
  const std::string head5 = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  WriteFuzzSeed("http-plain", Seed(0, 255, 255, head5 + "hello"));
  WriteFuzzSeed("http-plain-split", Seed(0, 3, 0, head5 + "hello"));
  WriteFuzzSeed("http-no-reason",
                Seed(0, 255, 255, "HTTP/1.1 200\r\nContent-Length: 3\r\n\r\nabc"));
  WriteFuzzSeed("http-redirect",
                Seed(0, 255, 255, "HTTP/1.1 302 Found\r\nLocation: /g\r\n\r\nmoved"));
  WriteFuzzSeed("http-range", Seed(0, 40, 7,
                                   "HTTP/1.1 206 Partial\r\nContent-Range: bytes 100-199/1000\r\n"
                                   "Content-Length: 100\r\n\r\n" +
                                       std::string(100, 'x')));
  WriteFuzzSeed("http-chunked", Seed(1, 0, 1, chunked + "5\r\nhello\r\n0\r\n\r\n"));
  WriteFuzzSeed("http-chunked-limit",
                Seed(3, 255, 255, chunked + "1000\r\n" + std::string(100, 'y')));
  WriteFuzzSeed("http-chunk-huge", Seed(1, 255, 255, chunked + "FFFFFFFF\r\nabc"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  CHTTPSession session;
  if (session.PrepareRequest(gCString(u"/f"), gCString(), gCString(), 0) != kStatusOk) return 0;
  session.SetCompleteOnClose(data[0] & 1);
  if ((data[0] & 2) != 0) session.SetBodyLimit(4096);
  const uint32_t sizes[2] = {data[1] + 1u, data[2] + 1u};
  size_t at = 3;
  for (int turn = 0; at < size; turn ^= 1) {
    const size_t left = size - at;
    const uint32_t n = left < sizes[turn] ? static_cast<uint32_t>(left) : sizes[turn];
    (void)session.ConsumeReceived(data + at, n);
    at += n;
  }
  (void)session.OnClosing(0);
  return 0;
}
