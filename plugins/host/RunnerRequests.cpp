/*
 * Answers the requests a plug-in's runner sends while a filter runs. RunnerInbox gathers the
 * incoming bytes and cuts them into records; RunnerRequestServer::Handle checks each record and
 * passes it to the method for its kind. Layer, selection and port samples travel through the
 * shared mapping, with only a status in the reply, while blur samples, pictures and layer names
 * travel as payloads. A run must open with a hello, send its parameters once and close with a done
 * record carrying the start's token. Sizes, planes and offsets are checked against the layer's
 * shape and the mapping's layout before a pointer into the mapping is formed from them.
 */
#include "plugins/host/RunnerRequests.h"

#include <algorithm>

#include "engine/layers/filter/FilterRequests.h"
#include "framework/core/gCCmdTarget.h"
#include "plugins/host/FilterBlur.h"
#include "plugins/host/FilterColours.h"
#include "plugins/host/FilterWorkingImage.h"

namespace {

using runnerproto::Record;

// Messages to the engine carry a pointer as an integer. Callers here pass the address of a local
// and read the results from it as soon as the call returns.
uint64_t RunnerRequestsAsParam(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

// A layer name is shown to the plug-in, never trusted to be short.
constexpr int64_t kMaxLayerNameUnits = 1024;
// What a refused rectangle answers, the plug-in interface's bad parameter as a status.
constexpr int32_t kRefusedRect = 6;
// The display callback's answer for a window that is not the program's.
constexpr int32_t kDisplayRefused = -50;

}  // namespace

void RunnerInbox::Append(const uint8_t* bytes, size_t count) {
  // Storage is reset only when every byte has been consumed; otherwise the tail of an unfinished
  // record must stay in place for Next.
  if (at_ > 0 && at_ == in_.size()) {
    in_.clear();
    at_ = 0;
  }
  in_.insert(in_.end(), bytes, bytes + count);
}

// False alone means more bytes are needed, and the same record is tried again after the next
// Append. False with `*bad` set means the stream can't be continued. `*bad` is never cleared here,
// so the caller must start it at false.
bool RunnerInbox::Next(Record* r, std::vector<uint8_t>* payload, bool* bad) {
  if (in_.size() - at_ < runnerproto::kRecordBytes) return false;
  *r = runnerproto::Decode(in_.data() + at_);
  // Checked before waiting for the payload, so an oversized length ends the stream at once instead
  // of letting the buffer grow towards it. `at_` does not move, so later calls report the same
  // record as bad.
  if (r->payloadBytes > runnerproto::kMaxPayload) {
    *bad = true;
    return false;
  }
  // With a payload of 10 bytes and only 4 arrived, nothing is consumed and the header is decoded
  // again next time.
  if (in_.size() - at_ - runnerproto::kRecordBytes < r->payloadBytes) return false;
  const uint8_t* p = in_.data() + at_ + runnerproto::kRecordBytes;
  payload->assign(p, p + r->payloadBytes);
  at_ += runnerproto::kRecordBytes + r->payloadBytes;
  return true;
}

RunnerRequestServer::RunnerRequestServer(gCCmdTarget* sender, const RunnerRunShape& shape,
                                         uint8_t* mapping, const runnerproto::Layout& layout)
    : sender_(sender), shape_(shape), mapping_(mapping), layout_(layout) {}

// The result tells the caller what to do next: send `reply`, send nothing, end the run, or treat
// the record as unacceptable. The reply is reset first, so nothing of an earlier answer remains in
// it.
RunnerRequestServer::Answer RunnerRequestServer::Handle(const Record& request,
                                                        std::span<const uint8_t> payload,
                                                        Record* reply,
                                                        std::vector<uint8_t>* replyPayload) {
  *reply = Record{};
  reply->kind = runnerproto::kReply;
  replyPayload->clear();
  if (request.payloadBytes != payload.size()) return Answer::kRefused;
  // Until a hello with the right version arrives, no other kind is accepted. A second hello has no
  // case in the switch below and is refused.
  if (!hello_) {
    if (request.kind != runnerproto::kHello || request.values[0] != runnerproto::kVersion ||
        !payload.empty())
      return Answer::kRefused;
    hello_ = true;
    return Answer::kNoReply;
  }
  // The other kinds must come without a payload, so their handlers need not look at one.
  const bool carriesPayload =
      request.kind == runnerproto::kParameters || request.kind == runnerproto::kDone ||
      request.kind == runnerproto::kShowPixels || request.kind == runnerproto::kBlurPlane;
  if (!carriesPayload && !payload.empty()) return Answer::kRefused;
  switch (request.kind) {
    case runnerproto::kTransfer:
      return Transfer(request, reply);
    case runnerproto::kLayerCount: {
      // Stays 0 when the engine does not fill it in.
      int32_t count = 0;
      (void)sender_->ForwardToEngineNoFlag(kMsgFilterLayerCount, 0, RunnerRequestsAsParam(&count));
      reply->SetSigned(1, count);
      return Answer::kReply;
    }
    case runnerproto::kDescribeLayer:
      return DescribeLayer(request, reply, replyPayload);
    case runnerproto::kProgress:
      if (onProgress) onProgress(request.Signed(0), request.Signed(1));
      return Answer::kNoReply;
    case runnerproto::kParameters:
      // Accepted once a run. The first value must be 0 or 1 and says whether there are parameters;
      // Done later insists that this record has come.
      if (parametersSeen_ || request.values[0] > 1) return Answer::kRefused;
      parametersSeen_ = true;
      hasParameters_ = request.values[0] == 1;
      parameters_.assign(payload.begin(), payload.end());
      // The plug-in's last call has returned: its last rectangle is finished.
      if (working) working->TakeBack(mapping_ + layout_.image);
      return Answer::kNoReply;
    case runnerproto::kDone:
      return Done(request, payload);
    case runnerproto::kOutput:
      return Output(request, reply);
    case runnerproto::kRefusal:
      if (request.values[0] > runnerproto::kRefusedOutput) return Answer::kRefused;
      // A refusal is a valid message about the run, so it is only noted, unlike Answer::kRefused,
      // which rejects the record itself.
      refused_ = true;
      return Answer::kNoReply;
    case runnerproto::kChooseColour:
      // Only the low 24 bits may be set in a colour.
      if (request.values[0] > 0xFFFFFFu) return Answer::kRefused;
      reply->values[1] = ChooseFilterColour(request.values[0]);
      return Answer::kReply;
    case runnerproto::kShowPixels:
      return ShowPixels(request, payload, reply);
    case runnerproto::kPortTransfer:
      return PortTransfer(request, reply);
    case runnerproto::kBlurPlane:
      return BlurPlane(request, payload, reply, replyPayload);
    default:
      return Answer::kRefused;
  }
}

// Moves one plane between a layer, or the selection, and the mapping's plane region. A read goes
// through the engine, which works directly on the mapping; a write goes to the working image.
RunnerRequestServer::Answer RunnerRequestServer::PortTransfer(const Record& r, Record* reply) {
  using namespace runnerproto;
  const int32_t plane = r.Signed(kPortPlane);
  const uint32_t selection = r.values[kPortSelection], write = r.values[kPortWrite];
  const int64_t width = r.Signed(kPortWidth), height = r.Signed(kPortHeight);
  const uint32_t sampleBytes = r.values[kPortSampleBytes];
  const uint64_t rowBytes = r.values[kPortRowBytes];
  const IRect rect{r.Signed(kPortLeft), r.Signed(kPortTop), r.Signed(kPortRight),
                   r.Signed(kPortBottom)};
  // The plane must be in range even for the selection, although a selection read then uses plane
  // 0.
  if (selection > 1 || write > 1 || plane < 0 || plane >= shape_.channels ||
      sampleBytes != shape_.sampleBytes)
    return Answer::kRefused;
  // Only the layer being filtered is written: its working copy is what the run's undo step
  // covers. The selection and the merged image are never written.
  if (write && (selection || r.Signed(kPortLayer) != shape_.layerIndex)) return Answer::kRefused;
  // These are the dimensions of the buffer in the mapping, while the rectangle lies in the layer.
  // A read may give the two different sizes; a write may not.
  if (width < 1 || height < 1 || width > shape_.width || height > shape_.height)
    return Answer::kRefused;
  if (rect.left < 0 || rect.top < 0 || rect.right > shape_.width || rect.bottom > shape_.height ||
      rect.left >= rect.right || rect.top >= rect.bottom)
    return Answer::kRefused;
  // The last row needs only its used bytes, not the full row step: 100 one-byte samples by 10 rows
  // at a step of 128 need 128 * 9 + 100 = 1252 bytes.
  const uint64_t rowUsed = static_cast<uint64_t>(width) * sampleBytes;
  if (rowBytes < rowUsed ||
      rowBytes * static_cast<uint64_t>(height - 1) + rowUsed > layout_.planeBytes)
    return Answer::kRefused;
  if (write) {
    // Into the program's copy of the result, where the out rectangles come back too; the
    // runner has written its own copy.
    if (rect.right - rect.left != width || rect.bottom - rect.top != height)
      return Answer::kRefused;
    // Without a working image, or when it turns the plane down, the record still gets a reply,
    // carrying the bad-parameter status.
    const bool written =
        working && working->WritePlane(plane, rect, mapping_ + layout_.plane, rowBytes);
    reply->SetSigned(0, written ? 0 : kRefusedRect);
    return Answer::kReply;
  }
  CPSFilterImageBuffer buffer;
  buffer.data = mapping_ + layout_.plane;
  buffer.width = static_cast<int32_t>(width);
  buffer.height = static_cast<int32_t>(height);
  buffer.samples = 1;
  buffer.sampleBytes = sampleBytes;
  buffer.rowBytes = static_cast<uint32_t>(rowBytes);
  if (selection)
    buffer.mode = sampleBytes == 2 ? kChannelModeGrey16 : kChannelModeGrey8;
  else
    buffer.mode = sampleBytes == 2 ? kChannelModeColour16 : kChannelModeColour8;
  buffer.area = buffer.GetBounds();
  LayerChannelRequest request;
  request.layerIndex = r.Signed(kPortLayer);
  request.channel.buffer = &buffer;
  request.channel.firstPlane = request.channel.lastPlane = selection ? 0 : plane;
  request.channel.rect = rect;
  request.maskFlag = static_cast<int32_t>(selection);
  const auto status = static_cast<int32_t>(
      sender_->ForwardToEngineNoFlag(kMsgFilterTransfer, 0, RunnerRequestsAsParam(&request)));
  reply->SetSigned(0, status);
  return Answer::kReply;
}

// A rectangle that is turned down does not reject the record: the run is marked as refused and
// goes on. Only an answer flag above 1 makes the record itself unacceptable.
RunnerRequestServer::Answer RunnerRequestServer::Output(const Record& r, Record* reply) {
  using namespace runnerproto;
  if (r.values[kOutputAnswer] > 1) return Answer::kRefused;
  const IRect rect{r.Signed(kOutputLeft), r.Signed(kOutputTop), r.Signed(kOutputRight),
                   r.Signed(kOutputBottom)};
  const bool admitted =
      working && working->Admit(rect, r.Signed(kOutputLoPlane), r.Signed(kOutputHiPlane),
                                r.Signed(kOutputPlaneBytes), mapping_ + layout_.image,
                                [this](int32_t plane) { return ReadLayerPlane(plane); });
  if (!admitted) refused_ = true;
  // A runner that asked for no answer still has its rectangle admitted or refused above.
  if (r.values[kOutputAnswer] == 0) return Answer::kNoReply;
  reply->SetSigned(0, admitted ? 0 : kRefusedRect);
  // Admitting a single plane may just have changed the layout, so the runner is told which one the
  // mapping now has.
  reply->values[1] = working && working->Planar() ? 1u : 0u;
  return Answer::kReply;
}

// Reads one whole plane of the filtered layer as packed 8-bit samples, so a 100 x 50 layer gives
// 5000 bytes. On failure the result is empty; its size then differs from a plane's, which is how
// SwitchToPlanes knows to skip it.
std::vector<uint8_t> RunnerRequestServer::ReadLayerPlane(int32_t plane) {
  std::vector<uint8_t> samples(static_cast<size_t>(shape_.width) *
                               static_cast<size_t>(shape_.height));
  CPSFilterImageBuffer buffer;
  buffer.data = samples.data();
  buffer.width = shape_.width;
  buffer.height = shape_.height;
  buffer.samples = 1;
  buffer.sampleBytes = 1;
  buffer.rowBytes = static_cast<uint32_t>(shape_.width);
  buffer.mode = kChannelModeColour8;
  buffer.area = buffer.GetBounds();
  LayerChannelRequest request;
  request.layerIndex = shape_.layerIndex;
  request.channel.buffer = &buffer;
  request.channel.firstPlane = request.channel.lastPlane = plane;
  request.channel.rect = IRect{0, 0, shape_.width, shape_.height};
  if (sender_->ForwardToEngineNoFlag(kMsgFilterTransfer, 0, RunnerRequestsAsParam(&request)) != 0)
    samples.clear();
  return samples;
}

RunnerRequestServer::Answer RunnerRequestServer::Done(const Record& r,
                                                      std::span<const uint8_t> payload) {
  using namespace runnerproto;
  // The runner sends its parameters, then its end with the start's token: an end that comes
  // otherwise is not the runner's, but the plug-in's own making.
  const uint64_t carried = uint64_t{r.values[kDoneToken]} | uint64_t{r.values[kDoneToken2]} << 32;
  if (!parametersSeen_ || carried != token || payload.size() > kMaxErrorBytes)
    return Answer::kRefused;
  // The parameters record has already taken back the rectangle pending then; this copies only one
  // admitted since.
  if (working) working->TakeBack(mapping_ + layout_.image);
  done_ = r;
  errorText_.assign(payload.begin(), payload.end());
  return Answer::kDone;
}

// Blurs samples that arrive in the payload and return in the reply's, without using the mapping.
// The samples are 16 bits wide whatever the layer's own size.
RunnerRequestServer::Answer RunnerRequestServer::BlurPlane(const Record& r,
                                                           std::span<const uint8_t> payload,
                                                           Record* reply,
                                                           std::vector<uint8_t>* out) {
  using namespace runnerproto;
  const int64_t width = r.Signed(kBlurWidth), height = r.Signed(kBlurHeight);
  // Two bytes a sample, with no padding: 3 x 2 samples must come as exactly 12 bytes.
  if (width < 1 || height < 1 || width > shape_.width || height > shape_.height ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 2 != payload.size())
    return Answer::kRefused;
  std::vector<uint16_t> samples(payload.size() / 2);
  // Low byte first: 34 12 becomes 0x1234. The reply is written in the same order.
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<uint16_t>(payload[2 * i] | payload[2 * i + 1] << 8);
  // The radius is fixed-point with 16 fraction bits, so 98304 means 1.5. The blur works in place
  // on `samples`.
  const int32_t status =
      BlurFilterSamples(samples.data(), static_cast<int32_t>(width), static_cast<int32_t>(height),
                        r.Signed(kBlurRadius) / 65536.0);
  reply->SetSigned(0, status);
  // A failed blur replies with its status alone, leaving the payload empty.
  if (status == 0) {
    out->resize(payload.size());
    for (size_t i = 0; i < samples.size(); ++i) {
      (*out)[2 * i] = static_cast<uint8_t>(samples[i]);
      (*out)[2 * i + 1] = static_cast<uint8_t>(samples[i] >> 8);
    }
  }
  return Answer::kReply;
}

RunnerRequestServer::Answer RunnerRequestServer::ShowPixels(const Record& r,
                                                            std::span<const uint8_t> payload,
                                                            Record* reply) {
  using namespace runnerproto;
  const int64_t width = r.Signed(kShowWidth), height = r.Signed(kShowHeight);
  // A picture need not match the layer's size, so it is bounded by the payload limit instead. Four
  // bytes a pixel must account for the payload exactly: 2 x 3 pixels are 24 bytes.
  if (width < 1 || height < 1 || static_cast<uint64_t>(width) * 4 > kMaxPayload ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4 != payload.size())
    return Answer::kRefused;
  std::vector<uint32_t> pixels(payload.size() / 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = Get32(payload.data() + 4 * i);
  FilterPixelPicture picture;
  picture.width = static_cast<int32_t>(width);
  picture.height = static_cast<int32_t>(height);
  picture.column = r.Signed(kShowColumn);
  picture.row = r.Signed(kShowRow);
  picture.window = r.values[kShowWindow];
  picture.pixels = pixels;
  // Only an outright refusal becomes an error; any other outcome is reported as 0.
  reply->SetSigned(
      0, ShowFilterPixels(picture) == plat::SystemPresent::kRefused ? kDisplayRefused : 0);
  return Answer::kReply;
}

// Has the engine transfer planes of the filtered layer, or its mask, through the mapping. The
// region picks the part of the mapping and its capacity, and every later check is made against
// those.
RunnerRequestServer::Answer RunnerRequestServer::Transfer(const Record& r, Record* reply) {
  using namespace runnerproto;
  const uint32_t region = r.values[kTransferRegion];
  const int32_t first = r.Signed(kTransferFirstPlane), last = r.Signed(kTransferLastPlane);
  const int32_t mode = r.Signed(kTransferMode), selection = r.Signed(kTransferSelection);
  const int64_t width = r.Signed(kTransferWidth), height = r.Signed(kTransferHeight);
  const int64_t planes = r.Signed(kTransferPlanes);
  const uint32_t sampleBytes = r.values[kTransferSampleBytes];
  const uint64_t rowBytes = r.values[kTransferRowBytes], offset = r.values[kTransferOffset];
  const IRect rect{r.Signed(kTransferLeft), r.Signed(kTransferTop), r.Signed(kTransferRight),
                   r.Signed(kTransferBottom)};
  uint64_t start = 0, capacity = 0;
  CPSFilterImageBuffer* kept = nullptr;
  switch (region) {
    case kRegionInput:
      start = layout_.input;
      capacity = layout_.inputBytes;
      kept = &imageBuffer_;
      // Input samples must have the layer's own size, so the colour mode chosen below agrees with
      // the data.
      if (mode != 1 || selection != 0 || sampleBytes != shape_.sampleBytes) return Answer::kRefused;
      break;
    case kRegionMask:
      start = layout_.mask;
      capacity = layout_.maskBytes;
      kept = &maskBuffer_;
      // The mask is a single plane of one-byte samples even when the layer's samples are wider.
      if (mode != 1 || selection != 1 || sampleBytes != 1 || first != 0 || last != 0)
        return Answer::kRefused;
      break;
    default:
      return Answer::kRefused;
  }
  // The plane count must agree with the range, since it sets the row size below: planes 1 to 3
  // must be sent as 3.
  if (first < 0 || last < first || last >= shape_.channels || planes != last - first + 1)
    return Answer::kRefused;
  if (width < 1 || height < 1 || width > shape_.width || height > shape_.height)
    return Answer::kRefused;
  if (rect.left < 0 || rect.top < 0 || rect.right > shape_.width || rect.bottom > shape_.height ||
      rect.left >= rect.right || rect.top >= rect.bottom)
    return Answer::kRefused;
  // For example, 100 pixels of 3 planes at 2 bytes need 600 bytes a row. The offset is compared
  // with the capacity before being subtracted from it, so the remainder can't go below zero.
  const uint64_t rowUsed =
      static_cast<uint64_t>(width) * static_cast<uint64_t>(planes) * sampleBytes;
  // Every term below is bounded by 2^31, so the sums cannot wrap in 64 bits.
  if (rowBytes < rowUsed || offset > capacity ||
      rowBytes * static_cast<uint64_t>(height - 1) + rowUsed > capacity - offset)
    return Answer::kRefused;

  CPSFilterImageBuffer buffer;
  buffer.data = mapping_ + start + offset;
  buffer.width = static_cast<int32_t>(width);
  buffer.height = static_cast<int32_t>(height);
  buffer.samples = static_cast<uint32_t>(planes);
  buffer.sampleBytes = sampleBytes;
  buffer.rowBytes = static_cast<uint32_t>(rowBytes);
  if (region == kRegionMask)
    buffer.mode = kChannelModeGrey8;
  else
    buffer.mode = sampleBytes == 2 ? kChannelModeColour16 : kChannelModeColour8;
  buffer.area = buffer.GetBounds();
  *kept = buffer;
  // The description stays in a member after this call, and is also copied out where the caller has
  // supplied a place for it. The engine is handed the member, not the local.
  if (region == kRegionInput && imageBuffer) *imageBuffer = buffer;
  if (region == kRegionMask && maskBuffer) *maskBuffer = buffer;
  LayerChannelRequest request;
  request.layerIndex = shape_.layerIndex;
  request.channel.buffer = kept;
  request.channel.firstPlane = first;
  request.channel.lastPlane = last;
  request.channel.rect = rect;
  request.maskFlag = selection;
  const auto status = static_cast<int32_t>(
      sender_->ForwardToEngineNoFlag(kMsgFilterTransfer, 0, RunnerRequestsAsParam(&request)));
  reply->SetSigned(0, status);
  // The engine's `transferred` value goes back beside the status, whether or not the status
  // reports success.
  reply->SetSigned(1, request.transferred);
  return Answer::kReply;
}

// Replies with the layer's type and puts its name in the payload as UTF-16, two bytes a unit with
// no terminator. The status is sent even when the engine reports failure, along with whatever the
// description then holds.
RunnerRequestServer::Answer RunnerRequestServer::DescribeLayer(const Record& r, Record* reply,
                                                               std::vector<uint8_t>* out) {
  FilterLayerDescription description;
  description.layerIndex = r.Signed(0);
  const auto status = static_cast<int32_t>(sender_->ForwardToEngineNoFlag(
      kMsgFilterDescribeLayer, 0, RunnerRequestsAsParam(&description)));
  reply->SetSigned(0, status);
  reply->SetSigned(1, description.type);
  // At most 1024 units are sent, so the payload never exceeds 2048 bytes; a longer name is cut.
  const int64_t units = std::min<int64_t>(description.name.GetLength(), kMaxLayerNameUnits);
  const char16_t* text = description.name.Text();
  for (int64_t i = 0; i < units; ++i) {
    // Low byte first: the unit 0x20AC goes out as AC 20.
    out->push_back(static_cast<uint8_t>(text[i]));
    out->push_back(static_cast<uint8_t>(text[i] >> 8));
  }
  return Answer::kReply;
}
