// Feeds arbitrary bytes to an answering session as a client's request over a small body, then
// drains the answer it prepares. No input may crash, hang, or read outside the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "net/CHTTPSession.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives.

namespace {

// Input: the body size byte, then the request bytes.
std::vector<uint8_t> Seed(uint8_t bodySize, const std::string& request) {
  std::vector<uint8_t> bytes{bodySize};
  bytes.insert(bytes.end(), request.begin(), request.end());
  return bytes;
}

void WriteSeeds() {
  WriteFuzzSeed("get-page", Seed(200, "GET /index.htm HTTP/1.1\r\nHost: h\r\n\r\n"));
  WriteFuzzSeed("get-escaped", Seed(5, "GET /a%20b.txt HTTP/1.1\r\n\r\n"));
  WriteFuzzSeed("get-open-range", Seed(255, "GET /r.bin HTTP/1.1\r\nRange: bytes=100-\r\n\r\n"));
  WriteFuzzSeed("get-range", Seed(255, "GET /r.bin HTTP/1.1\r\nrange: bytes=10-19\r\n\r\n"));
  WriteFuzzSeed("get-lf-only", Seed(5, "GET /a.txt HTTP/1.1\nHost: h\n\n"));
  WriteFuzzSeed("get-no-version", Seed(4, "GET /x\r\n\r\n"));
  WriteFuzzSeed("get-agent", Seed(9, "GET /x HTTP/1.1\r\nUser-Agent: probe\r\n\r\nGET /y\r\n\r\n"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  CHTTPSession session;
  std::vector<uint8_t> body(data[0]);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i);
  if (!body.empty()) (void)session.BodyMemory().WriteBytes(body.data(), body.size());
  // Half the input in one receive, the rest in a second, as a client may send it.
  const size_t half = (size - 1) / 2;
  (void)session.ConsumeReceived(data + 1, static_cast<uint32_t>(half));
  (void)session.ConsumeReceived(data + 1 + half, static_cast<uint32_t>(size - 1 - half));
  // Every block is taken as a send would; the body is small, so a few rounds finish it.
  for (int round = 0; round < 16 && session.IsDone() == 0; ++round) {
    (void)session.SendBuffer().SetSize(0, 0);
    if (session.FillResponseBuffer() != kStatusOk) break;
  }
  return 0;
}
