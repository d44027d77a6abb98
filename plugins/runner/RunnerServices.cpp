/*
 * Carries plug-in requests that the program has to answer over the socket: layer queries, channel
 * port transfers, blurs, colour choice and pixel display. InstallRunnerServices hands these
 * functions to the suite tables and stores the run's mapping and layout, the state they share.
 * Each function builds a record, sends it and waits for the reply, so requests go strictly one
 * after another. Port pixels travel through the mapping, while blur and display pixels travel as
 * the record's payload. The install has to precede the run, and a second one with a null mapping
 * has to precede the unmapping.
 */
#include "plugins/runner/RunnerServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/abi/RunnerProtocol.h"
#include "plugins/runner/RunnerChannel.h"
#include "plugins/runner/RunnerFilter.h"
#include "plugins/runner/tables/SuiteServices.h"

namespace runner {
namespace {

uint8_t* gRunnerMapping = nullptr;
runnerproto::Layout gRunnerLayout;

int32_t AskLayerCount() {
  runnerproto::Record r;
  r.kind = runnerproto::kLayerCount;
  return Ask(r).Signed(1);
}

bool AskDescribeLayer(int32_t index, std::u16string* name, int32_t* type) {
  runnerproto::Record r;
  r.kind = runnerproto::kDescribeLayer;
  r.SetSigned(0, index);
  std::vector<uint8_t> text;
  const runnerproto::Record answer = Ask(r, &text);
  // On refusal both outputs stay as the caller had them.
  if (answer.Signed(0) != 0) return false;
  *type = answer.Signed(1);
  name->clear();
  // The name arrives as UTF-16 with the low byte first: bytes 0x41 0x00 give 0x0041. An odd last
  // byte is dropped.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    name->push_back(static_cast<char16_t>(text[i] | text[i + 1] << 8));
  return true;
}

int32_t AskPortTransfer(const PortTransfer& t) {
  using namespace runnerproto;
  // Widened before multiplying, so that a large stride times a large height cannot wrap below the
  // plane region's size and pass the check.
  const uint64_t bytes = uint64_t{t.rowBytes} * static_cast<uint64_t>(t.height);
  if (!gRunnerMapping || t.width < 1 || t.height < 1 || bytes > gRunnerLayout.planeBytes) return -1;
  uint8_t* plane = gRunnerMapping + gRunnerLayout.plane;
  if (t.write) {
    // The working image in the mapping is the run's copy of the filtered layer, where the
    // plug-in reads its own writes back; the program keeps its own copy, from the same rows.
    FilterSession* session = FilterSession::Current();
    // A selection cannot be written through a port, and a layer write needs a running session to
    // hold the working image.
    if (t.selection || !session) return -1;
    // The local copy goes first: if it refuses the plane or rect, the program is not asked and the
    // two copies stay the same.
    const int32_t local = session->WriteWorkingPlane(t.plane, t.rect.left, t.rect.top, t.width,
                                                     t.height, t.data, t.rowBytes);
    if (local != 0) return local;
    // The rows must be in the plane region before the request goes out, since the request itself
    // does not carry them.
    std::memcpy(plane, t.data, static_cast<size_t>(bytes));
    return Ask(PortTransferRecord(t)).Signed(0);
  }
  const Record r = PortTransferRecord(t);
  const int32_t status = Ask(r).Signed(0);
  // On a read the program fills the plane region before it replies, so the copy comes after the
  // answer, and a failed read leaves the caller's buffer alone.
  if (status == 0) std::memcpy(t.data, plane, static_cast<size_t>(bytes));
  return status;
}

// Blurs a plane of 16-bit samples in place. Rows must be packed without padding, so a width of 3
// needs rowBytes of 6. It returns -1 with the samples unchanged on bad sizes or a bad reply.
int32_t AskBlur(uint16_t* samples, int32_t width, int32_t height, uint32_t rowBytes,
                double radius) {
  using namespace runnerproto;
  const uint64_t count = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (width < 1 || height < 1 || rowBytes != static_cast<uint32_t>(width) * 2 ||
      count * 2 > kMaxPayload)
    return -1;
  std::vector<uint8_t> bytes(static_cast<size_t>(count * 2));
  for (size_t i = 0; i < count; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(samples[i]);
    bytes[2 * i + 1] = static_cast<uint8_t>(samples[i] >> 8);
  }
  Record r;
  r.kind = kBlurPlane;
  r.payloadBytes = static_cast<uint32_t>(bytes.size());
  r.SetSigned(kBlurWidth, width);
  r.SetSigned(kBlurHeight, height);
  // The radius travels as 16.16 fixed point: 2.5 becomes 163840.
  r.SetSigned(kBlurRadius, static_cast<int32_t>(std::lround(radius * 65536.0)));
  Send(r, bytes.data(), r.payloadBytes);
  std::vector<uint8_t> back;
  const Record answer = Receive(&back);
  // Checked before the first sample is written, as the loop below reads as many bytes as were
  // sent.
  if (answer.kind != kReply || answer.Signed(0) != 0 || back.size() != bytes.size()) return -1;
  for (size_t i = 0; i < count; ++i)
    samples[i] = static_cast<uint16_t>(back[2 * i] | back[2 * i + 1] << 8);
  return 0;
}

uint32_t AskForColour(uint32_t rgb) {
  runnerproto::Record r;
  r.kind = runnerproto::kChooseColour;
  r.values[0] = rgb & 0xFFFFFFu;
  const runnerproto::Record answer = Ask(r);
  // A refused choice gives the caller's own colour back, with its top byte intact.
  return answer.Signed(0) == 0 ? answer.values[1] & 0xFFFFFFu : rgb;
}

// The program takes what fits one payload; a taller picture is cut at the rows that fit. Its
// answer is the plug-in's: a window that is not the program's is refused.
int16_t ShowThroughProgram(const uint32_t* pixels, int32_t width, int32_t height, int32_t column,
                           int32_t row, uint32_t window) {
  const uint64_t rowBytes = uint64_t{static_cast<uint32_t>(width)} * 4;
  if (width < 1 || height < 1 || rowBytes > runnerproto::kMaxPayload) return 0;
  // At least 1, because a single row was just found to fit the payload.
  const uint64_t rows =
      std::min<uint64_t>(static_cast<uint64_t>(height), runnerproto::kMaxPayload / rowBytes);
  std::vector<uint8_t> bytes(static_cast<size_t>(rows * rowBytes));
  for (size_t i = 0; i < bytes.size() / 4; ++i) runnerproto::Put32(bytes.data() + 4 * i, pixels[i]);
  runnerproto::Record r;
  r.kind = runnerproto::kShowPixels;
  r.SetSigned(runnerproto::kShowWidth, width);
  r.SetSigned(runnerproto::kShowHeight, static_cast<int32_t>(rows));
  r.SetSigned(runnerproto::kShowColumn, column);
  r.SetSigned(runnerproto::kShowRow, row);
  r.values[runnerproto::kShowWindow] = window;
  Send(r, bytes.data(), static_cast<uint32_t>(bytes.size()));
  const runnerproto::Record answer = Receive(nullptr);
  // Any other kind of record means the two sides are out of step, so the runner ends instead of
  // guessing an answer.
  if (answer.kind != runnerproto::kReply) Leave(4);
  return static_cast<int16_t>(answer.Signed(0));
}

}  // namespace

void InstallRunnerServices(uint8_t* mapping, const runnerproto::Layout& layout) {
  // Between runs the block is gone: nothing may point into it.
  gRunnerMapping = mapping;
  gRunnerLayout = layout;
  // Services not named below keep the defaults of SuiteServices.
  SuiteServices s{};
  s.layerCount = &AskLayerCount;
  s.describeLayer = &AskDescribeLayer;
  s.transferPort = &AskPortTransfer;
  s.blur16 = &AskBlur;
  s.chooseColour = &AskForColour;
  s.showPixels = &ShowThroughProgram;
  SetSuiteServices(s);
}

}  // namespace runner
