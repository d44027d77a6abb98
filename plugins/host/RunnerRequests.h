#pragma once
// The program's side of a runner's requests. The runner is the plug-in's process: every
// request is checked (rectangles inside the layer, planes inside its channels, buffers inside
// the shared mapping, texts and payloads bounded) before it reaches the layer manager or the
// mapping, and one that fails the check ends the run. An out rectangle or a channel the
// plug-in asked for that does not hold is refused to it, and the run does not succeed.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/cells/ChannelTransfer.h"
#include "plugins/abi/RunnerProtocol.h"

class FilterWorkingImage;
class gCCmdTarget;

struct RunnerRunShape {
  int32_t layerIndex = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 4;
  uint32_t sampleBytes = 1;
};

// Cuts what arrives from the runner into whole records, each payload bounded.
class RunnerInbox {
 public:
  void Append(const uint8_t* bytes, size_t count);
  // The next whole record and its payload; false when none is complete yet. `bad` when a
  // record states a payload past the bound: the runner cannot be followed any further.
  bool Next(runnerproto::Record* record, std::vector<uint8_t>* payload, bool* bad);
  // Bytes held beyond the whole records.
  size_t Pending() const { return in_.size() - at_; }

 private:
  std::vector<uint8_t> in_;
  size_t at_ = 0;
};

class RunnerRequestServer {
 public:
  enum class Answer { kReply, kNoReply, kDone, kRefused };

  // `sender` forwards the layer manager's messages; the mapping is `layout.total` bytes.
  RunnerRequestServer(gCCmdTarget* sender, const RunnerRunShape& shape, uint8_t* mapping,
                      const runnerproto::Layout& layout);

  Answer Handle(const runnerproto::Record& request, std::span<const uint8_t> payload,
                runnerproto::Record* reply, std::vector<uint8_t>* replyPayload);

  std::function<void(int32_t done, int32_t total)> onProgress;
  // Where the input and mask buffers of each transfer are kept for the run (the manager's).
  CPSFilterImageBuffer* imageBuffer = nullptr;
  CPSFilterImageBuffer* maskBuffer = nullptr;
  // The program's copy of the result, into which the answered rectangles come back; without
  // one every out rectangle is refused.
  FilterWorkingImage* working = nullptr;
  // What the run's done record must carry: the start record's token.
  uint64_t token = 0;

  bool SaidHello() const { return hello_; }
  // A rectangle or planes the plug-in asked for were refused, by the runner or here.
  bool Refused() const { return refused_; }
  // What the runner handed back at the end.
  bool HasParameters() const { return hasParameters_; }
  const std::vector<uint8_t>& Parameters() const { return parameters_; }
  const runnerproto::Record& Done() const { return done_; }
  const std::string& ErrorText() const { return errorText_; }
  // The buffers of the last transfers: the input pixels and the selection mask.
  const CPSFilterImageBuffer& ImageBuffer() const { return imageBuffer_; }
  const CPSFilterImageBuffer& MaskBuffer() const { return maskBuffer_; }

 private:
  Answer Transfer(const runnerproto::Record& request, runnerproto::Record* reply);
  Answer PortTransfer(const runnerproto::Record& request, runnerproto::Record* reply);
  Answer BlurPlane(const runnerproto::Record& request, std::span<const uint8_t> payload,
                   runnerproto::Record* reply, std::vector<uint8_t>* replyPayload);
  Answer ShowPixels(const runnerproto::Record& request, std::span<const uint8_t> payload,
                    runnerproto::Record* reply);
  Answer Output(const runnerproto::Record& request, runnerproto::Record* reply);
  Answer Done(const runnerproto::Record& request, std::span<const uint8_t> payload);
  // One of the layer's planes as the layer looked, for the switch to planes; empty when the
  // layer manager does not give it.
  std::vector<uint8_t> ReadLayerPlane(int32_t plane);
  Answer DescribeLayer(const runnerproto::Record& request, runnerproto::Record* reply,
                       std::vector<uint8_t>* replyPayload);

  gCCmdTarget* sender_;
  RunnerRunShape shape_;
  uint8_t* mapping_;
  runnerproto::Layout layout_;
  bool hello_ = false;
  bool refused_ = false;
  bool hasParameters_ = false;
  bool parametersSeen_ = false;
  std::vector<uint8_t> parameters_;
  runnerproto::Record done_;
  std::string errorText_;
  CPSFilterImageBuffer imageBuffer_;
  CPSFilterImageBuffer maskBuffer_;
};
