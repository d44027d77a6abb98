// Any bytes as what a filter runner sends the program: cut into records and answered against a
// small painting with an opened filter run. The mapping is an exact heap block, so a request
// that reached past it, or past the layer or its working image, would be caught by the
// sanitizer; the loop ends at the bytes' end, so nothing can hang.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSeeds.h"
#include "platform/Dialogs.h"
#include "plugins/abi/RunnerProtocol.h"
#include "plugins/host/FilterColours.h"
#include "plugins/host/FilterWorkingImage.h"
#include "plugins/host/RunnerRequests.h"
#include "support/FilterRunStand.h"

// Statuses here are dropped on purpose, marked (void): a fuzz target checks only that the
// program survives.

namespace {

using runnerproto::Record;

constexpr int32_t kWidth = 20;
constexpr int32_t kHeight = 12;

filterrunstand::OpenedRun& TheStand() {
  static filterrunstand::OpenedRun stand(kWidth, kHeight, 0xFF336699u);
  return stand;
}

std::vector<uint8_t> Bytes(std::initializer_list<Record> records) {
  std::vector<uint8_t> out;
  for (const Record& r : records) {
    uint8_t head[runnerproto::kRecordBytes];
    runnerproto::Encode(r, head);
    out.insert(out.end(), head, head + sizeof head);
  }
  return out;
}

// The colour chooser a request opens answers at once with a fixed colour and keeps nothing.
class AnsweringDialogs final : public plat::Dialogs {
 public:
  plat::FileDialogAnswer Run(const plat::FileDialogRequest&) override { return {}; }
  plat::MessageAnswer ShowMessage(const plat::MessageRequest&) override {
    return plat::MessageAnswer::Ok;
  }
  plat::ColourAnswer ChooseColour(const plat::ColourRequest& request) override {
    return plat::ColourAnswer{true, 0x123456, request.custom};
  }
};

void AppendWithPayload(std::vector<uint8_t>* out, Record r, const std::vector<uint8_t>& payload) {
  r.payloadBytes = static_cast<uint32_t>(payload.size());
  uint8_t head[runnerproto::kRecordBytes];
  runnerproto::Encode(r, head);
  out->insert(out->end(), head, head + sizeof head);
  out->insert(out->end(), payload.begin(), payload.end());
}

void WriteSeeds() {
  using namespace runnerproto;
  Record hello;
  hello.kind = kHello;
  hello.values[0] = kVersion;
  Record transfer;
  transfer.kind = kTransfer;
  transfer.values[kTransferRegion] = kRegionInput;
  transfer.values[kTransferLastPlane] = 2;
  transfer.values[kTransferMode] = 1;
  transfer.values[kTransferRight] = kWidth;
  transfer.values[kTransferBottom] = kHeight;
  transfer.values[kTransferWidth] = kWidth;
  transfer.values[kTransferHeight] = kHeight;
  transfer.values[kTransferPlanes] = 3;
  transfer.values[kTransferSampleBytes] = 1;
  transfer.values[kTransferRowBytes] = kWidth * 3;
  Record output;
  output.kind = kOutput;
  output.values[kOutputRight] = kWidth;
  output.values[kOutputBottom] = kHeight;
  output.values[kOutputHiPlane] = 2;
  output.values[kOutputPlaneBytes] = 1;
  Record onePlane = output;
  onePlane.values[kOutputLoPlane] = onePlane.values[kOutputHiPlane] = 1;
  onePlane.values[kOutputAnswer] = 1;
  Record refusal;
  refusal.kind = kRefusal;
  Record parameters;
  parameters.kind = kParameters;
  Record count;
  count.kind = kLayerCount;
  Record describe;
  describe.kind = kDescribeLayer;
  Record progress;
  progress.kind = kProgress;
  progress.values[0] = 1;
  progress.values[1] = 4;
  Record done;
  done.kind = kDone;
  WriteFuzzSeed("run", Bytes({hello, transfer, output, onePlane, progress, count, describe, refusal,
                              parameters, done}));
  WriteFuzzSeed("hello-only", Bytes({hello}));
  Record colour;
  colour.kind = kChooseColour;
  colour.values[0] = 0xFF0000;
  Record show;
  show.kind = kShowPixels;
  show.values[kShowWidth] = 2;
  show.values[kShowHeight] = 2;
  show.values[kShowColumn] = 3;
  show.values[kShowRow] = 1;
  std::vector<uint8_t> suites = Bytes({hello, colour});
  AppendWithPayload(&suites, show, std::vector<uint8_t>(16, 0xE0));
  AppendWithPayload(&suites, parameters, {});
  AppendWithPayload(&suites, done, {});
  WriteFuzzSeed("suites", suites);
  Record port;
  port.kind = kPortTransfer;
  port.values[kPortLayer] = 0;
  port.values[kPortPlane] = 1;
  port.values[kPortRight] = kWidth;
  port.values[kPortBottom] = kHeight;
  port.values[kPortWidth] = kWidth;
  port.values[kPortHeight] = kHeight;
  port.values[kPortSampleBytes] = 1;
  port.values[kPortRowBytes] = kWidth;
  Record merged = port;
  merged.values[kPortLayer] = 0xFFFFFFFFu;
  Record selection = port;
  selection.values[kPortSelection] = 1;
  Record written = port;
  written.values[kPortWrite] = 1;
  Record blur;
  blur.kind = kBlurPlane;
  blur.values[kBlurWidth] = 4;
  blur.values[kBlurHeight] = 2;
  blur.values[kBlurRadius] = 2 << 16;
  std::vector<uint8_t> ports = Bytes({hello, port, merged, selection, written});
  AppendWithPayload(&ports, blur, std::vector<uint8_t>(16, 0x40));
  AppendWithPayload(&ports, parameters, {});
  AppendWithPayload(&ports, done, {});
  WriteFuzzSeed("ports", ports);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  WriteSeeds();
  (void)TheStand();
  static AnsweringDialogs dialogs;
  plat::SetActiveDialogs(&dialogs);
  // Every picture a request shows is looked at, so a wrong size would be read past.
  SetFilterPixelDisplay([](const FilterPixelPicture& p) {
    uint32_t sum = 0;
    for (uint32_t v : p.pixels) sum += v;
    return (sum & 1) != 0 ? plat::SystemPresent::kRefused : plat::SystemPresent::kShown;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  filterrunstand::OpenedRun& stand = TheStand();
  if (stand.target.width != kWidth) return 0;
  const runnerproto::Layout layout = runnerproto::MakeLayout(kWidth, kHeight, 1);
  std::vector<uint8_t> mapping(static_cast<size_t>(layout.total));
  RunnerRunShape shape;
  shape.width = kWidth;
  shape.height = kHeight;
  RunnerRequestServer server(&stand.forwarder, shape, mapping.data(), layout);
  // Out rectangles and port writes come back into the run's working image.
  FilterWorkingImage working(stand.target.bufferImage, kWidth, kHeight, 4, true);
  server.working = &working;
  RunnerInbox inbox;
  inbox.Append(data, size);
  Record request, reply;
  std::vector<uint8_t> payload, out;
  bool bad = false;
  while (inbox.Next(&request, &payload, &bad)) {
    const RunnerRequestServer::Answer answer = server.Handle(request, payload, &reply, &out);
    if (answer == RunnerRequestServer::Answer::kDone ||
        answer == RunnerRequestServer::Answer::kRefused)
      break;
  }
  return 0;
}
