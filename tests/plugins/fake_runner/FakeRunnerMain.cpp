// A runner that breaks the protocol in the way its one argument names, to show that the program
// refuses each such request and ends the run as failed without touching the painting.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/abi/RunnerProtocol.h"

namespace {

using runnerproto::Record;

void SendRaw(const void* p, size_t n) { (void)::send(3, p, n, MSG_NOSIGNAL); }

void SendRecord(Record r, const std::vector<uint8_t>& payload = {}, int64_t statedBytes = -1) {
  r.payloadBytes =
      statedBytes >= 0 ? static_cast<uint32_t>(statedBytes) : static_cast<uint32_t>(payload.size());
  uint8_t head[runnerproto::kRecordBytes];
  runnerproto::Encode(r, head);
  SendRaw(head, sizeof head);
  if (!payload.empty()) SendRaw(payload.data(), payload.size());
}

void Hello(uint32_t version = runnerproto::kVersion) {
  Record r;
  r.kind = runnerproto::kHello;
  r.values[0] = version;
  SendRecord(r);
}

void Ready() {
  Record r;
  r.kind = runnerproto::kReady;
  r.values[0] = runnerproto::kVersion;
  SendRecord(r);
}

// The run's token and memory block, from the start record.
uint32_t gToken[2] = {};
int gBlock = -1;

// A transfer of the whole 8 x 8 test layer into the input region, then `edit` changes it.
Record Transfer() {
  using namespace runnerproto;
  Record r;
  r.kind = kTransfer;
  r.values[kTransferRegion] = kRegionInput;
  r.values[kTransferFirstPlane] = 0;
  r.values[kTransferLastPlane] = 2;
  r.values[kTransferMode] = 1;
  r.values[kTransferRight] = 8;
  r.values[kTransferBottom] = 8;
  r.values[kTransferWidth] = 8;
  r.values[kTransferHeight] = 8;
  r.values[kTransferPlanes] = 3;
  r.values[kTransferSampleBytes] = 1;
  r.values[kTransferRowBytes] = 24;
  return r;
}

bool ReadAll(uint8_t* p, size_t n) {
  while (n > 0) {
    iovec io{p, n};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t r = ::recvmsg(3, &message, 0);
    if (r <= 0) return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
        std::memcpy(&gBlock, CMSG_DATA(c), sizeof gBlock);
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// One whole record from the program; a start's token is noted.
Record Receive(std::vector<uint8_t>* payload) {
  uint8_t head[runnerproto::kRecordBytes];
  if (!ReadAll(head, sizeof head)) ::_exit(5);
  const Record r = runnerproto::Decode(head);
  payload->resize(r.payloadBytes);
  if (!payload->empty() && !ReadAll(payload->data(), payload->size())) ::_exit(5);
  if (r.kind == runnerproto::kStart) {
    gToken[0] = r.values[runnerproto::kStartToken];
    gToken[1] = r.values[runnerproto::kStartToken2];
  }
  return r;
}

void Wait() {
  std::vector<uint8_t> payload;
  (void)Receive(&payload);
}

// The parameters (kept or not) and the end of a run that wrote nothing.
void EndRun(bool keep, const std::vector<uint8_t>& parameters) {
  Record params;
  params.kind = runnerproto::kParameters;
  params.values[0] = keep ? 1u : 0u;
  SendRecord(params, parameters);
  Record done;
  done.kind = runnerproto::kDone;
  done.values[runnerproto::kDoneToken] = gToken[0];
  done.values[runnerproto::kDoneToken2] = gToken[1];
  SendRecord(done);
}

// Asks for the layer count and layer 1's description and hands the answers back as its
// parameters, then ends the run as done.
int AskLayers() {
  using namespace runnerproto;
  std::vector<uint8_t> payload;
  (void)Receive(&payload);  // the start record
  Record count;
  count.kind = kLayerCount;
  SendRecord(count);
  const Record counted = Receive(&payload);
  Record describe;
  describe.kind = kDescribeLayer;
  describe.values[0] = 1;
  SendRecord(describe);
  const Record described = Receive(&payload);
  std::string text = "count " + std::to_string(counted.Signed(1)) + " status " +
                     std::to_string(described.Signed(0)) + " type " +
                     std::to_string(described.Signed(1)) + " name ";
  for (size_t i = 0; i + 1 < payload.size(); i += 2) text.push_back(static_cast<char>(payload[i]));
  EndRun(true, std::vector<uint8_t>(text.begin(), text.end()));
  return 0;
}

// Ends its first run as done with nothing written, then goes without a word when the next
// run's start reaches it: a kept runner that died while it waited.
int ServeThenLeave() {
  using namespace runnerproto;
  std::vector<uint8_t> payload;
  (void)Receive(&payload);  // the start record
  EndRun(false, {});
  (void)Receive(&payload);  // the next run's start
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace runnerproto;
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "silent-exit") return 0;
  if (mode != "no-ready") Ready();
  if (mode == "ready-twice") Ready();
  if (mode == "wrong-version") {
    Hello(99);
  } else if (mode == "no-hello") {
    SendRecord(Transfer());
  } else {
    Hello();
  }
  if (mode == "ask-layers") return AskLayers();
  if (mode == "serve-then-leave") return ServeThenLeave();
  if (mode == "orphan-socket") {
    // A process of its own keeps the socket open while the runner itself ends.
    if (::fork() == 0) {
      // It holds nothing else of the test's, so nothing waits for it; it ends by itself.
      for (int fd = 0; fd < 3; ++fd) ::close(fd);
      ::sleep(30);
      ::_exit(0);
    }
    return 0;
  }
  Wait();  // the start record
  Record t = Transfer();
  if (mode == "rect-outside") {
    t.values[kTransferRight] = 9;
  } else if (mode == "negative-rect") {
    t.SetSigned(kTransferLeft, -1);
  } else if (mode == "row-overflow") {
    t.values[kTransferRowBytes] = 0x7FFFFFFF;
  } else if (mode == "offset-past-region") {
    t.values[kTransferOffset] = 0xFFFFFFF0u;
  } else if (mode == "plane-past-channels") {
    t.values[kTransferLastPlane] = 4;
    t.values[kTransferPlanes] = 5;
  } else if (mode == "planes-disagree") {
    t.values[kTransferPlanes] = 1;
  } else if (mode == "region-unknown") {
    t.values[kTransferRegion] = 7;
  } else if (mode == "buffer-wider-than-layer") {
    t.values[kTransferWidth] = 9;
  } else if (mode == "huge-payload") {
    Record p;
    p.kind = kParameters;
    SendRecord(p, {}, 0xFFFFFFFF);
  } else if (mode == "unknown-kind") {
    t.kind = 77;
  } else if (mode == "payload-on-transfer") {
    SendRecord(t, {1, 2, 3});
    Wait();
    return 0;
  } else if (mode == "long-error-text") {
    Record d;
    d.kind = kDone;
    SendRecord(d, std::vector<uint8_t>(300, 'x'));
    Wait();
    return 0;
  } else if (mode == "die-after-hello") {
    return 3;
  } else if (mode == "two-parameters") {
    Record p;
    p.kind = kParameters;
    SendRecord(p);
    SendRecord(p);
    Wait();
    return 0;
  } else if (mode == "shrink-mapping") {
    // The shared memory cut short under the program's mapping before a transfer into it.
    (void)::ftruncate(gBlock, 0);
  } else if (mode == "done-without-token" || mode == "done-before-parameters") {
    // An end that is not the runner's: without the start's token, or before the parameters.
    if (mode == "done-without-token") {
      Record p;
      p.kind = kParameters;
      SendRecord(p);
      gToken[0] ^= 1;
    }
    Record d;
    d.kind = kDone;
    d.values[kDoneToken] = gToken[0];
    d.values[kDoneToken2] = gToken[1];
    SendRecord(d);
    Wait();
    return 0;
  } else if (mode == "refusal-unknown") {
    t = Record{};
    t.kind = kRefusal;
    t.values[0] = 7;
  } else if (mode == "short-record") {
    uint8_t half[10] = {};
    SendRaw(half, sizeof half);
    return 0;
  }
  if (mode != "silent-exit") {
    SendRecord(t);
    Wait();
  }
  return 0;
}
